#!/usr/bin/env python3
"""Many stations submitting their contest logs at once, as on the evening of an exercise: every
file of a folder is posted to the log server's upload address by a pool of concurrent clients,
each reply is checked for the digest of the bytes sent, and the reply times are set against the
durable write of the same files alone (write, fsync, fsync of the folder) in a folder on the
same file system as the server's data, one after the other and by as many writers at once as
there are clients.

    tools/upload_flood.py URL LOGDIR WRITEDIR [--clients 50] [--uploads 400]

URL is the server (http://127.0.0.1:PORT); LOGDIR holds the logs, e.g. from
`zefa_logcheck_bench generate`; WRITEDIR is an empty folder beside the server's data. Run the
server with --uploads-per-minute high enough for one sender address (every client posts from
this machine)."""
import argparse
import concurrent.futures
import hashlib
import os
import re
import statistics
import sys
import tempfile
import time
import urllib.request
import uuid
from pathlib import Path


def call_of(text):
    m = re.search(r"^CALLSIGN:\s*(\S+)", text, re.M) or re.search(r"<STATION_CALLSIGN:\d+>(\S+)", text, re.I)
    return m.group(1) if m else "NOCALL"


def multipart(fields, filename, content):
    boundary = uuid.uuid4().hex
    parts = []
    for name, value in fields.items():
        parts.append(f'--{boundary}\r\nContent-Disposition: form-data; name="{name}"\r\n\r\n{value}\r\n'.encode())
    parts.append(f'--{boundary}\r\nContent-Disposition: form-data; name="logfile"; filename="{filename}"\r\n'
                 f'Content-Type: text/plain\r\n\r\n'.encode() + content + b"\r\n")
    parts.append(f"--{boundary}--\r\n".encode())
    return b"".join(parts), f"multipart/form-data; boundary={boundary}"


def upload(url, path):
    content = path.read_bytes()
    body, ctype = multipart({"call_sign": call_of(content.decode("utf-8", "replace"))}, path.name, content)
    request = urllib.request.Request(url + "/cgi-bin/upload.cgi", data=body, headers={"Content-Type": ctype})
    start = time.monotonic()
    try:
        with urllib.request.urlopen(request, timeout=120) as reply:
            answer = reply.read().decode("utf-8", "replace")
    except OSError as e:
        return time.monotonic() - start, f"{path.name}: {e}"
    elapsed = time.monotonic() - start
    digest = hashlib.md5(content).hexdigest()
    if f'md5">{digest}' not in answer:
        return elapsed, f"{path.name}: no confirmation with the digest {digest}"
    return elapsed, None


def durable_write(folder, path):
    content = path.read_bytes()
    start = time.monotonic()
    fd, name = tempfile.mkstemp(dir=folder)
    try:
        os.write(fd, content)
        os.fsync(fd)
    finally:
        os.close(fd)
    dirfd = os.open(folder, os.O_RDONLY)
    try:
        os.fsync(dirfd)
    finally:
        os.close(dirfd)
    elapsed = time.monotonic() - start
    os.unlink(name)
    return elapsed


def ms(seconds):
    return f"{seconds * 1000:.1f} ms"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("url")
    parser.add_argument("logdir", type=Path)
    parser.add_argument("writedir", type=Path)
    parser.add_argument("--clients", type=int, default=50)
    parser.add_argument("--uploads", type=int, default=400, help="the first N logs of LOGDIR (by name)")
    args = parser.parse_args()
    files = sorted(p for p in args.logdir.iterdir() if p.is_file() and p.suffix.lower() in (".log", ".adi", ".cbr", ".txt"))
    files = files[:args.uploads]
    if not files:
        sys.exit(f"no logs in {args.logdir}")

    writes = sorted(durable_write(args.writedir, p) for p in files)
    # The same writes by as many writers at once as there are clients: what the disk gives a
    # write while that many wait on it.
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.clients) as pool:
        writes_together = sorted(pool.map(lambda p: durable_write(args.writedir, p), files))

    start = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.clients) as pool:
        results = list(pool.map(lambda p: upload(args.url.rstrip("/"), p), files))
    wall = time.monotonic() - start
    times = sorted(t for t, _ in results)
    failures = [e for _, e in results if e]

    median_reply = statistics.median(times)
    median_write = statistics.median(writes)
    print(f"uploads: {len(files)} from {args.clients} clients in {wall:.1f} s; confirmed {len(files) - len(failures)}")
    print(f"reply: median {ms(median_reply)}, 90 % {ms(times[int(len(times) * 0.9)])}, worst {ms(times[-1])}")
    print(f"durable write alone: median {ms(median_write)}, worst {ms(writes[-1])}")
    print(f"median reply / median durable write: {median_reply / median_write:.2f}")
    median_together = statistics.median(writes_together)
    print(f"durable writes by {args.clients} writers at once: median {ms(median_together)}, "
          f"worst {ms(writes_together[-1])}; median reply / that: {median_reply / median_together:.2f}")
    for e in failures[:10]:
        print("failed:", e)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
