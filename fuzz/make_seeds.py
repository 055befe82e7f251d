#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus: one tiny bitmap per header version, depth and
compression, and icons of DIB and PNG images (one whose directory understates its
size), so the search starts on every path. Run from this folder."""
import os
import struct


def info(size, width, height, bits, compression=0, clr_used=0, masks=()):
    if size == 12:
        return struct.pack("<IHHHH", 12, width, height, 1, bits)
    h = struct.pack("<IiiHHIIiiII", size, width, height, 1, bits, compression, 0, 0, 0,
                    clr_used, 0)
    if size >= 52:
        h += b"".join(struct.pack("<I", m) for m in (list(masks) + [0] * 4)[:4])
    return (h + bytes(max(0, size - len(h))))[:size]


def bmp(header, extra, pixels):
    off = 14 + len(header) + len(extra)
    return b"BM" + struct.pack("<IHHI", off + len(pixels), 0, 0, off) + header + extra + pixels


def pal(n, entry=4):
    return b"".join(bytes([i * 40 % 256, i * 90 % 256, i * 150 % 256, 0][:entry]) for i in range(n))


SEEDS = {
    "core-8.bmp": bmp(info(12, 3, 2, 8), pal(4, 3), bytes([0, 1, 2, 0, 3, 2, 1, 0])),
    "os2v2-16-4.bmp": bmp(info(16, 3, 2, 4), pal(16), bytes([0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0])),
    "os2v2-64-1.bmp": bmp(info(64, 9, 2, 1), pal(2), bytes([0xA5, 0x80, 0, 0, 0x5A, 0, 0, 0])),
    "v3-2.bmp": bmp(info(40, 5, 2, 2, clr_used=4), pal(4), bytes([0x1B, 0x40, 0, 0] * 2)),
    "v3-24-topdown.bmp": bmp(info(40, 2, -2, 24), b"", bytes(range(16))),
    "v3-16.bmp": bmp(info(40, 2, 2, 16), b"", bytes([0xFF, 0x7F, 0x1F, 0, 0x00, 0x7C, 0xE0, 0x03])),
    "v3-32.bmp": bmp(info(40, 2, 1, 32), b"", bytes(range(8))),
    "v3-16-bitfields.bmp": bmp(info(40, 2, 1, 16, 3), struct.pack("<III", 0xF800, 0x7E0, 0x1F),
                               bytes([0xE0, 0x07, 0x1F, 0xF8])),
    "v3-32-alphabitfields.bmp": bmp(info(40, 1, 1, 32, 6),
                                    struct.pack("<IIII", 0xFF, 0xFF00, 0xFF0000, 0xFF000000),
                                    bytes([1, 2, 3, 4])),
    "v52-32-101010.bmp": bmp(info(52, 1, 1, 32, 3, masks=(0x3FF00000, 0xFFC00, 0x3FF)), b"",
                             bytes([0, 2, 0xF0, 0x3F])),
    "v56-16-4444.bmp": bmp(info(56, 2, 1, 16, 3, masks=(0xF00, 0xF0, 0xF, 0xF000)), b"",
                           bytes([0x12, 0x34, 0x56, 0x78])),
    "v4-8.bmp": bmp(info(108, 2, 2, 8, clr_used=3), pal(3), bytes([0, 1, 0, 0, 2, 5, 0, 0])),
    "v5-24.bmp": bmp(info(124, 1, 1, 24), b"", bytes([1, 2, 3, 0])),
    "rle8.bmp": bmp(info(40, 4, 3, 8, 1, 4), pal(4),
                    bytes([4, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 1, 0, 1, 3, 0, 1])),
    "rle4.bmp": bmp(info(40, 5, 2, 4, 2, 4), pal(4), bytes([5, 0x12, 0, 0, 0, 3, 0x32, 0x10, 0, 1])),
}


def icon(*images):
    """An icon file of (claimed side, image bytes) entries."""
    head = struct.pack("<HHH", 0, 1, len(images))
    at = 6 + 16 * len(images)
    entries = b""
    for claimed, data in images:
        entries += struct.pack("<BBBBHHII", claimed, claimed, 0, 0, 1, 32, len(data), at)
        at += len(data)
    return head + entries + b"".join(data for _, data in images)


def dib(width, height, bits):
    """An icon's DIB: the header counts the mask's rows too."""
    stride = (width * bits + 31) // 32 * 4
    mask = (width + 31) // 32 * 4
    return (info(40, width, 2 * height, bits) + pal(1 << bits if bits <= 8 else 0)
            + bytes(range(stride * height % 256)).ljust(stride * height, b"\x7f")
            + bytes(mask * height))


def png_start(width, height):
    """A PNG's signature and IHDR: all the preview reads before choosing."""
    return (b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR"
            + struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0) + bytes(4))


ICON_SEEDS = {
    "dib-4-and-32.ico": icon((4, dib(4, 4, 4)), (2, dib(2, 2, 32))),
    "dib-8.ico": icon((3, dib(3, 2, 8))),
    "png-understated.ico": icon((0, png_start(5792, 5792)), (1, dib(1, 1, 1))),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for folder, seeds in (("bmp", SEEDS), ("icon", ICON_SEEDS)):
        out = os.path.join(here, "corpus", folder)
        os.makedirs(out, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(out, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
