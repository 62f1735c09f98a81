#!/usr/bin/python3
"""Loopback servers for the remote phrase-file tests.

  remote_servers.py http ROOT [CERT KEY]   web server over ROOT (HTTPS with CERT/KEY)
  remote_servers.py ftp ROOT LOG           FTP server over ROOT, user anna/secret,
                                           every command appended to LOG
  remote_servers.py mute                   takes connections and never says a word
  remote_servers.py cloud ROOT CERT KEY    HTTPS stand-in of the cloud folder's REST API
                                           (version 1, OAuth 1.0 HMAC-SHA1): every
                                           request's signature is checked

Each prints "PORT <n>" on its first line once it listens on 127.0.0.1.

Web paths: /files/NAME (the file, binary), /html/NAME (a web page),
/redirect/N/NAME (N redirects, then the file), /stall/NAME (headers, then silence),
/garbage/NAME (bytes that are no archive), /endless/NAME (a phrase document's head, then
data without end), /trickle/NAME (1,000,000 bytes announced, two sent a second),
/slow/NAME (the same at 200 bytes a second: more than a stall, so only a time limit ends
it), /silent/NAME (the request is taken and never answered), anything else 404.
FTP: a file in a folder named endless, trickle, slow or stall sends, when fetched, a
phrase document's head and then data without end, two or 200 bytes a second, or nothing
at all.
Cloud folder: a file ROOT/.revoke makes the next signed call answer 401 (and goes).
"""
import base64
import email.utils
import hashlib
import hmac
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MODE = sys.argv[1]
ROOT = sys.argv[2] if len(sys.argv) > 2 else ""
# What a trickling server sends each second.
TRICKLE = {"trickle": b"PK", "slow": b"PK" * 100}


def announce(port):
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()


def wrap_tls(server, cert, key):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)


