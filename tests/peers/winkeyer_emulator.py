#!/usr/bin/env python3
"""A small WinKeyer stand-in on the far end of a pseudo-terminal pair.

Usage: winkeyer_emulator.py <pty path> [--silent | --nmea]

With --silent it plays a device that is no WinKeyer: it reads and reports what it gets
and never answers. With --nmea it plays a GPS receiver: it sends an NMEA sentence every
100 ms, whatever it gets.

It answers host open (0x00 0x02) with a version byte, understands host close, set speed
(0x02 n) and clear buffer (0x0A), and echoes every character it is given to key, as the
keyer does. Every byte it receives is reported on standard output as "rx <hex>".

Commands on standard input, one per line:
  send <hex> <hex> ...   write these bytes to the host (speed knob 0x80-0xBF, status 0xC0...)
  stall                  stop reading (the host's writes back up)
  resume                 read again
It prints "READY" once the port is open and exits when its standard input closes.
"""
import os
import select
import sys
import termios
import tty

VERSION = 0x17


def main():
    nmea = "--nmea" in sys.argv[2:]
    silent = "--silent" in sys.argv[2:] or nmea
    sentence = b"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
    fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    print("READY", flush=True)

    stalled = False
    pending = None  # the command byte whose argument is still to come
    stdin = sys.stdin.fileno()
    buf = b""
    while True:
        watch = [stdin] if stalled else [stdin, fd]
        ready, _, _ = select.select(watch, [], [], 0.1 if nmea else None)
        if nmea:
            os.write(fd, sentence)
        if stdin in ready:
            chunk = os.read(stdin, 4096)
            if not chunk:
                return
            buf += chunk
            while b"\n" in buf:
                line, buf = buf.split(b"\n", 1)
                words = line.decode().split()
                if not words:
                    continue
                if words[0] == "send":
                    os.write(fd, bytes(int(w, 16) for w in words[1:]))
                elif words[0] == "stall":
                    stalled = True
                elif words[0] == "resume":
                    stalled = False
        if fd in ready:
            try:
                data = os.read(fd, 4096)
            except OSError:
                return
            if not data:
                return
            print("rx " + " ".join("%02X" % b for b in data), flush=True)
            out = bytearray()
            for b in data:
                if pending is not None:
                    if pending == 0x00 and b == 0x02:
                        out.append(VERSION)
                    pending = None
                elif b in (0x00, 0x02):
                    pending = b
                elif 0x20 <= b <= 0x7E:
                    out.append(b)
            if out and not silent:
                os.write(fd, bytes(out))


if __name__ == "__main__":
    main()
