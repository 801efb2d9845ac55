"""A small WebDriver client for WebKitWebDriver driving the real program with --automation."""

import json
import os
import socket
import subprocess
import time
import urllib.error
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(condition, timeout=20.0, interval=0.05, what="condition"):
    """Polls condition() until it returns a truthy value; raises after timeout seconds."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            value = condition()
            if value:
                return value
        except Exception as error:  # the condition may fail until the program is ready
            last_error = error
        time.sleep(interval)
    raise TimeoutError(f"timed out waiting for {what}" + (f": {last_error}" if last_error else ""))


def children_of(parent):
    """Pids of the live processes whose parent is parent."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == parent and fields[0] != "Z":
            found.append(int(entry))
    return found


def process_alive(pid):
    """True while pid runs (a zombie counts as ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class WebDriverError(Exception):
    pass


class Session:
    def __init__(self, binary, args=(), env=None, log=None):
        self.port = free_port()
        self.driver = subprocess.Popen(
            ["WebKitWebDriver", f"--port={self.port}"],
            env=env or os.environ.copy(),
            stdout=log or subprocess.DEVNULL,
            stderr=subprocess.STDOUT if log else subprocess.DEVNULL,
        )
        self.base = f"http://127.0.0.1:{self.port}"
        wait_for(lambda: self._raw("GET", "/status") is not None, what="WebKitWebDriver")
        caps = {
            "capabilities": {
                "alwaysMatch": {
                    "webkitgtk:browserOptions": {"binary": binary, "args": ["--automation", *args]}
                }
            }
        }
        answer = self._raw("POST", "/session", caps)
        self.id = answer["value"]["sessionId"]

    def _raw(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as response:
                return json.loads(response.read() or b"null")
        except urllib.error.HTTPError as error:
            payload = json.loads(error.read() or b"null")
            raise WebDriverError(json.dumps(payload)) from None

    def call(self, method, path, body=None):
        return self._raw(method, f"/session/{self.id}{path}", body)["value"]

    def handles(self):
        return self.call("GET", "/window/handles")

    def switch(self, handle):
        self.call("POST", "/window", {"handle": handle})

    def url(self):
        return self.call("GET", "/url")

    def title(self):
        return self.call("GET", "/title")

    def execute(self, script, *args):
        return self.call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        return self.call("POST", "/execute/async", {"script": script, "args": list(args)})

    def switch_to_page(self, page, timeout=20.0):
        """Switches to the program's window showing tovimar://app/<page>."""
        def find():
            for handle in self.handles():
                self.switch(handle)
                if self.url().endswith("/" + page):
                    return handle
            return None
        return wait_for(find, timeout=timeout, what=f"the window of {page}")

    def invoke(self, command, args=None):
        """Invokes a shell command from the current page: {"ok": answer, "json": its JSON text as the
        page sees it (key order included)} or {"error": text}."""
        script = (
            "const [command, args, done] = arguments;"
            "window.__TOVIMAR_IPC__.invoke(command, args)"
            ".then(v => done({ok: v === undefined ? null : v, json: JSON.stringify(v === undefined ? null : v)}),"
            " e => done({error: String(e)}));"
        )
        return self.execute_async(script, command, args if args is not None else {})

    def close(self):
        # The program is the driver's child; it must be gone before the next copy starts, or
        # that copy would hand over to it instead of starting.
        programs = children_of(self.driver.pid)
        try:
            self._raw("DELETE", f"/session/{self.id}")
        except Exception:
            pass
        self.driver.terminate()
        try:
            self.driver.wait(10)
        except subprocess.TimeoutExpired:
            self.driver.kill()
        for pid in programs:
            try:
                wait_for(lambda: not process_alive(pid), timeout=10, what=f"process {pid} to end")
            except TimeoutError:
                try:
                    os.kill(pid, 9)
                except ProcessLookupError:
                    pass
                wait_for(lambda: not process_alive(pid), timeout=10, what=f"process {pid} to be killed")