class Web(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_bytes(self, code, body, ctype="application/octet-stream", extra=()):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def file(self, name):
        path = os.path.join(ROOT, os.path.basename(urllib.parse.unquote(name)))
        if not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def do_GET(self):
        parts = self.path.split("?")[0].split("/")
        kind = parts[1] if len(parts) > 1 else ""
        name = parts[-1]
        if kind == "files":
            body = self.file(name)
            if body is None:
                return self.send_bytes(404, b"not found", "text/plain")
            return self.send_bytes(200, body, extra=[("Set-Cookie", "session=1; Path=/")])
        if kind == "html":
            return self.send_bytes(200, b"<html><body>Please log in</body></html>", "text/html; charset=UTF-8")
        if kind == "redirect":
            n = int(parts[2])
            target = "/files/%s" % name if n <= 1 else "/redirect/%d/%s" % (n - 1, name)
            return self.send_bytes(302, b"", "text/plain", [("Location", target)])
        if kind == "stall":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.flush()
            time.sleep(120)
            return
        if kind == "garbage":
            return self.send_bytes(200, b"PK\x03\x04" + os.urandom(3000))
        if kind == "endless":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Connection", "close")
            self.end_headers()
            head = '<?xml version="1.0" encoding="UTF-16"?>\r\n<phrases>\r\n<version>0</version>\r\n'
            self.wfile.write(b"\xff\xfe" + head.encode("utf-16-le"))
            chunk = "<phrase><description>x</description><text>endless</text></phrase>\r\n".encode("utf-16-le") * 512
            try:
                while True:
                    self.wfile.write(chunk)
            except OSError:
                return
        if kind in ("trickle", "slow"):
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", "1000000")
            self.end_headers()
            step = TRICKLE[kind]
            try:
                for _ in range(1000000 // len(step)):
                    self.wfile.write(step)
                    self.wfile.flush()
                    time.sleep(1)
            except OSError:
                return
            return
        if kind == "silent":
            time.sleep(600)
            return
        self.send_bytes(404, b"not found", "text/plain")


# ------------------------------------------------------------------ cloud folder

CONSUMER_KEY = "q3mdk9txpw2bnzf"
CONSUMER_SECRET = "e6hutb0kvj5ymqa"
REQUEST_TOKENS = {}
ACCESS_TOKENS = {}
LOCK = threading.Lock()


def enc(s):
    return urllib.parse.quote(s, safe="-._~")


def http_date(t):
    return email.utils.formatdate(t, usegmt=True).replace("GMT", "+0000")


class Cloud(Web):
    def params(self):
        query = self.path.partition("?")[2]
        return urllib.parse.parse_qsl(query, keep_blank_values=True)

    def verify(self, method, token_secret):
        """The request's OAuth 1.0 HMAC-SHA1 signature, built anew from what arrived."""
        pairs = self.params()
        given = dict(pairs).get("oauth_signature", "")
        if dict(pairs).get("oauth_consumer_key") != CONSUMER_KEY:
            return False
        norm = sorted((enc(k), enc(v)) for k, v in pairs if k != "oauth_signature")
        base_uri = "https://%s%s" % (self.headers["Host"], self.path.partition("?")[0])
        base = "&".join([method, enc(base_uri), enc("&".join("%s=%s" % kv for kv in norm))])
        key = "%s&%s" % (enc(CONSUMER_SECRET), enc(token_secret))
        want = base64.b64encode(hmac.new(key.encode(), base.encode(), hashlib.sha1).digest()).decode()
        return hmac.compare_digest(want, given)

    def reject(self, code, text):
        with open(os.path.join(ROOT, ".rejected"), "a") as f:
            f.write("%d %s %s\n" % (code, self.command, self.path))
        self.send_bytes(code, text.encode(), "text/plain")

    def signed(self, method):
        token = dict(self.params()).get("oauth_token", "")
        revoke = os.path.join(ROOT, ".revoke")
        if os.path.exists(revoke):
            os.remove(revoke)
            with LOCK:
                ACCESS_TOKENS.clear()
            return self.reject(401, "token withdrawn")
        with LOCK:
            secret = ACCESS_TOKENS.get(token)
        if secret is None:
            return self.reject(401, "unknown token")
        if not self.verify(method, secret):
            return self.reject(403, "bad signature")
        return True

    def local(self, prefix):
        rel = urllib.parse.unquote(self.path.partition("?")[0][len(prefix):])
        return os.path.join(ROOT, "sandbox", rel.lstrip("/"))

    def meta(self, path):
        st = os.stat(path)
        return {"modified": http_date(st.st_mtime), "rev": "%x" % int(st.st_mtime * 1000), "bytes": st.st_size}

    def do_GET(self):
        p = self.path.partition("?")[0]
        if p == "/1/oauth/request_token":
            if not self.verify("GET", ""):
                return self.reject(403, "bad signature")
            token = "rt%d" % (len(REQUEST_TOKENS) + 1)
            with LOCK:
                REQUEST_TOKENS[token] = "rs" + token
            return self.send_bytes(200, ("oauth_token_secret=rs%s&oauth_token=%s" % (token, token)).encode(), "text/plain")
        if p == "/1/oauth/access_token":
            token = dict(self.params()).get("oauth_token", "")
            with LOCK:
                secret = REQUEST_TOKENS.pop(token, None)
            if secret is None or not self.verify("GET", secret):
                return self.reject(403, "bad request token")
            access = "at%d" % (len(ACCESS_TOKENS) + 1)
            with LOCK:
                ACCESS_TOKENS[access] = "as" + access
            body = "oauth_token_secret=as%s&oauth_token=%s&uid=7" % (access, access)
            return self.send_bytes(200, body.encode(), "text/plain")
        if p.startswith("/1/metadata/sandbox/"):
            if self.signed("GET") is not True:
                return
            path = self.local("/1/metadata/sandbox/")
            if not os.path.isfile(path):
                return self.send_bytes(404, b'{"error": "not found"}', "application/json")
            return self.send_bytes(200, json.dumps(self.meta(path)).encode(), "application/json")
        if p.startswith("/1/files/sandbox/"):
            if self.signed("GET") is not True:
                return
            path = self.local("/1/files/sandbox/")
            if not os.path.isfile(path):
                return self.send_bytes(404, b'{"error": "not found"}', "application/json")
            with open(path, "rb") as f:
                body = f.read()
            return self.send_bytes(200, body, extra=[("x-dropbox-metadata", json.dumps(self.meta(path)))])
        self.send_bytes(404, b"not found", "text/plain")

    def do_PUT(self):
        p = self.path.partition("?")[0]
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if not p.startswith("/1/files_put/sandbox/"):
            return self.send_bytes(404, b"not found", "text/plain")
        if self.signed("PUT") is not True:
            return
        path = self.local("/1/files_put/sandbox/")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(body)
        return self.send_bytes(200, json.dumps(self.meta(path)).encode(), "application/json")


def serve_web(handler, cert=None, key=None):
    server = ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    if cert:
        wrap_tls(server, cert, key)
    announce(server.server_address[1])
    server.serve_forever()


class HostileProducer(object):
    """The data of a fetched file in a folder named endless, trickle or stall. Each
    connection has a thread of its own, so that a producer that waits holds only its
    own client."""

    def __init__(self, kind):
        self.kind = kind
        self.sent = 0

    def more(self):
        self.sent += 1
        if self.kind == "endless":
            if self.sent == 1:
                head = '<?xml version="1.0" encoding="UTF-16"?>\r\n<phrases>\r\n<version>0</version>\r\n'
                return b"\xff\xfe" + head.encode("utf-16-le")
            return "<phrase><description>x</description><text>endless</text></phrase>\r\n".encode("utf-16-le") * 512
        if self.kind in TRICKLE:
            if self.sent > 1000000 // len(TRICKLE[self.kind]):
                return b""
            time.sleep(1)
            return TRICKLE[self.kind]
        time.sleep(600)
        return b""


def serve_ftp(log):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import ThreadedFTPServer

    class Handler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            with open(log, "a") as f:
                f.write(cmd + "\n")
            return FTPHandler.pre_process_command(self, line, cmd, arg)

        @staticmethod
        def hostile(path):
            kind = os.path.basename(os.path.dirname(path))
            return kind if kind in ("endless", "trickle", "slow", "stall") else None

        def ftp_SIZE(self, path):
            # The size of what such a file sends is not known.
            if self.hostile(path):
                return self.respond("504 No size for this file.")
            return FTPHandler.ftp_SIZE(self, path)

        def ftp_RETR(self, path):
            kind = self.hostile(path)
            if not kind:
                return FTPHandler.ftp_RETR(self, path)
            self.push_dtp_data(HostileProducer(kind), isproducer=True, cmd="RETR")
            return path

    auth = DummyAuthorizer()
    auth.add_user("anna", "secret", ROOT, perm="elradfmwMT")
    Handler.authorizer = auth
    Handler.use_sendfile = False
    server = ThreadedFTPServer(("127.0.0.1", 0), Handler)
    announce(server.address[1])
    server.serve_forever(handle_exit=True)


def serve_mute():
    import socket

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    announce(listener.getsockname()[1])
    held = []
    while True:
        conn, _ = listener.accept()
        held.append(conn)


if MODE == "http":
    serve_web(Web, *(sys.argv[3:5] if len(sys.argv) >= 5 else []))
elif MODE == "ftp":
    serve_ftp(sys.argv[3])
elif MODE == "mute":
    serve_mute()
elif MODE == "cloud":
    serve_web(Cloud, sys.argv[3], sys.argv[4])
