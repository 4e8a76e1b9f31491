#!/usr/bin/env python3
"""A scripted stand-in for flrig's XML-RPC server, for what the real flrig cannot show:
missing methods, CW calls, wrong answer types, slow, hanging and broken answers.

Prints "PORT <n>" once it listens on 127.0.0.1 (port 0 picks a free one). Exits when its
standard input closes, so it never outlives the test that started it.

Control methods (always answered at once):
  standin.calls()            -> every rig call so far as [method, param, ...]
  standin.clear()            -> forget the calls
  standin.set(key, value)    -> vfo, mode, vfo_type (string|int|double|array|text),
                                behaviour (normal|hang|slow:<seconds>|slowsets:<seconds>|garbage|http500)
"""
import argparse
import os
import sys
import threading
import time
import xmlrpc.client
from socketserver import ThreadingMixIn
from xmlrpc.server import SimpleXMLRPCRequestHandler, SimpleXMLRPCServer

ALL_METHODS = [
    "main.get_version", "rig.get_vfo", "rig.get_mode", "rig.get_modes", "rig.set_vfo", "rig.set_mode",
    "rig.cwio_set_wpm", "rig.cwio_wpm", "rig.cwio_text", "rig.cwio_send",
]

state = {"vfo": 3600000.0, "mode": "LSB", "vfo_type": "string", "behaviour": "normal"}
calls = []
lock = threading.Lock()
released = threading.Event()


def vfo_value():
    v = state["vfo"]
    kind = state["vfo_type"]
    if kind == "string":
        return str(int(v))
    if kind == "int":
        return int(v)
    if kind == "double":
        return float(v)
    if kind == "array":
        return [1, 2]
    return "not a number"


class Handler(SimpleXMLRPCRequestHandler):
    rpc_paths = ("/", "/RPC2")

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("content-length", "0"))
        body = self.rfile.read(length)
        try:
            _, method = xmlrpc.client.loads(body)
        except Exception:
            method = ""
        behaviour = state["behaviour"] if not (method or "").startswith("standin.") else "normal"
        if behaviour == "hang":
            released.wait()
            return
        if behaviour.startswith("slow:"):
            time.sleep(float(behaviour.split(":", 1)[1]))
        if behaviour.startswith("slowsets:") and not (method or "").startswith("rig.get_"):
            time.sleep(float(behaviour.split(":", 1)[1]))
        if behaviour == "garbage":
            payload = b"this is not XML-RPC"
            self.send_response(200)
            self.send_header("Content-Type", "text/xml")
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload)
            return
        if behaviour == "http500":
            self.send_response(500)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        # Hand the already read body to the normal dispatcher.
        self.rfile = _Replay(body)
        self.headers.replace_header("content-length", str(len(body)))
        super().do_POST()


class _Replay:
    def __init__(self, data):
        self.data = data

    def read(self, n=-1):
        if n is None or n < 0:
            n = len(self.data)
        chunk, self.data = self.data[:n], self.data[n:]
        return chunk

    def close(self):
        pass


class Server(ThreadingMixIn, SimpleXMLRPCServer):
    daemon_threads = True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--methods", default=",".join(ALL_METHODS))
    ap.add_argument("--modes", default="LSB,USB,CW,CW-U,FM")
    ap.add_argument("--vfo-type", default="string")
    args = ap.parse_args()
    methods = [m for m in args.methods.split(",") if m]
    modes = [m for m in args.modes.split(",") if m]
    state["vfo_type"] = args.vfo_type

    server = Server(("127.0.0.1", args.port), requestHandler=Handler, logRequests=False, allow_none=True)

    def record(name, params):
        # Numbers are kept as text in Python's form, so 30 and 30.0 stay apart.
        shown = [p if isinstance(p, str) else repr(p) for p in params]
        with lock:
            calls.append([name] + shown)

    def rig(name, fn):
        def wrapper(*params):
            record(name, params)
            return fn(*params)
        server.register_function(wrapper, name)

    impl = {
        "main.get_version": lambda: "2.0.0-standin",
        "rig.get_vfo": vfo_value,
        "rig.get_mode": lambda: state["mode"],
        "rig.get_modes": lambda: modes,
        "rig.set_vfo": lambda f: state.update(vfo=float(f)) or 0,
        "rig.set_mode": lambda m: state.update(mode=m) or 0,
        "rig.cwio_set_wpm": lambda w: 0,
        "rig.cwio_wpm": lambda w: 0,
        "rig.cwio_text": lambda t: 0,
        "rig.cwio_send": lambda v: 0,
    }
    for name in methods:
        rig(name, impl.get(name, lambda *a: 0))
    server.register_function(lambda: [{"name": m, "help": ""} for m in methods], "rig.list_methods")

    def get_calls():
        with lock:
            return list(calls)

    def clear():
        with lock:
            calls.clear()
        return 0

    def set_value(key, value):
        state[key] = value
        return 0

    server.register_function(get_calls, "standin.calls")
    server.register_function(clear, "standin.clear")
    server.register_function(set_value, "standin.set")

    def watch_stdin():
        sys.stdin.read()
        released.set()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
