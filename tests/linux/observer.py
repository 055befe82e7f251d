"""The X side of the Wine suite's captures: what the screen shows, for the programs that
run inside the Wine prefix (tests/wine/velmora_driver.exe, velmora_package_check.exe),
which see the screen only through Wine. scripts/lib/wine-env.sh runs it beside each of
them on the same display.

  observer.py PORT_FILE

It listens on 127.0.0.1 on a port of its own, writes the port's number into PORT_FILE
once it takes connections, and answers one request a connection, one line:

  capture XID WINDOW CLIENT AREA

XID is the X window Wine made for a top-level window, WINDOW and CLIENT are that window's
rectangle and client area as the program sees them, AREA the part of the screen wanted,
each as left,top,width,height in the program's screen coordinates. The answer is a P6 PPM
of what the screen shows over AREA, or one line "error WHY". The observer ends with its
parent, the shell that started it."""

import os
import socket
import sys

from desktop import capture, geometry
from faces import ppm_bytes


class Refused(Exception):
    pass


def rectangle(text):
    parts = [int(v) for v in text.split(",")]
    if len(parts) != 4 or parts[2] <= 0 or parts[3] <= 0:
        raise Refused(f"not a rectangle: {text}")
    return parts


def place(xid, window, client, area):
    """Where AREA lies on the X screen: (x, y, width, height). The X server has the last
    word on where the window is: inside a Wine virtual desktop, inside a window manager's
    frame, or moved by a window manager before Wine heard of it."""
    at = geometry(xid)
    if at is None:
        raise Refused(f"no X window {xid}")
    x, y, w, h = at
    # Wine's X window shows the whole window when Wine draws its frame, only the client
    # area when it leaves the frame to a window manager (and for its own tray window):
    # its size tells which.
    for left, top, width, height in (window, client):
        if (width, height) == (w, h):
            return x + area[0] - left, y + area[1] - top, area[2], area[3]
    raise Refused(f"X window {xid} is {w} x {h}, neither the window "
                  f"({window[2]} x {window[3]}) nor its client area ({client[2]} x {client[3]})")


def answer(request):
    words = request.split()
    if len(words) != 5 or words[0] != "capture" or not words[1].isdigit():
        raise Refused(f"no such request: {request.strip()!r}")
    x, y, w, h = place(int(words[1]), *(rectangle(r) for r in words[2:]))
    return ppm_bytes(capture(x, y, w, h))


def serve(port_file):
    parent = os.getppid()
    with socket.create_server(("127.0.0.1", 0)) as server:
        part = port_file + ".part"
        with open(part, "w", encoding="ascii") as f:
            f.write(f"{server.getsockname()[1]}\n")
        os.replace(part, port_file)
        # Trap: started in the background by a script, SIGINT does not reach it; a
        # parent gone means the run is over.
        server.settimeout(0.5)
        while os.getppid() == parent:
            try:
                conn, _ = server.accept()
            except socket.timeout:
                continue
            with conn:
                conn.settimeout(10)
                try:
                    request = conn.makefile("rb").readline(1024).decode("ascii", "replace")
                    reply = answer(request)
                except Exception as e:  # noqa: BLE001 - whatever failed is the answer
                    why = " ".join(str(e).split()) or type(e).__name__
                    print(f"observer: {why}", file=sys.stderr, flush=True)
                    reply = f"error {why}\n".encode()
                try:
                    conn.sendall(reply)
                except OSError as e:
                    print(f"observer: the answer was not taken: {e}", file=sys.stderr,
                          flush=True)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(100)
    serve(sys.argv[1])
