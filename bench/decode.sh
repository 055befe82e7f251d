#!/usr/bin/env bash
# Decode speed of the bitmap reader beside two peers, on the same files in one run:
# stb_image (a small harness this script builds against the release build) and Pillow,
# both in the format it keeps (1-bit, palette: fewer bytes a pixel than ours, so faster
# on those depths) and with .convert("RGB"), the 8-bit channels ours gives. Prints
# median CPU times of the process (user and system: page faults count, waiting for a
# busy machine's cores does not) and the peers' time over ours (above 1: we are
# faster). Not a test: compare the ratios within one run.
#
# Where stb's pixels differ from ours (16-bit 5-6-5: the two expand 5 and 6 bits to 8
# differently), the BMP Suite's reference images (tests/data/bmpsuite) say which is
# right: both decoders are compared with the reference of each good 5-6-5 file.
#
# Usage: bench/decode.sh [repeats]   (the peers come from scripts/setup.sh bench)
set -euo pipefail
cd "$(dirname "$0")/.."

reps=${1:-15}
scripts/setup.sh bench
# shellcheck source=bench/lib/build.sh
. bench/lib/build.sh
bench_build release velmora_core

work=build/release/decode-bench
mkdir -p "$work"

# The pictures: 2048 x 2048, one file per depth, written here so every decoder reads
# exactly the same bytes.
/usr/bin/python3 - "$work" <<'EOF'
import os, struct, sys

out = sys.argv[1]
W = H = 2048

def header(bits, compression, data, colours=0, masks=(), hsize=40, table=None):
    info = struct.pack("<IiiHHIIiiII", hsize, W, H, 1, bits, compression, len(data), 2835, 2835,
                       colours, 0)
    extra = b""
    if hsize == 40:
        extra = b"".join(struct.pack("<I", m) for m in masks)
    else:
        info += b"".join(struct.pack("<I", m) for m in masks).ljust(hsize - 40, b"\0")
    if table is None:
        table = b"".join(struct.pack("<BBBB", (i * 37) & 255, (i * 91) & 255, (i * 13) & 255, 0)
                         for i in range(colours))
    off = 14 + len(info) + len(extra) + len(table)
    return b"BM" + struct.pack("<IHHI", off + len(data), 0, 0, off) + info + extra + table

def picture(bits, compression, data, **kw):
    return header(bits, compression, data, **kw) + data

def rows(bytes_per_row, make):
    stride = (bytes_per_row + 3) // 4 * 4
    return b"".join(make(y).ljust(stride, b"\0") for y in range(H))

def noise(y, n):
    # A smooth gradient with some texture, like a photograph's rows.
    return bytes(((x * 7 + y * 3) ^ (x >> 3) ^ (y * x >> 9)) & 255 for x in range(n))

