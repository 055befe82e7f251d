"""The picture dialog on a folder of many pictures, for bench/hostile-pictures.sh: the
real Linux clock on the session the script set up, its dialog opened from the tray menu
(over the panel's D-Bus) and sent to the folder by typing its path. Prints the wall time
of the listing, the longest time the face went without a change while it listed, the
clock's peak resident memory, and its memory after the dialog closed against before,
each beside its goal; judges only the last.

  big_folder.py VELMORA FOLDER-OF-THE-CLOCK BIG-FOLDER CONFIG-FOLDER
"""

import os
import sys
import time

# The tests' helpers are borrowed, not built: no byte code left beside them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "linux"))

import desktop as d  # noqa: E402
import scenarios as sc  # noqa: E402
from harness import BACK  # noqa: E402
from panel import Panel  # noqa: E402


def peak_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def open_dialog(panel, clock, item, back, x, y):
    before = clock.windows()
    panel.menu_click(item, back)
    found = d.wait_for(lambda: [w for w in d.new_windows(before, clock.windows())
                                if d.viewable(w)], 20)
    if not found:
        return None
    d.xdotool("windowmove", "--sync", found[0], x + d.CLIENT_W + 40, y + d.CLIENT_H + 40)
    return found[0]


def main():
    exe, home, big, config = sys.argv[1:5]
    panel = Panel(watcher=True, a11y=False).start()
    clock = d.Clock(exe, home, os.path.join(config, "clock.log"),
                    dict(os.environ, XDG_CONFIG_HOME=config))
    try:
        item = panel.wait_item(15)
        wid = clock.window_of_size(d.CLIENT_W, d.CLIENT_H, 15)
        if not item or not wid:
            print("big-folder: the clock showed no tray item or no window", file=sys.stderr)
            return 1
        d.xdotool("windowmove", "--sync", wid, 100, 100)
        d.wait_for(lambda: d.geometry(wid)[:2] == (100, 100), 3)
        x, y, _, _ = d.geometry(wid)
        back = next(cid for cid, label in panel.menu_entries(item)
                    if label.replace("&", "") == BACK)

        # As the test does: the baseline after one opening on the clock's small folder.
        dialog = open_dialog(panel, clock, item, back, x, y)
        if dialog:
            sc.watch_face_until_quiet(clock.pid, x, y, 30)
            sc.close_dialog(dialog)
        d.wait_face_changes(x, y, 2)
        before = sc.resident_kb(clock.pid)

        dialog = open_dialog(panel, clock, item, back, x, y)
        if not dialog:
            print("big-folder: the picture dialog did not open", file=sys.stderr)
            return 1
        d.wait_face_changes(x, y, 2)
        # The file name field has the focus when the dialog opens.
        d.key("ctrl+a")
        d.type_text(big)
        started = time.monotonic()
        d.key("Return")
        changes, quiet_at, quiet = sc.watch_face_until_quiet(clock.pid, x, y)
        gaps = [b - a for a, b in zip([started] + changes, changes + [quiet_at])]
        peak = peak_kb(clock.pid)
        sc.close_dialog(dialog)
        d.wait_for(lambda: sc.resident_kb(clock.pid) - before <= sc.BIG_FOLDER_RSS_SLACK_KB, 10)
        after = sc.resident_kb(clock.pid)
        files = len(os.listdir(big))
        grew = (after - before) / 1024
        ok = after - before <= sc.BIG_FOLDER_RSS_SLACK_KB
        print(f"folder of {files} files in the picture dialog:")
        print(f"  wall time of the listing   {quiet_at - started:6.1f} s"
              f"{'' if quiet else ' (still busy)'}   (goal: none; the face must keep ticking)")
        print(f"  longest gap of the face    {max(gaps):6.2f} s   (goal: one tick, 1 s)")
        print(f"  peak resident memory       {peak / 1024:6.1f} MiB (goal: none while open)")
        print(f"  after closing, against before {grew:+6.1f} MiB ({before / 1024:.1f} -> "
              f"{after / 1024:.1f}; goal: within {sc.BIG_FOLDER_RSS_SLACK_KB // 1024} MiB)"
              f" -> {'ok' if ok else 'OVER'}")
        return 0 if ok else 1
    finally:
        clock.end()
        panel.stop()


if __name__ == "__main__":
    sys.exit(main())
