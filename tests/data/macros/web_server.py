#!/usr/bin/env python3
"""A web server for the web-service tests on 127.0.0.1 and a free port (printed on the
first line). Every request is appended to DIR/requests.jsonl (method, path, query,
body, authorization). The reply to path P is DIR/replies/<last part of P>: its first
line the status, the rest the body; the body "HUGE" streams 100 MB, "SLOW" waits 30 s,
"HOLD" waits (30 s at most) until DIR/release exists and answers with its content."""
import json, os, sys, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

folder = sys.argv[1]


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, method):
        parts = urlsplit(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        with open(os.path.join(folder, "requests.jsonl"), "a") as f:
            f.write(json.dumps({"method": method, "path": parts.path, "query": parts.query, "body": body,
                                "auth": self.headers.get("Authorization", "")}) + "\n")
        name = os.path.join(folder, "replies", parts.path.rsplit("/", 1)[-1])
        if not os.path.exists(name):
            self.send_response(404)
            self.end_headers()
            return
        with open(name, "rb") as f:
            status, _, payload = f.read().partition(b"\n")
        if payload == b"SLOW":
            time.sleep(30)
        if payload == b"HOLD":
            release = os.path.join(folder, "release")
            for _ in range(3000):
                if os.path.exists(release):
                    break
                time.sleep(0.01)
            payload = open(release, "rb").read() if os.path.exists(release) else b""
        self.send_response(int(status))
        if payload == b"HUGE":
            self.send_header("Content-Length", str(100 * 1024 * 1024))
            self.end_headers()
            chunk = b"x" * 65536
            try:
                for _ in range(1600):
                    self.wfile.write(chunk)
            except OSError:
                pass
            return
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    def do_GET(self):
        self.answer("GET")

    def do_POST(self):
        self.answer("POST")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
