"""Integration tests of the update check and the release pages in the real program.

Loopback only: an HTTPS server whose certificate authority is made for this run, and a plain
HTTP server that must never see a connection. The shipped program is checked for what it
must refuse (no endpoint, an http endpoint, a certificate it does not trust); the program
started through the tests' own entry (their authority, release key and file-answered
dialogs) goes from "up to date" to an installed update.
"""

import base64
import json
import os
import subprocess
import sys
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "shell"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import integration as shell  # noqa: E402
from update_hints import install_browser  # noqa: E402
from webdriver import wait_for  # noqa: E402

BUILD = shell.BUILD
HARNESS = os.path.join(BUILD, "tests", "updates", "tovimar-update-harness")
with open(os.path.join(ROOT, "config", "release-hosts.json")) as f:
    HOSTS = json.load(f)["trustedReleaseHosts"]


class Server:
    def __init__(self, folder, name, tls=None):
        self.routes = os.path.join(folder, f"{name}-routes.json")
        self.log = os.path.join(folder, f"{name}-log.jsonl")
        self.set({})
        open(self.log, "w").close()
        args = [sys.executable, os.path.join(HERE, "route_server.py"), "--routes", self.routes, "--log", self.log,
                "--lifetime", "300"]
        if tls:
            args += ["--cert", tls[0], "--key", tls[1]]
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline())
        self.scheme = "https" if tls else "http"

    def url(self, path):
        return f"{self.scheme}://127.0.0.1:{self.port}{path}"

    def set(self, routes):
        with open(self.routes + ".tmp", "w") as f:
            json.dump(routes, f)
        os.replace(self.routes + ".tmp", self.routes)

    def entries(self):
        with open(self.log) as f:
            return [json.loads(line) for line in f if line.strip()]

    def requests(self, path=None):
        return [e for e in self.entries() if "path" in e and (path is None or e["path"] == path)]

    def connections(self):
        return sum(1 for e in self.entries() if e.get("connection"))

    def stop(self):
        self.process.kill()
        self.process.wait()


class Box(shell.Sandbox):
    """A sandbox with the loopback servers, a release key, a signed installer and a browser."""

    def __init__(self):
        super().__init__()
        self.keys = os.path.join(self.root, "keys")
        subprocess.run([os.path.join(HERE, "make-test-ca"), self.keys], check=True)
        self.https = Server(self.root, "https", (os.path.join(self.keys, "server.pem"),
                                                 os.path.join(self.keys, "server.key")))
        self.plain = Server(self.root, "plain")
        self.pub = os.path.join(self.keys, "release.pub")
        secret = os.path.join(self.keys, "release.key")
        subprocess.run(["minisign", "-G", "-f", "-W", "-p", self.pub, "-s", secret], check=True,
                       stdout=subprocess.DEVNULL)
        self.marker = os.path.join(self.root, "installer-ran")
        self.installer = os.path.join(self.root, "installer.sh")
        with open(self.installer, "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '{self.marker}.tmp'\nmv '{self.marker}.tmp' '{self.marker}'\n")
        subprocess.run(["minisign", "-S", "-s", secret, "-m", self.installer], check=True, stdout=subprocess.DEVNULL)
        with open(self.installer + ".minisig", "rb") as f:
            self.signature = base64.b64encode(f.read()).decode()
        self.dialogs = os.path.join(self.root, "dialogs.jsonl")
        self.answers = os.path.join(self.root, "answers")
        self.answer("ok")
        self.log_path = os.path.join(self.root, "program.log")

    def answer(self, text):
        with open(self.answers, "w") as f:
            f.write(text + "\n")

    def shown(self):
        if not os.path.exists(self.dialogs):
            return []
        with open(self.dialogs) as f:
            return [json.loads(line) for line in f if line.strip()]

    def program_log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def start_harness(self, endpoint):
        env = dict(self.env, TOVIMAR_UPDATER_ENDPOINT=endpoint)
        process = subprocess.Popen(
            [HARNESS, "--ca", os.path.join(self.keys, "ca.pem"), "--pubkey-file", self.pub,
             "--dialogs", self.dialogs, "--answers", self.answers],
            env=env, stdout=subprocess.DEVNULL, stderr=open(self.log_path, "ab"))
        self.processes.append(process)
        return process

    def start_program(self, endpoint=None):
        if endpoint is None:
            self.env.pop("TOVIMAR_UPDATER_ENDPOINT", None)
        else:
            self.env["TOVIMAR_UPDATER_ENDPOINT"] = endpoint
        return self.start()

    def close(self):
        self.https.stop()
        self.plain.stop()
        super().close()


