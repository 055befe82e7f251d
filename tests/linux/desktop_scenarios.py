"""The clock in the desktops people use, with real pointer clicks and keys: each group
starts one real desktop of real_desktop.py on a display of its own and plays a user on
it. Groups: xfce, lxqt, tint2, plasma, gnome, screen (the screen shrinks and a monitor
goes), xfce200 and lxqt200 (the dialogs at 200 % on a small screen), monitors (two
monitors side by side), dialogmin (a dialog minimised by the window manager), wayland
(weston with no X11).

Each check prints "PASS name" or "FAIL name: why", named after its desktop."""

import os
import shutil
import subprocess
import time

from Xlib import X, display
from Xlib.protocol import event

import desktop as d
import real_desktop as rd
from harness import ABOUT, BACK, CAPTIONS, COLOUR, EXIT, SHOW
from scenario import Scenario, stop


def popups(clock, wid):
    """The clock's mapped windows other than the clock and its XEmbed tray icon (a small
    window in the tray): an open menu or box."""
    found = []
    for w in clock.windows():
        g = d.geometry(w) if w != wid else None
        if g and (g[2] > 40 or g[3] > 40):
            found.append(w)
    return found


def click_at(x, y, repeat=1, delay=110):
    d.xdotool("mousemove", "--sync", x, y)
    time.sleep(0.2)
    if repeat > 1:
        d.xdotool("click", "--repeat", repeat, "--delay", delay, 1)
    else:
        d.xdotool("click", 1)


def choose_item(caption):
    """Picks a menu item with the keyboard, as a user does: Down selects the first item,
    and the menu holds its items in the order of their captions."""
    d.key(*(["Down"] * (CAPTIONS.index(caption) + 1)), "Return")


def hide_to_tray(s, wid):
    d.xdotool("windowminimize", wid)
    return s.check("minimising hides the clock into the tray",
                   d.wait_for(lambda: not d.viewable(wid), 5), "still viewable")


