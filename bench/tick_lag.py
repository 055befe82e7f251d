"""How late clock windows' pixels change after each second boundary, as the X server
sees them: the one tick-lag measure of bench/tick-lag-linux.sh and bench/tick-lag-wine.sh.

  tick_lag.py SECONDS NAME DISPLAY WINDOW-ID [NAME DISPLAY WINDOW-ID ...]

All the windows are measured at the same time, each over its own connection to its own
display, so a clock and its peer share the same moments of a busy machine. Nothing
polls: the X server reports each drawing into a window (DAMAGE), the window's pixels are
then read, and a read that differs from the last is a change, stamped with the time of
the drawing the server gave the report (its milliseconds, CLOCK_MONOTONIC, brought to
the wall clock). So the lag is the time at which the new face reached the X server,
not when a program's own drawing call returned, nor when a sampler got round to it.

One line per window: the median, 90th percentile and worst lag, and the seconds skipped
or shown twice. Each change counts for the nearest second boundary (a change 600 ms late
counts 400 ms early for the next one); the first and last seconds are cut. A second with
no change was skipped, one with two or more was shown twice.
"""

import select
import statistics
import sys
import time

from Xlib import X, display
from Xlib.ext import damage


class Watch:
    """One window on one display, reporting the times its pixels changed."""

    def __init__(self, name, disp_name, wid):
        self.name = name
        self.disp = display.Display(disp_name)
        if not self.disp.has_extension("DAMAGE"):
            raise SystemExit(f"{name}: display {disp_name} has no DAMAGE extension")
        self.disp.damage_query_version()
        self.win = self.disp.create_resource_object("window", wid)
        geo = self.win.get_geometry()
        self.width, self.height = geo.width, geo.height
        self.damage = self.win.damage_create(damage.DamageReportNonEmpty)
        self.disp.flush()
        self.last = self.read()
        self.changes = []
        self.reports = 0
        self.started = False  # past the start-up: from the first change on

    def read(self):
        return self.win.get_image(0, 0, self.width, self.height, X.ZPixmap, 0xFFFFFFFF).data

    def fileno(self):
        return self.disp.fileno()

    def stamp(self, server_ms):
        """The wall-clock time of a server timestamp (32-bit milliseconds of the
        server's CLOCK_MONOTONIC, which this machine's other processes share)."""
        mono_ms = int(time.clock_gettime(time.CLOCK_MONOTONIC) * 1000)
        back = (mono_ms - server_ms) % (1 << 32)
        if back > 2000:  # a server on another clock: fall back to the time of arrival
            return time.time()
        return time.time() - back / 1000.0

    def pump(self, until):
        while self.disp.pending_events():
            ev = self.disp.next_event()
            if ev.type != self.disp.extension_event.DamageNotify:
                continue
            self.reports += 1
            t = self.stamp(ev.timestamp)
            # Asks for the next report before reading, so no drawing falls between.
            self.disp.damage_subtract(self.damage)
            now = self.read()
            if now == self.last:
                continue
            self.last = now
            if not self.started:
                self.started = True
                self.end = t + until
            elif t < self.end:
                self.changes.append(t)

    def close(self):
        self.disp.damage_destroy(self.damage)
        self.disp.close()


def summary(name, changes, reports):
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
            f"skipped {skipped}, shown twice {twice} ({reports} drawings reported)")


def main():
    seconds = float(sys.argv[1])
    rest = sys.argv[2:]
    if not rest or len(rest) % 3:
        raise SystemExit(__doc__)
    watches = [Watch(rest[i], rest[i + 1], int(rest[i + 2], 0)) for i in range(0, len(rest), 3)]
    # Each window gets its seconds from its own first change; 10 s more for a slow start.
    give_up = time.time() + seconds + 10
    while time.time() < give_up:
        for w in watches:
            w.pump(seconds)
        if all(w.started and time.time() >= w.end + 1 for w in watches):
            break
        select.select(watches, [], [], 0.2)
    ok = True
    for w in watches:
        print(summary(w.name, w.changes, w.reports), flush=True)
        ok = ok and len(w.changes) >= 3
        w.close()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
