#!/usr/bin/env python3
"""Connections that send nothing, held open against the log server while its board is measured:
each one the server closes is replaced at once.

    tools/silent_connections.py PORT COUNT SECONDS [SOURCE_ADDRESS]   (the server on 127.0.0.1)

Raise the open-file limit first (ulimit -n 8192)."""
import selectors
import socket
import sys
import time


def main():
    port, count, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
    source = sys.argv[4] if len(sys.argv) > 4 else "127.0.0.1"
    sel = selectors.DefaultSelector()
    opened = closed = 0

    def open_one():
        nonlocal opened
        s = socket.create_connection(("127.0.0.1", port), source_address=(source, 0))
        opened += 1
        sel.register(s, selectors.EVENT_READ)

    end = time.monotonic() + seconds
    for _ in range(count):
        open_one()
    while time.monotonic() < end:
        for key, _ in sel.select(0.2):
            s = key.fileobj
            try:
                data = s.recv(1)
            except OSError:
                data = b""
            if not data:
                sel.unregister(s)
                s.close()
                closed += 1
                open_one()
    print(f"silent connections opened: {opened}, closed by the server: {closed}")


if __name__ == "__main__":
    main()
