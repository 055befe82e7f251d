#!/usr/bin/python3
"""Prints what a Windows shortcut (.lnk, the Shell Link binary format) starts.

    shell_link.py FILE.lnk

One line per field, "name=value": target (the local path from the link's location
information), workdir, args, icon. A field the link does not hold is printed empty.
Exits with status 2 on a file that is not a shell link.

Read straight from the bytes rather than through IShellLink, so a shortcut written
wrongly is not hidden by the same shell code reading it back.
"""

import struct
import sys

HEADER_SIZE = 0x4C
LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")

HAS_ID_LIST = 0x01
HAS_LINK_INFO = 0x02
HAS_NAME = 0x04
HAS_RELATIVE_PATH = 0x08
HAS_WORKING_DIR = 0x10
HAS_ARGUMENTS = 0x20
HAS_ICON_LOCATION = 0x40
IS_UNICODE = 0x80

VOLUME_ID_AND_LOCAL_BASE_PATH = 0x01


class NotALink(Exception):
    pass


def c_string(data, offset, wide):
    if wide:
        end = offset
        while data[end : end + 2] != b"\0\0":
            end += 2
        return data[offset:end].decode("utf-16-le")
    end = data.index(b"\0", offset)
    return data[offset:end].decode("mbcs" if sys.platform == "win32" else "latin-1")


def read_link(data):
    if len(data) < HEADER_SIZE:
        raise NotALink("shorter than the header")
    size, clsid, flags = struct.unpack_from("<I16sI", data, 0)
    if size != HEADER_SIZE or clsid != LINK_CLSID:
        raise NotALink("no shell link header")
    pos = HEADER_SIZE
    if flags & HAS_ID_LIST:
        (id_list_size,) = struct.unpack_from("<H", data, pos)
        pos += 2 + id_list_size

    fields = {"target": "", "workdir": "", "args": "", "icon": ""}
    if flags & HAS_LINK_INFO:
        info = data[pos:]
        info_size, header_size, info_flags = struct.unpack_from("<III", info, 0)
        (base_offset,) = struct.unpack_from("<I", info, 16)
        (suffix_offset,) = struct.unpack_from("<I", info, 24)
        if info_flags & VOLUME_ID_AND_LOCAL_BASE_PATH:
            # The Unicode offsets follow only in a header of 0x24 bytes or more.
            if header_size >= 0x24:
                base_w, suffix_w = struct.unpack_from("<II", info, 28)
                target = c_string(info, base_w, True) + c_string(info, suffix_w, True)
            else:
                target = c_string(info, base_offset, False) + c_string(info, suffix_offset, False)
            fields["target"] = target
        pos += info_size

    wide = bool(flags & IS_UNICODE)
    for flag, name in (
        (HAS_NAME, None),
        (HAS_RELATIVE_PATH, None),
        (HAS_WORKING_DIR, "workdir"),
        (HAS_ARGUMENTS, "args"),
        (HAS_ICON_LOCATION, "icon"),
    ):
        if not flags & flag:
            continue
        (count,) = struct.unpack_from("<H", data, pos)
        pos += 2
        width = 2 if wide else 1
        raw = data[pos : pos + count * width]
        pos += count * width
        if name:
            # Wine counts a terminating zero in; the format has none.
            fields[name] = raw.decode("utf-16-le" if wide else "latin-1").rstrip("\0")
    return fields


def main(argv):
    if len(argv) != 2:
        print("usage: shell_link.py FILE.lnk", file=sys.stderr)
        return 64
    with open(argv[1], "rb") as f:
        data = f.read()
    try:
        fields = read_link(data)
    except (NotALink, struct.error, ValueError) as e:
        print(f"shell_link.py: {argv[1]}: not a shell link ({e})", file=sys.stderr)
        return 2
    for name in ("target", "workdir", "args", "icon"):
        print(f"{name}={fields[name]}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