def request_showing_desktop(on):
    """What a panel's "show desktop" button sends: _NET_SHOWING_DESKTOP to the root."""
    disp = display.Display()
    try:
        root = disp.screen().root
        msg = event.ClientMessage(window=root, client_type=disp.intern_atom("_NET_SHOWING_DESKTOP"),
                                  data=(32, [1 if on else 0, 0, 0, 0, 0]))
        root.send_event(msg, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        disp.sync()  # not flush(): see request_close
    finally:
        disp.close()


def showing_desktop():
    return "= 1" in d.run("xprop", "-root", "_NET_SHOWING_DESKTOP")


def holds_focus(wid):
    """True when the keyboard focus is in that top-level window (a client may put it on
    a child window of its own)."""
    focus = d.focused_window()
    if focus in (0, 1) or not wid:
        return False
    try:
        return focus == wid or d.frame_of(focus) == d.frame_of(wid)
    except Exception:  # noqa: BLE001 - a window gone meanwhile
        return False


def start_xcalc(s):
    """xcalc as the program the user works in, focused; its process and window."""
    proc = s.dt.spawn("xcalc", ["xcalc", "-geometry", "+80+120"])
    # xcalc sets no _NET_WM_PID: found by its class (one per desktop).
    found = d.wait_for(lambda: d.xdotool("search", "--onlyvisible", "--class", "xcalc").split(),
                       15)
    if not found:
        return proc, None
    wid = int(found[0])
    d.xdotool("windowactivate", "--sync", wid)
    d.wait_for(lambda: holds_focus(wid), 5)
    return proc, wid


# -- scenarios, each on a clock that runs and shows, with its icon found


def double_click_shows(s, clock, wid):
    """Hidden in the tray, a double click on the icon brings the clock back and leaves
    no menu open; a single click still opens the menu."""
    icon = s.icon()
    if not s.check("the tray shows the clock's icon", icon is not None, "not found on the panel"):
        return None
    click_at(*icon)
    menu = d.wait_for(lambda: popups(clock, wid), 5)
    s.check("a click on the icon opens the menu", bool(menu), "no menu window")
    d.key("Escape")
    d.wait_for(lambda: not popups(clock, wid), 5)
    if not hide_to_tray(s, wid):
        return icon
    click_at(*icon, repeat=2)
    shown = d.wait_for(lambda: d.viewable(wid), 5)
    ticked_past(wid)  # a menu of the first click would be up by now
    left = popups(clock, wid)
    s.check("a double click on the icon shows the clock", shown, "the clock stays hidden"
            + ("; a menu is open" if left else ""))
    s.check("the double click leaves no menu open", not left,
            f"open: {[d.geometry(w) for w in left]}")
    if left:
        d.key("Escape")
        d.wait_for(lambda: not popups(clock, wid), 3)
    return icon


def ticked_past(wid):
    """Returns once the clock has painted two ticks on the screen: its loop has run well
    past what came before (a double click's interval, a window manager's change). A
    clock no longer on the screen returns after 10 s; the check that follows says why."""
    if d.viewable(wid):
        x, y, _, _ = d.geometry(wid)
        d.wait_face_changes(x, y, 2)


def current_workspace():
    out = d.xdotool("get_desktop").strip()
    return int(out) if out.isdigit() else None


def on_every_workspace(s, clock, wid, icon):
    """The clock is on every workspace, as a tool window is on Windows: switched to
    another one, the user still sees it, and a double click on the icon there shows it
    where the user is, never taking the user back to the first workspace."""
    sticky = d.prop(wid, "_NET_WM_DESKTOP")
    s.check("the clock asks to be on every workspace", "4294967295" in sticky, sticky)
    d.xdotool("set_desktop", "1")
    if not s.check("the desktop switches to its second workspace",
                   d.wait_for(lambda: current_workspace() == 1, 5),
                   f"on workspace {current_workspace()}"):
        return
    s.check("on the second workspace the clock still shows", d.wait_for(lambda: d.viewable(wid), 5),
            "not viewable there")
    if hide_to_tray(s, wid):
        click_at(*icon, repeat=2)
        s.check("there a double click on the icon shows the clock",
                d.wait_for(lambda: d.viewable(wid), 5), "the clock stays hidden")
        s.check("and the user stays on the second workspace", current_workspace() == 1,
                f"on workspace {current_workspace()}")
    d.xdotool("set_desktop", "0")
    d.wait_for(lambda: current_workspace() == 0, 5)


def show_after_show_desktop(s, clock, wid, icon, keys=None):
    """The window manager's show desktop hides the clock; Show from the menu brings it
    back while that mode lasts (keys: the desktop's key for it; else the request a
    panel's button sends)."""
    if keys:
        d.key(keys)
    else:
        request_showing_desktop(True)
    hidden = d.wait_for(lambda: not d.viewable(wid), 5)
    if not hidden:
        print(f"NOTE {s.name}: show desktop left the clock on screen", flush=True)
    click_at(*icon)
    menu = d.wait_for(lambda: popups(clock, wid), 5)
    s.check("in show-desktop mode a click on the icon opens the menu", bool(menu), "no menu")
    choose_item(SHOW)
    shown = d.wait_for(lambda: d.viewable(wid), 5)
    s.check("Show brings the clock back from show desktop", shown, "the clock stays hidden")
    if showing_desktop():
        request_showing_desktop(False)
    d.wait_for(lambda: d.viewable(wid), 5)


def quick_click_stays(s, wid):
    """A press and release with nothing between (as tools make) must not leave the face
    stuck to the pointer."""
    x, y, _, _ = d.geometry(wid)
    d.xdotool("mousemove", "--sync", x + 61, y + 40)
    time.sleep(0.2)
    d.xdotool("click", 1)
    time.sleep(0.3)
    for i in range(1, 6):
        d.xdotool("mousemove", x + 61 + 30 * i, y + 40 + 20 * i)
        time.sleep(0.1)
    moved = d.wait_for(lambda: d.geometry(wid)[:2] != (x, y), 1.5)
    s.check("a quick click on the face leaves the clock where it was", not moved,
            f"the clock followed the pointer to {d.geometry(wid)[:2]} from {(x, y)}")
    if moved:  # end the move that is stuck to the pointer
        d.xdotool("click", 1)
        time.sleep(0.5)
    return d.geometry(wid)[:2]


def click_then_alt_f4(s, clock, wid):
    """A click on the face gives it the focus; Alt+F4 then ends the clock, with status 0,
    and the program the user worked in before survives."""
    calc, calc_wid = start_xcalc(s)
    if not s.check("another program has the focus", holds_focus(calc_wid),
                   f"focus {d.focused_window()}, xcalc {calc_wid}"):
        return
    ticked_past(wid)
    s.check("the clock's ticks leave the focus where it was", holds_focus(calc_wid),
            f"focus {d.focused_window()}, clock {wid}")
    x, y, _, _ = d.geometry(wid)
    d.xdotool("mousemove", "--sync", x + 61, y + 80)
    time.sleep(0.2)
    d.xdotool("mousedown", 1)
    time.sleep(0.1)
    d.xdotool("mouseup", 1)
    focused = d.wait_for(lambda: holds_focus(wid), 5)
    s.check("a click on the face gives the clock the focus", focused,
            f"focus {d.focused_window()}, clock {wid}")
    d.key("alt+F4")
    code = clock.wait_exit(8)
    s.check("Alt+F4 on the clicked clock ends it with status 0", code == 0, f"status {code}")
    s.check("the program behind the clock survives Alt+F4", calc.poll() is None,
            "xcalc was closed")
    s.dt.kill(calc)
    return code == 0


def tray_goes_and_returns(s, clock, wid, kill_panel, start_panel):
    """With the clock hidden in the tray the panel goes away: the clock shows itself and
    does not hide again; a panel that comes back gets the icon."""
    if not hide_to_tray(s, wid):
        return
    kill_panel()
    shown = d.wait_for(lambda: d.viewable(wid), 10)
    s.check("with the tray gone the hidden clock shows itself", shown, "still hidden")
    if not shown:
        d.xdotool("windowactivate", wid)
        d.wait_for(lambda: d.viewable(wid), 5)
    d.xdotool("windowminimize", wid)
    # The window manager may take the window off the screen for a moment: the clock
    # then brings it back, and it stays.
    d.wm_sync()
    d.wait_for(lambda: d.viewable(wid), 5)
    ticked_past(wid)
    s.check("with no tray, minimising leaves the clock on screen", d.viewable(wid),
            "hidden into a tray that is not there")
    if not d.viewable(wid):
        d.xdotool("windowactivate", wid)
        d.wait_for(lambda: d.viewable(wid), 5)
    x, y, _, _ = d.geometry(wid)
    d.xdotool("mousemove", "--sync", x + 61, y + 40)
    d.xdotool("click", 3)
    menu = d.wait_for(lambda: popups(clock, wid), 5)
    s.check("with no tray a right click on the face opens the menu", bool(menu), "no menu")
    d.key("Escape")
    d.wait_for(lambda: not popups(clock, wid), 3)
    start_panel()
    icon = s.icon(25)
    s.check("a panel that comes back gets the icon", icon is not None, "no icon on the panel")
    if icon:
        click_at(*icon)
        menu = d.wait_for(lambda: popups(clock, wid), 5)
        s.check("a click on the returned icon opens the menu", bool(menu), "no menu")
        d.key("Escape")
        d.wait_for(lambda: not popups(clock, wid), 3)


def late_panel(s, start_panel, wait_host, own_item=False):
    """At login the clock may start before the panel: the panel, ten seconds later,
    still gets the icon. With own_item, it must be the clock's own status-notifier item
    (Qt names it after the process), not its XEmbed icon shown through a proxy such as
    Plasma's xembedsniproxy."""
    clock = s.start_clock()
    wid = s.clock_window(clock)
    time.sleep(10)  # the scenario itself: the panel comes ten seconds after the clock
    start_panel()
    wait_host()
    icon = s.icon(25)
    s.check("a panel started ten seconds after the clock gets the icon", icon is not None,
            "no icon on the panel")
    if own_item:
        own_item_registered(s, clock)
    if icon and wid:
        click_at(*icon)
        menu = d.wait_for(lambda: popups(clock, wid), 5)
        s.check("a click on that icon opens the menu", bool(menu), "no menu")
        d.key("Escape")
    clock.end()


def own_item_registered(s, clock):
    """The icon on the panel is the clock's own status-notifier item, registered once and
    with its properties in place, not its XEmbed icon shown through a proxy such as
    Plasma's xembedsniproxy (which owns the XEmbed tray there).
    Trap: Qt 6 registers its item under the connection's unique name (":1.N"), not the
    "org.kde.StatusNotifierItem-PID-N" name it also owns; the owner's process tells."""
    proxy = s.dt.pid_of("xembedsniproxy")
    owners = d.wait_for(lambda: [o for o in s.dt.sni_item_owners() if o[1] == clock.pid], 10)
    listed = s.dt.sni_item_owners()
    s.check("that icon is the clock's own status-notifier item, registered once",
            len(owners or []) == 1, f"items and their processes {listed}, clock {clock.pid}")
    s.check("and no XEmbed icon of the clock is shown through the proxy",
            proxy is None or not [o for o in listed if o[1] == proxy],
            f"items and their processes {listed}, proxy {proxy}")
    if owners:
        item = owners[0][0]
        title = s.dt.sni_item_property(item, "Title")
        status = s.dt.sni_item_property(item, "Status")
        # Qt's title is the application's name, "velmora".
        s.check("the clock's item answers with its title and an active status",
                '"velmora"' in title.lower() and '"Active"' in status,
                f"Title {title.strip()!r}, Status {status.strip()!r}")


FULL_SCREEN_COLOUR = 0x2040A0  # the test's full-screen window, unlike any face pixel
FULL_SCREEN_PROGRAM = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                   "fullscreen_window.py")


