"""Shared fixture of the end-to-end suites: a private folder set for the program, the
development planner server on port 1420 (one at a time per machine) and the real program under
WebKitWebDriver."""

import contextlib
import fcntl
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
from webdriver import Session, wait_for  # noqa: E402

DEV_PORT = 1420
DEV_BASE = f"http://127.0.0.1:{DEV_PORT}"
SESSION_KEY = "tovimar-api-session"
CACHE_OWNER_KEY = "tovimar-cache-owner-user-id"


def sandbox_env(root):
    """A private configuration, data, cache and runtime folder for one run of the program."""
    env = os.environ.copy()
    for name in ("config", "data", "cache", "runtime"):
        os.makedirs(os.path.join(root, name), mode=0o700, exist_ok=True)
    env.update({"XDG_CONFIG_HOME": f"{root}/config", "XDG_DATA_HOME": f"{root}/data",
                "XDG_CACHE_HOME": f"{root}/cache", "XDG_RUNTIME_DIR": f"{root}/runtime", "LANG": "C.UTF-8"})
    return env


def own_download_folder(root):
    """A download folder of its own for the program run under root/program, named in that program's
    user-dirs.dirs -> (the folder, as the page names it: the home folder written as "~")."""
    folder = os.path.join(root, "downloads")
    os.makedirs(folder)
    config = os.path.join(root, "program", "config")
    os.makedirs(config, mode=0o700, exist_ok=True)
    with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
        f.write(f'XDG_DOWNLOAD_DIR="{folder}"\n')
    home = os.path.expanduser("~").rstrip("/")
    return folder, "~" + folder[len(home):] if folder.startswith(home + "/") else folder


def port_in_use(port):
    with socket.socket() as s:
        s.settimeout(0.5)
        return s.connect_ex(("127.0.0.1", port)) == 0


