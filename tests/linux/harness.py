"""What every scenario shares with the other test harnesses: the PASS and FAIL lines the
shell counts, waiting on a condition, and the tray menu's captions as the tests expect
them (tests/menu-captions.txt, which the Wine driver and the package checks read too)."""

import os
import time

_CAPTIONS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                              "menu-captions.txt")
# Each line: the form's name of a menu item, one space, its caption (whose own spaces
# are ideographic), top to bottom.
with open(_CAPTIONS_FILE, encoding="utf-8") as _f:
    _ITEMS = [line.rstrip("\n").split(" ", 1) for line in _f if line.strip()]
CAPTIONS = [caption for _, caption in _ITEMS]
# Each command's caption, found by its item's name: the suites choose items by these,
# never by a place in the menu, so an item added anywhere changes nothing here.
COLOUR, BACK, ABOUT, SHOW, EXIT = (dict(_ITEMS)[name]
                                   for name in ("HandleColor", "Back", "N1", "open1", "exit1"))


class Results:
    """Prints one "PASS name" or "FAIL name: why" line per check, as the shell counts."""

    def __init__(self, prefix=""):
        self.prefix = prefix
        self.failed = 0

    def check(self, name, ok, why=""):
        if ok:
            print(f"PASS {self.prefix}{name}", flush=True)
        else:
            self.failed += 1
            print(f"FAIL {self.prefix}{name}: {why or 'condition not met'}", flush=True)
        return ok


def retried(why):
    """Says that a step was done again (a request sent twice, a program started again);
    the shell counts a group with such a line as passed on retry, never as clean."""
    print(f"RETRIED {why}", flush=True)


def wait_for(predicate, timeout=10.0, step=0.1):
    """The predicate's first true value within the timeout, else its last value."""
    end = time.monotonic() + timeout
    value = predicate()
    while not value and time.monotonic() < end:
        time.sleep(step)
        value = predicate()
    return value
