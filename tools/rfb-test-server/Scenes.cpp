#include "Scenes.h"

#include <cmath>

namespace scenes {

namespace {

struct Canvas
{
    uint8_t *pixels;
    int width;
    int height;

    void fill(int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b) const
    {
        if (x0 < 0) x0 = 0;
        if (y0 < 0) y0 = 0;
        if (x1 > width) x1 = width;
        if (y1 > height) y1 = height;
        for (int y = y0; y < y1; ++y) {
            uint8_t *p = pixels + (static_cast<size_t>(y) * width + x0) * 4;
            for (int x = x0; x < x1; ++x, p += 4) {
                p[0] = r;
                p[1] = g;
                p[2] = b;
                p[3] = 0;
            }
        }
    }
};

uint32_t hash(uint32_t v)
{
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}

// One 8x16 pseudo-glyph: a 5x7 bit pattern doubled vertically, so text has
// the thin strokes and two-colour cells that palette encodings like.
void glyph(const Canvas &c, int x, int y, uint32_t code, uint8_t r, uint8_t g, uint8_t b)
{
    const uint32_t bits = hash(code * 2654435761U + 17);
    for (int gy = 0; gy < 7; ++gy) {
        for (int gx = 0; gx < 5; ++gx) {
            if (bits & (1U << ((gy * 5 + gx) % 32)))
                c.fill(x + 1 + gx, y + 1 + gy * 2, x + 2 + gx, y + 3 + gy * 2, r, g, b);
        }
    }
}

void textArea(const Canvas &c, int x0, int y0, int x1, int y1, unsigned seed, int lineBase)
{
    c.fill(x0, y0, x1, y1, 250, 250, 250);
    for (int line = y0 / 20; line * 20 < y1; ++line) {
        const int ly = line * 20 + 2;
        const uint32_t lineHash = hash(seed * 7919U + static_cast<uint32_t>(line + lineBase));
        const int length = 20 + static_cast<int>(lineHash % 200);
        const bool link = (lineHash & 0x700) == 0x700;
        for (int col = 0; col < length; ++col) {
            const int gx = x0 + 8 + col * 8;
            if (gx + 8 > x1)
                break;
            const uint32_t code = hash(lineHash + static_cast<uint32_t>(col));
            if (code % 7 == 0)
                continue; // a space
            if (ly >= y0 && ly + 16 <= y1)
                glyph(c, gx, ly, code, link ? 20 : 30, link ? 60 : 30, link ? 200 : 30);
        }
    }
}

void flat(const Canvas &c, unsigned seed)
{
    c.fill(0, 0, c.width, c.height, 32, 96, 160);
    // Task bar.
    c.fill(0, c.height - 40, c.width, c.height, 40, 40, 48);
    for (int i = 0; i < 8; ++i)
        c.fill(8 + i * 48, c.height - 34, 44 + i * 48, c.height - 6, 70 + i * 10, 70, 90);
    // A few windows with title bars, buttons and panels.
    for (unsigned w = 0; w < 5; ++w) {
        const uint32_t h = hash(seed * 31U + w);
        const int x = static_cast<int>(h % static_cast<uint32_t>(c.width * 2 / 3));
        const int y = static_cast<int>((h >> 12) % static_cast<uint32_t>(c.height / 2));
        const int ww = 300 + static_cast<int>((h >> 3) % 500);
        const int wh = 200 + static_cast<int>((h >> 9) % 400);
        c.fill(x - 1, y - 1, x + ww + 1, y + wh + 1, 90, 90, 90);
        c.fill(x, y, x + ww, y + wh, 236, 236, 236);
        c.fill(x, y, x + ww, y + 28, 60 + (h & 63), 110, 190);
        c.fill(x + ww - 26, y + 4, x + ww - 6, y + 24, 220, 60, 60);
        for (int b = 0; b < 3; ++b)
            c.fill(x + 16 + b * 96, y + wh - 40, x + 96 + b * 96, y + wh - 12, 210, 210, 216);
        c.fill(x + 16, y + 44, x + ww - 16, y + wh - 56, 255, 255, 255);
    }
}

void photo(const Canvas &c, int x0, int y0, int x1, int y1, unsigned seed)
{
    const double phase = seed * 0.37;
    for (int y = y0; y < y1; ++y) {
        uint8_t *p = c.pixels + (static_cast<size_t>(y) * c.width + x0) * 4;
        for (int x = x0; x < x1; ++x, p += 4) {
            const double fx = x / 97.0, fy = y / 61.0;
            const double v = std::sin(fx + phase) * std::cos(fy * 0.7) + std::sin((fx + fy) * 0.31);
            const uint32_t n = hash(static_cast<uint32_t>(y) * 8191U + static_cast<uint32_t>(x) + seed) & 15;
            const int r = static_cast<int>(128 + 60 * v + (y - y0) * 40 / (y1 - y0 + 1)) + static_cast<int>(n);
            const int g = static_cast<int>(110 + 50 * std::sin(fy * 0.5 + phase)) + static_cast<int>(n);
            const int b = static_cast<int>(120 + 70 * std::cos(fx * 0.4 - fy * 0.2)) + static_cast<int>(n / 2);
            p[0] = static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
            p[1] = static_cast<uint8_t>(g < 0 ? 0 : g > 255 ? 255 : g);
            p[2] = static_cast<uint8_t>(b < 0 ? 0 : b > 255 ? 255 : b);
            p[3] = 0;
        }
    }
}

} // namespace

bool parseKind(const std::string &name, Kind *kind)
{
    if (name == "flat")
        *kind = Kind::Flat;
    else if (name == "text")
        *kind = Kind::Text;
    else if (name == "photo")
        *kind = Kind::Photo;
    else if (name == "mixed")
        *kind = Kind::Mixed;
    else
        return false;
    return true;
}

void draw(Kind kind, uint8_t *pixels, int width, int height, unsigned seed)
{
    const Canvas c{pixels, width, height};
    switch (kind) {
    case Kind::Flat:
        flat(c, seed);
        break;
    case Kind::Text:
        textArea(c, 0, 0, width, height, seed, 0);
        break;
    case Kind::Photo:
        photo(c, 0, 0, width, height, seed);
        break;
    case Kind::Mixed:
        flat(c, seed);
        textArea(c, width / 2, 0, width, height / 2, seed, 0);
        photo(c, 0, height / 2, width / 2, height, seed);
        break;
    }
}

void drawTextRows(uint8_t *pixels, int width, int x0, int x1, int y0, int y1, unsigned seed)
{
    const Canvas c{pixels, width, y1};
    c.fill(x0, y0, x1, y1, 250, 250, 250);
    // Lines aligned to the area so that each scroll brings in whole lines.
    for (int ly = y0 + 2; ly + 16 <= y1; ly += 20) {
        const uint32_t lineHash = hash(seed * 7919U + static_cast<uint32_t>(ly));
        const int length = 20 + static_cast<int>(lineHash % 200);
        for (int col = 0; col < length && x0 + 8 + col * 8 + 8 <= x1; ++col) {
            const uint32_t code = hash(lineHash + static_cast<uint32_t>(col));
            if (code % 7 != 0)
                glyph(c, x0 + 8 + col * 8, ly, code, 30, 30, 30);
        }
    }
}

} // namespace scenes