def start_full_screen(s, x=0, y=0, click_clear_of=None):
    """A full-screen window placed first at (x, y), so on that monitor, and given the
    focus: its process and window, or (process, None). With click_clear_of (a window),
    the focus comes from a real click on the full-screen window away from that one, as
    a user gives it; else from an activation request, as a program's own start does."""
    proc = s.dt.spawn("fullscreen", ["/usr/bin/python3", FULL_SCREEN_PROGRAM,
                                     f"{FULL_SCREEN_COLOUR:06X}", str(x), str(y)],
                      stdout=subprocess.PIPE)
    line = proc.stdout.readline().decode().strip()
    if not line.isdigit():
        return proc, None
    fs = int(line)
    d.wait_for(lambda: d.viewable(fs) and "FULLSCREEN" in d.window_state(fs), 10)
    focus_full_screen(s, fs, click_clear_of)
    return proc, fs


def focus_full_screen(s, fs, click_clear_of=None):
    if click_clear_of is None:
        d.xdotool("windowactivate", fs)
    else:
        # The screen's lower corner farthest from the other window.
        cx, _, cw, _ = d.geometry(click_clear_of) or (0, 0, 0, 0)
        fx, fy, fw, fh = d.geometry(fs)
        left = cx + cw // 2 > fx + fw // 2
        click_at(fx + 40 if left else fx + fw - 40, fy + fh - 40)
    return d.wait_for(lambda: holds_focus(fs), 5)


def face_centre_colour(wid):
    x, y, _, _ = d.geometry(wid)
    return d.capture(x + d.CENTRE[0] - 20, y + d.CENTRE[1] + 20, 1, 1).px[0]


def full_screen_covers(wid):
    """True when the screen at the clock's face shows the full-screen window."""
    return face_centre_colour(wid) == FULL_SCREEN_COLOUR


def clock_above(wid, other):
    order = d.stacking_order()
    return wid in order and other in order and order.index(wid) > order.index(other)


def composited():
    """Whether a compositing manager draws the screen: then X tells no window that it is
    covered, so a covered clock paints as a shown one."""
    return d.selection_owner("_NET_WM_CM_S0") != 0


def nothing_sent_while_covered(s, images):
    """The clock, wholly covered, sends the X server no image over two of its ticks,
    where shown it sends one each tick (the count before covering says the recording
    sees them)."""
    if composited():
        print(f"NOTE {s.name}: a compositing manager runs; X calls no window covered",
              flush=True)
        return
    before = images.read()
    sent = d.images_over_two_ticks(images)
    s.check("wholly covered, the clock sends no image over two ticks",
            before > 0 and sent == 0, f"{before} images sent before, {sent} while covered")


def fresh_face_when_uncovered(s, wid, images, uncover):
    """Once uncovered, the clock's first paint is the whole face, composed afresh for the
    current time: not the last second painted before it was covered, which the X server
    or Qt may still hold, nor only the boxes a tick changes on top of that."""
    if composited():
        uncover()
        return
    first, (ok, why) = d.first_paint_after(
        uncover, wid, images, s.a.face_tool, ["--picture", os.path.join(s.home, "aquarius.bmp")],
        os.path.join(s.a.out, f"{s.name}-uncovered"))
    s.check("uncovered, the clock's first paint is its whole face",
            first == (0, 0, d.CLIENT_W, d.CLIENT_H), f"first image after it: {first}")
    s.check("uncovered, the clock's first face is the current time", ok, why)


def full_screen_steps_over(s, clock, wid, click=False):
    """A full-screen window with the focus on the clock's monitor is above the clock (a
    video or slides are not to have a clock on them); once another window has the focus,
    or the full-screen window ends, the clock is above all others again. With click,
    the full-screen window gets the focus from real clicks on it (a window manager may
    refuse a program's request for it)."""
    images = d.ImageRequests(wid)
    try:
        # Shown, the clock sends its face each tick: the recording sees them.
        d.wait_for(lambda: images.read() > 0, 3)
        fs_proc, fs = start_full_screen(s, click_clear_of=wid if click else None)
        if not s.check("a full-screen window comes up with the focus",
                       fs is not None and holds_focus(fs),
                       f"window {fs}, focus {d.focused_window()}"):
            s.dt.kill(fs_proc)
            return
        covered = d.wait_for(lambda: full_screen_covers(wid) and clock_above(fs, wid), 5)
        s.screenshot("full-screen-focused")
        s.check("a focused full-screen window is above the clock", covered,
                f"face shows {face_centre_colour(wid):06X}, stacking {d.stacking_order()}")
        calc, calc_wid = start_xcalc(s)
        back = d.wait_for(lambda: not full_screen_covers(wid) and clock_above(wid, fs), 5)
        s.screenshot("full-screen-unfocused")
        s.check("another window focused: the clock is above the full-screen window again", back,
                f"face shows {face_centre_colour(wid):06X}, stacking {d.stacking_order()}")
        s.check("and is always on top again", "ABOVE" in d.window_state(wid),
                d.window_state(wid).strip())
        s.dt.kill(calc)
        focus_full_screen(s, fs, wid if click else None)
        covered = d.wait_for(lambda: full_screen_covers(wid) and clock_above(fs, wid), 5)
        s.check("the full-screen window focused again is above the clock again", covered,
                f"face shows {face_centre_colour(wid):06X}, stacking {d.stacking_order()}")
        if covered:
            nothing_sent_while_covered(s, images)
        fresh_face_when_uncovered(s, wid, images, lambda: s.dt.kill(fs_proc))
        back = d.wait_for(lambda: not full_screen_covers(wid) and "ABOVE" in d.window_state(wid), 5)
        s.check("the full-screen window ended: the clock shows, always on top", back,
                f"face shows {face_centre_colour(wid):06X}, state {d.window_state(wid).strip()}")
    finally:
        images.close()


