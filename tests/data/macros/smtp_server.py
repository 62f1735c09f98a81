#!/usr/bin/env python3
"""A small SMTP server for the mail tests, on 127.0.0.1 and a free port (printed on the
first line of its output). Every message received is written to DIR/N.eml, its envelope
to DIR/N.json. --auth USER:PASS requires AUTH PLAIN or LOGIN with those; --refuse
answers every recipient with 550; --hold keeps the greeting back (30 s at most) until
DIR/release exists. --smtps speaks TLS from the first byte, --starttls offers STARTTLS;
both with a certificate for 127.0.0.1 made at start (DIR/cert.pem, the one a client
must trust). The envelope records whether the message came over TLS."""
import argparse, base64, json, os, socketserver, ssl, subprocess, sys, time

args = argparse.ArgumentParser()
args.add_argument("--dir", required=True)
args.add_argument("--auth")
args.add_argument("--refuse", action="store_true")
args.add_argument("--hold", action="store_true")
args.add_argument("--smtps", action="store_true")
args.add_argument("--starttls", action="store_true")
opts = args.parse_args()
count = [0]
context = None
if opts.smtps or opts.starttls:
    cert, key = os.path.join(opts.dir, "cert.pem"), os.path.join(opts.dir, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)


class Handler(socketserver.StreamRequestHandler):
    def send(self, line):
        self.wfile.write((line + "\r\n").encode())
        self.wfile.flush()

    def handle(self):
        try:
            self.converse()
        except (ssl.SSLError, OSError):
            pass  # a client that refused the certificate

    def converse(self):
        tls = opts.smtps
        if opts.hold:
            for _ in range(3000):
                if os.path.exists(os.path.join(opts.dir, "release")):
                    break
                time.sleep(0.01)
        self.send("220 127.0.0.1 test mail server")
        authed = opts.auth is None
        sender, rcpts = None, []
        while True:
            raw = self.rfile.readline()
            if not raw:
                return
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            cmd = line.upper()
            if cmd.startswith("EHLO"):
                self.wfile.write(b"250-127.0.0.1\r\n")
                if opts.auth:
                    self.wfile.write(b"250-AUTH PLAIN LOGIN\r\n")
                if opts.starttls and not tls:
                    self.wfile.write(b"250-STARTTLS\r\n")
                self.send("250 8BITMIME")
            elif cmd == "STARTTLS" and opts.starttls and not tls:
                self.send("220 go ahead")
                self.connection = context.wrap_socket(self.connection, server_side=True)
                self.rfile = self.connection.makefile("rb")
                self.wfile = self.connection.makefile("wb", buffering=0)
                tls, authed, sender, rcpts = True, opts.auth is None, None, []
            elif cmd.startswith("HELO"):
                self.send("250 127.0.0.1")
            elif cmd.startswith("AUTH PLAIN"):
                parts = line.split(" ")
                token = parts[2] if len(parts) > 2 else None
                if token is None:
                    self.send("334 ")
                    token = self.rfile.readline().decode().strip()
                _, user, password = base64.b64decode(token).decode().split("\0")
                authed = f"{user}:{password}" == opts.auth
                self.send("235 ok" if authed else "535 authentication failed")
            elif cmd.startswith("AUTH LOGIN"):
                self.send("334 VXNlcm5hbWU6")
                user = base64.b64decode(self.rfile.readline().strip()).decode()
                self.send("334 UGFzc3dvcmQ6")
                password = base64.b64decode(self.rfile.readline().strip()).decode()
                authed = f"{user}:{password}" == opts.auth
                self.send("235 ok" if authed else "535 authentication failed")
            elif cmd.startswith("MAIL FROM:"):
                if not authed:
                    self.send("530 authentication required")
                    continue
                sender, rcpts = line[10:].strip(), []
                self.send("250 ok")
            elif cmd.startswith("RCPT TO:"):
                if opts.refuse:
                    self.send("550 no such user")
                else:
                    rcpts.append(line[8:].strip())
                    self.send("250 ok")
            elif cmd == "DATA":
                self.send("354 go ahead")
                data = b""
                while True:
                    chunk = self.rfile.readline()
                    if chunk in (b".\r\n", b".\n", b""):
                        break
                    data += chunk[1:] if chunk.startswith(b"..") else chunk
                count[0] += 1
                n = count[0]
                with open(os.path.join(opts.dir, f"{n}.eml"), "wb") as f:
                    f.write(data)
                with open(os.path.join(opts.dir, f"{n}.json"), "w") as f:
                    json.dump({"from": sender, "to": rcpts, "tls": tls}, f)
                self.send("250 queued")
            elif cmd == "QUIT":
                self.send("221 bye")
                return
            elif cmd in ("RSET", "NOOP"):
                self.send("250 ok")
            else:
                self.send("502 not implemented")


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True

    def get_request(self):
        sock, address = super().get_request()
        if opts.smtps:
            sock = context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        return sock, address


with Server(("127.0.0.1", 0), Handler) as server:
    print(server.server_address[1], flush=True)
    server.serve_forever()
