#!/usr/bin/env python3
"""Gives the uninstaller its own version strings.

    uninstaller_version.py <uninstall.exe> <version>

makensis runs this (!uninstfinalize) on the uninstaller it is about to embed. NSIS
builds the uninstaller from the installer's stub, so its version information at first
describes the setup program. Each string is replaced in place by one no longer than it,
the rest of its room filled with NULs: the resource keeps its layout and sizes, and
readers stop at the first NUL. The stub lies before the span NSIS's integrity check
covers (which starts at NSIS's own header), so nothing else needs mending.
"""
import sys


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
    for old, new in replacements:
        # The whole string: NUL-terminated, with a NUL (a key's end or padding) before it.
        needle = b"\0\0" + old.encode("utf-16-le") + b"\0\0"
        starts = [i for i in range(len(data)) if data.startswith(needle, i) and i % 2 == 0]
        if len(starts) != 1:
            sys.exit(f"uninstaller_version: {old!r} found {len(starts)} times in {path}")
        if len(new) > len(old):
            sys.exit(f"uninstaller_version: {new!r} is longer than {old!r}")
        start = starts[0] + 2
        room = len(old) * 2
        data[start:start + room] = new.encode("utf-16-le").ljust(room, b"\0")
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