class DevServer:
    """The development planner server with test control on port 1420, one at a time per machine
    (the port is fixed, so runs of these tests and of the benchmark wait for each other)."""

    def __init__(self, data_dir, log_path, wait_for_port=900.0):
        self.data_dir = data_dir
        self.lock = open(os.path.join(tempfile.gettempdir(), f"tovimar-devserver-{DEV_PORT}.lock"), "w")
        deadline = time.monotonic() + wait_for_port
        while True:
            try:
                fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() > deadline:
                    raise TimeoutError(f"another run holds port {DEV_PORT}") from None
                time.sleep(0.2)
        wait_for(lambda: not port_in_use(DEV_PORT), timeout=max(1.0, deadline - time.monotonic()),
                 what=f"port {DEV_PORT} to be free (something else listens there)")
        self.log_path = log_path
        self.process = subprocess.Popen(
            # tsx as Node's loader, not its command-line wrapper: the process is the server itself,
            # so ending it ends the server.
            ["node", "--import", os.path.join(ROOT, "node_modules/tsx/dist/loader.mjs"), os.path.join(ROOT, "devserver/main.ts"),
             "--data", data_dir, "--port", str(DEV_PORT), "--test-control"],
            cwd=ROOT, stdout=open(log_path, "w"), stderr=subprocess.STDOUT)
        ready = f"listening on {DEV_BASE}"
        wait_for(lambda: self.process.poll() is not None or ready in self.log_text(), timeout=60,
                 what="the development planner server")
        if self.process.poll() is not None:
            raise RuntimeError(f"the development planner server ended: {self.log_text()}")

    def log_text(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def log_lines(self):
        return self.log_text().splitlines()

    def request(self, method, path, body=None, token=None):
        """-> (status, parsed JSON body or None)."""
        headers = {"Content-Type": "application/json"}
        if token:
            headers["Authorization"] = f"Bearer {token}"
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(DEV_BASE + path, data=data, method=method, headers=headers)
        try:
            with urllib.request.urlopen(req, timeout=30) as response:
                raw = response.read()
                return response.status, json.loads(raw) if raw else None
        except urllib.error.HTTPError as error:
            raw = error.read()
            try:
                return error.code, json.loads(raw) if raw else None
            except ValueError:
                return error.code, raw.decode(errors="replace")

    def ok(self, method, path, body=None, token=None):
        status, answer = self.request(method, path, body, token)
        if status >= 300:
            raise AssertionError(f"{method} {path} answered {status}: {answer}")
        return answer

    def create_user(self, username, password="password123"):
        """Creates an account through test control; -> its user id."""
        return self.ok("POST", "/__test__/users", {"username": username, "password": password})["user"]["id"]

    def login(self, identifier, password="password123", **device):
        """Signs in over HTTP as a client would (device fields such as device_name and platform
        go with the request); -> the sign-in answer (tokens, user)."""
        return self.ok("POST", "/api/v1/auth/login", {"identifier": identifier, "password": password, **device})

    def pull_all(self, token):
        """Every change after cursor 0, following the pages."""
        changes, cursor = [], 0
        while True:
            page = self.ok("GET", f"/api/v1/sync/pull?since_seq={cursor}", token=token)
            changes.extend(page["changes"])
            cursor = page["last_seq"]
            if not page["has_more"]:
                return changes, page["latest_seq"]

    def server_record(self, token, entity_type, entity_id):
        """The record as the server's change log last gives it, or None."""
        found = None
        for change in self.pull_all(token)[0]:
            if change["entity_type"] == entity_type and change["entity_id"] == entity_id:
                found = change.get("payload") if change["op"] == "upsert" else None
        return found

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        fcntl.flock(self.lock, fcntl.LOCK_UN)
        self.lock.close()


# The URL under which the page loaded one of its own modules, so an import gives the very instance
# the application uses. The names looked up here are listed in vite.config.ts, whose build keeps
# each such chunk named after its module and fails when it cannot.
MODULE_URL = """
const name = arguments[0];
const urls = [...document.querySelectorAll('link[rel=modulepreload]')].map((link) => link.href)
  .concat(performance.getEntriesByType('resource').map((entry) => entry.name));
return urls.find((url) => new RegExp('/assets/' + name + '-[^/]*\\\\.js$').test(url)) || null;
"""

UPSERT = """
const [url, type, id, fields, done] = arguments;
import(url).then((data) => data.upsertEntity(type, id, fields))
  .then((mutationId) => done({ok: mutationId}), (error) => done({error: String(error)}));
"""


class Program:
    """The real program under WebKitWebDriver with its own XDG folders."""

    def __init__(self, build, root):
        self.binary = os.path.join(build, "src", "tovimar")
        self.root = root
        self.env = sandbox_env(root)
        self.session = None

    def start(self):
        self.session = Session(self.binary, env=self.env, log=open(os.path.join(self.root, "driver.log"), "ab"))
        self.session.switch_to_page("desktop.html")
        wait_for(lambda: self.module_url("sessionLifecycle"), what="the main window's page to load its application")
        return self.session

    def module_url(self, name):
        return self.session.execute(MODULE_URL, name)

    def output_count(self, text):
        """How many lines of the program's and the driver's output so far contain text."""
        with open(os.path.join(self.root, "driver.log"), errors="replace") as f:
            return sum(text in line for line in f)

    def sign_in(self, sign_in_answer):
        """Stores the session as the sign-in screen does and reloads, so the page starts signed in
        and its session handler starts synchronisation."""
        tokens = {"accessToken": sign_in_answer["access_token"], "refreshToken": sign_in_answer["refresh_token"],
                  "userId": sign_in_answer["user"]["id"]}
        self.session.execute("localStorage.setItem(arguments[0], arguments[1])", SESSION_KEY,
                             json.dumps({"server": DEV_BASE + "/", "tokens": tokens}))
        self.session.call("POST", "/refresh", {})
        self.session.switch_to_page("desktop.html")
        user_id = sign_in_answer["user"]["id"]
        wait_for(lambda: self.session.execute("return localStorage.getItem(arguments[0])", CACHE_OWNER_KEY) == user_id,
                 what="the page to claim the local caches for the user")

    def upsert(self, entity_type, entity_id, fields):
        # The views' data access loads with the signed-in window, after the session listener.
        url = wait_for(lambda: self.module_url("entityAccess"), what="the page to load the views' data access")
        got = self.session.execute_async(UPSERT, url, entity_type, entity_id, fields)
        if "error" in got:
            raise AssertionError(f"upsertEntity failed in the page: {got['error']}")
        return got["ok"]

    def close(self):
        if self.session:
            self.session.close()
            self.session = None


def screenshot_test(test):
    """Marks a test that only saves screenshots for people to look at: it runs with
    TOVIMAR_SHOTS=<folder> and is reported as skipped without it."""
    test.skip_unless = lambda: None if os.environ.get("TOVIMAR_SHOTS") else "screenshots only, with TOVIMAR_SHOTS=<folder>"
    return test


def run_suite(label, namespace, without_server=(), arguments=None):
    """Runs every test_* function of a suite module, each with a fresh folder and its own
    development server: `python3 <suite>.py [build] [name filter]`. -> exit code.

    The tests in `without_server` get None for the server and none is started. A suite whose tests
    take other arguments than (build, root, server) passes `arguments`, a context manager factory
    called as arguments(build, root, server) for each test that gives the test's arguments and
    ends what it started when the test ends."""
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    only = sys.argv[2] if len(sys.argv) > 2 else ""
    tests = [value for name, value in sorted(namespace.items()) if name.startswith("test_") and only in name]
    failures, skipped = [], []
    for test in tests:
        reason = getattr(test, "skip_unless", lambda: None)()
        if reason:
            skipped.append(test.__name__)
            print(f"SKIP  {test.__name__} ({reason})", flush=True)
            continue
        root = tempfile.mkdtemp(prefix=f"tovimar-{label}-e2e-")
        server = None
        try:
            with contextlib.ExitStack() as stack:
                if test not in without_server:
                    server = DevServer(os.path.join(root, "server"), os.path.join(root, "server.log"))
                    stack.callback(server.close)
                if arguments:
                    test(*stack.enter_context(arguments(build, root, server)))
                else:
                    test(build, root, server)
            print(f"PASS  {test.__name__}", flush=True)
        except Exception:
            failures.append(test.__name__)
            print(f"FAIL  {test.__name__}", flush=True)
            traceback.print_exc()
            if server:
                print("--- development server log (tail)\n" + "\n".join(server.log_lines()[-30:]), flush=True)
            print_page_errors(root)
        finally:
            shutil.rmtree(root, ignore_errors=True)
    passed = len(tests) - len(failures) - len(skipped)
    print(f"{label} end-to-end: {passed} passed, {len(skipped)} skipped, {len(failures)} failed")
    return 1 if failures else 0


def print_page_errors(root):
    """The pages' console errors from the driver logs below root, the last ten."""
    errors = []
    for folder, _, files in os.walk(root):
        if "driver.log" in files:
            with open(os.path.join(folder, "driver.log"), errors="replace") as f:
                errors += [line for line in f if "CONSOLE" in line and ("ERROR" in line or "Error" in line)]
    if errors:
        print("--- page errors\n" + "".join(errors[-10:]), flush=True)
    # The program's and the driver's own lines tell a start that never reached the driver.
    for folder, _, files in os.walk(root):
        if "driver.log" in files:
            with open(os.path.join(folder, "driver.log"), errors="replace") as f:
                own = [line for line in f if "CONSOLE" not in line and line.strip()]
            if own:
                print(f"--- {os.path.relpath(folder, root)}/driver.log (tail)\n" + "".join(own[-15:]), flush=True)
