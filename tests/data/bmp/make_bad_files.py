#!/usr/bin/env python3
"""Writes the folder of bad bitmap files and the text each must fail with.

Run from this folder: ./make_bad_files.py  (rewrites bad/*.bmp and bad/expected.tsv)
"""
import os
import struct

NOT_VALID = "Bitmap image is not valid"
READ_ERROR = "Stream read error"
# Written with its line break escaped, as the table's reader expects.
OUT_OF_MEMORY = ("System Error.  Code: 8.\\r\\nNot enough memory resources are available to "
                 "process this command.")


def info(width=2, height=2, planes=1, bits=24, compression=0, size=40, clr_used=0):
    return struct.pack("<IiiHHIIiiII", size, width, height, planes, bits, compression, 0, 2835,
                       2835, clr_used, 0)


def bmp(header, rest=b"", off=None, magic=b"BM", table=b""):
    if off is None:
        off = 14 + len(header) + len(table)
    body = header + table + rest
    return magic + struct.pack("<IHHI", 14 + len(body), 0, 0, off) + body


PIX_2x2_24 = bytes([0, 0, 255, 0, 0, 255, 0, 0] * 2)
PAL2 = bytes([0, 0, 0, 0, 255, 255, 255, 0])

FILES = {
    # Not a bitmap file at all.
    "text.bmp": (b"This is a text file and no picture at all.\n", NOT_VALID),
    "icon.bmp": (bytes([0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0]) + bytes(40), NOT_VALID),
    "os2-array.bmp": (bmp(info(), PIX_2x2_24, magic=b"BA"), NOT_VALID),
    # Header fields the reader refuses.
    "planes-0.bmp": (bmp(info(planes=0), PIX_2x2_24), NOT_VALID),
    "planes-2.bmp": (bmp(info(planes=2), PIX_2x2_24), NOT_VALID),
    "header-size-66.bmp": (bmp(info(size=66) + bytes(26), PIX_2x2_24), NOT_VALID),
    "header-size-8.bmp": (bmp(info(size=8), PIX_2x2_24), NOT_VALID),
    "width-0.bmp": (bmp(info(width=0), PIX_2x2_24), NOT_VALID),
    "width-negative.bmp": (bmp(info(width=-2), PIX_2x2_24), NOT_VALID),
    "height-0.bmp": (bmp(info(height=0), PIX_2x2_24), NOT_VALID),
    "height-int32-min.bmp": (bmp(info(height=-2**31), PIX_2x2_24), NOT_VALID),
    "bits-0.bmp": (bmp(info(bits=0), PIX_2x2_24), NOT_VALID),
    "bits-64.bmp": (bmp(info(bits=64), PIX_2x2_24 * 3), NOT_VALID),
    "jpeg-inside.bmp": (bmp(info(bits=0, compression=4), b"\xff\xd8\xff\xe0" + bytes(20)),
                        NOT_VALID),
    "png-inside.bmp": (bmp(info(bits=0, compression=5), b"\x89PNG\r\n\x1a\n" + bytes(20)),
                       NOT_VALID),
    "rle8-top-down.bmp": (bmp(info(height=-2, bits=8, compression=1, clr_used=2),
                              bytes([2, 1, 0, 0, 2, 1, 0, 1]), table=PAL2), NOT_VALID),
    "rle4-with-8-bits.bmp": (bmp(info(bits=8, compression=2, clr_used=2), bytes(8), table=PAL2),
                             NOT_VALID),
    "bitfields-24-bits.bmp": (bmp(info(compression=3), struct.pack("<III", 0xFF0000, 0xFF00, 0xFF)
                                  + PIX_2x2_24), NOT_VALID),
    "mask-zero.bmp": (bmp(info(bits=16, compression=3), struct.pack("<III", 0xF800, 0, 0x1F) +
                          bytes(8)), NOT_VALID),
    "mask-gap.bmp": (bmp(info(bits=32, compression=3), struct.pack("<III", 0xFF0000, 0xF0F0, 0xFF)
                         + bytes(16)), NOT_VALID),
    "os2-huffman.bmp": (bmp(info(bits=1, compression=3, size=64) + bytes(24), bytes(8), table=PAL2),
                        NOT_VALID),
    "os2-rle24.bmp": (bmp(info(compression=4, size=64) + bytes(24), bytes(16)), NOT_VALID),
    "too-large.bmp": (bmp(info(width=3000000, height=2000000)), OUT_OF_MEMORY),
    # Files cut short.
    "short-file-header.bmp": (b"BM\x3e\x00\x00\x00\x00\x00", READ_ERROR),
    "cut-in-info-header.bmp": (bmp(info(width=3000000, height=2000000))[:24], READ_ERROR),
    "cut-in-table.bmp": (bmp(info(bits=8, clr_used=0), PAL2 * 10, off=14 + 40 + 1024), READ_ERROR),
    "cut-in-masks.bmp": (bmp(info(bits=16, compression=3), struct.pack("<II", 0xF800, 0x7E0)),
                         READ_ERROR),
    "cut-in-pixels.bmp": (bmp(info(), PIX_2x2_24[:12]), READ_ERROR),
    "offset-past-end.bmp": (bmp(info(), PIX_2x2_24, off=4096), READ_ERROR),
    "rle8-no-end.bmp": (bmp(info(bits=8, compression=1, clr_used=2), bytes([2, 1, 0, 0]),
                            table=PAL2), READ_ERROR),
    "claims-16384-square.bmp": (bmp(info(width=16384, height=16384)), READ_ERROR),
    # 60 bytes: one run, then the data ends.
    "rle8-cut-claims-16384-square.bmp": (bmp(info(width=16384, height=16384, bits=8, compression=1,
                                                  clr_used=1), bytes([255, 0]),
                                             table=bytes(4)), READ_ERROR),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "bad")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "expected.tsv"), "w", encoding="ascii") as table:
        table.write("file\ttext\n")
        for name, (data, text) in sorted(FILES.items()):
            with open(os.path.join(out, name), "wb") as f:
                f.write(data)
            table.write(f"{name}\t{text}\n")


if __name__ == "__main__":
    main()
