#!/usr/bin/env bash
# What files that claim far more than they hold cost the face: each file of a hostile
# set goes through velmora-face (which loads its picture as the clock does) in a
# process of its own, and the script prints the file's size, the picture it claims,
# the exit status, the wall time and the process's peak resident memory (GNU time's %M).
# The goal: every file loads or is refused within 64 MiB, in a time that follows the
# file's size, not the size it claims, and none holds the face up longer than one tick
# (1000 ms). Prints figures; judges only the memory goal (a time is the machine's).
#
# Then a folder of 100,000 small bitmaps in the Linux clock's picture dialog, on a
# private display (bench/big_folder.py): the wall time of the listing, the longest the
# face went without a change meanwhile (goal: one tick), the clock's peak resident
# memory, and its memory after the dialog has closed (goal: within 8 MiB of before,
# judged). VELMORA_BIG_FOLDER=0 leaves this part out; VELMORA_LINUX_EXE=... measures
# another build of the clock.
#
# Usage: bench/hostile-pictures.sh [release|debug]   (default release; debug runs
# under the sanitizers, whose own memory counts in)
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-release}
scripts/setup.sh bench >/dev/null
# shellcheck source=bench/lib/build.sh
. bench/lib/build.sh
bench_build "$preset" velmora-face
face=$PWD/build/$preset/tools/velmora-face
work=$PWD/build/$preset/hostile-pictures
rm -rf "$work"
mkdir -p "$work"

/usr/bin/python3 - "$face" "$work" <<'EOF'
import os, struct, sys

face, work = sys.argv[1], sys.argv[2]
GIB = 1 << 30

def bmp(width, height, bits, compression=0, table=b"", data=b""):
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, 0, 2835, 2835,
                       0, 0)
    off = 14 + len(info) + len(table)
    return b"BM" + struct.pack("<IHHI", 0, 0, 0, off) + info + table + data

grey = bytes(range(256)) * 4  # 256 four-byte entries

def write(name, data, length=None):
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(data)
        if length is not None:
            f.truncate(length)  # a sparse tail: claimed bytes that cost no disk
    return path

files = []
# One end-of-bitmap code for 16384 x 16384 pixels, padded to 1,080 bytes.
files.append(("RLE8 16384x16384, one end-of-bitmap", "16384x16384",
              write("rle-1k.bmp", bmp(16384, 16384, 8, 1, grey, b"\0\1").ljust(1080, b"\0"))))
# The same claim with every row drawn: runs of 255 across, then a line end.
row = (b"\xff\x07" * (16384 // 255)) + bytes([16384 % 255, 9]) + b"\0\0"
files.append(("RLE8 16384x16384, every row drawn", "16384x16384",
              write("rle-full.bmp", bmp(16384, 16384, 8, 1, grey, row * 16384 + b"\0\1"))))
# A 32-bit picture as large as the clock agrees to hold, its pixels a 2 GiB sparse tail.
files.append(("32-bit 23170x11585, sparse", "23170x11585",
              write("sparse-2g.bmp", bmp(23170, 11585, 32), 2 * GIB)))
# One row 2^28 pixels wide, sparse.
files.append(("32-bit 268435456x1, sparse", "268435456x1",
              write("wide.bmp", bmp(1 << 28, 1, 32), 1 * GIB + 64)))
# One pixel across, 2^28 rows, every row a line end: 512 MiB of end-of-line codes
# that are a sparse tail (zeros), so they cost no disk, only the reading.
files.append(("RLE8 1x268435456, sparse line ends", "1x268435456",
              write("rle-lines.bmp", bmp(1, 1 << 28, 8, 1, grey), 14 + 40 + 1024 + (1 << 29))))
# Real bytes: a 1-bit 16384 x 16384 picture (32 MiB).
files.append(("1-bit 16384x16384", "16384x16384",
              write("bits.bmp", bmp(16384, 16384, 1, 0, b"\0\0\0\0\xff\xff\xff\0",
                                    b"\x55" * (16384 * 16384 // 8)))))
# Refused at once: a claim past the limit, a FIFO, a device.
files.append(("24-bit 3000000x2000000 claim", "3000000x2000000",
              write("claim.bmp", bmp(3000000, 2000000, 24))))
fifo = os.path.join(work, "fifo.bmp")
os.mkfifo(fifo)
files.append(("a FIFO", "-", fifo))
files.append(("/dev/zero", "-", "/dev/zero"))
files.append(("the default aquarius.bmp", "-", os.path.abspath("resources/aquarius.bmp")))
with open(os.path.join(work, "files.tsv"), "w") as f:
    for entry in files:
        f.write("\t".join(entry) + "\n")
EOF

status=0
/usr/bin/python3 - "$face" "$work" <<'EOF' || status=$?
import os, subprocess, sys, time

face, work = sys.argv[1], sys.argv[2]
with open(os.path.join(work, "files.tsv")) as f:
    files = [line.rstrip("\n").split("\t") for line in f]

print(f"{'file':40} {'bytes':>12} {'claims':>16} {'exit':>4} {'ms':>8} {'peak MiB':>9}")
worst = 0.0
slowest = 0.0
out = os.path.join(work, "face.ppm")
peakfile = os.path.join(work, "peak.txt")
for label, claims, path in files:
    size = os.stat(path).st_size if os.path.isfile(path) else 0
    start = time.monotonic()
    # GNU time starts velmora-face from its own small process and reports that child's
    # peak: a child started from this script would count the script's memory in.
    child = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peakfile, face, "--picture", path,
                            "--no-hands", "--out", out],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ms = (time.monotonic() - start) * 1000
    with open(peakfile) as f:
        peak = int(f.read().split()[-1]) / 1024  # KiB
    worst = max(worst, peak)
    slowest = max(slowest, ms)
    print(f"{label:40} {size:>12} {claims:>16} {child.returncode:>4} {ms:>8.1f} {peak:>9.1f}")
print(f"highest peak: {worst:.1f} MiB (goal: within 64 MiB) -> {'ok' if worst <= 64 else 'OVER'}")
print(f"slowest: {slowest:.1f} ms, the process's start included (goal: under one tick, 1000 ms)")
sys.exit(0 if worst <= 64 else 1)
EOF
[ "${VELMORA_BIG_FOLDER:-1}" = 0 ] && exit $status

scripts/setup.sh linux-test >/dev/null
if [ -z "${VELMORA_LINUX_EXE:-}" ]; then
  bench_build linux
fi
exe=$(realpath "${VELMORA_LINUX_EXE:-build/linux/platform/qt/velmora}")
folder=$work/big-folder
mkdir -p "$folder" "$work/clock" "$work/config" "$work/session"
cp resources/aquarius.bmp "$work/clock/"
/usr/bin/python3 - "$folder" <<'EOF'
import os, struct, sys

# 100,000 bitmaps of 2 x 2 pixels, 70 bytes each.
info = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, 16, 2835, 2835, 0, 0)
data = b"BM" + struct.pack("<IHHI", 70, 0, 0, 54) + info + b"\xff" * 16
for i in range(100_000):
    with open(os.path.join(sys.argv[1], f"p{i:06d}.bmp"), "wb") as f:
        f.write(data)
EOF
# shellcheck source=scripts/lib/linux-session.sh
. scripts/lib/linux-session.sh
linux_session_start "$work/session"
trap 'linux_session_stop; rm -rf "$folder"' EXIT
/usr/bin/python3 bench/big_folder.py "$exe" "$work/clock" "$folder" "$work/config" || status=1
exit $status
