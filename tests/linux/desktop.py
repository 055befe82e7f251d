"""X-side helpers for the Linux clock's end-to-end tests: the clock process, its windows
and their properties, the pointer and keyboard (xdotool), screen captures and the face
comparison. Scenarios live in scenarios.py; nothing here decides what passes."""

import datetime
import math
import os
import select
import signal
import socket
import struct
import subprocess
import threading
import time

from Xlib import X, display
from Xlib.ext import record, shape
from Xlib.protocol import event

from faces import (CENTRE, Image, compare_with_face_tool, inside_circle,  # noqa: F401
                   load_ppm, save_ppm, side_by_side)
from harness import Results, wait_for  # noqa: F401 - the scenarios reach them through here

SCREEN_W, SCREEN_H = 1920, 1080
CLIENT_W, CLIENT_H = 123, 117
PUT_IMAGE = 72  # the core request's opcode

# -- tools


def run(*args, timeout=20, check=False):
    """Runs an X tool; its standard output, or "" when it fails."""
    try:
        done = subprocess.run(args, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return ""
    if check and done.returncode != 0:
        raise RuntimeError(f"{args[0]} failed: {done.stderr.strip()}")
    return done.stdout if done.returncode == 0 else ""


def xdotool(*args):
    return run("xdotool", *[str(a) for a in args])


# -- the clock process


class Clock:
    """One run of the clock, started in a folder (its current directory)."""

    def __init__(self, exe, folder, log_path, env=None):
        self.log = open(log_path, "ab")
        self.proc = subprocess.Popen([exe], cwd=folder, stdout=self.log, stderr=self.log,
                                     env=env or os.environ.copy())
        self.pid = self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=15):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def end(self):
        """Ends this run by its own process id if it is still there."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)
        self.log.close()

    def windows(self):
        """Ids of the process's mapped windows (Qt sets _NET_WM_PID on each)."""
        return [int(w) for w in xdotool("search", "--onlyvisible", "--pid", self.pid).split()]

    def window_of_size(self, w, h, timeout=10):
        def find():
            for wid in self.windows():
                g = geometry(wid)
                if g and g[2:] == (w, h):
                    return wid
            return None

        return wait_for(find, timeout)


class SilentWaylandSocket:
    """A Wayland display name whose socket takes connections and never answers, as a
    compositor that is stuck: a program that goes to it instead of X11 hangs there.
    Use as a context; the name is in .name."""

    def __init__(self, name="wayland-velmora-test"):
        self.name = name
        self.path = os.path.join(os.environ["XDG_RUNTIME_DIR"], name)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)

    def __enter__(self):
        if os.path.exists(self.path):
            os.unlink(self.path)
        self.sock.bind(self.path)
        self.sock.listen(8)
        return self

    def __exit__(self, *exc):
        self.sock.close()
        os.unlink(self.path)


# -- windows


def geometry(wid):
    """(x, y, width, height) of a window, x and y on the screen, or None."""
    out = run("xwininfo", "-id", str(wid))
    vals = {}
    for line in out.splitlines():
        line = line.strip()
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            if line.startswith(key + ":"):
                vals[key] = int(line.split(":")[1])
    if len(vals) != 4:
        return None
    return (vals["Absolute upper-left X"], vals["Absolute upper-left Y"], vals["Width"],
            vals["Height"])


def viewable(wid):
    return "IsViewable" in run("xwininfo", "-id", str(wid))


def prop(wid, name):
    """xprop's text for one property of a window ("" when it is not set)."""
    out = run("xprop", "-id", str(wid), name)
    return "" if "not found" in out or "no such atom" in out else out


def window_name(wid):
    return run("xdotool", "getwindowname", str(wid)).strip()


def window_state(wid):
    return prop(wid, "_NET_WM_STATE")


def window_types(wid):
    return prop(wid, "_NET_WM_WINDOW_TYPE")