def dialog_window(pid, title):
    return wait_for(lambda: (w := shell.window_titled(pid, {title})) and w["viewable"] and w,
                    what=f"the dialog {title!r}")


def check_from_tray(pid):
    wait_for(lambda: shell.window_titled(pid, shell.MAIN_TITLES), what="the main window")
    shell.click_tray(pid, "Check for Updates")


# ---------------------------------------------------------------- the shipped program


def test_shipped_program_without_endpoint_is_up_to_date_and_sends_nothing(box):
    program = box.start_program()
    check_from_tray(program.pid)
    dialog = dialog_window(program.pid, "Check for Updates")
    subprocess.run([shell.XWINDOWS, "close", str(dialog["id"])], check=True)
    wait_for(lambda: shell.window_titled(program.pid, {"Check for Updates"}) is None, what="the closed dialog")
    assert box.https.connections() == 0 and box.plain.connections() == 0
    assert "update check failed" not in box.program_log()


def test_shipped_program_refuses_an_http_endpoint(box):
    program = box.start_program(box.plain.url("/release"))
    check_from_tray(program.pid)
    dialog_window(program.pid, "Update Check Failed")
    assert "Tovimar update check failed: 更新服务必须使用 HTTPS\n" in box.program_log()
    assert box.plain.connections() == 0


def test_shipped_program_does_not_trust_the_test_authority(box):
    box.https.set({"/release": {"status": 204}})
    program = box.start_program(box.https.url("/release"))
    check_from_tray(program.pid)
    dialog_window(program.pid, "Update Check Failed")
    assert "Tovimar update check failed: 无法连接更新服务: " in box.program_log(), box.program_log()
    assert box.https.requests() == [], "no request passes the refused handshake"


# ---------------------------------------------------------------- the tests' own trust


def test_tray_check_from_up_to_date_to_an_installed_update(box):
    box.https.set({
        "/release": {"status": 204},
        "/installer": {"status": 200, "bodyFile": box.installer},
    })
    program = box.start_harness(box.https.url("/release"))
    check_from_tray(program.pid)
    wait_for(lambda: len(box.shown()) == 1, what="the up-to-date dialog")
    assert box.shown()[0] == {"title": "Check for Updates", "message": "Tovimar is up to date.", "ok": "OK",
                              "cancel": None, "answer": "ok"}

    # A redirect to http: the check fails and nothing reaches the plain server.
    box.https.set({"/release": {"status": 302, "headers": {"Location": box.plain.url("/release")}}})
    shell.click_tray(program.pid, "Check for Updates")
    wait_for(lambda: len(box.shown()) == 2, what="the failure dialog")
    assert box.shown()[1]["title"] == "Update Check Failed"
    assert "Tovimar update check failed: 无法连接更新服务: " in box.program_log()

    # A newer release, declined: nothing is downloaded.
    record = {"version_name": "0.3.0", "download_url": box.https.url("/installer"), "signature": box.signature,
              "changelog": "Faster sync"}
    box.https.set({
        "/release": {"status": 200, "body": json.dumps(record)},
        "/installer": {"status": 200, "bodyFile": box.installer},
    })
    box.answer("cancel")
    shell.click_tray(program.pid, "Check for Updates")
    wait_for(lambda: len(box.shown()) == 3, what="the confirm dialog")
    assert box.shown()[2] == {"title": "Tovimar Update",
                              "message": "Tovimar 0.3.0 is available. Download and install it now?",
                              "ok": "OK", "cancel": "Cancel", "answer": "cancel"}
    assert program.poll() is None

    # Accepted: downloaded, verified, started with --passive, and the program ends with 0.
    box.answer("ok")
    shell.click_tray(program.pid, "Check for Updates")
    assert program.wait(30) == 0
    wait_for(lambda: os.path.exists(box.marker), what="the installer's record")
    with open(box.marker) as f:
        args = f.read().splitlines()
    assert len(args) == 2 and args[1] == "--passive", args
    assert args[0].startswith(box.env["XDG_RUNTIME_DIR"] + "/tovimar-update-") and args[0].endswith(
        "/tovimar-installer"), args
    # The program has ended, so every request it made is in: one download, the accepted one's; the
    # declined check fetched nothing.
    downloads = box.https.requests("/installer")
    assert len(downloads) == 1, downloads
    assert downloads[0]["accept"] == "application/octet-stream"
    assert box.plain.connections() == 0


