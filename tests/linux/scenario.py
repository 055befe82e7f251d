"""One group of the Linux clock's end-to-end scenarios, whichever way it plays the user:
on the private display as the panel on a private bus (scenarios.py), or on a real desktop
of real_desktop.py (desktop_scenarios.py). A group's body runs through Scenario.play,
which counts a body that breaks as one failure and ends what the group started."""

import os
import shutil
import subprocess

import desktop as d
import real_desktop as rd
from harness import EXIT
from panel import Panel


def stop(proc, patience=5):
    """Ends a program the group started, by its own process: asked first, then made to."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(patience)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(5)


class Scenario:
    """A group's options (a), results (r), and the clocks and helpers it started. On the
    private display the test is the panel (panel; with watcher, it owns the
    status-notifier watcher). On a real desktop (desktop=True) the desktop's own panel
    is: the checks are named after the group, whose clocks start in a folder of its
    own, and dt is the desktop once desktop() has made it, its tray in icon_region."""

    def __init__(self, a, watcher=True, desktop=False, icon_region=None):
        self.a = a
        self.name = a.group
        self.r = d.Results(prefix=self.name + ": " if desktop else "")
        self.panel = None if desktop else Panel(watcher=watcher).start()
        self.dt = None
        self.icon_region = icon_region
        self.clocks = []
        self.helpers = []
        # A real desktop empties the folder named after it as it starts.
        self.home = self.folder("desktop-" + self.name, a.picture) if desktop else None
        # The window's check keeps the name each kind of group has always given it.
        self.shows = ("the clock shows" if desktop else "clock window shows") + ", 123 x 117"

    def check(self, what, ok, why=""):
        return self.r.check(what, ok, why)

    def play(self, body):
        """Runs the group's body and returns its exit status: a desktop that does not
        come up, or a body that breaks, is one failure, not a crash."""
        try:
            body()
        except rd.Unavailable as e:
            self.check("the desktop starts", False, str(e))
        except Exception as e:  # noqa: BLE001 - a broken scenario is one failure, not a crash
            self.screenshot("broken")
            self.check("the scenarios ran to their end", False, repr(e))
        return self.finish()

    def desktop(self, **size):
        """The group's real desktop, to use as a context."""
        self.dt = rd.Desktop(self.a.work, self.name, **size)
        return self.dt

    def folder(self, name, picture=None):
        path = os.path.join(self.a.work, name)
        os.makedirs(path, exist_ok=True)
        if picture:
            shutil.copy(picture, os.path.join(path, "aquarius.bmp"))
        return path

    def start_clock(self, folder=None, env=None, exe=None):
        """A clock in folder (else the group's own) with the whole environment env (else
        this process's, which a real desktop points at itself)."""
        env = dict(env or os.environ)
        env.setdefault("QT_LOGGING_RULES", "qt.qpa.tray=true")
        # Qt keeps what its file dialog last looked like (column widths among it) under
        # XDG_CONFIG_HOME, for every Qt program of the user: the group's own folder (a
        # real desktop's home has one), so no run or other program changes what a
        # dialog shows first.
        env.setdefault("XDG_CONFIG_HOME", os.path.join(self.a.work, self.name + "-config"))
        clock = d.Clock(exe or self.a.exe, folder or self.home,
                        os.path.join(self.a.out, f"clock-{self.name}.log"), env)
        self.clocks.append(clock)
        return clock

    def start_helper(self, *argv):
        log = open(os.path.join(self.a.out, os.path.basename(argv[0]) + ".log"), "ab")
        proc = subprocess.Popen(argv, stdout=log, stderr=log)
        self.helpers.append((proc, log))
        return proc

    def clock_window(self, clock, what=None):
        wid = clock.window_of_size(d.CLIENT_W, d.CLIENT_H, timeout=20)
        self.check(what or self.shows, wid is not None,
                   f"windows of the clock: {[d.geometry(w) for w in clock.windows()]}")
        return wid

    def end_clocks(self):
        for clock in self.clocks:
            clock.end()
        self.clocks = []

    def finish(self):
        self.end_clocks()
        for proc, log in self.helpers:
            stop(proc)
            log.close()
        if self.panel:
            self.panel.stop()
        return 1 if self.r.failed else 0

    # -- what the user sees

    def new_popup(self, clock, before, timeout=5):
        found = d.wait_for(lambda: d.new_windows(before, clock.windows()), timeout)
        return found[0] if found else None

    def face_equals_tool(self, name, x, y, options, tag, size=(d.CLIENT_W, d.CLIENT_H),
                         scale=1.0):
        shot, seconds = d.capture_fresh_face(x, y, size=size)
        if shot is None:
            return self.check(name, False, "the face did not change within 5 s")
        prefix = os.path.join(self.a.out, tag)
        d.save_ppm(shot, prefix + "-screen.ppm")
        ok, why = d.compare_with_face_tool(shot, seconds, self.a.face_tool, options, prefix,
                                           scale)
        return self.check(name, ok, why)

    def icon(self, timeout=20):
        """Where the desktop's tray shows the clock's icon, found on its pixels."""
        found = self.dt.find_icon(self.icon_region, timeout)
        if found is None:
            self.screenshot("no-icon")
        return found

    def screenshot(self, tag):
        if self.dt is not None:
            try:
                self.dt.save_screen(os.path.join(self.a.out, f"{self.name}-{tag}.ppm"))
            except Exception:  # noqa: BLE001 - a picture for the log only
                pass

    # -- the private display's panel, and the accessibility bus it plays

    def a11y(self):
        return self.panel.a11y_tree()

    def wait_node(self, test, timeout=10):
        def find():
            for node in self.a11y():
                if test(node):
                    return node
            return None

        return d.wait_for(find, timeout, step=0.3)

    def menu_items(self, timeout=5):
        """The open popup menu's items, top to bottom, as accessible objects. A popup is
        no child of the program's accessible root: Down gives its first item the focus,
        and the focus event leads to the menu."""
        since = len(self.panel.a11y_focus)
        d.key("Down")
        return d.wait_for(lambda: self.panel.a11y_focused_menu(since), timeout, step=0.2) or []

    def tray_menu(self, clock, item, pointer=(1500, 300)):
        """The items of the menu the panel's left click on the tray item opens there."""
        before = clock.windows()
        if item:
            self.panel.activate(item, *pointer)
        self.new_popup(clock, before)
        return self.menu_items()

    def choose(self, items, caption):
        """Clicks a menu item on the popup itself."""
        for node in items:
            if node.name.replace("&", "") == caption:
                d.click(*node.centre())
                return True
        return False

    def exit_through(self, clock, items, item_name=None):
        chosen = self.choose(items, EXIT)
        code = clock.wait_exit(15)
        self.check("Exit ends the clock with status 0", code == 0,
                   f"status {code}" + ("" if chosen else "; no menu to choose Exit from"))
        if item_name is not None:
            self.check("the tray item is gone from the watcher",
                       self.panel.wait_item_gone(item_name, 10), f"items {self.panel.items}")
