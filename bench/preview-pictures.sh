#!/usr/bin/env bash
# What files cost the picture dialog's preview: each file of a set goes through
# velmora-preview (the Linux preview panel alone, offscreen) in a process of its own,
# and the script prints the file's size, the picture it holds, the wall time, the
# process's peak resident memory (GNU time's %M) and how much that is over the same
# process showing no file. The goal: no file costs more than 16 MiB over that.
# Prints figures; judges only the memory goal.
#
# Usage: bench/preview-pictures.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=bench/lib/build.sh
. bench/lib/build.sh
bench_build linux velmora-preview
tool=$PWD/build/linux/platform/qt/velmora-preview
work=$PWD/build/linux/preview-pictures
rm -rf "$work"
mkdir -p "$work"

QT_QPA_PLATFORM=offscreen /usr/bin/python3 - "$tool" "$work" <<'PY'
import os, struct, subprocess, sys, time, zlib

tool, work = sys.argv[1], sys.argv[2]
GOAL_MIB = 16


def bmp(width, height, bits, pixel, compression=0, data=None):
    stride = (width * bits + 31) // 32 * 4
    if data is None:
        data = (pixel * width).ljust(stride, b"\0") * height
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, 0, 2835, 2835,
                       0, 0)
    table = bytes(range(256)) * 4 if bits == 8 else b""
    return b"BM" + struct.pack("<IHHI", 0, 0, 0, 54 + len(table)) + info + table + data


def png(side):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    pack = zlib.compressobj(9)
    row = b"\0" * (1 + side * 4)
    data = b"".join(pack.compress(row) for _ in range(side)) + pack.flush()
    header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data)
            + chunk(b"IEND", b""))


def icon(image, claimed):
    entry = struct.pack("<BBBBHHII", claimed, claimed, 0, 0, 1, 32, len(image), 22)
    return struct.pack("<HHH", 0, 1, 1) + entry + image


def write(name, data):
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


files = [
    ("no file (the baseline)", "-", None),
    ("32-bit 4096x2048 bitmap", "4096x2048", write("wide.bmp", bmp(4096, 2048, 32, b"\x20\x40\x80\0"))),
    ("24-bit 3840x2160 bitmap", "3840x2160", write("uhd.bmp", bmp(3840, 2160, 24, b"\x20\x40\x80"))),
    ("RLE8 2896x2896, one end-of-bitmap", "2896x2896",
     write("rle.bmp", bmp(2896, 2896, 8, b"", 1, b"\0\1"))),
    ("icon: 256 claimed, 5792x5792 PNG", "5792x5792", write("huge-png.ico", icon(png(5792), 0))),
    ("icon: 1024x1024 PNG (the icon bound)", "1024x1024", write("bound-png.ico", icon(png(1024), 0))),
]
print(f"{'file':40} {'bytes':>10} {'holds':>10} {'ms':>8} {'peak MiB':>9} {'over MiB':>9}")
peakfile = os.path.join(work, "peak.txt")
base = None
worst = 0.0
for label, holds, path in files:
    size = os.stat(path).st_size if path else 0
    start = time.monotonic()
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peakfile, tool] + ([path] if path else []),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    ms = (time.monotonic() - start) * 1000
    with open(peakfile) as f:
        peak = int(f.read().split()[-1]) / 1024
    base = peak if base is None else base
    worst = max(worst, peak - base)
    print(f"{label:40} {size:>10} {holds:>10} {ms:>8.1f} {peak:>9.1f} {peak - base:>9.1f}")
ok = worst <= GOAL_MIB
print(f"most over the baseline: {worst:.1f} MiB (goal: within {GOAL_MIB} MiB) -> "
      f"{'ok' if ok else 'OVER'}")
sys.exit(0 if ok else 1)
PY
