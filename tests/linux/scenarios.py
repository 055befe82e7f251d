"""End-to-end scenarios of the Linux clock on a private X display with openbox and a
private session bus (scripts/test-linux.sh sets them up). Each group prints one line
"PASS name" or "FAIL name: why" per check; each group is a Scenario of scenario.py,
and its helpers are in panel.py and desktop.py.

  scenarios.py GROUP --exe velmora --face-tool velmora-face --work DIR --out DIR
      --picture aquarius.bmp --fixtures DIR
  scenarios.py --groups     (the groups scripts/test-linux.sh runs, in order)
GROUP: one of GROUPS or OTHER_GROUPS below; GROUPS takes in the real desktops of
desktop_scenarios.py.
"""

import argparse
import errno
import math
import os
import shlex
import shutil
import stat
import struct
import subprocess
import sys
import time
import zlib

import desktop as d
import real_desktop as rd
from desktop_scenarios import GROUPS as DESKTOP_GROUPS
from harness import ABOUT, BACK, CAPTIONS, COLOUR, EXIT, SHOW
from scenario import Scenario

# The picture dialog's filters: the Windows program's names and patterns, the patterns
# in the form Qt shows them.
FILTERS = ["All (*.bmp *.ico *.emf *.wmf)", "Bitmaps (*.bmp)", "Icons (*.ico)",
           "Enhanced Metafiles (*.emf)", "Metafiles (*.wmf)"]
PICTURE_COLOUR = 0xFADC28  # the whole of the fixture picture.bmp, 8 x 8
CENTRED = ((d.SCREEN_W - d.CLIENT_W) // 2, (d.SCREEN_H - d.CLIENT_H) // 2)


# -- groups


def check_shape(r, wid):
    rects = d.shape_rectangles(wid)
    if not r.check("window is cut to a shape", rects is not None, "no bounding shape"):
        return
    px = d.shape_pixels(rects)
    xs = [x for x, _ in px]
    ys = [y for _, y in px]
    box = (min(xs), min(ys), max(xs), max(ys))
    r.check("shape spans columns 1 to 120 and rows 0 to 116", box == (1, 0, 120, 116),
            f"shape box {box}")
    row = sorted(x for x, y in px if y == 58)
    r.check("the centre row is shown from column 1 to 120, whole",
            row == list(range(1, 121)), f"row 58: {row[:3]}..{row[-3:]} ({len(row)} pixels)")
    # Row 0 lies 57.5 pixels above the circle's centre: a chord of about 34 pixels.
    top = [x for x, y in px if y == 0]
    r.check("the top row is shown only about the centre line",
            top and abs(len(top) - 34) <= 4 and abs((min(top) + max(top)) / 2 - 60.5) <= 1,
            f"row 0 spans {min(top) if top else '-'}..{max(top) if top else '-'}")
    # The circle of 120 pixels clipped at rows 0 and 116 by the client area.
    area = len(px)
    r.check("shape covers the circle's area", 10500 <= area <= 11300, f"{area} pixels")


def focus_other_program(run):
    """xcalc (x11-apps; it takes the keyboard, unlike xclock), started and given the
    focus as a program the user works in: its window and the window with the focus (None
    when xcalc does not show)."""
    run.start_helper("xcalc", "-geometry", "+60+60")
    found = d.wait_for(lambda: d.xdotool("search", "--onlyvisible", "--class", "xcalc")
                       .split(), 10)
    if not found:
        return None, None
    other = int(found[0])
    d.xdotool("windowactivate", "--sync", other)
    d.wait_for(lambda: d.focused_window() == other, 5)
    return other, d.focused_window()


def close_through_wm(clock, wid):
    """Closes the clock as the window manager does and returns its exit status (None if
    it runs on)."""
    d.request_close(wid)
    return clock.wait_exit(10)


ICON_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources",
                         "velmora.ico")


def icon_file_images(path):
    """{size: [(a, r, g, b)] row by row from the top} for the 32-bit images of an icon
    file, as the clock draws them."""
    data = open(path, "rb").read()
    _, _, count = struct.unpack_from("<HHH", data, 0)
    images = {}
    for i in range(count):
        w, h, _, _, _, bits, _, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        w, h = w or 256, h or 256
        header = struct.unpack_from("<I", data, offset)[0]
        if bits != 32 or header != 40:
            continue
        rows = []
        for y in range(h):  # bottom-up rows of blue, green, red, alpha
            start = offset + header + (h - 1 - y) * w * 4
            row = data[start:start + w * 4]
            rows += [(row[x + 3], row[x + 2], row[x + 1], row[x]) for x in range(0, w * 4, 4)]
        images[(w, h)] = rows
    return images


