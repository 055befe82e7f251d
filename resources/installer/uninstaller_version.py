#!/usr/bin/env python3
"""Gives the uninstaller its own version strings.

    uninstaller_version.py <uninstall.exe> <version>

makensis runs this (!uninstfinalize) on the uninstaller it is about to embed. NSIS
builds the uninstaller from the installer's stub, so its version information at first
describes the setup program. Each string is replaced in place by one no longer than it,
the rest of its room filled with NULs: the resource keeps its layout and sizes, and
readers stop at the first NUL.

Trap: NSIS's integrity check covers the stub too (all but its first 512 bytes, which
hold the PE headers a signature may change), so the CRC at the end of NSIS's data is
computed again. The old one is checked first: a makensis whose check works otherwise
fails the build here, not the uninstaller on a user's machine.
"""
import struct
import sys
import zlib

# NSIS's first header: flags, then this signature, the header's length and the length of
# everything from the first header on, the CRC's four bytes last.
NSIS_SIGNATURE = b"\xef\xbe\xad\xdeNullsoftInst"
UNCHECKED_PREFIX = 512


def crc_span(data):
    """(start, end) of the bytes NSIS's CRC covers; the CRC itself is at end."""
    for pos in range(UNCHECKED_PREFIX, len(data) - 28, 512):
        if data[pos + 4:pos + 20] == NSIS_SIGNATURE:
            following = struct.unpack_from("<I", data, pos + 24)[0]
            return UNCHECKED_PREFIX, pos + following - 4
    sys.exit("uninstaller_version: no NSIS header found")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: uninstaller_version.py <uninstall.exe> <version>")
    path, version = sys.argv[1:]
    # The setup's strings (velmora.nsi's VIAddVersionKey) and the uninstaller's.
    replacements = [
        ("Velmora setup program", "Velmora uninstaller"),
        (f"velmora-{version}-setup.exe", "uninstall.exe"),
        ("velmora-setup", "uninstall"),
    ]
    with open(path, "rb") as f:
        data = bytearray(f.read())
    start, end = crc_span(data)
    if zlib.crc32(data[start:end]) != struct.unpack_from("<I", data, end)[0]:
        sys.exit(f"uninstaller_version: {path}'s CRC is not computed as this script expects")
    for old, new in replacements:
        # The whole string: NUL-terminated, with a NUL (a key's end or padding) before it.
        needle = b"\0\0" + old.encode("utf-16-le") + b"\0\0"
        starts = [i for i in range(len(data)) if data.startswith(needle, i) and i % 2 == 0]
        if len(starts) != 1:
            sys.exit(f"uninstaller_version: {old!r} found {len(starts)} times in {path}")
        if len(new) > len(old):
            sys.exit(f"uninstaller_version: {new!r} is longer than {old!r}")
        at = starts[0] + 2
        room = len(old) * 2
        data[at:at + room] = new.encode("utf-16-le").ljust(room, b"\0")
    struct.pack_into("<I", data, end, zlib.crc32(data[start:end]))
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