def frame_of(wid):
    """The window manager's frame around a client window: the child of the root that
    holds it (the window itself when it is not reparented)."""
    d = display.Display()
    try:
        w = d.create_resource_object("window", wid)
        root = d.screen().root
        while True:
            tree = w.query_tree()
            if tree.parent.id == root.id:
                return w.id
            w = tree.parent
    finally:
        d.close()


def stacking_order():
    """Top-level windows from bottom to top, as the window manager publishes them."""
    out = run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
    if "#" not in out:
        return []
    return [int(v.strip(), 16) for v in out.split("#", 1)[1].split(",") if v.strip()]


def shape_rectangles(wid):
    """The bounding shape of a window as rectangles (x, y, w, h), or None when it has no
    shape of its own."""
    d = display.Display()
    try:
        w = d.create_resource_object("window", wid)
        ext = w.shape_query_extents()
        if not ext.bounding_shaped:
            return None
        reply = w.shape_get_rectangles(shape.SK.Bounding)
        return [(r.x, r.y, r.width, r.height) for r in reply.rectangles]
    finally:
        d.close()


def shape_pixels(rects):
    pixels = set()
    for x, y, w, h in rects:
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                pixels.add((xx, yy))
    return pixels


def focused_window():
    """The window that has the keyboard focus (0 when none)."""
    out = xdotool("getwindowfocus").strip()
    return int(out) if out.isdigit() else 0


def active_window():
    """The window the window manager calls active (_NET_ACTIVE_WINDOW; 0 when none)."""
    out = run("xprop", "-root", "_NET_ACTIVE_WINDOW")
    try:
        return int(out.split("#", 1)[1].split(",")[0].strip(), 16)
    except (IndexError, ValueError):
        return 0