def same_icon_pixels(offered, drawn):
    """Pixels of the tray's ARGB32 (network order) against the file's: the same alpha, and
    the same colour once weighted by it, give or take the one step Qt's premultiplied
    pixmaps may round away."""
    for i, (a, r, g, b) in enumerate(drawn):
        oa, orr, og, ob = offered[4 * i:4 * i + 4]
        if oa != a:
            return False
        if any(abs(x * a // 255 - y * a // 255) > 1 for x, y in ((r, orr), (g, og), (b, ob))):
            return False
    return True


def check_tray_pixmaps(r, pixmaps):
    """The item's pixmaps are the icon file's own images, each at the size drawn for it,
    from the smallest up to the largest the panel is sent (Qt sends up to 64 pixels)."""
    drawn = icon_file_images(ICON_FILE)
    offered = {(w, h): bytes(px) for w, h, px in pixmaps}
    want = sorted(size for size in drawn if size[0] <= 64)
    r.check("tray item offers the icon file's images up to 64 pixels",
            sorted(offered) == want, f"offered {sorted(offered)}, file {sorted(drawn)}")
    wrong = [size for size in want if size in offered
             and not same_icon_pixels(offered[size], drawn[size])]
    r.check("each offered image is the file's image for that size", not wrong,
            f"differ at {wrong}")


def screen_saver_round(run, wid, picture):
    """While the session's screen saver is on, the clock sends no image; once it is off,
    the first is the whole face at the current time. Another program saying a saver came
    on, under no saver's name, stops nothing."""
    r = run.r
    images = d.ImageRequests(wid)
    try:
        d.wait_for(lambda: images.read() > 0, 3)
        subprocess.run(["dbus-send", "--session", "--type=signal", "/org/freedesktop/ScreenSaver",
                        "org.freedesktop.ScreenSaver.ActiveChanged", "boolean:true"],
                       check=False, timeout=10)
        sent = d.images_over_two_ticks(images)
        r.check("a saver's signal from a program without its name stops no paint", sent >= 1,
                f"{sent} images over two ticks")
        run.panel.screen_saver(True)
        sent = d.images_over_two_ticks(images)
        r.check("screen saver on: the clock sends no image over two ticks", sent == 0,
                f"{sent} images")
        first, (ok, why) = d.first_paint_after(
            lambda: run.panel.screen_saver(False), wid, images, run.a.face_tool,
            ["--picture", picture], os.path.join(run.a.out, "saver-off"))
        r.check("screen saver off: the clock's first paint is its whole face",
                first == (0, 0, d.CLIENT_W, d.CLIENT_H), f"first image after it: {first}")
        r.check("and shows the current time", ok, why)
    finally:
        images.close()


def group_session(a):
    run = Scenario(a)
    r = run.r

    def body():
        good = run.folder("good", a.picture)
        other, focus = focus_other_program(run)
        r.check("another program has the focus before the clock starts",
                other is not None and focus == other == d.active_window(),
                f"xcalc {other}, focus {focus}, active {d.active_window()}")
        clock = run.start_clock(good)
        item = run.panel.wait_item(15)
        r.check("tray item registers with the watcher", item is not None, "no item within 15 s")
        if item:
            tip = run.panel.tooltip_title(item)
            r.check('tray tip reads "Velmora"', tip == "Velmora", f"tip {tip!r}")
            check_tray_pixmaps(r, run.panel.item_property(item, "IconPixmap"))
        wid = run.clock_window(clock)
        if not wid:
            return
        if other is not None:
            # The clock has had its chance to take the focus once two ticks are on the
            # screen and the window manager has handled what came before.
            gx, gy, _, _ = d.geometry(wid)
            ticked = d.wait_face_changes(gx, gy, 2)
            d.wm_sync()
            now = (d.focused_window(), d.active_window())
            r.check("the clock's start and ticks leave the focus with that program",
                    ticked and now == (other, other),
                    f"focus, active {now}, clock {wid}, xcalc {other}" if ticked
                    else "the face did not tick twice within 10 s")
            for proc, _ in run.helpers:
                proc.terminate()
        x, y, w, h = d.geometry(wid)
        r.check("window centred on the screen", (x, y) == CENTRED, f"at {(x, y)}, want {CENTRED}")
        check_shape(r, wid)
        state = d.window_state(wid)
        r.check("window is always on top (_NET_WM_STATE_ABOVE)", "_NET_WM_STATE_ABOVE" in state,
                state.strip())
        types = d.window_types(wid)
        r.check("window has no taskbar entry (skip-taskbar state or a tool window)",
                "_NET_WM_STATE_SKIP_TASKBAR" in state or "_NET_WM_WINDOW_TYPE_UTILITY" in types
                or "_NET_WM_WINDOW_TYPE_DOCK" in types, f"{state.strip()} {types.strip()}")
        run.face_equals_tool("face on screen equals velmora-face", x, y,
                             ["--picture", os.path.join(good, "aquarius.bmp")], "start")
        screen_saver_round(run, wid, os.path.join(good, "aquarius.bmp"))

        # The panel's left click: the menu opens at the pointer.
        pointer = (1500, 300)
        d.xdotool("mousemove", "--sync", *pointer)
        before = clock.windows()
        if item:
            run.panel.activate(item, *pointer)
        popup = run.new_popup(clock, before)
        r.check("Activate on the tray item opens a menu", popup is not None, "no new window")
        items = run.menu_items()
        names = [n.name.replace("&", "") for n in items]
        r.check("menu shows its captions in order", names == CAPTIONS, f"items {names}")
        if popup:
            px, py, _, _ = d.geometry(popup)
            r.check("menu opens at the pointer", abs(px - pointer[0]) <= 2 and
                    abs(py - pointer[1]) <= 2, f"menu at {(px, py)}, pointer at {pointer}")
        entries = run.panel.menu_entries(item) if item else None
        if entries is not None:
            labels = [label.replace("&", "").replace("_", "") for _, label in entries]
            r.check("exported menu (dbusmenu) lists its captions in order",
                    labels == CAPTIONS, f"labels {labels}")
            # A panel may ask for one property of one entry rather than the whole layout.
            if entries:
                first_id, first_label = entries[0]
                answer = run.panel.menu_property(item, first_id, "label")
                r.check("exported menu: GetProperty answers an entry's label as GetLayout has it",
                        answer == ("value", first_label), f"answer {answer}, layout {first_label!r}")
                unknown = max(cid for cid, _ in entries) + 1000
                answer = run.panel.menu_property(item, unknown, "label")
                r.check("exported menu: GetProperty of an unknown id answers with an error",
                        answer[0] == "error", f"answer {answer}")
        d.key("Escape")
        if popup:
            r.check("Escape closes the menu", d.wait_for(lambda: popup not in clock.windows(), 5))

        # Dragging the face moves the window.
        d.drag(x + 61, y + 40, x + 261, y + 140)
        moved = d.wait_for(lambda: d.geometry(wid)[:2] == (x + 200, y + 100), 3)
        r.check("dragging the face moves the window with the pointer", moved,
                f"at {d.geometry(wid)[:2]}, want {(x + 200, y + 100)}")
        x, y = d.geometry(wid)[:2]

        # A second start ends at once and changes nothing.
        windows = clock.windows()
        second = run.start_clock(good)
        code = second.wait_exit(15)
        r.check("a second start exits with status 0", code == 0, f"status {code}")
        r.check("a second start changes nothing", clock.running() and
                clock.windows() == windows and len(run.panel.items) == 1,
                f"windows {windows} -> {clock.windows()}, items {run.panel.items}")

        # One clock per desktop session: the same display spelled otherwise is this one,
        # another display of the same user (a second X session) gets a clock of its own.
        spelled = run.start_clock(good, env=dict(os.environ, DISPLAY=os.environ["DISPLAY"] + ".0"))
        code = spelled.wait_exit(15)
        r.check("a start on this display spelled with its screen exits with status 0", code == 0,
                f"status {code}")
        outer = dict(os.environ)
        with rd.Desktop(a.work, "second-display", 640, 480) as other_display:
            other = run.start_clock(good, env=dict(outer, DISPLAY=other_display.display))
            shown = d.wait_for(other.windows, 20)
            r.check("a start on another display of the same user shows a clock there",
                    other.running() and bool(shown),
                    "it ended" if not other.running() else "no window there")
            other.end()
        r.check("the first clock runs on beside it", clock.running() and clock.windows() == windows)

        # Minimising hides the clock into the tray; Show brings it back where it was.
        d.xdotool("windowminimize", wid)
        hidden = d.wait_for(lambda: not d.viewable(wid), 5)
        r.check("minimising hides the clock", hidden, "still viewable")
        r.check("the tray item stays while the clock is hidden", item in run.panel.items)
        run.choose(run.tray_menu(clock, item, pointer), SHOW)
        shown = d.wait_for(lambda: d.viewable(wid), 5)
        if r.check("Show brings the clock back", shown, "not viewable"):
            # Viewable comes before the window manager has settled the window's states.
            d.wm_sync()
            r.check("Show keeps the place it was dragged to", d.geometry(wid)[:2] == (x, y),
                    f"at {d.geometry(wid)[:2]}, want {(x, y)}")
            # The window manager sets the state of a window it maps again a moment after
            # the window shows.
            d.wait_for(lambda: "_NET_WM_STATE_ABOVE" in d.window_state(wid), 3)
            state = d.window_state(wid)
            r.check("the clock shown again is still on top", "_NET_WM_STATE_ABOVE" in state,
                    state.strip())
            # The state the window manager acts on, not only the one the window carries:
            # another program's window brought to the front leaves it on top. That program
            # is the xcalc already running, moved over the clock: a second one started
            # here under load took more than 30 s to map now and then.
            over = None
            if other is None or not d.viewable(other):
                over = run.start_helper("xcalc")
                found = d.wait_for(lambda: d.xdotool("search", "--onlyvisible", "--class",
                                                     "xcalc").split(), 30)
                front = int(found[0]) if found else None
            else:
                front = other
            if front:
                d.xdotool("windowmove", "--sync", front, x - 20, y - 20)
                d.xdotool("windowactivate", "--sync", front)
                d.wm_sync()
            order = d.stacking_order()
            on_top = front is not None and wid in order and front in order and \
                order.index(wid) > order.index(front)
            r.check("another program brought to the front leaves the clock shown again on top",
                    on_top, f"stacking {order}, clock {wid}, xcalc {front}")
            if over:
                over.terminate()

        # Exit from the menu.
        run.exit_through(clock, run.tray_menu(clock, item, pointer), item)

        # The window manager's close (its close button, Alt+F4, `wmctrl -c`).
        clock = run.start_clock(good)
        item = run.panel.wait_item(15)
        wid = run.clock_window(clock, "started again, the clock shows")
        if wid:
            code = close_through_wm(clock, wid)
            r.check("the window manager's close ends the clock with status 0", code == 0,
                    f"status {code}")
            r.check("after that close the tray item is gone",
                    item is not None and run.panel.wait_item_gone(item, 10),
                    f"items {run.panel.items}")
        clock.end()  # so that the next start is no second one

        # In a Wayland session with XWayland the clock goes through X11 and shows on this
        # display; the Wayland socket never answers, so a start through it would hang.
        with d.SilentWaylandSocket() as wayland:
            env = dict(os.environ, WAYLAND_DISPLAY=wayland.name, XDG_SESSION_TYPE="wayland")
            env.pop("QT_QPA_PLATFORM", None)
            clock = run.start_clock(good, env)
            wid = run.clock_window(clock, "in a Wayland session the clock shows on X11")
            if wid:
                r.check("that clock is centred and on top", d.geometry(wid)[:2] == CENTRED
                        and "_NET_WM_STATE_ABOVE" in d.window_state(wid),
                        f"at {d.geometry(wid)[:2]}, state {d.window_state(wid).strip()}")
                code = close_through_wm(clock, wid)
                r.check("that clock ends with status 0 when closed", code == 0, f"status {code}")
            clock.end()

    return run.play(body)


def open_command(run, clock, item, caption, pointer=(1500, 300)):
    """Opens the menu from the tray item and chooses a caption; the windows the clock
    had before."""
    before = clock.windows()
    run.choose(run.tray_menu(clock, item, pointer), caption)
    return before


def wait_dialog(run, clock, before, timeout=10):
    """A window the command opened: one more mapped window of the clock."""
    found = d.wait_for(lambda: [w for w in d.new_windows(before, clock.windows())
                                if d.viewable(w)], timeout)
    return found[0] if found else None


def html_field(run):
    # QColorDialog's "HTML:" field shows and takes the colour as #rrggbb.
    return run.wait_node(lambda n: n.showing and n.role == "text" and n.text.startswith("#")
                         and len(n.text) == 7, 5)


def pick_colour(run, clock, item, rgb):
    """Runs the colour command through the real dialog: types rgb into the dialog's
    HTML field and confirms. Returns the colour the dialog showed at first."""
    before = open_command(run, clock, item, COLOUR)
    dialog = wait_dialog(run, clock, before)
    run.r.check("the colour command opens a dialog", dialog is not None, "no new window")
    field = html_field(run)
    if not run.r.check("colour dialog has the HTML colour field", field is not None,
                       "not found in the accessibility tree"):
        d.key("Escape")
        return None
    shown = field.text
    d.click(*field.centre())
    d.key("ctrl+a")
    d.type_text("#" + rgb)
    d.key("Return")
    gone = d.wait_for(lambda: not d.viewable(dialog), 5)
    run.r.check("Return confirms the colour dialog", gone, "still open")
    return shown


def error_box(run, timeout=8):
    """The clock's message box on screen: (box, its text) or (None, "")."""

    def find():
        nodes = run.a11y()
        for i, n in enumerate(nodes):
            if n.showing and n.name == "Velmora" and n.role in ("alert", "alert message",
                                                                "dialog"):
                inside = []
                for m in nodes[i + 1:]:
                    if m.depth <= n.depth:
                        break
                    inside.append(m)
                return n, inside
        return None

    found = d.wait_for(find, timeout, step=0.3)
    if not found:
        return None, ""
    box, inside = found
    texts = [m.name or m.text for m in inside if m.role == "label" and (m.name or m.text)]
    return box, texts[0] if texts else ""


def showing_node(run, role, name=None, timeout=5):
    """The first object on screen with that role (and name, if given)."""
    return run.wait_node(lambda n: n.showing and n.role == role
                         and (name is None or n.name == name), timeout)


def entries_of(run, combo):
    """A combo box's entries, in order."""
    return [n.name for n in run.panel.a11y_subtree(combo) if n.role == "list item"]


def pick_entry(run, combo, entry):
    """Opens a combo box with a click and clicks one of its entries in the list."""
    d.click(*combo.centre())
    shown = d.wait_for(lambda: [n for n in run.panel.a11y_subtree(combo)
                                if n.role == "list item" and n.name == entry
                                and n.extents[2] > 0 and n.extents[1] > 0], 5, step=0.3)
    if shown:
        d.click(*shown[0].centre())
    return bool(shown)


def click_file(run, name):
    """Clicks a file in the file dialog's list, as a user selects it."""
    files = showing_node(run, "tree", "Files")
    if files is None:
        return False
    cells = [n for n in run.panel.a11y_subtree(files) if n.name == name and n.extents[2] > 0]
    if cells:
        d.click(*cells[0].centre())
    return bool(cells)


def preview(run):
    """The picture dialog's preview: (the label that shows the picture, the size line
    under it), or (None, "")."""
    nodes = run.a11y()
    for n, below in zip(nodes, nodes[1:]):
        # A label that shows a picture is a "graphic" to the accessibility bus.
        if (n.showing and n.role in ("label", "graphic") and n.extents[2:] == (160, 160)
                and below.role == "label"):
            return n, below.name
    return None, ""


def drawn_in(label):
    """A label's inside as captured (its frame left out) and the pixels in it that differ
    from its background, the commonest colour."""
    x, y, w, h = label.extents
    shot = d.capture(x + 3, y + 3, w - 6, h - 6)
    background = max(set(shot.px), key=shot.px.count)
    return shot, sum(1 for p in shot.px if p != background)


# The file list's columns, left to right, as its header names them.
COLUMNS = ["Name", "Size", "Type", "Date Modified"]


def columns_in_view(run):
    """Whether every column of the file list's header lies inside the list, and why not:
    a column past the list's right edge is cut or out of sight."""
    files = showing_node(run, "tree", "Files")
    if files is None:
        return False, "no file list"
    fx, _, fw, _ = files.extents
    heads = {n.name: n.extents for n in run.panel.a11y_subtree(files)
             if n.role == "column header"}
    shown = [(name, heads[name][0], heads[name][0] + heads[name][2])
             for name in COLUMNS if name in heads]
    ok = (len(shown) == len(COLUMNS) and all(fx <= left < right <= fx + fw
                                             for _, left, right in shown))
    return ok, f"list from {fx} to {fx + fw}, columns {shown}"


def file_dialog_fields(run, timeout=8):
    """The open file dialog's folder box, file name field and filter box."""

    def find():
        nodes = [n for n in run.a11y() if n.showing]
        folder = next((n for n in nodes if n.role == "combo box" and n.name.startswith("/")),
                      None)
        name = next((n for n in nodes if n.role == "text" and n.name == "File name:"), None)
        kind = next((n for n in nodes if n.role == "combo box"
                     and not n.name.startswith("/")), None)
        return (folder, name, kind) if folder and name and kind else None

    return d.wait_for(find, timeout, step=0.3) or (None, None, None)


def choose_picture(run, clock, item, path):
    """Runs the picture command: types the full path into the file dialog's name field
    (it has the focus when the dialog opens) and confirms."""
    before = open_command(run, clock, item, BACK)
    dialog = wait_dialog(run, clock, before)
    if not run.r.check(f"the picture command opens a dialog ({os.path.basename(path)})",
                       dialog is not None, "no new window"):
        return False
    # The name field takes the keys once the dialog has its fields on the screen.
    _, name, _ = file_dialog_fields(run)
    if name:
        d.click(*name.centre())
    d.key("ctrl+a")
    d.type_text(path)
    d.key("Return")
    return d.wait_for(lambda: not d.viewable(dialog), 5)


def bmp_file(width, height, bits, pixel):
    """A BITMAPINFOHEADER bitmap, bottom-up, every pixel `pixel` (bits / 8 bytes)."""
    stride = (width * bits + 31) // 32 * 4
    row = (pixel * width).ljust(stride, b"\0")
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, 0, 2835, 2835, 0, 0)
    return (b"BM" + struct.pack("<IHHI", 0, 0, 0, 54) + info + row * height)


def png_image(side, rgba=b"\0\0\0\0"):
    """An RGBA PNG of `side` x `side` pixels, each `rgba`."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    pack = zlib.compressobj(9)
    row = b"\0" + rgba * side
    data = b"".join(pack.compress(row) for _ in range(side)) + pack.flush()
    header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data)
            + chunk(b"IEND", b""))


def dib_image(side, bgra):
    """An icon's 32-bit DIB of `side` x `side` pixels, each `bgra`, its mask all shown."""
    info = struct.pack("<IiiHHIIiiII", 40, side, 2 * side, 1, 32, 0, 0, 0, 0, 0, 0)
    mask_row = b"\0" * ((side + 31) // 32 * 4)
    return info + bgra * (side * side) + mask_row * side


def icon_file(images):
    """An icon file of `images`, each (the side its entry claims, 0 for 256; its bytes)."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for claimed, data in images:
        out += struct.pack("<BBBBHHII", claimed, claimed, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def png_icon(side, claimed=0):
    """An icon whose one entry claims `claimed` (0: 256) a side and holds an RGBA PNG of
    `side` x `side` transparent pixels."""
    return icon_file([(claimed, png_image(side))])


def reset_high_water(pid):
    """Sets the process's peak resident memory back to what it holds now."""
    with open(f"/proc/{pid}/clear_refs", "w") as f:
        f.write("5")


def high_water_kib(pid):
    """The process's peak resident memory (VmHWM), in KiB."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


# What one preview may cost beyond what the open dialog already holds.
PREVIEW_MEMORY_KIB = 16 * 1024


def preview_bounds(run, clock, item, files):
    """The preview of hostile files in `files`, the folder the picture dialog opens in: a
    picture swapped for a FIFO while the user moves through the folder, an icon whose
    one image is far larger than its directory says, and a bitmap at the preview's
    pixel bound, each within a memory bound."""
    r = run.r
    # a.bmp is a link to a name in a folder the dialog does not show, which another
    # process swaps with a FIFO: the list keeps its entry while what it opens changes.
    targets = run.folder("preview-swap")
    picture, fifo = os.path.join(targets, "picture"), os.path.join(targets, "fifo")
    with open(picture, "wb") as f:
        f.write(bmp_file(4, 4, 24, b"\x20\x40\x80"))
    os.mkfifo(fifo)
    os.symlink(picture, os.path.join(files, "a.bmp"))
    shutil.copy(os.path.join(run.a.fixtures, "picture.bmp"), os.path.join(files, "b.bmp"))
    with open(os.path.join(files, "c.ico"), "wb") as f:
        f.write(png_icon(5792))
    with open(os.path.join(files, "d.bmp"), "wb") as f:
        f.write(bmp_file(4096, 2048, 32, b"\x20\x40\x80\x00"))

    before = open_command(run, clock, item, BACK)
    dialog = wait_dialog(run, clock, before)
    _, _, kind = file_dialog_fields(run)
    if not run.r.check("the picture dialog opens for the preview checks", dialog and kind,
                       "no dialog or no filter box"):
        return
    r.check("the preview checks show every kind", pick_entry(run, kind, FILTERS[0]),
            "no entry for all kinds")
    shown = d.wait_for(lambda: click_file(run, "b.bmp") and preview(run)[1] == "8 x 8", 10,
                       step=0.3)
    r.check("the preview folder's small bitmap shows", shown, f"size line {preview(run)[1]!r}")

    # Memory: each file's preview against what the dialog held just before.
    for file, size in (("c.ico", "5792 x 5792"), ("d.bmp", "4096 x 2048")):
        reset_high_water(clock.pid)
        base = high_water_kib(clock.pid)
        d.wait_for(lambda: click_file(run, file) and preview(run)[1] == size, 15, step=0.3)
        label, line = preview(run)
        _, drawn = drawn_in(label) if label else (None, 0)
        grown = high_water_kib(clock.pid) - base
        r.check(f"{file} previews as {size} within {PREVIEW_MEMORY_KIB // 1024} MiB of memory",
                line == size and grown <= PREVIEW_MEMORY_KIB and (drawn > 0) == (file == "d.bmp"),
                f"size line {line!r}, {drawn} pixels drawn, peak grew by {grown} KiB")

    # Another process swaps the picture and the FIFO by rename while the user moves
    # between a.bmp and b.bmp: the preview must never open the FIFO and wait for a writer.
    d.wait_for(lambda: click_file(run, "b.bmp"), 5, step=0.3)
    swapper = run.start_helper(sys.executable, "-c", SWAPPER, picture, fifo)
    for _ in range(30):
        d.key("Home", "Down")  # a.bmp sorts first
    swapper.terminate()
    swapper.wait(5)
    if stat.S_ISFIFO(os.stat(picture).st_mode):
        exchange(picture, fifo)
    answers = all(d.wait_for(lambda: click_file(run, file) and preview(run)[1] == size, 10,
                             step=0.3) for file, size in (("b.bmp", "8 x 8"), ("a.bmp", "4 x 4")))
    r.check("after a FIFO took a picture's name, the dialog still answers", answers,
            f"size line {preview(run)[1]!r}")
    d.key("Escape")
    d.wait_for(lambda: not d.viewable(dialog), 5)


# Exchanges two names at once (renameat2 with RENAME_EXCHANGE), so neither is ever
# missing.
EXCHANGE = """
import ctypes, os
libc = ctypes.CDLL(None, use_errno=True)
def exchange(a, b):
    if libc.renameat2(-100, a.encode(), -100, b.encode(), 2) != 0:
        raise OSError(ctypes.get_errno(), os.strerror(ctypes.get_errno()))
"""
exec(EXCHANGE)

# Swaps the two names given as fast as it can.
SWAPPER = EXCHANGE + """
import sys
while True:
    exchange(sys.argv[1], sys.argv[2])
"""


def group_dialogs(a):
    run = Scenario(a)
    r = run.r

    def body():
        good = run.folder("dialogs", a.picture)
        files = run.folder("dialog-files")
        picture = os.path.join(files, "picture.bmp")
        shutil.copy(os.path.join(a.fixtures, "picture.bmp"), picture)
        icon = os.path.join(files, "icon.ico")
        shutil.copy(os.path.join(a.fixtures, "icon.ico"), icon)
        with open(os.path.join(files, "sizes.ico"), "wb") as f:
            f.write(icon_file([(16, dib_image(16, b"\0\0\xff\xff")),
                               (48, dib_image(48, b"\0\xff\0\xff")),
                               (0, png_image(256, b"\0\0\xff\xff"))]))
        short = os.path.join(files, "short.bmp")
        with open(short, "wb") as f:
            f.write(b"BM\x10\x00\x00")
        empty = os.path.join(files, "empty.bmp")
        open(empty, "wb").close()
        missing = os.path.join(files, "no such picture.bmp")
        fifo = os.path.join(files, "fifo.bmp")
        os.mkfifo(fifo)

        clock = run.start_clock(good)
        item = run.panel.wait_item(15)
        wid = run.clock_window(clock)
        if not item or not wid:
            r.check("clock with a tray item", False, "no tray item or no window")
            return
        x, y, _, _ = d.geometry(wid)

        first = pick_colour(run, clock, item, "00c800")
        if first is not None:
            r.check("colour dialog opens with black selected", first.lower() == "#000000",
                    f"showed {first}")
        run.face_equals_tool("after the colour change: face equals velmora-face", x, y,
                             ["--color", "00C800", "--picture", os.path.join(good, "aquarius.bmp")],
                             "colour")
        again = pick_colour(run, clock, item, "00c800")
        if again is not None:
            r.check("colour dialog opens again with the chosen colour",
                    again.lower() == "#00c800", f"showed {again}")

        # A custom colour added in a confirmed dialog is there at the next opening, which
        # still preselects the clock's colour.
        before = open_command(run, clock, item, COLOUR)
        dialog = wait_dialog(run, clock, before)
        field = html_field(run)
        add = showing_node(run, "push button", "Add to Custom Colors")
        if field and add:
            d.click(*field.centre())
            d.key("ctrl+a")
            d.type_text("#3366cc")
            d.click(*add.centre())
            d.click(*field.centre())
            d.key("ctrl+a")
            d.type_text("#00c800")
            d.key("Return")
        r.check("a custom colour is added and the dialog confirmed", field and add and dialog
                and d.wait_for(lambda: not d.viewable(dialog), 5),
                "no HTML field or no Add to Custom Colors button, or the dialog stayed open")
        before = open_command(run, clock, item, COLOUR)
        dialog = wait_dialog(run, clock, before)
        field = html_field(run)
        grid = showing_node(run, "filler", "Custom colors")
        if grid:
            gx, gy, gw, gh = grid.extents  # 8 cells by 2, the first top left
            first_cell = d.capture(gx + gw // 16, gy + gh // 4, 1, 1).at(0, 0)
            r.check("the custom colour is still there at the next opening",
                    first_cell == 0x3366CC, f"first custom cell {first_cell:06X}")
        else:
            r.check("the colour dialog shows its custom colours", False, "no grid found")
        r.check("that opening preselects the clock's colour", field is not None
                and field.text.lower() == "#00c800", f"showed {field.text if field else None}")
        d.key("Escape")
        if dialog:
            d.wait_for(lambda: not d.viewable(dialog), 5)

        # The first opening: the clock's folder and the five filters; the user picks the
        # bitmaps filter and types a path.
        before = open_command(run, clock, item, BACK)
        dialog = wait_dialog(run, clock, before)
        r.check("the picture command opens a dialog", dialog is not None, "no new window")
        folder, name, kind = file_dialog_fields(run)
        if kind:
            entries = entries_of(run, kind)
            r.check("the picture dialog offers the five filters in order", entries == FILTERS,
                    f"filters {entries}")
        r.check("the picture dialog first opens in the clock's folder",
                folder is not None and os.path.realpath(folder.name) == os.path.realpath(good),
                f"folder {folder.name if folder else None!r}")
        picked = kind is not None and pick_entry(run, kind, FILTERS[1])
        if name:
            d.click(*name.centre())
        d.key("ctrl+a")
        d.type_text(picture)
        d.key("Return")
        ok = dialog is not None and d.wait_for(lambda: not d.viewable(dialog), 5)
        r.check("the picture dialog takes a chosen filter and a typed path", picked and ok,
                "no filter box" if not picked else "still open")
        box, text = error_box(run, 2)
        r.check("a good picture gives no message", box is None, f"box says {text!r}")
        if box:
            d.key("Return")
        run.face_equals_tool("after the picture change: face equals velmora-face", x, y,
                             ["--color", "00C800", "--picture", picture], "picture")

        # The next opening remembers the folder, the name and the filter; a selected file
        # shows in the preview, unscaled, with its size.
        before = open_command(run, clock, item, BACK)
        dialog = wait_dialog(run, clock, before)
        folder, name, kind = file_dialog_fields(run)
        shown = (folder and os.path.realpath(folder.name), name and name.text, kind and kind.name)
        want = (os.path.realpath(files), "picture.bmp", FILTERS[1])
        r.check("the picture dialog reopens with the folder, file name and filter chosen",
                shown == want, f"shows {shown}, want {want}")
        r.check("reopened, the preview shows the file shown selected",
                d.wait_for(lambda: preview(run)[1] == "8 x 8", 5, step=0.3),
                f"size line {preview(run)[1]!r}")
        if dialog:
            dx, dy, dw, dh = d.geometry(dialog)
            d.save_ppm(d.capture(dx, dy, dw, dh), os.path.join(a.out, "picture-dialog.ppm"))
        r.check("at the dialog's own size every column of the file list is in view",
                *columns_in_view(run))
        click_file(run, "picture.bmp")
        d.wait_for(lambda: preview(run)[1] == "8 x 8", 5, step=0.3)
        label, size = preview(run)
        inside, _ = drawn_in(label) if label else (None, 0)
        same = inside.px.count(PICTURE_COLOUR) if inside else 0
        r.check("a selected bitmap shows in the preview, 8 x 8 pixels, with its size line",
                size == "8 x 8" and same == 64, f"size line {size!r}, {same} pixels of it")
        larger = showing_node(run, "push button", "Show larger")
        view = None
        if larger:
            before_view = clock.windows()
            d.click(*larger.centre())
            view = run.new_popup(clock, before_view)
        r.check("Show larger opens a view of the picture", view is not None,
                "no button" if not larger else "no new window")
        if view:
            vx, vy, vw, vh = d.geometry(view)
            shot = d.capture(vx, vy, vw, vh)
            d.save_ppm(shot, os.path.join(a.out, "picture-larger.ppm"))
            r.check("the view shows the picture itself, 8 x 8", (vw, vh) == (8, 8)
                    and shot.px.count(PICTURE_COLOUR) == 64, f"{vw} x {vh}")
            d.click(vx + vw // 2, vy + vh // 2)
            r.check("a click closes the view", d.wait_for(lambda: not d.viewable(view), 5),
                    "still open")
        if kind:
            pick_entry(run, kind, FILTERS[2])
        d.wait_for(lambda: click_file(run, "icon.ico"), 5, step=0.3)
        d.wait_for(lambda: preview(run)[1] == "16 x 16", 5, step=0.3)
        label, size = preview(run)
        _, drawn = drawn_in(label) if label else (None, 0)
        r.check("a selected icon shows in the preview, unscaled, with its size line",
                size == "16 x 16" and 0 < drawn <= 256, f"size line {size!r}, {drawn} pixels")
        # An icon of 16, 48 and a PNG 256, each a colour of its own: the largest shows.
        d.wait_for(lambda: click_file(run, "sizes.ico") and preview(run)[1] == "256 x 256", 5,
                   step=0.3)
        label, size = preview(run)
        inside, _ = drawn_in(label) if label else (None, 0)
        blue = inside.px.count(0x0000FF) if inside else 0
        r.check("a multi-size icon previews its largest image, 256 x 256, scaled to the box",
                size == "256 x 256" and inside and blue == len(inside.px),
                f"size line {size!r}, {blue} of {len(inside.px) if inside else 0} pixels blue")
        d.key("Escape")
        if dialog:
            d.wait_for(lambda: not d.viewable(dialog), 5)

        preview_bounds(run, clock, item, files)

        reason = os.strerror(2)  # ENOENT, as the system words it
        cases = [
            ("missing file", missing, f'Cannot open file "{missing}". {reason}.'),
            ("icon", icon, "Bitmap image is not valid."),
            ("file cut short", short, "Stream read error."),
            # Neither waits for a writer nor reads a device as an empty picture.
            ("FIFO", fifo, f'Cannot open file "{fifo}". {os.strerror(errno.ESPIPE)}.'),
            ("device", "/dev/zero", f'Cannot open file "/dev/zero". {os.strerror(errno.ENODEV)}.'),
        ]
        for name, path, want in cases:
            choose_picture(run, clock, item, path)
            box, text = error_box(run)
            r.check(f"{name}: error box captioned Velmora reads {want!r}",
                    box is not None and text == want,
                    f"box says {text!r}" if box else "no box")
            if box:
                d.key("Return")
                d.wait_for(lambda: error_box(run, 0)[0] is None, 5)
        run.face_equals_tool("after the errors: the face is as it was", x, y,
                             ["--color", "00C800", "--picture", picture], "errors")

        choose_picture(run, clock, item, empty)
        box, text = error_box(run, 2)
        r.check("an empty file gives no message", box is None, f"box says {text!r}")
        if box:
            d.key("Return")
        run.face_equals_tool("after an empty file: face equals velmora-face", x, y,
                             ["--color", "00C800", "--picture", empty], "empty")

        open_command(run, clock, item, ABOUT)
        box, text = error_box(run)
        r.check("About shows a box captioned Velmora naming the program and an address",
                box is not None and text.startswith("Velmora ") and "developers" in text
                and "@" in text,
                f"box says {text!r}" if box else "no box")
        if box:
            d.key("Return")
            r.check("Return closes the About box",
                    d.wait_for(lambda: error_box(run, 0)[0] is None, 5))

        run.exit_through(clock, run.tray_menu(clock, item), item)

    return run.play(body)


# The folder of many pictures: how many files, and how far the clock's resident memory
# may stay above where it was once the dialog that listed them has closed.
BIG_FOLDER_FILES = 100_000
BIG_FOLDER_RSS_SLACK_KB = 8 * 1024
# Face changes further apart than this mean a second never showed: the face changes once
# a second, and a tick shown late is followed by the next one on time.
SKIPPED_SECOND_GAP = 1.9


def resident_kb(pid):
    """The process's resident memory (VmRSS) in KiB, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def cpu_ticks(pid):
    """User and system time the process has used, in clock ticks."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def fill_big_folder(path, picture, count):
    with open(picture, "rb") as f:
        data = f.read()
    for i in range(count):
        with open(os.path.join(path, f"p{i:06d}.bmp"), "wb") as f:
            f.write(data)


def watch_face_until_quiet(pid, x, y, timeout=120):
    """Captures the face over and over until the clock's CPU use falls quiet (less than
    a fifth of a core over two seconds: the listing is done) or the timeout. Returns the
    times (time.monotonic()) the face was seen to change, the time it fell quiet, and
    whether it did."""
    hz = os.sysconf("SC_CLK_TCK")
    last = d.capture(x, y, d.CLIENT_W, d.CLIENT_H)
    changes = []
    window = [(time.monotonic(), cpu_ticks(pid))]
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        shot = d.capture(x, y, d.CLIENT_W, d.CLIENT_H)
        now = time.monotonic()
        if shot != last:
            changes.append(now)
            last = shot
        window.append((now, cpu_ticks(pid)))
        while now - window[0][0] > 2.0:
            window.pop(0)
        start, used = window[0]
        if now - start >= 1.9 and (window[-1][1] - used) / hz < 0.2 * (now - start):
            return changes, now, True
        time.sleep(0.02)
    return changes, time.monotonic(), False


def open_picture_dialog_aside(run, clock, item, x, y):
    """Opens the picture dialog and moves it off the face (Qt centres it on the clock),
    so that the face stays in sight; the dialog's window, or None."""
    before = open_command(run, clock, item, BACK)
    dialog = wait_dialog(run, clock, before)
    if dialog:
        d.xdotool("windowmove", "--sync", dialog, x + d.CLIENT_W + 40, y + d.CLIENT_H + 40)
    return dialog


def close_dialog(dialog):
    """Escape until the dialog is gone: the first one may only close the name field's
    completion list. Whether it went."""
    for _ in range(3):
        d.key("Escape")
        if d.wait_for(lambda: not d.viewable(dialog), 5):
            return True
    return False


def list_big_folder(run, clock, item, x, y, big):
    """Opens the picture dialog, types the big folder's path, and watches the face until
    the clock falls quiet; checks that every second showed meanwhile. The dialog's
    window, or None."""
    r = run.r
    dialog = open_picture_dialog_aside(run, clock, item, x, y)
    _, name, _ = file_dialog_fields(run)
    r.check("the picture dialog opens", dialog is not None and name is not None,
            "no dialog or no file name field")
    if name:
        d.click(*name.centre())
    d.key("ctrl+a")
    d.type_text(big)
    started = time.monotonic()
    d.key("Return")
    changes, quiet_at, quiet = watch_face_until_quiet(clock.pid, x, y)
    gaps = [b - a for a, b in zip([started] + changes, changes + [quiet_at])]
    longest = max(gaps)
    print(f"INFO listed in {quiet_at - started:.1f} s, {len(changes)} face changes, the "
          f"longest gap {longest:.2f} s", flush=True)
    r.check(f"a folder of {BIG_FOLDER_FILES} files is listed (the clock falls quiet)",
            quiet, f"still busy after {quiet_at - started:.0f} s")
    r.check("while it lists them the face shows every second", longest < SKIPPED_SECOND_GAP,
            f"{len(changes)} changes in {quiet_at - started:.1f} s, the longest gap "
            f"{longest:.2f} s")
    return dialog


def start_aside(run, folder, config):
    """The clock started with Qt's settings in `config`, dragged to the top left so that
    its dialogs can go below right of it: (clock, tray item, x, y) or None."""
    clock = run.start_clock(folder, dict(os.environ, XDG_CONFIG_HOME=config))
    item = run.panel.wait_item(15)
    wid = run.clock_window(clock)
    if not item or not wid:
        run.r.check("clock with a tray item", False, "no tray item or no window")
        return None
    d.drag(*[v + o for v, o in zip(d.geometry(wid)[:2], (61, 40))], 100 + 61, 100 + 40)
    d.wait_for(lambda: d.geometry(wid)[:2] == (100, 100), 3)
    x, y, _, _ = d.geometry(wid)
    if not run.r.check("the face is in sight and ticks", d.wait_face_changes(x, y, 2),
                       "the face did not tick twice within 10 s"):
        return None
    return clock, item, x, y


def group_bigfolder(a):
    run = Scenario(a)
    r = run.r
    big = os.path.join(a.work, "big-folder")

    def body():
        good = run.folder("bigfolder", a.picture)
        os.makedirs(big, exist_ok=True)
        fill_big_folder(big, os.path.join(a.fixtures, "picture.bmp"), BIG_FOLDER_FILES)

        # As after the user's last Qt file dialog showed that folder: Qt keeps it in its
        # settings and lists it again when its next dialog opens.
        seen = run.folder("bigfolder-seen")
        with open(os.path.join(seen, "QtProject.conf"), "w") as f:
            f.write(f"[FileDialog]\nlastVisited=file://{big}\n")
        started = start_aside(run, good, seen)
        if not started:
            return
        clock, item, x, y = started
        dialog = list_big_folder(run, clock, item, x, y, big)
        r.check("Escape closes the picture dialog", dialog is not None and close_dialog(dialog),
                "still open")
        clock.end()
        r.check("the tray item is gone with that clock", run.panel.wait_item_gone(item, 10),
                f"items {run.panel.items}")

        # The memory, with settings of this run's own. The baseline is the clock after one
        # opening of the dialog on its own small folder, which loads the dialog's code and
        # Qt's caches once, whatever folder it shows.
        started = start_aside(run, good, run.folder("bigfolder-config"))
        if not started:
            return
        clock, item, x, y = started
        dialog = open_picture_dialog_aside(run, clock, item, x, y)
        if dialog:
            watch_face_until_quiet(clock.pid, x, y, 30)
            close_dialog(dialog)
        d.wait_face_changes(x, y, 2)
        rss_before = resident_kb(clock.pid)
        dialog = list_big_folder(run, clock, item, x, y, big)
        r.check("Escape closes the picture dialog", dialog is not None and close_dialog(dialog),
                "still open")
        within = d.wait_for(lambda: resident_kb(clock.pid) is not None and
                            resident_kb(clock.pid) - rss_before <= BIG_FOLDER_RSS_SLACK_KB, 10)
        rss_after = resident_kb(clock.pid)
        print(f"INFO VmRSS {rss_before} KiB before, {rss_after} KiB after", flush=True)
        r.check("after the dialog on that folder closes, the clock's memory is back within "
                f"{BIG_FOLDER_RSS_SLACK_KB // 1024} MiB", within,
                f"VmRSS {rss_before} KiB before, {rss_after} KiB after")
        r.check("the clock still ticks after that", d.wait_face_changes(x, y, 2),
                "the face did not tick twice within 10 s")

        run.exit_through(clock, run.tray_menu(clock, item), item)

    try:
        return run.play(body)
    finally:
        shutil.rmtree(big, ignore_errors=True)


def all_windows():
    out = d.run("xwininfo", "-root", "-tree")
    return [int(line.split()[0], 16) for line in out.splitlines()
            if line.strip().startswith("0x")]


def start_trayer(run):
    """trayer at the top of the screen, as the XEmbed tray."""
    tray = run.start_helper("trayer", "--edge", "top", "--align", "right", "--widthtype",
                            "request", "--height", "24", "--SetDockType", "true")
    # A tray is there for programs once it owns the tray selection.
    d.wait_for(lambda: d.selection_owner("_NET_SYSTEM_TRAY_S0") or tray.poll() is not None, 15)
    return tray


def find_tray_icon(before, clock_window, clock=None):
    """(window, geometry) of the icon: a new small window in trayer's strip at the top.

    With the clock given, only its own windows count: trayer's strip is small and new
    too when trayer starts after the snapshot."""
    candidates = set(all_windows()) - before
    if clock is not None:
        candidates &= set(clock.windows())
    for w in candidates:
        g = d.geometry(w)
        if (g and w != clock_window and g[2] <= 32 and g[3] <= 32 and g[1] < 30
                and d.viewable(w)):
            return w, g
    return None


def group_xembed(a):
    run = Scenario(a, watcher=False)
    r = run.r

    def body():
        tray = start_trayer(run)
        r.check("trayer runs as the XEmbed tray", tray.poll() is None, "trayer ended")
        before = set(all_windows())
        good = run.folder("xembed", a.picture)
        clock = run.start_clock(good)
        wid = run.clock_window(clock)

        def icon():
            return find_tray_icon(before, wid)

        found = d.wait_for(icon, 10)
        r.check("the tray icon is embedded in the XEmbed tray", found is not None,
                "no small new window in the tray")
        if not found or not wid:
            return
        _, (ix, iy, iw, ih) = found
        centre = (ix + iw // 2, iy + ih // 2)

        before_popup = clock.windows()
        d.click(*centre)
        popup = run.new_popup(clock, before_popup)
        r.check("a left click on the icon opens the menu", popup is not None, "no new window")
        names = [n.name.replace("&", "") for n in run.menu_items()]
        r.check("the menu shows its captions in order", names == CAPTIONS, f"{names}")
        d.key("Escape")
        d.wait_for(lambda: popup not in clock.windows(), 3)

        d.xdotool("windowminimize", wid)
        r.check("minimising hides the clock", d.wait_for(lambda: not d.viewable(wid), 5))
        before_popup = clock.windows()
        d.click(*centre, repeat=2)
        shown = d.wait_for(lambda: d.viewable(wid), 5)
        menu_open = bool(d.new_windows(before_popup, clock.windows()))
        r.check("a double click on the icon shows the clock", shown,
                "not viewable" + ("; the menu its first press opened is still open"
                                  if menu_open else ""))
        d.key("Escape")  # the menu its first press opened
        d.wait_for(lambda: not d.new_windows(before_popup, clock.windows()), 5)

        before_popup = clock.windows()
        d.click(*centre)
        run.new_popup(clock, before_popup)
        run.exit_through(clock, run.menu_items())
        r.check("the icon leaves the tray", d.wait_for(lambda: icon() is None, 5))

    return run.play(body)


def group_notray(a):
    run = Scenario(a, watcher=False)
    r = run.r

    def body():
        good = run.folder("notray", a.picture)
        clock = run.start_clock(good)
        wid = run.clock_window(clock, "with no tray the clock shows, 123 x 117")
        if not wid:
            return
        x, y, _, _ = d.geometry(wid)
        # The window manager hides the window; with no tray the clock must take it back.
        events = d.WindowEvents(wid)
        d.xdotool("windowminimize", wid)
        hidden = events.wait_unmapped(10)
        back = hidden and events.wait_mapped(10)
        events.close()
        if not r.check("with no tray, minimising leaves the clock on screen",
                       back and d.wait_for(lambda: d.viewable(wid), 5),
                       "the clock is hidden with no icon to bring it back" if hidden
                       else "the window manager did not minimise it"):
            d.xdotool("windowactivate", wid)  # the window manager brings it back
            d.wait_for(lambda: d.viewable(wid), 5)
        before = clock.windows()
        d.click(x + 61, y + 40, button=3)
        popup = run.new_popup(clock, before)
        r.check("a right press on the face opens the menu", popup is not None, "no new window")
        items = run.menu_items()
        names = [n.name.replace("&", "") for n in items]
        r.check("that menu shows its captions in order", names == CAPTIONS, f"{names}")
        d.key("Escape")
        d.wait_for(lambda: popup not in clock.windows(), 3)

    return run.play(body)


def group_hostgone(a):
    """A host that leaves the bus while the watcher keeps saying one is registered, as
    kded does once plasmashell is killed: the hidden clock comes back, and a host that
    comes again gets the icon."""
    run = Scenario(a)
    r = run.r
    host = "org.kde.StatusNotifierHost-4242"

    def body():
        run.panel.own_name(host)
        clock = run.start_clock(run.folder("hostgone", a.picture))
        wid = run.clock_window(clock)
        item = run.panel.wait_item()
        r.check("the clock's item registers with the watcher", item is not None, "none in 15 s")
        if not wid or not item:
            return
        d.xdotool("windowminimize", wid)
        r.check("minimising hides the clock in the tray", d.wait_for(lambda: not d.viewable(wid), 5),
                "still viewable")
        run.panel.release_name(host)
        r.check("the host gone, the hidden clock shows itself (the watcher still says a host)",
                d.wait_for(lambda: d.viewable(wid), 10), "still hidden 10 s after the host left")
        # With no host the face is the way to the menu, and minimising keeps the clock.
        d.xdotool("windowminimize", wid)
        d.wait_for(lambda: not d.viewable(wid), 3)
        r.check("with the host gone, minimising leaves the clock on screen",
                d.wait_for(lambda: d.viewable(wid), 10), "hidden with no host to bring it back")
        registered = len(run.panel.items) + len(run.panel.gone)
        run.panel.own_name(host)
        r.check("a host back on the bus gets the icon again",
                d.wait_for(lambda: len(run.panel.items) + len(run.panel.gone) > registered
                           or item in run.panel.items, 15),
                f"items {run.panel.items}, gone {run.panel.gone}")
        d.xdotool("windowminimize", wid)
        r.check("with the host back, minimising hides the clock again",
                d.wait_for(lambda: not d.viewable(wid), 5), "still viewable")
        run.panel.activate(run.panel.items[0] if run.panel.items else item, 10, 10)
        run.panel.activate(run.panel.items[0] if run.panel.items else item, 10, 10)
        r.check("a double activation shows it", d.wait_for(lambda: d.viewable(wid), 10),
                "still hidden")

    return run.play(body)


def no_bus_env(work):
    """The environment of a bare X session or ssh -X: no session bus address, a
    runtime folder without a bus socket in it."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS")}
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env["XDG_RUNTIME_DIR"] = runtime
    return env


def group_nobus(a):
    """No session bus at all and no bus to start (dbus-launch made absent in a mount
    namespace of the clock's own), no XEmbed tray: the clock shows, ticks, stays
    reachable, and says on standard error why it has no icon."""
    if os.geteuid() != 0:
        # As the package test does: the test command also runs for a user without root.
        print("NOTE nobus: skipped: taking dbus-launch away from the clock (a private mount "
              "namespace) needs root; run the tests as root to have it")
        return 0
    run = Scenario(a, watcher=False)
    r = run.r

    def body():
        folder = run.folder("nobus", a.picture)
        wrapper = os.path.join(folder, "no-dbus-launch")
        with open(wrapper, "w") as f:
            # libdbus starts a bus through this path when no address is given.
            f.write("#!/bin/sh\nexec unshare --mount --propagation private sh -c "
                    "'mount --bind /bin/false /usr/bin/dbus-launch && exec \"$0\"' "
                    f"{shlex.quote(a.exe)}\n")
        os.chmod(wrapper, 0o755)
        log = os.path.join(a.out, "nobus-clock.log")
        clock = d.Clock(wrapper, folder, log, no_bus_env(folder))
        run.clocks.append(clock)
        wid = run.clock_window(clock, "with no bus the clock shows, 123 x 117")
        if not wid:
            return
        x, y, _, _ = d.geometry(wid)
        shot, _ = d.capture_fresh_face(x, y, timeout=10)
        r.check("with no bus the face ticks", shot is not None, "no change within 10 s")
        said = d.wait_for(lambda: [line for line in open(log, errors="replace")
                                   if "no tray icon" in line], 10) or []
        r.check("one line on standard error says why there is no tray icon",
                len(said) == 1 and "no D-Bus session bus" in said[0], f"{said}")
        d.xdotool("windowminimize", wid)
        # Once the window manager has handled the request, a clock it hid must show again.
        d.wm_sync()
        r.check("with no bus, minimising leaves the clock on screen",
                d.wait_for(lambda: d.viewable(wid), 10), "hidden with no icon to bring it back")
        before = clock.windows()
        d.click(x + 61, y + 40, button=3)
        popup = run.new_popup(clock, before)
        r.check("a right press on the face opens the menu", popup is not None, "no new window")
        if popup:
            # No accessibility bus either to read the items' names: Exit's row comes
            # from its caption's place in the list, which the other groups check the
            # menu against (items of equal height, no separator).
            px, py, pw, ph = d.geometry(popup)
            row, rows = CAPTIONS.index(EXIT), len(CAPTIONS)
            d.click(px + pw // 2, py + ph * (2 * row + 1) // (2 * rows))
            r.check("its Exit item ends the clock with status 0",
                    clock.wait_exit(15) == 0, "still running or another status")

    return run.play(body)


def group_latetray(a):
    """A tray that turns up after the clock gets its icon, whose menu then works."""
    run = Scenario(a, watcher=False)
    r = run.r

    def body():
        good = run.folder("latetray", a.picture)
        clock = run.start_clock(good)
        wid = run.clock_window(clock, "with no tray the clock shows, 123 x 117")
        if not wid:
            return
        before = set(all_windows())
        start_trayer(run)
        icon = d.wait_for(lambda: find_tray_icon(before, wid, clock), 15)
        r.check("a tray started later gets the icon", icon is not None,
                "no icon in the tray within 15 s")
        if icon:
            # The tray lays out a new icon after mapping it: click where it settled.
            d.wm_sync()
            ix, iy, iw, ih = d.geometry(icon[0]) or icon[1]
            before = clock.windows()
            d.click(ix + iw // 2, iy + ih // 2)
            run.new_popup(clock, before)
            run.exit_through(clock, run.menu_items())

    return run.play(body)


def group_startup_errors(a):
    run = Scenario(a)
    r = run.r

    def body():
        # A FIFO would wait for a writer for ever: it is refused at once, and the clock,
        # already holding its single-instance lock, shows.
        cases = [("missing", None, None), ("notbitmap", b"This is a text file, not a picture.\n",
                                           "Bitmap image is not valid."),
                 ("fifo", "fifo", os.strerror(errno.ESPIPE))]
        for name, content, want in cases:
            folder = run.folder("start-" + name)
            if content == "fifo":
                os.mkfifo(os.path.join(folder, "aquarius.bmp"))
                want = f'Cannot open file "{os.path.join(folder, "aquarius.bmp")}". {want}.'
            elif content is not None:
                with open(os.path.join(folder, "aquarius.bmp"), "wb") as f:
                    f.write(content)
            if want is None:
                want = f'Cannot open file "{os.path.join(folder, "aquarius.bmp")}". ' \
                       f"{os.strerror(2)}."
            clock = run.start_clock(folder)
            box, text = error_box(run, 15)
            r.check(f"start with {name} aquarius.bmp: box reads {want!r}",
                    box is not None and text == want, f"box says {text!r}" if box else "no box")
            if box:
                d.key("Return")
            wid = run.clock_window(clock, f"start with {name} aquarius.bmp: the clock shows")
            if wid:
                item = run.panel.wait_item(5)
                run.exit_through(clock, run.tray_menu(clock, item), item)
            else:
                clock.end()
            run.panel.items.clear()

    return run.play(body)


def group_nodisplay(a):
    r = d.Results()
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    good = os.path.join(a.work, "nodisplay")
    os.makedirs(good, exist_ok=True)
    try:
        done = subprocess.run([a.exe], cwd=good, env=env, capture_output=True, text=True,
                              timeout=20)
        r.check("with no display the clock exits with a non-zero status",
                done.returncode > 0, f"status {done.returncode}")
        r.check("with no display the clock says so on standard error",
                "display" in done.stderr.lower(), f"stderr {done.stderr.strip()[:200]!r}")
    except subprocess.TimeoutExpired:
        r.check("with no display the clock exits", False, "still running after 20 s")
    return 1 if r.failed else 0


def group_installed(a):
    """The installed program, started the way its desktop entry says: --exe is the entry's
    command and --work its working directory, which holds the installed picture."""
    run = Scenario(a)
    r = run.r

    def body():
        clock = run.start_clock(a.work)
        wid = run.clock_window(clock, "the installed clock shows, 123 x 117")
        # A start-up error box comes before the clock's first tick: once it has ticked,
        # one look through the accessibility bus (answered by the clock) is enough.
        ticked = wid and d.wait_face_changes(*d.geometry(wid)[:2], 1)
        box, text = error_box(run, 0 if ticked else 5)
        r.check("no error box", box is None, f"box says {text!r}")
        if wid:
            x, y, _, _ = d.geometry(wid)
            run.face_equals_tool("the installed clock shows its picture (face equals velmora-face)",
                                 x, y, ["--picture", os.path.join(a.work, "aquarius.bmp")],
                                 "installed")
        item = run.panel.wait_item(5)
        run.exit_through(clock, run.tray_menu(clock, item), item)

    return run.play(body)

# -- a change of time zone under the running clock


def write_fixed_zone(path, offset, abbreviation):
    """A zone of one fixed offset from UTC (seconds), as glibc reads zone files: TZif
    with no transitions, so the test knows exactly what the zone shows."""
    chars = abbreviation.encode() + b"\0"
    header = b"TZif" + bytes(16) + struct.pack(">6l", 0, 0, 0, 0, 1, len(chars))
    with open(path, "wb") as f:
        f.write(header + struct.pack(">lBB", offset, 0, 0) + chars)


class ZoneFaces:
    """velmora-face's face for a second (UTC, since the epoch) as a zone `offset` seconds
    ahead of UTC shows it; each made once, when first asked for."""

    def __init__(self, a, options, prefix):
        self.a, self.options, self.prefix = a, options, prefix
        self.faces = {}
        self.circle = [y * d.CLIENT_W + x for y in range(d.CLIENT_H) for x in range(d.CLIENT_W)
                       if d.inside_circle(x, y)]

    def face(self, offset, second):
        key = (offset, second)
        if key not in self.faces:
            hms = time.strftime("%H:%M:%S", time.gmtime(second + offset))
            path = f"{self.prefix}-{hms.replace(':', '')}.ppm"
            subprocess.run([self.a.face_tool, "--time", hms, *self.options, "--out", path],
                           check=True, capture_output=True)
            self.faces[key] = d.load_ppm(path)
            os.unlink(path)
        return self.faces[key]

    def shows(self, shot, offset, second):
        face = self.face(offset, second)
        return all(shot.px[i] == face.px[i] for i in self.circle)


def wait_zone_on_screen(faces, x, y, offset, timeout):
    """Watches the face until it shows the time of the zone `offset` seconds ahead of
    UTC. Returns (when it was seen, as time.time(), or None; the last capture)."""
    end = time.time() + timeout
    last = None
    while time.time() < end:
        shot = d.capture(x, y, d.CLIENT_W, d.CLIENT_H)
        seen = time.time()
        if shot != last:
            last = shot
            # Captured at `seen`, the face shows this second, or the one before when the
            # tick is still on its way.
            for second in (int(seen), int(seen) - 1):
                if faces.shows(shot, offset, second):
                    return seen, shot
        time.sleep(0.02)
    return None, last


def group_timezone(a):
    """The system's zone changes under the running clock: /etc/localtime is bound over
    by another zone in a mount namespace of the clock's own, so nothing else on the
    machine sees it. Within two seconds the face shows the new zone's time."""
    if os.geteuid() != 0:
        print("SKIP timezone: switching /etc/localtime under the clock needs root "
              "(a private mount namespace); run the tests as root to have it")
        return 0
    run = Scenario(a)
    r = run.r
    namespace = None

    def body():
        nonlocal namespace
        if not r.check("the machine has an /etc/localtime to bind over",
                       os.path.lexists("/etc/localtime"), "none (tzdata makes it)"):
            return
        machine_zone = os.stat("/etc/localtime")
        folder = run.folder("timezone", a.picture)
        zones = {}
        for name, offset in (("NST", -(3 * 3600 + 1800)), ("JST", 9 * 3600), ("UTC", 0)):
            zones[name] = (os.path.join(folder, name + ".zone"), offset)
            write_fixed_zone(zones[name][0], offset, name)
        # The clock keeps its process id through unshare, sh and exec, so the window
        # search by pid and nsenter both find it.
        starter = os.path.join(folder, "start-in-namespace.sh")
        with open(starter, "w") as f:
            f.write("#!/bin/sh\nexec unshare --mount --propagation private sh -c "
                    "'mount --bind \"$0\" /etc/localtime && exec \"$1\"' "
                    f"{shlex.quote(zones['NST'][0])} {shlex.quote(a.exe)}\n")
        os.chmod(starter, 0o755)
        env = {k: v for k, v in os.environ.items() if k != "TZ"}  # the system's zone
        clock = run.start_clock(folder, env, exe=starter)
        wid = run.clock_window(clock)
        if not wid:
            return
        # Never mount anything unless the clock is in a namespace of its own: a bind in
        # this one would change the zone of the whole machine. The namespace is held
        # open and entered by that handle, not by the process id, which could be another
        # process's by then if the clock ended.
        namespace = os.open(f"/proc/{clock.pid}/ns/mnt", os.O_RDONLY)
        own = os.stat("/proc/self/ns/mnt").st_ino
        if not r.check("the clock runs in a mount namespace of its own",
                       os.fstat(namespace).st_ino != own, "the clock's is this test's"):
            return
        x, y, _, _ = d.geometry(wid)
        faces = ZoneFaces(a, ["--picture", os.path.join(folder, "aquarius.bmp")],
                          os.path.join(a.out, "timezone-face"))
        seen, shot = wait_zone_on_screen(faces, x, y, zones["NST"][1], 10)
        if not r.check("before the change the face shows the zone it started in, NST",
                       seen is not None, "no face of NST within 10 s"):
            d.save_ppm(shot, os.path.join(a.out, "timezone-start-screen.ppm"))
            return

        for name in ("JST", "UTC"):
            path, offset = zones[name]
            # Every face the next seconds can show, made before the switch: the wait
            # below then only captures and compares.
            now = int(time.time())
            for second in range(now - 1, now + 4):
                faces.face(offset, second)
            done = subprocess.run(["nsenter", f"--mount=/proc/self/fd/{namespace}", "mount",
                                   "--bind", path, "/etc/localtime"], pass_fds=(namespace,),
                                  capture_output=True, text=True, timeout=20)
            switched = time.time()
            if not r.check(f"/etc/localtime of the clock's namespace switched to {name}",
                           done.returncode == 0, done.stderr.strip()):
                break
            seen, shot = wait_zone_on_screen(faces, x, y, offset, 10)
            late = seen - switched if seen is not None else None
            if late is not None:
                print(f"  ({name} on screen {late:.2f} s after the switch)")
            if not r.check(f"within 2 s the face shows {name}, {offset / 3600:+g} h",
                           late is not None and late <= 2.0,
                           f"after {late:.2f} s" if late is not None else
                           "not within 10 s (capture in timezone-screen-face-diff.ppm)"):
                if seen is None:
                    second = int(time.time())
                    d.side_by_side(shot, faces.face(offset, second),
                                   os.path.join(a.out, "timezone-screen-face-diff.ppm"))
                break
        after = os.stat("/etc/localtime")
        r.check("the machine's own /etc/localtime is untouched",
                (after.st_dev, after.st_ino) == (machine_zone.st_dev, machine_zone.st_ino),
                "it changed outside the clock's namespace")

    try:
        return run.play(body)
    finally:
        if namespace is not None:
            os.close(namespace)


def device_extent(length, scale):
    """A window side in device pixels, halves away from zero, as Qt rounds it."""
    return int(math.floor(length * scale + 0.5))


def set_xft_dpi(dpi):
    # Only on the private display this run started (DISPLAY is that one here).
    subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {dpi}\n", text=True, check=True,
                   timeout=20)


def check_scaled_shape(r, wid, w, h, scale, what):
    rects = d.shape_rectangles(wid)
    if not r.check(f"{what}: window is cut to a shape", rects is not None, "no bounding shape"):
        return
    px = d.shape_pixels(rects)
    rows = {}
    for x, y in px:
        lo, hi = rows.get(y, (x, x))
        rows[y] = (min(lo, x), max(hi, x))
    cx, cy, half = w // 2, h // 2, int(round(60 * scale))
    centre = rows.get(cy)
    r.check(f"{what}: the centre row is shown from {cx - half} to {cx + half - 1}",
            centre == (cx - half, cx + half - 1), f"row {cy}: {centre}")
    # Cut at device pixels the edge moves by single pixels from row to row; a mask in
    # logical pixels at 2 would give each pair of rows the same span.
    pairs = [(rows[y], rows[y + 1]) for y in range(0, h - 1, 2) if y in rows and y + 1 in rows]
    differing = sum(1 for a, b in pairs if a != b)
    r.check(f"{what}: the circle's edge steps by device pixels", differing >= len(pairs) // 4,
            f"{differing} of {len(pairs)} row pairs differ")


def scaled_picture_dialog(run, clock, known, what, scale, tag):
    """The picture dialog of a scaled clock, opened from its tray item with real clicks:
    every column of its file list in view at the dialog's own size."""
    r = run.r
    item = d.wait_for(lambda: next((i for i in run.panel.items if i not in known), None), 15)
    if not r.check(f"{what}: the clock has a tray item", item is not None, "none registered"):
        return
    before = clock.windows()
    # Trap: Qt's accessibility bridge states extents in logical pixels, not the screen's.
    chosen = [n for n in run.tray_menu(clock, item) if n.name.replace("&", "") == BACK]
    if chosen:
        cx, cy = chosen[0].centre()
        d.click(round(cx * scale), round(cy * scale))
    dialog = wait_dialog(run, clock, before)
    if not r.check(f"{what}: the picture command opens a dialog", dialog is not None,
                   "no new window"):
        return
    file_dialog_fields(run)  # its fields on the screen
    dx, dy, dw, dh = d.geometry(dialog)
    d.save_ppm(d.capture(dx, dy, dw, dh), os.path.join(run.a.out, tag + "-picture-dialog.ppm"))
    r.check(f"{what}: at the picture dialog's own size every column of the file list is in view",
            *columns_in_view(run))
    d.key("Escape")
    d.wait_for(lambda: not d.viewable(dialog), 5)


def group_scale(a):
    """The face at display scales: Xft.dpi (what desktops set) and QT_SCALE_FACTOR."""
    run = Scenario(a)
    r = run.r
    good = run.folder("scale", a.picture)
    cases = [("Xft.dpi 144", 144, {}, 1.5), ("Xft.dpi 192", 192, {}, 2.0),
             ("QT_SCALE_FACTOR 2", 96, {"QT_SCALE_FACTOR": "2"}, 2.0),
             ("QT_SCALE_FACTOR 1.25", 96, {"QT_SCALE_FACTOR": "1.25"}, 1.25)]
    known = set()  # the tray items of clocks before this one

    def body():
        for what, dpi, extra, scale in cases:
            set_xft_dpi(dpi)
            env = dict(os.environ)
            env.update(extra)
            env.pop("QT_SCALE_FACTOR_ROUNDING_POLICY", None)  # Qt 6's own: pass-through
            known.update(run.panel.items)
            clock = run.start_clock(good, env)
            w, h = device_extent(d.CLIENT_W, scale), device_extent(d.CLIENT_H, scale)
            wid = clock.window_of_size(w, h, timeout=15)
            if not r.check(f"{what}: the window is {w} x {h} device pixels", wid is not None,
                           f"windows of the clock: {[d.geometry(x) for x in clock.windows()]}"):
                clock.end()
                continue
            x, y = d.geometry(wid)[:2]
            check_scaled_shape(r, wid, w, h, scale, what)
            tag = "scale-" + what.replace(" ", "-").replace(".", "")
            run.face_equals_tool(f"{what}: face on screen equals velmora-face --scale {scale}",
                                 x, y, ["--picture", os.path.join(good, "aquarius.bmp"),
                                        "--scale", str(scale)], tag, (w, h), scale)
            if dpi == 192:
                scaled_picture_dialog(run, clock, known, what, scale, tag)
            clock.end()
            clock.wait_exit(15)

    try:
        return run.play(body)
    finally:
        set_xft_dpi(96)


# The groups scripts/test-linux.sh runs, in this order (it asks with --groups): a new
# group is one function and one line here.
GROUPS = {
    "session": group_session,
    "dialogs": group_dialogs,
    "bigfolder": group_bigfolder,
    "xembed": group_xembed,
    "notray": group_notray,
    "nobus": group_nobus,
    "hostgone": group_hostgone,
    "latetray": group_latetray,
    "startup-errors": group_startup_errors,
    "nodisplay": group_nodisplay,
    "timezone": group_timezone,
    "scale": group_scale,
}
# Groups other scripts run: scripts/test-deb.sh the installed package.
OTHER_GROUPS = {
    "installed": group_installed,
}
# The real desktops, each on a display of its own.
GROUPS.update(DESKTOP_GROUPS)


def main():
    if sys.argv[1:] == ["--groups"]:
        print(" ".join(GROUPS))
        return 0
    every = {**GROUPS, **OTHER_GROUPS}
    p = argparse.ArgumentParser()
    p.add_argument("group", choices=list(every))
    for opt in ("exe", "face-tool", "work", "out", "picture", "fixtures"):
        p.add_argument("--" + opt, required=True)
    a = p.parse_args()
    for path in (a.work, a.out):
        os.makedirs(path, exist_ok=True)
    return every[a.group](a)


if __name__ == "__main__":
    sys.exit(main())
