"""Covers the whole screen of $DISPLAY with one override-redirect window until it is
ended (SIGTERM), so a clock under it is shown but wholly covered: the idle benchmarks'
"covered" phase. Prints "ready" once the window is mapped and on top.

A window manager or a top-most program may raise its own windows later; each time the
window is no longer wholly visible it raises itself again.
"""

import select
import signal
import sys

from Xlib import X, display


def main():
    disp = display.Display()
    screen = disp.screen()
    win = screen.root.create_window(
        0, 0, screen.width_in_pixels, screen.height_in_pixels, 0, screen.root_depth,
        X.InputOutput, X.CopyFromParent, background_pixel=screen.black_pixel,
        override_redirect=True, event_mask=X.VisibilityChangeMask | X.ExposureMask)
    win.map()
    win.configure(stack_mode=X.Above)
    disp.sync()
    done = []
    signal.signal(signal.SIGTERM, lambda *_: done.append(1))
    signal.signal(signal.SIGINT, lambda *_: done.append(1))
    print("ready", flush=True)
    while not done:
        while disp.pending_events():
            ev = disp.next_event()
            if ev.type == X.VisibilityNotify and ev.state != X.VisibilityUnobscured:
                win.configure(stack_mode=X.Above)
                disp.flush()
        try:
            select.select([disp.fileno()], [], [], 1.0)
        except InterruptedError:
            pass
    disp.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