def request_close(wid):
    """Asks the window manager to close a window, as its close button, Alt+F4 or
    `wmctrl -c` do: a _NET_CLOSE_WINDOW message to the root, which the window manager
    turns into WM_DELETE_WINDOW."""
    disp = display.Display()
    try:
        root = disp.screen().root
        msg = event.ClientMessage(window=disp.create_resource_object("window", wid),
                                  client_type=disp.intern_atom("_NET_CLOSE_WINDOW"),
                                  data=(32, [X.CurrentTime, 2, 0, 0, 0]))
        root.send_event(msg, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        # Trap: python-xlib's flush() now and then leaves the request in its buffer, and
        # close() drops it: the window manager never hears of it. A round trip sends it.
        disp.sync()
    finally:
        disp.close()


def _wait_event(disp, test, timeout):
    """The first event on the connection that passes the test, or None after the
    timeout."""
    end = time.monotonic() + timeout
    while True:
        while disp.pending_events():
            e = disp.next_event()
            if test(e):
                return e
        left = end - time.monotonic()
        if left <= 0:
            return None
        select.select([disp], [], [], left)


def wm_sync(timeout=10):
    """Returns once the window manager has handled every request that reached the X
    server before this call, True then: it handles its events in order, and it answers a
    _NET_REQUEST_FRAME_EXTENTS for a fresh window of ours by setting _NET_FRAME_EXTENTS
    on it. What the window manager shows of a window right after it became viewable may
    still change; after this it has settled."""
    disp = display.Display()
    try:
        root = disp.screen().root
        win = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent,
                                 event_mask=X.PropertyChangeMask)
        extents = disp.intern_atom("_NET_FRAME_EXTENTS")
        msg = event.ClientMessage(window=win,
                                  client_type=disp.intern_atom("_NET_REQUEST_FRAME_EXTENTS"),
                                  data=(32, [0, 0, 0, 0, 0]))
        root.send_event(msg, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        disp.sync()
        got = _wait_event(disp, lambda e: e.type == X.PropertyNotify and e.atom == extents,
                          timeout)
        win.destroy()
        disp.sync()
        return got is not None
    finally:
        disp.close()


class WindowEvents:
    """The map, unmap and property events of one window from the moment this is made, so
    a change that comes and goes between two looks is not missed. Close it after use."""

    def __init__(self, wid):
        self.disp = display.Display()
        self.win = self.disp.create_resource_object("window", wid)
        self.win.change_attributes(event_mask=X.StructureNotifyMask | X.PropertyChangeMask)
        self.disp.sync()

    def wait(self, test, timeout=10):
        return _wait_event(self.disp, test, timeout)

    def wait_unmapped(self, timeout=10):
        return self.wait(lambda e: e.type == X.UnmapNotify, timeout) is not None

    def wait_mapped(self, timeout=10):
        return self.wait(lambda e: e.type == X.MapNotify, timeout) is not None

    def close(self):
        self.disp.close()


class ImageRequests:
    """The images one program sends the X server (core PutImage and MIT-SHM's
    ShmPutImage) from the moment this is made, by the server's RECORD extension: the
    program whose connection made the window `wid`. read() counts them, boxes() gives
    each one's (x, y, width, height) in its window, None for a shared-memory one;
    close() after use."""

    def __init__(self, wid):
        self.count = 0
        self._boxes = []
        self._lock = threading.Lock()
        self._started = threading.Event()
        self._ctl = display.Display()
        self._rec = display.Display()
        shm = self._ctl.query_extension("MIT-SHM")
        ext = (shm.major_opcode, shm.major_opcode, 3, 3) if shm else (0, 0, 0, 0)
        self._ctx = self._ctl.record_create_context(0, [wid], [{
            "core_requests": (PUT_IMAGE, PUT_IMAGE), "core_replies": (0, 0),
            "ext_requests": ext, "ext_replies": (0, 0, 0, 0),
            "delivered_events": (0, 0), "device_events": (0, 0), "errors": (0, 0),
            "client_started": False, "client_died": False}])
        # The context is made on this connection; the other enables it.
        self._ctl.sync()
        self._thread = threading.Thread(target=self._record, daemon=True)
        self._thread.start()
        self._started.wait(10)

    def _record(self):
        def seen(reply):
            if reply.category == record.StartOfData:
                self._started.set()
            elif reply.category == record.FromClient:
                boxes = _image_boxes(reply.data)
                with self._lock:
                    self.count += len(boxes)
                    self._boxes += boxes
        try:
            self._rec.record_enable_context(self._ctx, seen)
        finally:
            self._started.set()

    def read(self):
        with self._lock:
            return self.count

    def boxes(self):
        with self._lock:
            return list(self._boxes)

    def close(self):
        self._ctl.record_disable_context(self._ctx)
        self._ctl.sync()
        self._thread.join(10)
        self._ctl.record_free_context(self._ctx)
        self._ctl.close()
        self._rec.close()


def images_over_two_ticks(images):
    """How many images the program sends over two of the clock's ticks from now on: the
    stretch is observed, not waited for on a condition. The first half second is left
    out, for a paint that was on its way."""
    time.sleep(0.5)
    sent = images.read()
    time.sleep(2.2)
    return images.read() - sent


def first_paint_after(act, wid, images, face_tool, options, out_prefix):
    """Does `act`, then waits for the clock's first image after it and captures the face
    at once. Returns that image's box in the window (None when none came within 5 s) and
    (ok, why) of the capture against velmora-face for the seconds since `act`."""
    sent = images.read()
    before = datetime.datetime.now()
    act()
    if not wait_for(lambda: images.read() > sent, 5, step=0.01):
        return None, (False, "no image sent within 5 s")
    first = images.boxes()[sent]
    x, y, _, _ = geometry(wid)
    shot = capture(x, y, CLIENT_W, CLIENT_H)
    after = datetime.datetime.now()
    seconds = []
    t = before.replace(microsecond=0)
    while t <= after:
        seconds.append(t.strftime("%H:%M:%S"))
        t += datetime.timedelta(seconds=1)
    save_ppm(shot, out_prefix + "-screen.ppm")
    return first, compare_with_face_tool(shot, seconds, face_tool, options, out_prefix)


def _image_boxes(data):
    """The images' boxes in a RECORD reply's data, which may carry several requests
    (in the recorded program's byte order, this machine's): each says its length in
    4-byte units, 0 for a big request whose length follows, and then its fields."""
    boxes, at = [], 0
    while at + 4 <= len(data):
        length, fields = int.from_bytes(data[at + 2:at + 4], "little"), at + 4
        if length == 0 and at + 8 <= len(data):
            length, fields = int.from_bytes(data[at + 4:at + 8], "little"), at + 8
        if length == 0:
            break
        if data[at] == PUT_IMAGE and fields + 16 <= len(data):
            # drawable, gc, width, height, dst-x, dst-y
            w, h, x, y = struct.unpack_from("<HHhh", data, fields + 8)
            boxes.append((x, y, w, h))
        else:
            boxes.append(None)
        at += 4 * length
    return boxes


def selection_owner(name):
    """The window that owns an X selection (0 when none), e.g. _NET_SYSTEM_TRAY_S0."""
    disp = display.Display()
    try:
        owner = disp.get_selection_owner(disp.intern_atom(name))
        return getattr(owner, "id", owner) or 0
    finally:
        disp.close()


def new_windows(before, after):
    return [w for w in after if w not in before]


# -- pointer and keyboard


def click(x, y, button=1, repeat=1):
    xdotool("mousemove", "--sync", x, y)
    # The user's hand: it comes to rest, then presses. The toolkit sees the motion first,
    # as it would (a menu lights the item under the pointer); a press at the very instant
    # of arrival is the quick-click groups' own case.
    time.sleep(0.1)
    args = ["click"]
    if repeat > 1:
        args += ["--repeat", repeat, "--delay", 80]
    xdotool(*args, button)


def key(*keys, window=None):
    args = ["key", "--delay", 60]
    if window:
        args += ["--window", window]
    xdotool(*args, *keys)


def type_text(text):
    xdotool("type", "--delay", 20, text)


def drag(x0, y0, x1, y1):
    """A user's drag, at a hand's pace: the pauses are the user's (rest, hold the press,
    move in steps, stop, let go), not waits for the desktop. The caller waits for the
    window to arrive where it should."""
    xdotool("mousemove", "--sync", x0, y0)
    time.sleep(0.1)
    xdotool("mousedown", 1)
    time.sleep(0.2)
    steps = 10
    for i in range(1, steps + 1):
        xdotool("mousemove", x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
        time.sleep(0.05)
    time.sleep(0.2)
    xdotool("mouseup", 1)


# -- images


def capture(x, y, w, h):
    """What the screen shows in a rectangle."""
    d = display.Display()
    try:
        raw = d.screen().root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data
    finally:
        d.close()
    # 24-bit depth comes as 4 bytes a pixel, blue first.
    px = [raw[i + 2] << 16 | raw[i + 1] << 8 | raw[i] for i in range(0, w * h * 4, 4)]
    return Image(w, h, px)


def wait_face_changes(x, y, count, timeout=10):
    """Whether the face at (x, y) changes `count` times within the timeout: that many
    ticks of the clock, each painted and on the screen."""
    last = capture(x, y, CLIENT_W, CLIENT_H)
    end = time.monotonic() + timeout
    seen = 0
    while seen < count and time.monotonic() < end:
        time.sleep(0.05)
        shot = capture(x, y, CLIENT_W, CLIENT_H)
        if shot != last:
            seen += 1
            last = shot
    return seen >= count


def capture_fresh_face(x, y, timeout=5, size=(CLIENT_W, CLIENT_H)):
    """Waits for the face to change (the second hand moves), then captures it at once:
    right after a change the screen holds a face the clock has just painted in full.
    Returns the capture and the seconds whose face it can show."""
    first = capture(x, y, *size)
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        before = datetime.datetime.now()
        shot = capture(x, y, *size)
        after = datetime.datetime.now()
        if shot != first:
            break
        time.sleep(0.02)
    else:
        return None, []
    seconds = []
    t = before.replace(microsecond=0) - datetime.timedelta(seconds=2)
    while t <= after and len(seconds) < 6:
        seconds.append(t.strftime("%H:%M:%S"))
        t += datetime.timedelta(seconds=1)
    return shot, seconds


def ellipse_area():
    return math.pi * 60 * 60
