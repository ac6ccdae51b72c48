#!/usr/bin/env python3
"""Draws the taskbar progress animations (and the tiny test fixtures).

    make_gifs.py OUTDIR              the eight progress_*.gif animations
    make_gifs.py --fixtures OUTDIR   4x4 fixtures for tests/ui/taskbar

Plain Python, no imaging library: 16-colour GIF89a frames, LZW-coded with
a clear code often enough that codes stay at five bits.
"""
import math
import os
import struct
import sys

SIZE = 32


def lzw(indices, min_code_size=4):
    clear = 1 << min_code_size
    end = clear + 1
    width = min_code_size + 1
    # After a clear code the decoder adds one table entry per code; staying
    # below 2 * clear entries keeps the code width fixed.
    run = clear - 3
    codes = []
    for start in range(0, len(indices), run):
        codes.append(clear)
        codes.extend(indices[start:start + run])
    codes.append(end)
    out = bytearray()
    acc = 0
    bits = 0
    for code in codes:
        acc |= code << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif(width, height, palette, frames, delay_cs):
    palette = (list(palette) + [(0, 0, 0)] * 16)[:16]
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", width, height, 0xF3, 0, 0)
    for r, g, b in palette:
        data += bytes((r, g, b))
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for pixels in frames:
        # Disposal "restore to background", colour 0 transparent.
        data += b"\x21\xF9\x04" + struct.pack("<BHB", (2 << 2) | 1, delay_cs, 0) + b"\x00"
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        data += b"\x04"
        coded = lzw(pixels)
        for start in range(0, len(coded), 255):
            block = coded[start:start + 255]
            data += bytes((len(block),)) + block
        data += b"\x00"
    data += b"\x3B"
    return bytes(data)


COLOURS = {
    "normal": (6, 176, 37),
    "paused": (218, 165, 32),
    "stopped": (218, 38, 38),
}


def palette_for(colour):
    r, g, b = colour
    return [(255, 255, 255), (r, g, b), ((r + 255 * 2) // 3, (g + 255 * 2) // 3, (b + 255 * 2) // 3),
            (96, 96, 96), (200, 200, 200)]


def ring_frames(steps):
    """A ring with a bright segment going round (busy)."""
    frames = []
    centre = (SIZE - 1) / 2.0
    for step in range(steps):
        head = 2 * math.pi * step / steps
        pixels = []
        for y in range(SIZE):
            for x in range(SIZE):
                dx, dy = x - centre, y - centre
                r = math.hypot(dx, dy)
                if 9 <= r <= 14:
                    angle = (math.atan2(dy, dx) - head) % (2 * math.pi)
                    pixels.append(1 if angle < math.pi / 2 else 2)
                else:
                    pixels.append(0)
        frames.append(pixels)
    return frames


def bar_frames(steps):
    """A bar filling from left to right (a value in a range)."""
    frames = []
    for step in range(steps):
        filled = round(26 * step / (steps - 1))
        pixels = []
        for y in range(SIZE):
            for x in range(SIZE):
                if 11 <= y <= 20 and 2 <= x <= 29:
                    if x in (2, 29) or y in (11, 20):
                        pixels.append(3)
                    else:
                        pixels.append(1 if x - 3 < filled else 4)
                else:
                    pixels.append(0)
        frames.append(pixels)
    return frames


def state_frames():
    """A still disc, shown blinking (paused or stopped with no animation)."""
    centre = (SIZE - 1) / 2.0
    disc = [1 if math.hypot(x - centre, y - centre) <= 12 else 0 for y in range(SIZE) for x in range(SIZE)]
    faint = [2 if p else 0 for p in disc]
    return [disc, faint]


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def animations(outdir):
    for state in ("normal", "paused", "stopped"):
        pal = palette_for(COLOURS[state])
        write(os.path.join(outdir, "progress_indeterminate_%s.gif" % state), gif(SIZE, SIZE, pal, ring_frames(12), 8))
        write(os.path.join(outdir, "progress_%s.gif" % state), gif(SIZE, SIZE, pal, bar_frames(11), 8))
        if state != "normal":
            write(os.path.join(outdir, "progress_state_%s.gif" % state), gif(SIZE, SIZE, pal, state_frames(), 50))


def fixtures(outdir):
    # Frames of one solid colour each, so a test can tell them apart.
    pal = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]
    solid = lambda index: [index] * 16

    def opaque(width, height, frames):
        # No transparency in the fixtures: the graphic control extension's
        # transparent flag is cleared.
        return gif(width, height, pal, frames, 3).replace(b"\x21\xF9\x04\x09", b"\x21\xF9\x04\x08")

    write(os.path.join(outdir, "three_frames.gif"), opaque(4, 4, [solid(1), solid(2), solid(3)]))
    write(os.path.join(outdir, "one_frame_yellow.gif"), opaque(4, 4, [solid(4)]))
    write(os.path.join(outdir, "broken.gif"), b"GIF89a\x04\x00\x04\x00this is not a picture")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--fixtures":
        fixtures(sys.argv[2])
    elif len(sys.argv) == 2:
        animations(sys.argv[1])
    else:
        sys.exit(__doc__)
