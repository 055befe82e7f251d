"""Plays the desktop panel on the session bus until it is ended (SIGTERM), so programs
started meanwhile put their tray icons on D-Bus. Prints "ready" once it owns the watcher.
Used by the idle benchmark, which measures programs with no screen reader attached:
--no-a11y leaves the accessibility bus alone."""

import signal
import sys
import threading

from panel import Panel


def main():
    panel = Panel(watcher=True, a11y="--no-a11y" not in sys.argv[1:]).start()
    done = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: done.set())
    signal.signal(signal.SIGINT, lambda *_: done.set())
    print("ready", flush=True)
    done.wait()
    panel.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