def full_screen_on_other_monitor(s, clock, wid):
    """Two monitors: a focused full-screen window on the one the clock is not on leaves
    the clock always on top; dragged onto that monitor the clock goes beneath the
    window, and back on its own monitor it is always on top again.
    Trap: xfwm4 takes no notice of RandR monitors made on Xvfb (a full-screen window
    there still fills the whole screen); openbox does."""
    home = d.geometry(wid)[:2]
    d.xdotool("windowmove", "--sync", wid, 400, 300)
    d.wait_for(lambda: d.geometry(wid)[:2] == (400, 300), 5)
    set_monitors(s, ("left", 0, 0, 960, 800), ("right", 960, 0, 320, 800))
    fs_proc, fs = start_full_screen(s, 1000, 100)
    on_right = fs is not None and d.wait_for(lambda: d.geometry(fs) == (960, 0, 320, 800), 10)
    if s.check("a focused full-screen window fills the other monitor",
               on_right and holds_focus(fs), f"window {fs} at {fs and d.geometry(fs)}"):
        # A face painted after the focus went over is a look the clock took after it.
        x, y, _, _ = d.geometry(wid)
        fresh, _ = d.capture_fresh_face(x, y)
        s.screenshot("full-screen-other-monitor")
        s.check("full screen on the other monitor: the clock stays always on top",
                fresh is not None and "ABOVE" in d.window_state(wid) and
                not full_screen_covers(wid), d.window_state(wid).strip())
        d.xdotool("windowmove", "--sync", wid, 1100, 300)
        covered = d.wait_for(lambda: full_screen_covers(wid) and clock_above(fs, wid) and
                             "ABOVE" not in d.window_state(wid), 5)
        s.check("moved onto the full-screen window's monitor, the clock goes beneath it",
                covered, f"face shows {face_centre_colour(wid):06X}, "
                f"state {d.window_state(wid).strip()}")
        d.xdotool("windowmove", "--sync", wid, 400, 300)
        back = d.wait_for(lambda: not full_screen_covers(wid) and
                          "ABOVE" in d.window_state(wid), 5)
        s.check("back on its own monitor the clock is always on top again", back,
                f"face shows {face_centre_colour(wid):06X}, "
                f"state {d.window_state(wid).strip()}")
    s.dt.kill(fs_proc)
    d.run("xrandr", "--delmonitor", "right", check=True)
    set_monitors(s, ("whole", 0, 0, 1280, 800))
    d.xdotool("windowmove", "--sync", wid, *home)
    d.wait_for(lambda: d.geometry(wid)[:2] == tuple(home), 5)


def exit_from_menu(s, clock, wid, icon):
    click_at(*icon)
    d.wait_for(lambda: popups(clock, wid), 5)
    choose_item(EXIT)
    code = clock.wait_exit(10)
    s.check("Exit from the menu ends the clock with status 0", code == 0, f"status {code}")


# -- the window manager's own minimise, asked for as a user does


def pointer_held():
    """True while another client holds the pointer, as a window manager's open menu
    does (its windows are not all where a list of the root's children finds them)."""
    disp = display.Display()
    try:
        root = disp.screen().root
        status = root.grab_pointer(False, 0, X.GrabModeAsync, X.GrabModeAsync, X.NONE,
                                   X.NONE, X.CurrentTime)
        if status == X.GrabSuccess:
            disp.ungrab_pointer(X.CurrentTime)
        disp.sync()
        return status == X.AlreadyGrabbed
    finally:
        disp.close()


def openbox_iconify(s):
    """openbox's window menu by Alt+Space, then its Iconify item by its key."""
    d.key("alt+space")
    if not s.check("Alt+Space opens openbox's window menu on the clock",
                   d.wait_for(pointer_held, 5), "no menu holds the pointer"):
        return False
    d.key("n")  # "Ico_nify"
    return True


def kwin_minimise(s):
    """KWin's own shortcut for Minimise."""
    d.key("super+Next")
    return True


def workspace_count():
    out = d.run("xprop", "-root", "_NET_NUMBER_OF_DESKTOPS")
    return int(out.split("=")[1]) if "=" in out else 1


