"""A rigctld stand-in for what the real rigctld cannot show. Listens on 127.0.0.1 only,
prints "PORT <n>", then "GOT <line>" for every command it reads; ends when its standard
input closes. It answers "+f" with a frequency, "+m" with a mode and anything else with
"RPRT 0", except as told:

  --drop-every-other  reset every other new connection before reading from it, as a busy
                      rigctld does now and then
  --refuse-morse      answer "b" (send_morse) with "RPRT -9", as a radio that rejects it
"""
import select
import socket
import struct
import sys
import threading

DROP = "--drop-every-other" in sys.argv[1:]
REFUSE_MORSE = "--refuse-morse" in sys.argv[1:]

server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(8)
print("PORT", server.getsockname()[1], flush=True)


def answer(line):
    if line == "+f":
        return b"get_freq:\nFrequency: 7050000\nRPRT 0\n"
    if line == "+m":
        return b"get_mode:\nMode: CW\nPassband: 500\nRPRT 0\n"
    if line.startswith("+b ") and REFUSE_MORSE:
        return b"send_morse:\nRPRT -9\n"
    return b"RPRT 0\n"


def handle(conn):
    with conn, conn.makefile("rb") as lines:
        for raw in lines:
            line = raw.decode().rstrip("\n")
            print("GOT", line, flush=True)
            conn.sendall(answer(line))


def serve():
    count = 0
    while True:
        conn, _ = server.accept()
        count += 1
        if DROP and count % 2 == 1:
            # The command has arrived (so the client sent it on this connection) but is
            # never read.
            select.select([conn], [], [], 5)
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            conn.close()
            continue
        threading.Thread(target=handle, args=(conn,), daemon=True).start()


threading.Thread(target=serve, daemon=True).start()
sys.stdin.read()
