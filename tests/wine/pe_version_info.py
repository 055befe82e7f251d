#!/usr/bin/python3
"""Prints the version information a Windows program carries in its resources.

    pe_version_info.py FILE.exe

One line per string of its first StringFileInfo table, "Name=value" (CompanyName,
FileDescription, ...), then "DllCharacteristics=0x...." from the PE header. Exits with
status 2 on a file with no version information.

Read straight from the bytes: what Explorer's Properties and "Installed apps" show,
without Wine's own version code in between.
"""

import struct
import sys

RT_VERSION = 16


def fail(why):
    print(f"pe_version_info: {why}", file=sys.stderr)
    sys.exit(2)


def sections(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        fail("not a PE file")
    count, opt_size = struct.unpack_from("<H12xH", data, pe + 6)
    opt = pe + 24
    magic = struct.unpack_from("<H", data, opt)[0]
    dll_chars = struct.unpack_from("<H", data, opt + 70)[0]
    dirs = opt + (112 if magic == 0x20B else 96)
    rsrc_rva = struct.unpack_from("<I", data, dirs + 2 * 8)[0]
    table = []
    for i in range(count):
        _, vsize, vaddr, rsize, raw = struct.unpack_from("<8sIIII", data, opt + opt_size + 40 * i)
        table.append((vaddr, max(vsize, rsize), raw))
    return table, rsrc_rva, dll_chars


def offset_of(table, rva):
    for vaddr, size, raw in table:
        if vaddr <= rva < vaddr + size:
            return raw + rva - vaddr
    fail(f"address {rva:#x} is in no section")


def first_leaf(data, base, directory, type_id=None):
    """The data entry under `directory`: of type `type_id` at the top level, else the
    first entry at each level."""
    named, ids = struct.unpack_from("<12xHH", data, directory)
    for i in range(named + ids):
        name, target = struct.unpack_from("<II", data, directory + 16 + 8 * i)
        if type_id is not None and (name & 0x80000000 or name != type_id):
            continue
        if target & 0x80000000:
            return first_leaf(data, base, base + (target & 0x7FFFFFFF))
        return base + target
    return None


def strings(block):
    """Name/value pairs of a StringFileInfo's first table (VS_VERSIONINFO layout)."""
    out = {}

    def children(start, end, header):
        pos = start + header
        while pos + 6 <= end:
            length = struct.unpack_from("<H", block, pos)[0]
            if length == 0:
                break
            yield pos, length
            pos = (pos + length + 3) & ~3

    def key_at(pos):
        end = pos + 6
        while block[end:end + 2] != b"\0\0":
            end += 2
        return block[pos + 6:end].decode("utf-16-le"), (end + 2 + 3) & ~3

    total = struct.unpack_from("<H", block, 0)[0]
    value_len = struct.unpack_from("<H", block, 2)[0]
    _, after_key = key_at(0)
    first_child = ((after_key + value_len) + 3) & ~3
    for pos, length in children(first_child, total, 0):
        key, _ = key_at(pos)
        if key != "StringFileInfo":
            continue
        _, tables_at = key_at(pos)
        for tpos, tlen in children(tables_at, pos + length, 0):
            _, strings_at = key_at(tpos)
            for spos, slen in children(strings_at, tpos + tlen, 0):
                name, value_at = key_at(spos)
                value = block[value_at:spos + slen].decode("utf-16-le").split("\0")[0]
                out[name] = value
            return out
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        sys.exit(64)
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    table, rsrc_rva, dll_chars = sections(data)
    if rsrc_rva == 0:
        fail("no resources")
    base = offset_of(table, rsrc_rva)
    leaf = first_leaf(data, base, base, RT_VERSION)
    if leaf is None:
        fail("no version information")
    rva, size = struct.unpack_from("<II", data, leaf)
    start = offset_of(table, rva)
    for name, value in strings(data[start:start + size]).items():
        print(f"{name}={value}")
    print(f"DllCharacteristics={dll_chars:#06x}")


if __name__ == "__main__":
    main()
