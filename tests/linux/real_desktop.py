"""Real desktops for the Linux clock's end-to-end tests: each one a private X server (Xvfb),
a session bus of its own, private HOME and
XDG folders, and the window manager and panel a user runs, started from their Debian
packages: xfce4-panel with xfwm4, lxqt-panel with openbox, tint2 with openbox and its
stock key bindings, KDE Plasma's panel with kwin_x11, GNOME Shell with the AppIndicator
extension; and weston's headless compositor for a Wayland session with no X11.

Everything a desktop starts is a child of this process, ended by its own id; the
programs the bus starts on demand (xfconfd, dconf) end with the bus and the display."""

import os
import shutil
import signal
import subprocess
import time

from Xlib import display

from harness import retried

import desktop as d


class Unavailable(Exception):
    """The desktop's programs are not installed, or it did not come up."""


def _wait(predicate, timeout, step=0.1):
    return d.wait_for(predicate, timeout, step)


class Desktop:
    """One private desktop. Use as a context: the environment of the test process points
    at it (DISPLAY, the session bus, HOME and the XDG folders) while it lasts, so the X
    helpers of desktop.py and the clock started from it talk to this desktop."""

    def __init__(self, root, name, width=1280, height=800):
        self.dir = os.path.join(root, name)
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        self.name = name
        self.width, self.height = width, height
        self.procs = []  # (name, Popen, log), started in this order
        self.saved_env = None
        self.env = {}
        self.server = None
        self.bus = None

    # -- life

    def __enter__(self):
        self.saved_env = dict(os.environ)
        try:
            self._start_session()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def _start_session(self):
        home = os.path.join(self.dir, "home")
        runtime = os.path.join(self.dir, "runtime")
        for path in (home, runtime, os.path.join(home, ".config"),
                     os.path.join(home, ".local", "share"), os.path.join(home, ".cache")):
            os.makedirs(path, exist_ok=True)
        os.chmod(runtime, 0o700)
        env = {k: v for k, v in self.saved_env.items()
               if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "DBUS_SESSION_BUS_PID",
                            "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "SESSION_MANAGER",
                            "QT_QPA_PLATFORMTHEME", "XDG_SESSION_DESKTOP")}
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   XDG_CONFIG_DIRS="/etc/xdg", XDG_DATA_DIRS="/usr/local/share:/usr/share",
                   XDG_SESSION_TYPE="x11", QT_QPA_PLATFORM="xcb", NO_AT_BRIDGE="1")
        self.env = env
        self._start_x()
        self._start_bus()
        self._apply_env()

    def _apply_env(self):
        os.environ.clear()
        os.environ.update(self.env)

    def _start_x(self):
        fd_r, fd_w = os.pipe()
        geometry = f"{self.width}x{self.height}"
        # Trap: a server that resets when its last client leaves (xdpyinfo here) now
        # and then refuses the next connection for a moment; -noreset keeps it up.
        argv = ["Xvfb", "-displayfd", str(fd_w), "-screen", "0", geometry + "x24",
                "-nolisten", "tcp", "-noreset"]
        log = open(os.path.join(self.dir, argv[0] + ".log"), "ab")
        self.server = subprocess.Popen(argv, pass_fds=(fd_w,), stdout=log, stderr=log,
                                       env=self.env)
        self.procs.append((argv[0], self.server, log))
        os.close(fd_w)
        number = b""
        end = time.monotonic() + 20
        with os.fdopen(fd_r, "rb") as pipe:
            os.set_blocking(pipe.fileno(), False)
            while time.monotonic() < end and not number.endswith(b"\n"):
                try:
                    chunk = pipe.read()
                except BlockingIOError:
                    chunk = None
                if chunk:
                    number += chunk
                elif self.server.poll() is not None:
                    break
                else:
                    time.sleep(0.05)
        if not number.strip().isdigit():
            raise Unavailable(f"{argv[0]} did not start (see {self.dir})")
        self.env["DISPLAY"] = ":" + number.strip().decode()
        self.display = self.env["DISPLAY"]
        if not _wait(lambda: self.run("xdpyinfo"), 20):
            raise Unavailable(f"display {self.display} does not answer")

    def _start_bus(self):
        # A bus of this desktop's own, as a child: dbus-launch would fork it away.
        self.bus = self.spawn("dbus-daemon", ["dbus-daemon", "--session", "--nofork",
                                              "--print-address=1"], stdout=subprocess.PIPE)
        line = self.bus.stdout.readline().decode().strip()
        if not line:
            raise Unavailable("no session bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = line

    def spawn(self, name, argv, env=None, stdout=None):
        """Starts a program on this desktop; it is ended by stop(), last started first."""
        log = open(os.path.join(self.dir, name + ".log"), "ab")
        proc = subprocess.Popen(argv, env=dict(self.env, **(env or {})),
                                stdout=stdout or log, stderr=log, cwd=self.dir,
                                start_new_session=True)
        self.procs.append((name, proc, log))
        return proc

    def kill(self, proc, sig=signal.SIGTERM):
        """Ends one program this desktop started, by its id; waits for it."""
        if proc.poll() is None:
            proc.send_signal(sig)
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait(5)

    def stop(self):
        for _, proc, log in reversed(self.procs):
            self.kill(proc)
            log.close()
        self.procs = []
        if self.saved_env is not None:
            os.environ.clear()
            os.environ.update(self.saved_env)
            self.saved_env = None

    def run(self, *argv, timeout=20):
        """A tool's standard output on this desktop ("" when it fails)."""
        try:
            done = subprocess.run(argv, capture_output=True, text=True, timeout=timeout,
                                  env=self.env)
        except subprocess.TimeoutExpired:
            return ""
        return done.stdout if done.returncode == 0 else ""

    def log_of(self, name):
        try:
            with open(os.path.join(self.dir, name + ".log"), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    # -- what is up

    def wm_running(self):
        return "window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")

    def sni_host(self):
        """True when a status-notifier watcher says a host is registered."""
        out = self.run("dbus-send", "--session", "--print-reply",
                       "--dest=org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                       "org.freedesktop.DBus.Properties.Get",
                       "string:org.kde.StatusNotifierWatcher",
                       "string:IsStatusNotifierHostRegistered", timeout=5)
        return "boolean true" in out

    def sni_items(self):
        out = self.run("dbus-send", "--session", "--print-reply",
                       "--dest=org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                       "org.freedesktop.DBus.Properties.Get",
                       "string:org.kde.StatusNotifierWatcher",
                       "string:RegisteredStatusNotifierItems", timeout=5)
        return [line.split('"')[1] for line in out.splitlines() if line.strip().startswith(
            "string ")]

    def sni_item_owners(self):
        """Each registered status-notifier item with the process that owns its bus name
        (None when it has none). An item is named by a bus name, well-known or unique,
        and a path: Qt 6 names its items by the connection's unique name, so only the
        owner tells the clock's own item from one a proxy made of its XEmbed icon."""
        owners = []
        for item in self.sni_items():
            name = item.split("/", 1)[0]
            out = self.run("dbus-send", "--session", "--print-reply",
                           "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + name,
                           timeout=5)
            pid = None
            for line in out.splitlines():
                if line.strip().startswith("uint32 "):
                    pid = int(line.split()[1])
            owners.append((item, pid))
        return owners

    def sni_item_property(self, item, name):
        """One property of a registered item as dbus-send prints its value ("" when the
        item does not answer)."""
        service, _, path = item.partition("/")
        return self.run("dbus-send", "--session", "--print-reply", "--dest=" + service,
                        "/" + path, "org.freedesktop.DBus.Properties.Get",
                        "string:org.kde.StatusNotifierItem", "string:" + name, timeout=5)

    def pid_of(self, name):
        """The process id of a program this desktop started by that name, or None."""
        for started, proc, _ in self.procs:
            if started == name and proc.poll() is None:
                return proc.pid
        return None

    def xembed_tray(self):
        """The window that owns the XEmbed tray selection (0 when none)."""
        disp = display.Display(self.display)
        try:
            return disp.get_selection_owner(disp.intern_atom("_NET_SYSTEM_TRAY_S0")).id
        except Exception:  # noqa: BLE001 - no owner comes back as 0 or an error
            return 0
        finally:
            disp.close()

    # -- window managers and panels

    def openbox(self, stock=True):
        """openbox; with stock=True its Debian configuration, whose key bindings include
        Alt+F4 (close) and Super+D (show desktop)."""
        if stock:
            config = "/etc/xdg/openbox/rc.xml"
        else:
            config = os.path.join(self.dir, "openbox-rc.xml")
            with open(config, "w") as f:
                f.write('<?xml version="1.0"?><openbox_config xmlns="http://openbox.org/3.4/rc">'
                        "<keyboard></keyboard><mouse></mouse></openbox_config>")
        return self._window_manager("openbox", ["openbox", "--sm-disable", "--config-file",
                                                config], 15)

    def _window_manager(self, name, argv, timeout, env=None):
        for attempt in range(3):
            if attempt:
                retried(f"{name} did not take the display; started again")
            proc = self.spawn(name, argv, env=env)
            if _wait(lambda: self.wm_running() or proc.poll() is not None, timeout) and \
                    proc.poll() is None:
                return proc
            self.kill(proc)  # Trap: now and then one misses a display just started
        raise Unavailable(f"{name} did not start (see {self.dir})")

    def xfwm4(self):
        return self._window_manager("xfwm4", ["xfwm4", "--compositor=off",
                                              "--sm-client-disable"], 30)

    def xfce4_panel(self):
        """xfce4-panel at the top with a systray plugin: a status-notifier host and an
        XEmbed tray in one. Its layout is written before it starts."""
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "xfce4", "xfconf",
                              "xfce-perchannel-xml")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "xfce4-panel.xml"), "w") as f:
            f.write(XFCE_PANEL_XML)
        return self.spawn("xfce4-panel", ["xfce4-panel", "--disable-wm-check"])

    def lxqt_panel(self):
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "lxqt")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "panel.conf"), "w") as f:
            f.write(LXQT_PANEL_CONF)
        # Trap: without /usr/share among the configuration folders lxqt-panel comes up
        # black with no plugins.
        return self.spawn("lxqt-panel", ["lxqt-panel"],
                          env={"XDG_CONFIG_DIRS": "/usr/share:/etc/xdg",
                               "XDG_CURRENT_DESKTOP": "LXQt"})

    def tint2(self):
        path = os.path.join(self.dir, "tint2rc")
        with open(path, "w") as f:
            f.write(TINT2RC)
        return self.spawn("tint2", ["tint2", "-c", path])

    def kwin(self):
        return self._window_manager("kwin_x11", ["kwin_x11", "--replace"], 60, KDE_ENV)

    def plasmashell(self):
        """Plasma's shell as a session starts it: kded5 first, which holds the
        status-notifier watcher the panel's tray registers its host with, then the shell,
        then xembedsniproxy, which shows XEmbed icons as items."""
        if not any(name == "kded5" and proc.poll() is None for name, proc, _ in self.procs):
            self.spawn("kded5", ["kded5"], env=KDE_ENV)
        shell = self.spawn("plasmashell", ["plasmashell", "--no-respawn"], env=KDE_ENV)
        _wait(self.sni_host, 90, step=0.5)
        self.spawn("xembedsniproxy", ["xembedsniproxy"], env=KDE_ENV)
        return shell

    def gnome_shell(self):
        """GNOME Shell with the AppIndicator extension. It needs a system bus: a second
        private bus plays it."""
        system = self.spawn("dbus-system", ["dbus-daemon", "--session", "--nofork",
                                            "--print-address=1"], stdout=subprocess.PIPE)
        address = system.stdout.readline().decode().strip()
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = address
        self._apply_env()
        self.run("gsettings", "set", "org.gnome.shell", "enabled-extensions",
                 "['ubuntu-appindicators@ubuntu.com']")
        self.run("gsettings", "set", "org.gnome.shell", "welcome-dialog-last-shown-version",
                 "'999'")
        return self._window_manager("gnome-shell", ["gnome-shell", "--x11", "--replace",
                                                    "--sm-disable"], 90, GNOME_ENV)

    def overview_active(self):
        """True while GNOME Shell shows its Activities overview."""
        out = self.run("dbus-send", "--session", "--print-reply", "--dest=org.gnome.Shell",
                       "/org/gnome/Shell", "org.freedesktop.DBus.Properties.Get",
                       "string:org.gnome.Shell", "string:OverviewActive", timeout=5)
        return "boolean true" in out

    def leave_overview(self):
        """Leaves the overview GNOME Shell opens as it starts, as a user does: Escape
        once it is up. True once it is closed.
        Trap: an Escape while the overview still slides in is lost; it is pressed once
        the screen stands still."""
        _wait(self.overview_active, 15, step=0.2)
        self.wait_screen_still()
        for attempt in range(2):
            if attempt:
                retried("the overview stayed open after Escape; Escape again")
            d.key("Escape")
            if _wait(lambda: not self.overview_active(), 5):
                return True
        return False

    def wait_screen_still(self, timeout=10):
        """Waits until two captures of the screen a moment apart are the same (an
        animation ended); True when they were within the timeout."""
        last = [None]

        def still():
            shot = d.capture(0, 0, self.width, self.height).px
            same = shot == last[0]
            last[0] = shot
            return same

        return _wait(still, timeout, step=0.3)

    # -- the pointer's target on the panel

    def find_icon(self, region, timeout=15):
        """The centre of the clock's icon on screen, found on captures of region
        (x, y, w, h) by its green ring, or None. A panel draws the icon itself, scaled,
        so pixels near the ring's colour count, and the box of them is the icon."""

        def look():
            shot = d.capture(*region)
            hits = [(i % shot.w, i // shot.w) for i, p in enumerate(shot.px)
                    if _near_icon(p)]
            if len(hits) < 8:
                return None
            xs = [x for x, _ in hits]
            ys = [y for _, y in hits]
            return (region[0] + (min(xs) + max(xs)) // 2, region[1] + (min(ys) + max(ys)) // 2)

        return _wait(look, timeout, step=0.3)

    def save_screen(self, path):
        shot = d.capture(0, 0, self.width, self.height)
        d.save_ppm(shot, path)


def _near_icon(p):
    """A pixel of the icon's green ring, however the panel scaled and blended it: green
    well above red and blue (panels and their own icons are grey, white or blue)."""
    r, g, b = p >> 16, (p >> 8) & 255, p & 255
    return g >= 60 and g - max(r, b) >= 20


KDE_ENV = {"LIBGL_ALWAYS_SOFTWARE": "1", "QT_QUICK_BACKEND": "software",
           "XDG_CURRENT_DESKTOP": "KDE", "KDE_FULL_SESSION": "true", "KDE_SESSION_VERSION": "5"}
GNOME_ENV = {"LIBGL_ALWAYS_SOFTWARE": "1", "XDG_CURRENT_DESKTOP": "GNOME",
             "XDG_SESSION_DESKTOP": "gnome"}

XFCE_PANEL_XML = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="icon-size" type="uint" value="24"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
        <value type="int" value="3"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="showdesktop"/>
    <property name="plugin-2" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-3" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
    </property>
  </property>
</channel>
"""

LXQT_PANEL_CONF = """[General]
panels=panel1

[panel1]
alignment=-1
desktop=0
position=Top
panelSize=32
iconSize=22
plugins=showdesktop, spacer, statusnotifier

[showdesktop]
type=showdesktop

[spacer]
type=spacer
expandable=true

[statusnotifier]
type=statusnotifier
"""

TINT2RC = """panel_items = S
panel_position = top right horizontal
panel_size = 200 30
panel_background_id = 0
systray_padding = 2 2 4
systray_icon_size = 22
"""
