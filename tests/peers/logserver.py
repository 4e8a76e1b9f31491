#!/usr/bin/env python3
"""A log server for tests: takes multipart uploads the way the organiser's server does and
answers each attempt as scripted.

    logserver.py --port N --script right,caps --record FILE --store DIR

--port 0 picks a free port; the chosen port is printed as the first line of stdout.
Each request uses the next entry of --script (the last entry repeats):
  right     reply 200 with md5"> and the file's digest in lower case
  caps      the same digest in capitals
  nomarker  reply 200 without the marker
  http500   reply 500 with an error page (no digest)
  slow      wait 6 s, then answer as "right"
  drip      send the "right" reply in pieces, 0.7 s apart, 6 s in all
  close     close the connection without an answer
Every request is checked for the exact form the program sends (parts "call_sign" then
"logfile", a file name, no content type of the file part) and recorded as one JSON line
in --record; the uploaded files are kept in --store as <call>_<n>_<filename>.
"""
import argparse
import hashlib
import http.server
import json
import os
import sys
import time


def parse_multipart(content_type, body):
    """Splits a multipart/form-data body; returns [(headers dict, data bytes)] or raises."""
    if not content_type.startswith("multipart/form-data"):
        raise ValueError("not multipart/form-data: " + content_type)
    boundary = None
    for item in content_type.split(";")[1:]:
        key, _, value = item.strip().partition("=")
        if key == "boundary":
            boundary = value.strip('"')
    if not boundary:
        raise ValueError("no boundary")
    delimiter = b"--" + boundary.encode()
    chunks = body.split(delimiter)
    if chunks[-1].strip() not in (b"--", b"--\r\n".strip()):
        raise ValueError("no closing delimiter")
    parts = []
    for chunk in chunks[1:-1]:
        if not chunk.startswith(b"\r\n") or not chunk.endswith(b"\r\n"):
            raise ValueError("badly framed part")
        chunk = chunk[2:-2]
        head, sep, data = chunk.partition(b"\r\n\r\n")
        if not sep:
            raise ValueError("part without header end")
        headers = {}
        for line in head.decode("utf-8").split("\r\n"):
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        parts.append((headers, data))
    return parts


def disposition(headers):
    result = {}
    for item in headers.get("content-disposition", "").split(";")[1:]:
        key, _, value = item.strip().partition("=")
        result[key] = value.strip('"')
    return result


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--script", default="right")
    ap.add_argument("--record", required=True)
    ap.add_argument("--store", required=True)
    args = ap.parse_args()
    script = args.script.split(",")
    state = {"n": 0}

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):
            pass

        def do_POST(self):
            n = state["n"]
            state["n"] += 1
            mode = script[min(n, len(script) - 1)]
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            entry = {"attempt": n + 1, "mode": mode, "path": self.path}
            digest = ""
            try:
                parts = parse_multipart(self.headers.get("Content-Type", ""), body)
                entry["names"] = [disposition(h).get("name", "") for h, _ in parts]
                entry["filename"] = disposition(parts[1][0]).get("filename", "") if len(parts) > 1 else ""
                entry["file_content_type"] = parts[1][0].get("content-type", "") if len(parts) > 1 else ""
                entry["call_sign"] = parts[0][1].decode("utf-8") if parts else ""
                data = parts[1][1] if len(parts) > 1 else b""
                digest = hashlib.md5(data).hexdigest()
                entry["md5"] = digest
                entry["size"] = len(data)
                os.makedirs(args.store, exist_ok=True)
                with open(os.path.join(args.store, "%s_%d_%s" % (entry["call_sign"], n + 1, entry["filename"])), "wb") as f:
                    f.write(data)
                entry["ok"] = (entry["names"] == ["call_sign", "logfile"] and entry["filename"] != ""
                               and entry["file_content_type"] == "")
            except ValueError as e:
                entry["ok"] = False
                entry["error"] = str(e)
            with open(args.record, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry) + "\n")

            if mode == "close":
                self.close_connection = True
                self.connection.close()
                return
            status = 200
            if mode in ("right", "slow", "drip"):
                text = '<html><body><p id="md5">' + digest + "</p></body></html>"
            elif mode == "caps":
                text = '<html><body><p id="md5">' + digest.upper() + "</p></body></html>"
            elif mode == "http500":
                status = 500
                text = "<html><body>Internal Server Error</body></html>"
            else:
                text = "<html><body>Log empfangen</body></html>"
            if not entry.get("ok"):
                status = 400
                text = "<html><body>Bad form: %s</body></html>" % entry.get("error", "fields")
            payload = text.encode("utf-8")
            if mode == "slow":
                time.sleep(6)
            self.send_response(status)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(payload)))
            self.send_header("Connection", "close")
            self.end_headers()
            if mode == "drip":
                pieces = 9
                step = (len(payload) + pieces - 1) // pieces
                for i in range(0, len(payload), step):
                    self.wfile.write(payload[i:i + step])
                    self.wfile.flush()
                    time.sleep(0.7)
            else:
                self.wfile.write(payload)
            self.close_connection = True

    http.server.ThreadingHTTPServer.allow_reuse_address = True
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
