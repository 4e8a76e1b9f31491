#!/usr/bin/env python3
"""Viewers of the log server's live board: each polls GET /board/data.json every five seconds
on a new connection, as the board's page does, and the reply times are summed up.

    tools/board_viewers.py PORT VIEWERS SECONDS     (the server on 127.0.0.1)

Run it once with one viewer and once with 1000 (raise the open-file limit first: ulimit -n 8192)."""
import asyncio
import random
import sys
import time

HOST = "127.0.0.1"


async def viewer(port, seconds, times, errors):
    await asyncio.sleep(random.uniform(0, 5))  # viewers do not poll in step
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        start = time.monotonic()
        try:
            reader, writer = await asyncio.open_connection(HOST, port)
            writer.write(b"GET /board/data.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            await writer.drain()
            data = await reader.read()
            writer.close()
            if data.startswith(b"HTTP/1.1 200"):
                times.append(time.monotonic() - start)
            else:
                errors.append(data[:80])
        except OSError as e:
            errors.append(repr(e))
        await asyncio.sleep(max(0.0, 5 - (time.monotonic() - start)))


async def run(port, viewers, seconds):
    times, errors = [], []
    await asyncio.gather(*(viewer(port, seconds, times, errors) for _ in range(viewers)))
    return sorted(times), errors


def main():
    port, viewers, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
    times, errors = asyncio.run(run(port, viewers, seconds))
    if not times:
        sys.exit(f"no reply; errors: {errors[:3]}")
    ms = lambda p: times[min(len(times) - 1, int(p * len(times)))] * 1000
    print(f"{viewers} viewers: {len(times)} replies, {len(errors)} errors; median {ms(.5):.1f} ms, "
          f"p90 {ms(.9):.1f} ms, p99 {ms(.99):.1f} ms, worst {times[-1] * 1000:.1f} ms")


if __name__ == "__main__":
    main()
