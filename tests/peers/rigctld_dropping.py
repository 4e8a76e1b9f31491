"""A rigctld stand-in that resets every other new connection before reading from it, as a
busy rigctld does now and then. Prints "PORT <n>", then "GOT <line>" for every command it
reads; answers "+f" with a frequency and anything else with "RPRT 0". Ends when its
standard input closes. Listens on 127.0.0.1 only."""
import select
import socket
import struct
import sys
import threading

server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(8)
print("PORT", server.getsockname()[1], flush=True)


def serve():
    count = 0
    while True:
        conn, _ = server.accept()
        count += 1
        if count % 2 == 1:
            # The command has arrived (so the client sent it on this connection) but is
            # never read.
            select.select([conn], [], [], 5)
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            conn.close()
            continue
        with conn, conn.makefile("rb") as lines:
            for raw in lines:
                line = raw.decode().strip()
                print("GOT", line, flush=True)
                if line == "+f":
                    conn.sendall(b"get_freq:\nFrequency: 7050000\nRPRT 0\n")
                else:
                    conn.sendall(b"RPRT 0\n")


threading.Thread(target=serve, daemon=True).start()
sys.stdin.read()