def request_workspace_count(count):
    """What a pager's settings send: _NET_NUMBER_OF_DESKTOPS to the root."""
    disp = display.Display()
    try:
        root = disp.screen().root
        msg = event.ClientMessage(window=root,
                                  client_type=disp.intern_atom("_NET_NUMBER_OF_DESKTOPS"),
                                  data=(32, [count, 0, 0, 0, 0]))
        root.send_event(msg, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        disp.sync()
    finally:
        disp.close()


def click_face(wid):
    """A press and a release on the face, a moment apart, as a hand makes them."""
    x, y, _, _ = d.geometry(wid)
    d.xdotool("mousemove", "--sync", x + 61, y + 80)
    time.sleep(0.2)
    d.xdotool("mousedown", 1)
    time.sleep(0.1)
    d.xdotool("mouseup", 1)


def bring_back(s, clock, wid, icon, way):
    if way == "Show":
        click_at(*icon)
        if not d.wait_for(lambda: popups(clock, wid), 5):
            return False
        choose_item(SHOW)
    else:
        click_at(*icon, repeat=2)
    return d.wait_for(lambda: d.viewable(wid), 5)


def minimise_and_bring_back(s, clock, wid, icon, minimise, way, workspace, place):
    """One round: False when a step failed and the rest of it means nothing."""
    where = "" if workspace == 0 else " on the second workspace"
    if workspace:
        d.xdotool("set_desktop", workspace)
        if not s.check("the desktop switches to its second workspace",
                       d.wait_for(lambda: current_workspace() == workspace, 5),
                       f"on workspace {current_workspace()}"):
            return False
        desktop = d.prop(wid, "_NET_WM_DESKTOP")
        s.check("the window manager keeps the clock on every workspace", "4294967295" in desktop,
                desktop.strip())
    click_face(wid)
    if not s.check(f"a click on the face{where} gives the clock the focus",
                   d.wait_for(lambda: holds_focus(wid), 5),
                   f"focus {d.focused_window()}, clock {wid}"):
        return False
    if not minimise(s):
        return False
    hidden = d.wait_for(lambda: not d.viewable(wid), 5)
    s.screenshot(f"wm-minimise-{workspace}")
    if not s.check(f"the window manager's minimise{where} hides the clock", hidden,
                   f"still on screen; see {s.name}-wm-minimise-{workspace}.ppm"):
        return False
    state = d.prop(wid, "WM_STATE")
    s.check("into the tray, not left minimised by the window manager",
            "Iconic" not in state and "HIDDEN" not in d.window_state(wid),
            f"{state.strip()} {d.window_state(wid).strip()}")
    if not s.check(f"{way} brings the clock back{where}",
                   bring_back(s, clock, wid, icon, way), "the clock stays hidden"):
        return False
    # The window manager places the window once it is mapped again.
    s.check(f"after {way} the clock is where it was",
            d.wait_for(lambda: d.geometry(wid)[:2] == place, 3),
            f"at {d.geometry(wid)[:2]}, was at {place}")
    state = d.window_state(wid)
    s.check(f"after {way} the clock is in its normal state and above the others",
            "HIDDEN" not in state and "ABOVE" in state, state.strip())
    s.check(f"after {way} the user is still on the same workspace",
            current_workspace() == workspace,
            f"on workspace {current_workspace()}, was {workspace}")
    return True


def minimised_by_window_manager(s, clock, wid, icon, minimise):
    """After a click on the face, the window manager's own minimise hides the clock into
    the tray (not minimised there, which would leave it nowhere without a taskbar
    button); Show, and a double click on the icon on another workspace, bring it back
    where it was, in its normal state, still above, with the user left where they are."""
    x, y, _, _ = d.geometry(wid)
    d.drag(x + 61, y + 80, x + 61 - 150, y + 80 + 60)  # a place of the user's, off centre
    place = d.geometry(wid)[:2]
    workspaces = workspace_count()
    if workspaces < 2:  # KWin starts with one: the user adds a second
        request_workspace_count(2)
        d.wait_for(lambda: workspace_count() >= 2, 5)
    try:
        if minimise_and_bring_back(s, clock, wid, icon, minimise, "Show", 0, place):
            if workspace_count() < 2:
                print(f"NOTE {s.name}: one workspace only; the double click tried on it",
                      flush=True)
            minimise_and_bring_back(s, clock, wid, icon, minimise,
                                    "a double click on the icon",
                                    1 if workspace_count() >= 2 else 0, place)
    finally:
        # Whatever failed, the group's later scenarios get the clock shown, on the first
        # workspace of as many as there were.
        if pointer_held():
            d.key("Escape")
        if not d.viewable(wid):
            bring_back(s, clock, wid, icon, "a double click on the icon")
        if current_workspace() != 0:
            d.xdotool("set_desktop", "0")
            d.wait_for(lambda: current_workspace() == 0, 5)
        if workspace_count() != workspaces:
            request_workspace_count(workspaces)
            d.wait_for(lambda: workspace_count() == workspaces, 5)


def minimise_offered(s, clock, wid, icon, keys):
    """Records, with no verdict, whether the window manager offers its own minimise for
    the clock and what its key does after a click on the face: xfwm4 offers none for a
    window that asks for no taskbar button, GNOME Shell none for that or for a utility
    window (what a tool window is on X)."""
    actions = d.prop(wid, "_NET_WM_ALLOWED_ACTIONS")
    click_face(wid)
    focused = d.wait_for(lambda: holds_focus(wid), 5)
    d.key(keys)
    hidden = d.wait_for(lambda: not d.viewable(wid), 3)
    offers = "offers" if "_NET_WM_ACTION_MINIMIZE" in actions else "offers no"
    print(f"NOTE {s.name}: the window manager {offers} minimise for the clock; {keys}"
          f"{'' if focused else ' (the face without the focus)'}"
          f" {'hid it' if hidden else 'left it on screen'}", flush=True)
    if hidden and icon:
        bring_back(s, clock, wid, icon, "a double click on the icon")


# -- groups


def group_xfce(a):
    s = Scenario(a, desktop=True, icon_region=(0, 0, 1280, 36))

    def body():
        with s.desktop() as dt:
            dt.xfwm4()
            panel = [None]

            def start_panel():
                panel[0] = dt.xfce4_panel()

            def wait_host():
                d.wait_for(dt.sni_host, 30)

            late_panel(s, start_panel, wait_host)
            clock = s.start_clock()
            wid = s.clock_window(clock)
            if not wid:
                return
            icon = double_click_shows(s, clock, wid)
            if icon:
                show_after_show_desktop(s, clock, wid, icon)
                on_every_workspace(s, clock, wid, icon)
                minimise_offered(s, clock, wid, icon, "alt+F9")
            full_screen_steps_over(s, clock, wid)
            quick_click_stays(s, wid)

            def kill_panel():
                dt.kill(panel[0])

            tray_goes_and_returns(s, clock, wid, kill_panel, start_panel)
            click_then_alt_f4(s, clock, wid)
            s.check("after Alt+F4 the icon leaves the panel",
                    d.wait_for(lambda: s.dt.find_icon(s.icon_region, 0) is None, 5))
            s.end_clocks()

    return s.play(body)


def group_lxqt(a):
    s = Scenario(a, desktop=True, icon_region=(0, 0, 1280, 38))

    def body():
        with s.desktop() as dt:
            dt.openbox(stock=True)
            panel = [dt.lxqt_panel()]
            d.wait_for(dt.sni_host, 30)
            clock = s.start_clock()
            wid = s.clock_window(clock)
            if not wid:
                return
            icon = double_click_shows(s, clock, wid)
            if icon:
                show_after_show_desktop(s, clock, wid, icon)
                on_every_workspace(s, clock, wid, icon)
            full_screen_steps_over(s, clock, wid)
            if icon:
                minimised_by_window_manager(s, clock, wid, icon, openbox_iconify)

            def start_panel():
                panel[0] = dt.lxqt_panel()

            tray_goes_and_returns(s, clock, wid, lambda: dt.kill(panel[0]), start_panel)
            icon = s.icon()
            if icon:
                exit_from_menu(s, clock, wid, icon)

    return s.play(body)


def group_tint2(a):
    s = Scenario(a, desktop=True, icon_region=(1280 - 220, 0, 220, 36))

    def body():
        with s.desktop() as dt:
            dt.openbox(stock=True)
            panel = [dt.tint2()]
            d.wait_for(dt.xembed_tray, 20)
            clock = s.start_clock()
            wid = s.clock_window(clock)
            if not wid:
                return
            icon = double_click_shows(s, clock, wid)
            if icon:
                show_after_show_desktop(s, clock, wid, icon, keys="super+d")
                on_every_workspace(s, clock, wid, icon)
            full_screen_steps_over(s, clock, wid)
            full_screen_on_other_monitor(s, clock, wid)
            if icon:
                minimised_by_window_manager(s, clock, wid, icon, openbox_iconify)
            quick_click_stays(s, wid)

            def start_panel():
                panel[0] = dt.tint2()

            tray_goes_and_returns(s, clock, wid, lambda: dt.kill(panel[0]), start_panel)
            click_then_alt_f4(s, clock, wid)

    return s.play(body)


def group_plasma(a):
    # The system tray, at the right of the bottom panel (the task manager at its left
    # shows launchers in all colours).
    s = Scenario(a, desktop=True, icon_region=(800, 800 - 60, 480, 60))

    def body():
        if not shutil.which("plasmashell") or not shutil.which("kwin_x11"):
            raise rd.Unavailable("plasmashell or kwin_x11 is not installed")
        with s.desktop() as dt:
            dt.kwin()
            panel = [None]

            def start_panel():
                panel[0] = dt.plasmashell()

            def wait_host():
                d.wait_for(dt.sni_host, 90)

            late_panel(s, start_panel, wait_host, own_item=True)
            clock = s.start_clock()
            wid = s.clock_window(clock)
            if not wid:
                return
            state = d.window_state(wid)
            s.check("under KWin the clock asks for no attention at its first show",
                    "DEMANDS_ATTENTION" not in state, state.strip())
            icon = double_click_shows(s, clock, wid)
            if icon:
                show_after_show_desktop(s, clock, wid, icon)
                minimised_by_window_manager(s, clock, wid, icon, kwin_minimise)
            full_screen_steps_over(s, clock, wid)
            # kded keeps the watcher, and still says a host is registered, with the shell
            # gone: only the host's own bus name tells that the tray went.
            tray_goes_and_returns(s, clock, wid, lambda: dt.kill(panel[0]), start_panel)
            click_then_alt_f4(s, clock, wid)

    return s.play(body)


def group_gnome(a):
    s = Scenario(a, desktop=True, icon_region=(0, 0, 1280, 40))

    def body():
        if not shutil.which("gnome-shell"):
            raise rd.Unavailable("gnome-shell is not installed")
        with s.desktop() as dt:
            dt.gnome_shell()
            d.wait_for(dt.sni_host, 60)
            # The shell starts in its Activities overview, where no window takes the
            # focus: a user leaves it first.
            s.check("Escape leaves the Activities overview the shell starts in",
                    dt.leave_overview(), "the overview stays open")
            clock = s.start_clock()
            wid = s.clock_window(clock)
            if not wid:
                return
            icon = s.icon(30)
            if not s.check("the top bar shows the clock's icon", icon is not None, "not found"):
                return
            # The extension opens the exported menu itself on a click; a double click
            # must not bring the clock's own menu after it. (GNOME does not minimise
            # on request, so the clock stays shown here.)
            click_at(*icon, repeat=2)
            ticked_past(wid)
            left = popups(clock, wid)
            s.check("a double click on the icon opens no menu of the clock's own", not left,
                    f"open: {[d.geometry(w) for w in left]}")
            s.check("after the double click the clock shows", d.viewable(wid), "hidden")
            d.key("Escape")
            time.sleep(0.5)
            d.key("Escape")
            full_screen_steps_over(s, clock, wid, click=True)
            minimise_offered(s, clock, wid, icon, "super+h")

    return s.play(body)


def set_monitors(s, *monitors):
    """Gives the screen these monitors (name, x, y, w, h), the first on the display's
    one output, as a monitor plugged in, removed or changed in size does (RandR 1.5,
    which Qt follows)."""
    first = True
    for name, x, y, w, h in monitors:
        geometry = f"{w}/{w * 254 // 960}x{h}/{h * 254 // 960}+{x}+{y}"
        d.run("xrandr", "--setmonitor", name, geometry, "screen" if first else "none", check=True)
        first = False


def wholly_inside(g, area):
    x, y, w, h = area
    return g is not None and g[0] >= x and g[1] >= y and g[0] + g[2] <= x + w and \
        g[1] + g[3] <= y + h


def group_screen(a):
    """The screen shrinks (1280 x 800 to 1024 x 768) with the clock and a box at its
    right edge, then a monitor goes away with the clock on it.
    Trap: Xephyr can be resized from outside, but neither Qt 6.4 nor openbox hear of it
    (no RandR output or monitor changes); Xvfb's RandR monitors are changed instead."""
    s = Scenario(a, desktop=True)

    def body():
        with s.desktop() as dt:
            dt.openbox(stock=False)
            clock = s.start_clock()
            wid = s.clock_window(clock)
            if not wid:
                return
            # With no tray the face's right click opens the menu: About opens a box.
            x, y, _, _ = d.geometry(wid)
            d.xdotool("mousemove", "--sync", x + 61, y + 40)
            d.xdotool("click", 3)
            d.wait_for(lambda: popups(clock, wid), 5)
            choose_item(ABOUT)
            box = d.wait_for(lambda: popups(clock, wid), 10)
            box = box[0] if box else None
            s.check("the About box opens", box is not None, "no box")
            d.xdotool("windowmove", "--sync", wid, 1280 - 130, 800 - 200)
            if box:
                d.xdotool("windowmove", "--sync", d.frame_of(box), 1280 - 100, 200)
            d.wait_for(lambda: d.geometry(wid)[:2] == (1280 - 130, 800 - 200), 5)

            set_monitors(s, ("small", 0, 0, 1024, 768))
            small = (0, 0, 1024, 768)
            ok = d.wait_for(lambda: wholly_inside(d.geometry(wid), small), 5)
            g = d.geometry(wid)
            s.check("after the screen shrinks the clock is wholly on it", ok, f"at {g}")
            s.check("the clock moves the least way: to the right edge, at the same height",
                    g is not None and g[:2] == (1024 - 123, 800 - 200), f"at {g}")
            if box:
                ok = d.wait_for(lambda: wholly_inside(d.geometry(d.frame_of(box)), small), 5)
                s.check("the open box comes wholly onto the smaller screen", ok,
                        f"at {d.geometry(d.frame_of(box))}")
                d.key("Return")
                d.wait_for(lambda: not popups(clock, wid), 5)

            # Two monitors side by side, the clock on the right one, which then goes.
            set_monitors(s, ("left", 0, 0, 512, 768), ("right", 512, 0, 512, 768))
            d.xdotool("windowmove", "--sync", wid, 700, 300)
            d.wait_for(lambda: d.geometry(wid)[:2] == (700, 300), 5)
            d.run("xrandr", "--delmonitor", "right", check=True)
            left = (0, 0, 512, 768)
            ok = d.wait_for(lambda: wholly_inside(d.geometry(wid), left), 5)
            g = d.geometry(wid)
            s.check("a monitor removed under the clock: it comes onto the one left", ok,
                    f"at {g}")
            s.check("onto its nearest edge, at the same height",
                    g is not None and g[:2] == (512 - 123, 300), f"at {g}")

    return s.play(body)


def group_wayland(a):
    """A Wayland session with no X11 (only WAYLAND_DISPLAY): weston's headless
    compositor, and its screenshots."""
    s = Scenario(a, desktop=True)

    def body():
        if not shutil.which("weston"):
            raise rd.Unavailable("weston is not installed")
        folder = os.path.join(a.work, "wayland")
        shutil.rmtree(folder, ignore_errors=True)
        runtime = os.path.join(folder, "runtime")
        os.makedirs(runtime)
        os.chmod(runtime, 0o700)
        socket = "wayland-velmora"
        base = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                             "DBUS_SESSION_BUS_ADDRESS")}
        base.update(XDG_RUNTIME_DIR=runtime, XDG_SESSION_TYPE="wayland")
        log = open(os.path.join(a.out, "weston.log"), "ab")
        weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--use-pixman",
                                   "--debug", "--socket=" + socket, "--width=800",
                                   "--height=600", "--idle-time=0"], env=base, stdout=log,
                                  stderr=log, cwd=folder)
        try:
            up = d.wait_for(lambda: os.path.exists(os.path.join(runtime, socket)), 20)
            if not up:
                raise rd.Unavailable("weston did not start")
            env = dict(base, WAYLAND_DISPLAY=socket)
            clock_log = os.path.join(a.out, "clock-wayland.log")
            with open(clock_log, "wb") as out:
                proc = subprocess.Popen([a.exe], cwd=s.home, env=env, stdout=out,
                                        stderr=subprocess.PIPE)
            err_lines = []

            def shot():
                for f in os.listdir(folder):
                    if f.startswith("wayland-screenshot"):
                        os.unlink(os.path.join(folder, f))
                subprocess.run(["weston-screenshooter"], cwd=folder, env=env,
                               capture_output=True, timeout=20)
                files = [f for f in os.listdir(folder) if f.startswith("wayland-screenshot")]
                return os.path.join(folder, files[0]) if files else None

            def blue_marks():
                path = shot()
                if not path:
                    return 0
                ppm = path + ".ppm"
                subprocess.run(["convert", path, ppm], capture_output=True)
                img = d.load_ppm(ppm)
                shutil.copy(path, os.path.join(a.out, "wayland-screen.png"))
                # The dial's marks: blue fill, black outline.
                return sum(1 for p in img.px if p == 0x0000FF)

            marks = d.wait_for(blue_marks, 15, step=1.0)
            s.check("on Wayland the face paints its dial (blue marks on screen)",
                    marks and marks > 50, f"{marks} blue pixels; see wayland-screen.png")
            s.check("on Wayland the clock runs", proc.poll() is None,
                    f"ended with status {proc.returncode}")
            proc.terminate()
            try:
                _, err = proc.communicate(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                _, err = proc.communicate(timeout=5)
            text = err.decode(errors="replace")
            err_lines = [ln for ln in text.splitlines() if "XWayland" in ln or "Xwayland" in ln]
            s.check("on Wayland a line on standard error says how to run it through XWayland",
                    bool(err_lines) and any("above" in ln for ln in err_lines),
                    f"stderr {text.strip()[:300]!r}")
        finally:
            stop(weston, patience=10)
            log.close()

    return s.play(body)


# -- where the boxes and dialogs go


def work_area():
    """The desktop's work area (x, y, w, h) as the window manager gives it."""
    out = d.run("xprop", "-root", "_NET_WORKAREA")
    if "=" not in out:
        return None
    values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()[:4]]
    return tuple(values) if len(values) == 4 else None


