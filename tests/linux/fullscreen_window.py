"""A full-screen window as a video player or slides make one: an ordinary top-level window
that asks for _NET_WM_STATE_FULLSCREEN before it is mapped, filled with one colour so a
capture tells it apart from the clock's face.

Usage: fullscreen_window.py RRGGBB [X Y]  (X, Y: where it is placed first, which decides
the monitor the window manager makes it full-screen on). Runs until it is ended by its
process id (SIGTERM) or its window is closed."""

import os
import signal
import sys

from Xlib import X, Xatom, display


def main():
    colour = int(sys.argv[1], 16)
    x, y = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) > 3 else (0, 0)
    disp = display.Display()
    screen = disp.screen()
    win = screen.root.create_window(
        x, y, 400, 300, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
        background_pixel=colour, event_mask=X.ExposureMask | X.StructureNotifyMask)
    win.set_wm_name("velmora-test-fullscreen")
    win.set_wm_class("velmora-fullscreen", "VelmoraFullscreen")
    win.set_wm_normal_hints(flags=1 | 4, x=x, y=y)  # USPosition | PPosition: keep X, Y
    win.set_wm_hints(flags=1, input=1)  # takes the keyboard when clicked or activated
    atom = disp.intern_atom
    win.change_property(atom("_NET_WM_PID"), Xatom.CARDINAL, 32, [os.getpid()])
    win.change_property(atom("_NET_WM_STATE"), Xatom.ATOM, 32,
                        [atom("_NET_WM_STATE_FULLSCREEN")])
    delete = atom("WM_DELETE_WINDOW")
    win.change_property(atom("WM_PROTOCOLS"), Xatom.ATOM, 32, [delete])
    win.map()
    disp.flush()
    print(win.id, flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    while True:
        ev = disp.next_event()
        if ev.type == X.ClientMessage and ev.data[1][0] == delete:
            return
        if ev.type == X.DestroyNotify:
            return


if __name__ == "__main__":
    main()
