#pragma once

#include <cstdint>
#include <string>

// Fixed synthetic screens for the test server, drawn into a 32-bit buffer of
// bytes R, G, B, 0 per pixel (libvncserver's default server format).
namespace scenes {

enum class Kind { Flat, Text, Photo, Mixed };

bool parseKind(const std::string &name, Kind *kind);

// Draws the whole scene; the seed varies content so that a redraw changes pixels.
void draw(Kind kind, uint8_t *pixels, int width, int height, unsigned seed);

// Draws rows [y0, y1) of columns [x0, x1) as lines of text, as a
// scrolled-in area would show.
void drawTextRows(uint8_t *pixels, int width, int x0, int x1, int y0, int y1, unsigned seed);

} // namespace scenes