def centred_in(g, area, slack=3):
    """True when box g lies wholly in area with its centre on the area's, give or take
    what rounding to Qt's pixels at 200 % costs."""
    if not wholly_inside(g, area):
        return False
    x, y, w, h = area
    return abs(2 * g[0] + g[2] - (2 * x + w)) <= 2 * slack and \
        abs(2 * g[1] + g[3] - (2 * y + h)) <= 2 * slack


def open_from_menu(s, clock, wid, icon, caption):
    """Opens a menu command's dialog with a real click on the icon and the keys; its
    client window once it shows (the frame is still on its way), or None."""
    click_at(*icon)
    d.wait_for(lambda: popups(clock, wid), 5)
    choose_item(caption)
    found = d.wait_for(lambda: popups(clock, wid), 10)
    return found[0] if found else None


def settled_frame(box):
    """The frame of a box once it has stopped moving: it moves once more when its own
    frame is first known."""
    last = [None]

    def still():
        g = d.geometry(d.frame_of(box))
        same = g is not None and g == last[0]
        last[0] = g
        return g if same else None

    return d.wait_for(still, 5, step=0.3) or last[0]


def dialogs_fit(s, clock, wid, icon, area, which, centre=None):
    """Each box and dialog lies wholly in the work area, centred there (or on `centre`,
    when it lies wholly in the area)."""
    for caption, what in which:
        box = open_from_menu(s, clock, wid, icon, caption)
        if not s.check(f"the {what} opens", box is not None, "no window"):
            continue
        g = settled_frame(box)
        s.screenshot(what.replace(" ", "-"))
        on = "there" if centre is None else f"on {centre}"
        s.check(f"the {what} lies wholly in the work area {area}, centred {on}",
                centred_in(g, area if centre is None else centre) and wholly_inside(g, area),
                f"frame at {g}; see {s.name}-{what.replace(' ', '-')}.ppm")
        d.key("Escape")
        s.check(f"Escape closes the {what}", d.wait_for(lambda: not popups(clock, wid), 5),
                "still open")


