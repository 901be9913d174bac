#!/usr/bin/python3
"""devhost serve as a program, over plain sockets: what any build's server
must do, devhost.exe's under wine included.

  serve_bounds_check.py "PROGRAM [ARGS...]"

Starts PROGRAM serve --port 0 (the command split as a shell would), and
checks that it prints its serving line, answers the page, refuses a foreign
Host and an Origin that only ends in its own, a head of too many lines, a
chunked body past the limit and JSON nested too deep, still answers after
them, and stops on SIGINT (the console's Ctrl-C under wine) at once with
exit 0.
"""

import shlex
import signal
import socket
import subprocess
import sys
import time


def fail(what):
    print("FAIL: " + what, file=sys.stderr)
    sys.exit(1)


def exchange(port, data):
    with socket.create_connection(("127.0.0.1", port), timeout=20) as sock:
        sock.sendall(data)
        answer = b""
        try:
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                answer += chunk
        except (ConnectionResetError, socket.timeout):
            pass
    if not answer.startswith(b"HTTP/1.1 "):
        return 0, b""
    head, _, body = answer.partition(b"\r\n\r\n")
    return int(answer[9:12]), body


def main():
    command = shlex.split(sys.argv[1])
    server = subprocess.Popen(command + ["serve", "--port", "0"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True)
    line = server.stdout.readline().strip()
    if not (line.startswith("serving http://127.0.0.1:") and
            line.endswith("/")):
        server.kill()
        fail("serve printed %r" % line)
    port = int(line[len("serving http://127.0.0.1:"):-1])
    host = b"Host: 127.0.0.1:%d\r\n" % port
    close = b"Connection: close\r\n"
    try:
        cases = [
            ("the page", b"GET / HTTP/1.1\r\n" + host + close + b"\r\n",
             200, b"<!DOCTYPE html>"),
            ("the layer's PNG",
             b"GET /api/layer.png HTTP/1.1\r\n" + host + close + b"\r\n",
             200, b"\x89PNG"),
            ("a foreign Host",
             b"GET / HTTP/1.1\r\nHost: attacker.localhost:%d\r\n" % port +
             close + b"\r\n", 403, b"devhost serve: refused"),
            ("an Origin that ends in ours",
             b"POST /api/render HTTP/1.1\r\n" + host +
             b"Origin: http://evil-localhost:%d\r\n" % port + close +
             b"Content-Length: 2\r\n\r\n{}", 403, b"devhost serve: refused"),
            ("101 header lines",
             b"GET / HTTP/1.1\r\n" + host +
             b"".join(b"X-%d: v\r\n" % i for i in range(99)) + close +
             b"\r\n", 431, b"devhost serve: refused: more than 100"),
            ("a chunked body past the limit",
             b"POST /api/render HTTP/1.1\r\n" + host + close +
             b"Transfer-Encoding: chunked\r\n\r\n" +
             (b"10000\r\n" + b" " * 0x10000 + b"\r\n") * 2 + b"0\r\n\r\n",
             413, b"devhost serve: the request is too large"),
            ("JSON nested too deep",
             b"POST /api/render HTTP/1.1\r\n" + host + close +
             b"Content-Length: 40000\r\n\r\n" + b"[" * 20000 + b"]" * 20000,
             400, b"devhost serve: the request nests deeper"),
            ("the layer after them",
             b"GET /api/layer HTTP/1.1\r\n" + host + close + b"\r\n",
             200, b"{"),
        ]
        for what, data, status, start in cases:
            got, body = exchange(port, data)
            if got != status or not body.startswith(start):
                fail("%s: answered %d %r" % (what, got, body[:80]))
    finally:
        began = time.monotonic()
        server.send_signal(signal.SIGINT)
        try:
            code = server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            fail("serve did not stop on SIGINT")
    took = time.monotonic() - began
    if code != 0:
        fail("serve ended with %d: %s" % (code, server.stderr.read()))
    if took > 2:
        fail("serve took %.1f s to stop" % took)
    print("serve bounds check passed")


if __name__ == "__main__":
    main()
