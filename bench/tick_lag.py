"""How late a clock window's pixels change after each second boundary, for
bench/tick-lag-linux.sh. Reads the window's contents over one X connection as fast as
it can for the given seconds, then prints one line: the median, 90th percentile and
worst lag, and the seconds skipped or shown twice.

  tick_lag.py NAME WINDOW-ID SECONDS

Each change counts for the nearest second boundary (a change 600 ms late counts
400 ms early for the next one); the first and last seconds are cut. A second with no
change was skipped, one with two or more was shown twice.
"""

import statistics
import sys
import time

from Xlib import X, display


def sample(wid, seconds):
    """Times (time.time()) at which the window's pixels were seen to change, and the
    number of reads."""
    disp = display.Display()
    try:
        win = disp.create_resource_object("window", wid)
        geo = win.get_geometry()

        def read():
            return win.get_image(0, 0, geo.width, geo.height, X.ZPixmap, 0xFFFFFFFF).data

        # Past the start-up: measure from the first change on.
        last = read()
        end = time.time() + 5
        while time.time() < end:
            now = read()
            if now != last:
                last = now
                break
        changes, reads = [], 0
        end = time.time() + seconds
        while True:
            t = time.time()
            if t >= end:
                break
            now = read()
            reads += 1
            if now != last:
                changes.append(t)
                last = now
        return changes, reads
    finally:
        disp.close()


def summary(name, changes, reads, seconds):
    if len(changes) < 3:
        return f"{name}: too few changes seen ({len(changes)})"
    first = round(changes[0]) + 1
    final = round(changes[-1]) - 1
    per_second = [0] * max(0, final - first + 1)
    lags = []
    for c in changes:
        b = round(c)
        if first <= b <= final:
            per_second[b - first] += 1
            lags.append((c - b) * 1000.0)
    if not lags:
        return f"{name}: no change inside the measured seconds"
    lags.sort()
    skipped = per_second.count(0)
    twice = sum(1 for n in per_second if n > 1)
    return (f"{name}: {len(per_second)} s, lag median {statistics.median(lags):.1f} ms, "
            f"90th percentile {lags[len(lags) * 9 // 10]:.1f} ms, worst {lags[-1]:.1f} ms; "
            f"skipped {skipped}, shown twice {twice} (a read every "
            f"{seconds * 1000.0 / max(reads, 1):.2f} ms)")


def main():
    name, wid, seconds = sys.argv[1], int(sys.argv[2], 0), float(sys.argv[3])
    changes, reads = sample(wid, seconds)
    print(summary(name, changes, reads, seconds), flush=True)
    return 0 if len(changes) >= 3 else 1


if __name__ == "__main__":
    sys.exit(main())