DIALOGS = ((COLOUR, "colour dialog"), (BACK, "picture dialog"), (ABOUT, "About box"))


def at_200_percent(a, start_desktop, icon_region):
    """Xft.dpi 192 on a 1280 x 800 screen, as the desktop's settings set it at 200 %:
    the dialogs were larger than the screen, the About box left of centre."""
    s = Scenario(a, desktop=True, icon_region=icon_region)

    def body():
        with s.desktop() as dt:
            start_desktop(dt)
            d.wait_for(dt.sni_host, 30)
            # Trap: xfwm4 resets the X resources as it starts: merged after it, as a
            # settings daemon does.
            subprocess.run(["xrdb", "-merge"], input="Xft.dpi: 192\n", text=True, check=True,
                           timeout=20)
            clock = s.start_clock()
            wid = clock.window_of_size(246, 234, timeout=20)
            if not s.check("at 200 % the clock shows, 246 x 234", wid is not None,
                           f"windows {[d.geometry(w) for w in clock.windows()]}"):
                return
            icon = s.icon()
            area = work_area()
            if s.check("the tray shows the clock's icon", icon is not None, "not on the panel") \
                    and s.check("the desktop has a work area", area is not None, "none"):
                dialogs_fit(s, clock, wid, icon, area, DIALOGS)

    return s.play(body)