def test_a_tampered_installer_is_refused_and_removed(box):
    with open(box.installer, "rb") as f:
        data = bytearray(f.read())
    data[12] ^= 0x20
    tampered = os.path.join(box.root, "tampered.sh")
    with open(tampered, "wb") as f:
        f.write(data)
    record = {"version": "0.3.0", "url": box.https.url("/installer"), "signature": box.signature}
    box.https.set({"/release": {"status": 200, "body": json.dumps(record)},
                   "/installer": {"status": 200, "bodyFile": tampered}})
    program = box.start_harness(box.https.url("/release"))
    check_from_tray(program.pid)
    wait_for(lambda: len(box.shown()) == 2, what="the confirm and failure dialogs")
    assert [d["title"] for d in box.shown()] == ["Tovimar Update", "Update Check Failed"]
    assert ("Tovimar update check failed: 无法安装更新: the installer signature does not match the downloaded file\n"
            in box.program_log()), box.program_log()
    assert program.poll() is None
    assert not os.path.exists(box.marker)
    leftovers = [n for n in os.listdir(box.env["XDG_RUNTIME_DIR"]) if n.startswith("tovimar-update-")]
    assert leftovers == [], leftovers


# ---------------------------------------------------------------- release pages


def test_release_pages_open_in_the_default_browser_only_when_trusted(box):
    opened = install_browser(box.env, box.root)
    session = box.session()
    try:
        session.switch_to_page("desktop.html")
        page = f"https://{HOSTS['codeHost'].upper()}:443{HOSTS['releasesPath']}/tag/./v0.3.0"
        assert shell.invoke_ok(session, "open_trusted_release_url", {"url": page}) is None
        wait_for(lambda: os.path.exists(opened), what="the browser's record")
        with open(opened) as f:
            assert f.read().splitlines() == [f"https://{HOSTS['codeHost']}{HOSTS['releasesPath']}/tag/v0.3.0"]
        for url in ["https://evil.example/x", f"https://{HOSTS['codeHost']}{HOSTS['releasesPath']}/%2e%2e/%2e%2e/x",
                    f"http://{HOSTS['assetHosts'][0]}/a.run", f"https://user@{HOSTS['assetHosts'][0]}/a.run"]:
            answer = session.invoke("open_trusted_release_url", {"url": url})
            assert answer == {"error": "Untrusted release URL"}, (url, answer)
        # A trusted page after them: once it is open, anything opened before it would be recorded
        # before it too.
        second = f"https://{HOSTS['codeHost']}{HOSTS['releasesPath']}/tag/v0.3.1"
        assert shell.invoke_ok(session, "open_trusted_release_url", {"url": second}) is None

        def records():
            with open(opened) as f:
                return f.read().splitlines()
        wait_for(lambda: len(records()) >= 2, what="the second trusted page")
        assert records() == [f"https://{HOSTS['codeHost']}{HOSTS['releasesPath']}/tag/v0.3.0", second], \
            "nothing untrusted was opened"
    finally:
        session.close()


TESTS = [value for name, value in sorted(globals().items())
         if name.startswith("test_") and (len(sys.argv) < 3 or any(pick in name for pick in sys.argv[2:]))]


def main():
    failures = []
    for test in TESTS:
        box = Box()
        started = time.monotonic()
        try:
            test(box)
            print(f"PASS  {test.__name__} ({time.monotonic() - started:.1f} s)", flush=True)
        except Exception:
            failures.append(test.__name__)
            print(f"FAIL  {test.__name__}", flush=True)
            traceback.print_exc()
            for log in ("program.log", "driver.log"):
                path = os.path.join(box.root, log)
                if os.path.exists(path):
                    with open(path, errors="replace") as f:
                        print(f"--- {log}\n{f.read()[-3000:]}")
        finally:
            box.close()
    print(f"update integration: {len(TESTS) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