files = {
    # Black and white, the usual 1-bit picture (Pillow keeps it in its 1-bit mode).
    "1-bit": lambda: picture(1, 0, rows(W // 8, lambda y: noise(y, W // 8)), colours=2,
                             table=bytes([0, 0, 0, 0, 255, 255, 255, 0])),
    "4-bit": lambda: picture(4, 0, rows(W // 2, lambda y: noise(y, W // 2)), colours=16),
    "8-bit": lambda: picture(8, 0, rows(W, lambda y: noise(y, W)), colours=256),
    "24-bit": lambda: picture(24, 0, rows(W * 3, lambda y: noise(y, W * 3))),
    "32-bit": lambda: picture(32, 0, rows(W * 4, lambda y: noise(y, W * 4))),
    "16-bit 565 fields": lambda: picture(16, 3, rows(W * 2, lambda y: noise(y, W * 2)),
                                        masks=(0xF800, 0x07E0, 0x001F)),
    "32-bit BGRA fields": lambda: picture(32, 3, rows(W * 4, lambda y: noise(y, W * 4)),
                                         masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000),
                                         hsize=124),
}

def rle8():
    data = bytearray()
    k = 1
    for y in range(H):
        x = 0
        while x < W:
            k = (k * 1103515245 + 12345) & 0xFFFFFFFF
            if (k >> 16) % 8 == 0 and W - x >= 6:
                data += bytes([0, 6]) + bytes((k >> (i + 8)) & 255 for i in range(6))
                x += 6
            else:
                run = min(1 + (k >> 20) % 32, W - x)
                data += bytes([run, (k >> 24) & 255])
                x += run
        data += bytes([0, 0])
    data += bytes([0, 1])
    return picture(8, 1, bytes(data), colours=256)

files["RLE8"] = rle8
for name, make in files.items():
    path = os.path.join(out, name.replace(" ", "-") + ".bmp")
    if not os.path.exists(path):
        with open(path, "wb") as f:
            f.write(make())
EOF

# Our reader and stb_image side by side in one process; it also checks that both give
# the same pixels.
cat >"$work/harness.cpp" <<'EOF'
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/bmp_reader.h"

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

template <typename F>
double MedianMs(int reps, F run) {
  std::vector<double> t;
  for (int i = 0; i < reps; ++i) {
    const double a = CpuMs();
    run();
    t.push_back(CpuMs() - a);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

std::vector<unsigned char> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// How far a decoded picture is from a reference image: pixels that differ and the
// largest difference of one channel.
struct Distance {
  long differ = 0;
  int worst = 0;
};

template <typename Get>
Distance Against(const unsigned char* ref, int w, int h, int n, Get get) {
  Distance d;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned char* r = ref + (static_cast<long>(y) * w + x) * n;
      int c[3];
      get(x, y, c);
      int worst = 0;
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(c[k] - r[k]));
      d.differ += worst != 0;
      d.worst = std::max(d.worst, worst);
    }
  }
  return d;
}

// harness refs <bmp> <png> ...: ours and stb's pixels against each reference image.
int Refs(int argc, char** argv) {
  for (int i = 2; i + 1 < argc; i += 2) {
    const auto bmp = ReadFile(argv[i]);
    const auto png = ReadFile(argv[i + 1]);
    int rw = 0, rh = 0, rn = 0;
    unsigned char* ref =
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &rw, &rh, &rn, 3);
    int sw = 0, sh = 0, sn = 0;
    unsigned char* stb =
        stbi_load_from_memory(bmp.data(), static_cast<int>(bmp.size()), &sw, &sh, &sn, 3);
    velmora::TBitmap pic;
    velmora::DecodeBmp(bmp, pic);
    // -1: that decoder refused the file or gave another size.
    Distance ours{-1, 0}, theirs{-1, 0};
    if (ref != nullptr && pic.Width() == rw && pic.Height() == rh) {
      ours = Against(ref, rw, rh, 3, [&](int x, int y, int* c) {
        const velmora::TColor p = pic.Pixel(x, y);  // 0x00BBGGRR
        c[0] = static_cast<int>(p & 0xFF);
        c[1] = static_cast<int>(p >> 8 & 0xFF);
        c[2] = static_cast<int>(p >> 16 & 0xFF);
      });
    }
    if (ref != nullptr && stb != nullptr && sw == rw && sh == rh) {
      theirs = Against(ref, rw, rh, 3, [&](int x, int y, int* c) {
        const unsigned char* p = stb + (static_cast<long>(y) * sw + x) * 3;
        for (int k = 0; k < 3; ++k) c[k] = p[k];
      });
    }
    std::printf("%s\t%ld\t%d\t%ld\t%d\t%ld\n", argv[i], ours.differ, ours.worst, theirs.differ,
                theirs.worst, static_cast<long>(rw) * rh);
    stbi_image_free(ref);
    stbi_image_free(stb);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "refs") return Refs(argc, argv);
  const int reps = std::atoi(argv[1]);
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in), {}};
    velmora::TBitmap pic;
    const double ours = MedianMs(reps, [&] { velmora::DecodeBmp(data, pic); });
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &w, &h, &n, 0);
    double stb = -1;
    long differ = -1;
    if (px != nullptr) {
      differ = 0;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const unsigned char* p = px + (static_cast<long>(y) * w + x) * n;
          const unsigned gray = n < 3;
          const velmora::TColor c = velmora::RGBColor(p[0], p[gray ? 0 : 1], p[gray ? 0 : 2]);
          differ += pic.Pixel(x, y) != c;
        }
      }
      stbi_image_free(px);
      stb = MedianMs(reps, [&] {
        int a, b, c;
        stbi_image_free(stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &a, &b, &c, 0));
      });
    }
    std::printf("%s\t%.3f\t%.3f\t%ld\n", argv[i], ours, stb, differ);
  }
  return 0;
}
EOF
g++ -std=c++20 -O2 -DNDEBUG -I. "$work/harness.cpp" build/release/core/libvelmora_core.a \
  -o "$work/harness"