def group_xfce200(a):
    def start(dt):
        dt.xfwm4()
        dt.xfce4_panel()

    return at_200_percent(a, start, (0, 0, 1280, 36))


def group_lxqt200(a):
    def start(dt):
        dt.openbox(stock=True)
        dt.lxqt_panel()

    return at_200_percent(a, start, (0, 0, 1280, 38))


def group_monitors(a):
    """Two monitors side by side on one 2560 x 800 screen: the clock first shows wholly
    on one, and a box opens on the monitor the clock is on."""
    s = Scenario(a, desktop=True, icon_region=(0, 0, 2560, 38))
    left, right = (0, 0, 1280, 800), (1280, 0, 1280, 800)

    def body():
        with s.desktop(width=2560, height=800) as dt:
            set_monitors(s, ("left", *left), ("right", *right))
            dt.openbox(stock=True)
            dt.lxqt_panel()
            d.wait_for(dt.sni_host, 30)
            clock = s.start_clock()
            wid = s.clock_window(clock)
            if not wid:
                return
            g = d.geometry(wid)
            s.screenshot("first")
            s.check("the first showing lies wholly on the left monitor",
                    wholly_inside(g, left), f"at {g}; see monitors-first.ppm")
            icon = s.icon()
            if not s.check("the tray shows the clock's icon", icon is not None, "not on the panel"):
                return
            # The user drags the clock onto the right monitor.
            x, y, w, h = g
            d.drag(x + w // 2, y + h // 2, 1280 + 640, 400)
            moved = d.wait_for(lambda: wholly_inside(d.geometry(wid), right), 5)
            if not s.check("a drag takes the clock onto the right monitor", moved,
                           f"at {d.geometry(wid)}"):
                return
            area = work_area()
            top = area[1] if area else 0
            # Trap: with more than one monitor Qt takes each monitor's work area to be
            # the whole monitor (the desktop's one work area cannot say which monitor a
            # panel is on), so the box is centred on the monitor, clear of the panel.
            dialogs_fit(s, clock, wid, icon, (1280, top, 1280, 800 - top), ((ABOUT, "About box"),),
                        centre=right)

    return s.play(body)


def group_dialogmin(a):
    """lxqt-panel with openbox: the colour dialog's own minimise button minimises it
    and the clock with it, neither with a taskbar button; a click on the tray icon must
    bring the dialog back."""
    s = Scenario(a, desktop=True, icon_region=(0, 0, 1280, 38))

    def body():
        with s.desktop() as dt:
            dt.openbox(stock=True)
            dt.lxqt_panel()
            d.wait_for(dt.sni_host, 30)
            clock = s.start_clock()
            wid = s.clock_window(clock)
            icon = s.icon() if wid else None
            if not s.check("the tray shows the clock's icon", icon is not None, "not on the panel"):
                return
            box = open_from_menu(s, clock, wid, icon, COLOUR)
            if not s.check("the colour dialog opens", box is not None, "no window"):
                return
            fx, fy, fw, _ = settled_frame(box)
            # openbox's stock theme: iconify, maximise, close at the title bar's right,
            # the iconify button's centre 42 pixels in from the frame's right edge.
            click_at(fx + fw - 42, fy + 10)
            gone = d.wait_for(lambda: not d.viewable(box), 5)
            s.screenshot("minimised")
            if not s.check("the dialog's minimise button minimises it", gone,
                           "still shown; see dialogmin-minimised.ppm"):
                return
            click_at(*icon)
            back = d.wait_for(lambda: d.viewable(box) and "HIDDEN" not in d.window_state(box), 5)
            s.screenshot("tray-click")
            s.check("a click on the tray icon brings the minimised dialog back", back,
                    f"state {d.window_state(box).strip()}; see dialogmin-tray-click.ppm")
            if back:
                s.check("and to the front, with the focus",
                        d.wait_for(lambda: holds_focus(box), 5), f"focus {d.focused_window()}")
            d.key("Escape")
            s.check("Escape closes it", d.wait_for(lambda: not popups(clock, wid), 5),
                    "still open")
            if not d.viewable(wid):
                click_at(*icon, repeat=2)
            s.check("then the clock shows again",
                    d.wait_for(lambda: d.viewable(wid), 5), "the clock stays hidden")
            exit_from_menu(s, clock, wid, icon)

    return s.play(body)


GROUPS = {
    "xfce": group_xfce,
    "lxqt": group_lxqt,
    "tint2": group_tint2,
    "plasma": group_plasma,
    "gnome": group_gnome,
    "screen": group_screen,
    "xfce200": group_xfce200,
    "lxqt200": group_lxqt200,
    "monitors": group_monitors,
    "dialogmin": group_dialogmin,
    "wayland": group_wayland,
}
