"""A loopback HTTP(S) server scripted per route, for the update tests.

    route_server.py --routes FILE --log FILE [--cert PEM --key PEM] [--lifetime SECONDS]

Binds 127.0.0.1 on a free port and prints it. Every request re-reads the routes file, a JSON
object from path to a route:
    {"status": 200, "body": "text", "bodyFile": "path", "headers": {"Name": "value"},
     "cut": 10, "delay": 2.5}
"cut" sends the full Content-Length but only that many body bytes, then closes. Each
connection and request is appended to the log as one JSON line. Without --cert it is a plain
HTTP server (the one that must never be reached). Ends by itself after --lifetime seconds.
"""

import argparse
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--routes", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--lifetime", type=float, default=600)
    args = parser.parse_args()
    lock = threading.Lock()

    def log(entry):
        with lock, open(args.log, "a") as f:
            f.write(json.dumps(entry) + "\n")

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *_):
            pass

        def setup(self):
            log({"connection": True})
            super().setup()

        def do_GET(self):
            log({"method": "GET", "path": self.path, "accept": self.headers.get("Accept")})
            try:
                with open(args.routes) as f:
                    routes = json.load(f)
            except (OSError, ValueError):
                routes = {}
            route = routes.get(self.path.split("?")[0], {"status": 404, "body": ""})
            if route.get("delay"):
                time.sleep(route["delay"])
            body = route.get("body", "").encode()
            if route.get("bodyFile"):
                with open(route["bodyFile"], "rb") as f:
                    body = f.read()
            status = route.get("status", 200)
            self.send_response(status)
            for name, value in route.get("headers", {}).items():
                self.send_header(name, value)
            if status not in (204, 304):
                self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if status in (204, 304):
                return
            if "cut" in route:
                self.wfile.write(body[: route["cut"]])
                self.wfile.flush()
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)
                return
            self.wfile.write(body)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
