#!/usr/bin/env python3
"""Draws the default face picture "aquarius.bmp": calm, light water with soft light
ripples, as a 120 x 120 24-bit bitmap that tiles without seams (every wave fits a
whole number of times across the tile). Light mid tones keep the black dot outlines,
the blue dot fill and hands of any colour easy to read.

Usage: tools/make_aquarius.py [OUT]   (default resources/aquarius.bmp)
"""
import math
import os
import struct
import sys

SIZE = 120
TAU = 2 * math.pi


def wave(x, y, kx, ky, phase=0.0):
    return math.sin(TAU * (kx * x + ky * y) / SIZE + phase)


def pixel(x, y):
    # Slow swell: two crossing waves, whole periods across the tile.
    swell = 0.5 * wave(x, y, 1, 2) + 0.35 * wave(x, y, -2, 1, 1.3) + 0.15 * wave(x, y, 3, 3, 0.4)
    # Ripple light: thin bright bands where two finer waves meet, warped by the swell.
    wx = x + 6.0 * wave(x, y, 0, 2, 0.7)
    wy = y + 6.0 * wave(x, y, 2, 0, 2.1)
    caustic = abs(wave(wx, wy, 3, -2)) * abs(wave(wx, wy, 2, 3, 0.9))
    light = (1.0 - caustic) ** 4
    r = 178 + 14 * swell + 48 * light
    g = 214 + 10 * swell + 30 * light
    b = 214 + 8 * swell + 24 * light
    return tuple(max(0, min(255, round(c))) for c in (r, g, b))


def bmp24(width, height, rgb):
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height - 1, -1, -1):  # bottom row first
        row = bytearray()
        for x in range(width):
            r, g, b = rgb(x, y)
            row += bytes((b, g, r))
        row += bytes(stride - len(row))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = b"BM" + struct.pack("<IHHI", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    return head + info + pixels


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "aquarius.bmp")
    with open(out, "wb") as f:
        f.write(bmp24(SIZE, SIZE, pixel))


if __name__ == "__main__":
    main()