files=("$work"/*.bmp)
"$work/harness" "$reps" "${files[@]}" >"$work/native.tsv"

# Which 5-6-5 expansion is right: the BMP Suite's reference images decide, for every
# 16-bit file with 5-6-5 fields it lists as good.
refs=()
while IFS=$'\t' read -r file kind ref; do
  [ "$kind" = good ] && [[ $file == */rgb16-565* ]] || continue
  refs+=("tests/data/bmpsuite/$file" "tests/data/bmpsuite/ref/${ref%%,*}")
done <tests/data/bmpsuite/MANIFEST.tsv
"$work/harness" refs "${refs[@]}" >"$work/refs.tsv"

# Pillow from Debian's own Python, then the tables.
/usr/bin/python3 - "$reps" "$work/native.tsv" "$work/refs.tsv" <<'EOF'
import io, os, statistics, sys, time
from PIL import Image

reps = int(sys.argv[1])

def median_ms(run):
    t = []
    for _ in range(reps):
        a = time.process_time()
        run()
        t.append((time.process_time() - a) * 1000)
    return statistics.median(t)

def pil(data, rgb):
    im = Image.open(io.BytesIO(data))
    im.load()
    if rgb and im.mode not in ("RGB", "RGBA"):
        im = im.convert("RGB")
    return im

# Pillow twice: in the format it keeps (1-bit, palette: fewer bytes a pixel than ours),
# and converted to RGB, the 8-bit channels ours gives.
print(f"{'picture':20} {'ours ms':>8} {'stb ms':>8} {'Pillow ms':>10} {'mode':>5} "
      f"{'+RGB ms':>8} {'stb/ours':>9} {'Pil/ours':>9} {'Pil+RGB/':>9} {'stb pixels':>11}")
print(f"{'':20} {'':>8} {'':>8} {'(own)':>10} {'':>5} {'':>8} {'':>9} {'(own)':>9} "
      f"{'ours':>9}")
for line in open(sys.argv[2]):
    path, ours, stb, differ = line.rstrip("\n").split("\t")
    ours, stb, differ = float(ours), float(stb), int(differ)
    data = open(path, "rb").read()
    name = os.path.basename(path)[:-4]
    try:
        mode = pil(data, False).mode
        plain = median_ms(lambda: pil(data, False))
        rgb = median_ms(lambda: pil(data, True)) if mode not in ("RGB", "RGBA") else plain
        pil_text = [f"{plain:.2f}", mode, f"{rgb:.2f}", f"{plain / ours:.2f}", f"{rgb / ours:.2f}"]
    except Exception:  # a depth Pillow does not read
        pil_text = ["-"] * 5
    stb_text = f"{stb:8.2f}" if stb >= 0 else f"{'-':>8}"
    ratio = f"{stb / ours:9.2f}" if stb >= 0 else f"{'-':>9}"
    same = "-" if differ < 0 else ("same" if differ == 0 else f"{differ} differ")
    print(f"{name:20} {ours:8.2f} {stb_text} {pil_text[0]:>10} {pil_text[1]:>5} "
          f"{pil_text[2]:>8} {ratio} {pil_text[3]:>9} {pil_text[4]:>9} {same:>11}")
print("(above 1: ours is faster; Pil/ours is Pillow in the format it keeps)")

print("\n16-bit 5-6-5 pixels against the BMP Suite's reference images:")
totals = {"ours": 0, "stb": 0}
for line in open(sys.argv[3]):
    path, ours_n, ours_worst, stb_n, stb_worst, pixels = line.rstrip("\n").split("\t")
    name = os.path.relpath(path, "tests/data/bmpsuite")
    text = []
    for who, n, worst in (("ours", ours_n, ours_worst), ("stb", stb_n, stb_worst)):
        if int(n) < 0:
            text.append(f"{who}: refused or another size")
            totals[who] = None
        else:
            text.append(f"{who}: {n} of {pixels} pixels differ (worst channel {worst})")
            if totals[who] is not None:
                totals[who] += int(n)
    print(f"  {name:18} " + "; ".join(text))
right = [k for k, v in totals.items() if v == 0]
if right:
    print(f"  right: {' and '.join(right)} (every pixel of every file as the references show it)")
else:
    print("  neither matches every reference pixel of every file")
EOF
