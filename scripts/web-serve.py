#!/usr/bin/env python3
"""Serves the browser build on this machine only: 127.0.0.1, files under build-web/ and nothing
else, with the MIME types browsers insist on (application/wasm) and gzip for what compresses.

Usage: scripts/web-serve.py [--port N] [--root DIR]
  --port N    port to listen on (default 8080; 0 picks a free one)
  --root DIR  folder to serve, inside build-web/ (default build-web/site)
Prints "serving http://127.0.0.1:PORT/" once it listens.
"""
import argparse
import email.utils
import gzip
import http.server
import os
import sys
import threading
import urllib.parse

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ALLOWED = os.path.realpath(os.path.join(REPO, "build-web"))

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".css": "text/css; charset=utf-8",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".txt": "text/plain; charset=utf-8",
}
COMPRESSIBLE = {".html", ".js", ".wasm", ".webmanifest", ".json", ".css", ".svg", ".txt"}


class Site:
    def __init__(self, root):
        self.root = root
        self.lock = threading.Lock()
        self.gzipped = {}  # path -> (mtime, size, bytes)

    def resolve(self, url_path):
        """The file for a request path, or None when it is not a file of the site."""
        path = urllib.parse.unquote(urllib.parse.urlsplit(url_path).path)
        if "\0" in path or "\\" in path:
            return None
        parts = [p for p in path.split("/") if p]
        if any(p in (".", "..") for p in parts):
            return None
        full = os.path.realpath(os.path.join(self.root, *parts))
        # Links or anything else that leads out of the site are not followed out of it.
        if full != self.root and not full.startswith(self.root + os.sep):
            return None
        if os.path.isdir(full):
            full = os.path.join(full, "index.html")
        return full if os.path.isfile(full) else None

    def compressed(self, full, stat):
        with self.lock:
            hit = self.gzipped.get(full)
            if hit and hit[0] == stat.st_mtime_ns and hit[1] == stat.st_size:
                return hit[2]
        with open(full, "rb") as f:
            data = gzip.compress(f.read(), 9)
        with self.lock:
            self.gzipped[full] = (stat.st_mtime_ns, stat.st_size, data)
        return data


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "rollway-web"
    site = None

    def log_message(self, fmt, *args):
        pass

    def sent(self, code, size):
        # One line a request with the bytes that went out, so a test can add up a visit.
        sys.stderr.write(f"web-serve: {self.command} {self.path} {code} {size}\n")
        sys.stderr.flush()

    def refuse(self, code, text):
        body = (text + "\n").encode()
        self.send_response(code)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
        self.sent(code, len(body))

    def do_GET(self):
        full = self.site.resolve(self.path)
        if full is None:
            return self.refuse(404, "not found")
        stat = os.stat(full)
        ext = os.path.splitext(full)[1].lower()
        etag = f'"{stat.st_mtime_ns:x}-{stat.st_size:x}"'
        gz = ext in COMPRESSIBLE and "gzip" in self.headers.get("Accept-Encoding", "")
        if gz:
            etag = etag[:-1] + '-gz"'
        if etag in [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.end_headers()
            self.sent(304, 0)
            return
        if gz:
            body = self.site.compressed(full, stat)
        else:
            with open(full, "rb") as f:
                body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(ext, "application/octet-stream"))
        self.send_header("Content-Length", str(len(body)))
        if gz:
            self.send_header("Content-Encoding", "gzip")
        if ext in COMPRESSIBLE:
            self.send_header("Vary", "Accept-Encoding")
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
        # Always asked again: the service worker keeps the offline copy, not the HTTP cache.
        self.send_header("Cache-Control", "no-cache")
        self.send_header("X-Content-Type-Options", "nosniff")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
        self.sent(200, len(body) if self.command != "HEAD" else 0)

    do_HEAD = do_GET

    def do_POST(self):
        self.refuse(405, "only GET and HEAD")

    do_PUT = do_DELETE = do_PATCH = do_OPTIONS = do_POST


def main():
    parser = argparse.ArgumentParser(description="Serve the browser build on 127.0.0.1.")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--root", default=os.path.join(REPO, "build-web", "site"))
    args = parser.parse_args()
    if not 0 <= args.port <= 65535:
        sys.exit(f"web-serve: --port {args.port} is not a port (0 to 65535)")
    root = os.path.realpath(args.root)
    if root != ALLOWED and not root.startswith(ALLOWED + os.sep):
        sys.exit(f"web-serve: --root must be inside {ALLOWED}, not {root}")
    if not os.path.isfile(os.path.join(root, "index.html")):
        sys.exit(f"web-serve: {root} holds no index.html; build it first with scripts/web")
    Handler.site = Site(root)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    except OSError as e:
        sys.exit(f"web-serve: cannot listen on 127.0.0.1:{args.port}: {e.strerror}")
    server.daemon_threads = True
    print(f"serving http://127.0.0.1:{server.server_address[1]}/ from {root}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
