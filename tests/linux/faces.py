"""The face comparison both end-to-end suites use: a capture of the screen against the
faces velmora-face renders for the seconds it can show, inside the circle (its edge is
left to the shape checks), with screen | face | difference written when none agrees.
Only the standard library: the Wine suite runs it as well.

  faces.py CAPTURE.ppm TIMES.txt OUT_PREFIX VELMORA_FACE [velmora-face options...]
prints "PASS face on screen equals velmora-face" or "FAIL ...: why" for a capture the Wine
driver saved with the seconds it can show, one a line; the scale is the capture's width
over the face's 123 pixels."""

import os
import subprocess
import sys

CLIENT_W = 123
CENTRE = (61, 58)


class Image:
    def __init__(self, w, h, px):
        self.w, self.h, self.px = w, h, px  # px: list of 0xRRGGBB, row by row

    def at(self, x, y):
        return self.px[y * self.w + x]

    def __eq__(self, other):
        return (isinstance(other, Image) and (self.w, self.h) == (other.w, other.h)
                and self.px == other.px)


def load_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts, pos = [], 0
    while len(parts) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[pos:end])
        pos = end
    pos += 1
    if parts[0] != b"P6" or parts[3] != b"255":
        raise ValueError(f"{path}: not an 8-bit P6 file")
    w, h = int(parts[1]), int(parts[2])
    raw = data[pos:pos + w * h * 3]
    px = [raw[i] << 16 | raw[i + 1] << 8 | raw[i + 2] for i in range(0, w * h * 3, 3)]
    return Image(w, h, px)


def ppm_bytes(img):
    return (b"P6\n%d %d\n255\n" % (img.w, img.h)
            + bytes(c for p in img.px for c in (p >> 16, (p >> 8) & 255, p & 255)))


def save_ppm(img, path):
    with open(path, "wb") as f:
        f.write(ppm_bytes(img))


def inside_circle(x, y, scale=1.0, centre=CENTRE):
    """Pixels well inside the face's circle: its edge is left to the shape checks."""
    dx, dy = x + 0.5 - centre[0], y + 0.5 - centre[1]
    r = 58.0 * scale
    return dx * dx + dy * dy <= r * r


def differences_in_circle(a, b, scale=1.0):
    # The circle's centre is the client area's (CENTRE at scale 1).
    centre = (a.w // 2, a.h // 2)
    return [(x, y) for y in range(a.h) for x in range(a.w)
            if inside_circle(x, y, scale, centre) and a.at(x, y) != b.at(x, y)]


def side_by_side(shot, face, path, scale=1.0):
    """Screen | face | difference (red where they differ, dimmed where they agree)."""
    gap = 4
    w = shot.w * 3 + gap * 2
    centre = (shot.w // 2, shot.h // 2)
    px = [0x808080] * (w * shot.h)
    for y in range(shot.h):
        for x in range(shot.w):
            a, f = shot.at(x, y), face.at(x, y)
            d = (0 if not inside_circle(x, y, scale, centre) else 0xFF0000 if a != f
                 else (a >> 2) & 0x3F3F3F)
            px[y * w + x] = a
            px[y * w + x + shot.w + gap] = f
            px[y * w + x + 2 * (shot.w + gap)] = d
    save_ppm(Image(w, shot.h, px), path)


def compare_with_face_tool(shot, seconds, face_tool, options, out_prefix, scale=1.0):
    """Renders the face for each second with velmora-face and compares it with the
    capture inside the circle. Returns (ok, why); writes the closest face beside the
    capture when none agrees."""
    best = None
    for s in seconds:
        path = f"{out_prefix}-face-{s.replace(':', '')}.ppm"
        done = subprocess.run([face_tool, "--time", s, *options, "--out", path],
                              capture_output=True, text=True)
        if done.returncode != 0:
            return False, f"velmora-face failed: {done.stderr.strip()}"
        face = load_ppm(path)
        if (face.w, face.h) != (shot.w, shot.h):
            os.unlink(path)
            return False, (f"velmora-face made {face.w} x {face.h} for {s}, "
                           f"the capture is {shot.w} x {shot.h}")
        diffs = differences_in_circle(shot, face, scale)
        if best is None or len(diffs) < len(best[1]):
            best = (s, diffs, face)
        os.unlink(path)
        if not diffs:
            return True, ""
    if best is None:
        return False, "no second to compare with"
    s, diffs, face = best
    diff_path = f"{out_prefix}-screen-face-diff.ppm"
    side_by_side(shot, face, diff_path, scale)
    first = "; ".join(f"({x},{y}) screen {shot.at(x, y):06X} face {face.at(x, y):06X}"
                      for x, y in diffs[:4])
    return False, (f"closest is {s} with {len(diffs)} differing pixels: {first}; "
                   f"screen | face | difference in {diff_path}")


def main(argv):
    if len(argv) < 5:
        print(__doc__, file=sys.stderr)
        return 100
    capture_path, times_path, out_prefix, face_tool, options = argv[1:5] + [argv[5:]]
    name = "face on screen equals velmora-face"
    try:
        shot = load_ppm(capture_path)
        with open(times_path, encoding="ascii") as f:
            seconds = [line.strip() for line in f if line.strip()]
    except (OSError, ValueError) as e:
        print(f"FAIL {name}: no capture ({e})", flush=True)
        return 1
    ok, why = compare_with_face_tool(shot, seconds, face_tool, options, out_prefix,
                                     shot.w / CLIENT_W)
    print(f"PASS {name}" if ok else f"FAIL {name}: {why}", flush=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
