"""Integration tests of the real program under a virtual display and a private session bus.

Run by run-integration (which starts a window manager); each test starts the program with
its own configuration, data, cache and runtime folders and polls for what it expects.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from webdriver import Session, children_of, wait_for  # noqa: E402

import dbus  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
PROGRAM = os.path.join(BUILD, "src", "tovimar")
XWINDOWS = os.path.join(BUILD, "tests", "shell", "xwindows")
MAIN_TITLES = {"Tovimar", "栖格 · Tovimar"}
WIDGET_TITLES = {"Tovimar 桌面小组件", "Tovimar Desktop Widget"}


class Sandbox:
    """Private XDG folders for one test."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="tovimar-it-")
        self.env = os.environ.copy()
        for name in ("config", "data", "cache", "runtime"):
            path = os.path.join(self.root, name)
            os.makedirs(path, mode=0o700)
        self.env.update({
            "XDG_CONFIG_HOME": os.path.join(self.root, "config"),
            "XDG_DATA_HOME": os.path.join(self.root, "data"),
            "XDG_CACHE_HOME": os.path.join(self.root, "cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.root, "runtime"),
            "LANG": "C.UTF-8",
        })
        self.processes = []

    @property
    def state_file(self):
        return os.path.join(self.env["XDG_CONFIG_HOME"], "io.tovimar.app", "desktop-state.json")

    @property
    def lock_file(self):
        return os.path.join(self.env["XDG_RUNTIME_DIR"], "io.tovimar.app-startup.lock")

    def start(self, *args):
        process = subprocess.Popen([PROGRAM, *args], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=open(os.path.join(self.root, "program.log"), "ab"))
        self.processes.append(process)
        return process

    def session(self):
        return Session(PROGRAM, env=self.env, log=open(os.path.join(self.root, "driver.log"), "ab"))

    def close(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def program_pid(driver_pid):
    """The program that WebKitWebDriver started."""
    def find():
        for pid in children_of(driver_pid):
            try:
                with open(f"/proc/{pid}/comm") as f:
                    if f.read().strip() == "tovimar":
                        return pid
            except OSError:
                continue
        return None
    return wait_for(find, what="the program's process")


def windows(pid):
    out = subprocess.run([XWINDOWS, "list", str(pid)], capture_output=True, text=True, check=True).stdout
    return [json.loads(line) for line in out.splitlines() if line.strip()]


def window_titled(pid, titles):
    for w in windows(pid):
        if w["title"] in titles:
            return w
    return None


def tray_menu(pid):
    """The tray menu the program exports on the session bus: ({label: id}, menu object)."""
    bus = dbus.SessionBus()
    daemon = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")

    def find():
        for name in daemon.ListNames(dbus_interface="org.freedesktop.DBus"):
            if not name.startswith(":"):
                continue
            try:
                if daemon.GetConnectionUnixProcessID(name, dbus_interface="org.freedesktop.DBus") != pid:
                    continue
                menu = bus.get_object(name, "/org/ayatana/NotificationItem/tovimar_tray/Menu", introspect=False)
                layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"),
                                        dbus_interface="com.canonical.dbusmenu", timeout=2)
            except dbus.DBusException:
                continue
            items = [(str(child[1].get("label", "")), int(child[0])) for child in layout[1][2]]
            return items, menu
        return None
    return wait_for(find, what="the tray menu on the session bus")


def click_tray(pid, label):
    # The menu is rebuilt, with new item ids, whenever the page reports its locale; an id read
    # just before such a rebuild is refused, so read the menu again and retry.
    def click():
        items, menu = tray_menu(pid)
        menu.Event(dict(items)[label], "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                   dbus_interface="com.canonical.dbusmenu")
        return True
    wait_for(click, timeout=10, what=f"a click on the tray item {label!r}")


def invoke_ok(session, command, args=None):
    answer = session.invoke(command, args)
    assert "ok" in answer, f"{command} failed: {answer}"
    return answer["ok"]


# ---------------------------------------------------------------- tests


def test_start_close_hides_and_second_launch_reveals(box):
    session = box.session()
    try:
        pid = program_pid(session.driver.pid)
        session.switch_to_page("desktop.html")
        main = wait_for(lambda: window_titled(pid, MAIN_TITLES), what="the main window")
        widget = wait_for(lambda: window_titled(pid, WIDGET_TITLES), what="the widget window")
        assert main["viewable"] and (main["width"], main["height"]) == (1280, 820), main
        assert not widget["viewable"], "the widget starts hidden"
        assert "_NET_WM_STATE_SKIP_TASKBAR" in widget["netState"] or widget["wmState"] == -1, widget

        subprocess.run([XWINDOWS, "close", str(main["id"])], check=True)
        wait_for(lambda: invoke_ok(session, "get_main_window_state")["visible"] is False, what="the hidden main window")
        state = session.invoke("get_main_window_state")["json"]
        assert state.startswith('{"minimized":false,"focused":') and state.endswith(',"visible":false}'), state
        assert os.path.exists(f"/proc/{pid}"), "closing the main window does not end the program"

        second = box.start("--some", "extra", "arguments")
        assert second.wait(30) == 0, "the second copy hands over and ends with 0"
        wait_for(lambda: invoke_ok(session, "get_main_window_state") == {"minimized": False, "focused": True,
                                                                        "visible": True},
                 what="the main window restored and focused")
        assert window_titled(pid, MAIN_TITLES)["viewable"]
    finally:
        session.close()


def test_locale_retitles_windows_and_tray(box):
    session = box.session()
    try:
        pid = program_pid(session.driver.pid)
        session.switch_to_page("desktop.html")
        wait_for(lambda: window_titled(pid, {"Tovimar"}), what="the English title")
        # The page sends its own locale: choosing Chinese and reloading retitles everything.
        session.execute("localStorage.setItem('tovimar.language', 'zh-CN'); location.reload();")
        wait_for(lambda: window_titled(pid, {"栖格 · Tovimar"}), what="the Chinese main title")
        wait_for(lambda: window_titled(pid, {"Tovimar 桌面小组件"}), what="the Chinese widget title")
        wait_for(lambda: tray_menu(pid)[0][0][0] == "打开 Tovimar", what="the Chinese tray menu")
        assert [label for label, _ in tray_menu(pid)[0]] == ["打开 Tovimar", "显示或隐藏桌面小组件", "晚安 Sleep 模式",
                                                               "检查更新", "退出"]
        session.switch_to_page("desktop.html")
        assert invoke_ok(session, "set_desktop_locale", {"locale": "zh-Hans"}) is None
        wait_for(lambda: window_titled(pid, {"Tovimar"}), what="English again for zh-Hans")
        wait_for(lambda: window_titled(pid, {"Tovimar Desktop Widget"}), what="the English widget title")
        assert [label for label, _ in tray_menu(pid)[0]] == ["Open Tovimar", "Show or Hide Desktop Widget",
                                                               "Toggle Sleep Mode", "Check for Updates", "Quit"]
    finally:
        session.close()


def test_tray_sleep_reaches_the_page_and_quit_ends_with_zero(box):
    session = box.session()
    try:
        pid = program_pid(session.driver.pid)
        session.switch_to_page("desktop.html")
        # The page's own sleep relay is its last start-up step; its listener is the first one.
        wait_for(lambda: tray_menu(pid), what="the tray")
        session.execute("window.__sleeps = 0; window.addEventListener('tovimar:sleep-archive', () => window.__sleeps++);")
        # The page subscribes as its last start-up step; a click before that reaches nobody.
        # Click until the relay answers, then count what exactly one more click raises.
        for _ in range(20):
            click_tray(pid, "Toggle Sleep Mode")
            try:
                wait_for(lambda: session.execute("return window.__sleeps") >= 1, timeout=3,
                         what="the page's sleep relay")
                break
            except TimeoutError:
                continue
        else:
            raise AssertionError("the tray's sleep item never reached the page")
        session.execute("window.__sleeps = 0;")
        click_tray(pid, "Toggle Sleep Mode")
        wait_for(lambda: session.execute("return window.__sleeps") == 1, what="one sleep-archive event")
        main = window_titled(pid, MAIN_TITLES)
        subprocess.run([XWINDOWS, "close", str(main["id"])], check=True)
        wait_for(lambda: not window_titled(pid, MAIN_TITLES)["viewable"], what="the hidden main window")
        assert session.execute("return window.__sleeps") == 1
    finally:
        session.close()
    # Quit from the tray of a plain run, with the main window hidden.
    program = box.start()
    main = wait_for(lambda: window_titled(program.pid, MAIN_TITLES), what="the main window")
    subprocess.run([XWINDOWS, "close", str(main["id"])], check=True)
    wait_for(lambda: not window_titled(program.pid, MAIN_TITLES)["viewable"], what="the hidden main window")
    click_tray(program.pid, "Quit")
    assert program.wait(30) == 0


def test_a_termination_or_interrupt_signal_ends_the_program_as_quit_does(box):
    # Where the desktop shows no tray, `kill` or Ctrl+C is the way out: both end with 0.
    for number in (signal.SIGTERM, signal.SIGINT):
        program = box.start()
        wait_for(lambda: window_titled(program.pid, MAIN_TITLES), what="the main window")
        program.send_signal(number)
        assert program.wait(30) == 0, signal.Signals(number).name


def test_quit_ends_the_program_while_a_request_hangs(box):
    import socket
    silent = socket.socket()
    silent.bind(("127.0.0.1", 0))
    silent.listen(4)  # accepts connections and never answers
    session = box.session()
    try:
        pid = program_pid(session.driver.pid)
        session.switch_to_page("desktop.html")
        session.execute(
            "const ipc = window.__TOVIMAR_IPC__;"
            "ipc.invoke('plugin:http|fetch', {clientConfig: {method: 'GET', url: arguments[0], headers: []}})"
            ".then(rid => ipc.invoke('plugin:http|fetch_send', {rid}));",
            f"http://127.0.0.1:{silent.getsockname()[1]}/never")
        connection, _ = silent.accept()  # the request is in flight on a worker
        click_tray(pid, "Quit")
        wait_for(lambda: not os.path.exists(f"/proc/{pid}") or open(f"/proc/{pid}/stat").read().split()[2] == "Z",
                 what="the program to end")
        connection.close()
    finally:
        session.close()
        silent.close()


def lock_waiters(pid):
    with open("/proc/locks") as f:
        return any(line.split()[1:2] == ["->"] and str(pid) in line.split() for line in f)


def test_a_copy_killed_holding_the_startup_lock_does_not_block_the_next(box):
    # -o: only flock itself holds the lock, not the command it runs.
    # Its own process group, so that killing it also ends the sleep, which would otherwise
    # outlive the test holding the runner's output open.
    holder = subprocess.Popen(["flock", "-o", box.lock_file, "sleep", "600"], env=box.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    box.processes.append(holder)
    wait_for(lambda: os.path.exists(box.lock_file), what="the held lock")
    program = box.start()
    wait_for(lambda: lock_waiters(program.pid), what="the program waiting at the start-up lock")
    assert window_titled(program.pid, MAIN_TITLES) is None
    os.killpg(holder.pid, signal.SIGKILL)
    holder.wait()
    wait_for(lambda: window_titled(program.pid, MAIN_TITLES), what="the main window after the holder died")
    click_tray(program.pid, "Quit")
    assert program.wait(30) == 0


def test_two_copies_started_together(box):
    first, second = box.start(), box.start()
    ended = wait_for(lambda: [p for p in (first, second) if p.poll() is not None], what="one copy handing over")
    assert len(ended) == 1 and ended[0].returncode == 0, [p.returncode for p in ended]
    running = second if ended[0] is first else first
    wait_for(lambda: window_titled(running.pid, MAIN_TITLES), what="the running copy's main window")
    click_tray(running.pid, "Quit")
    assert running.wait(30) == 0


def test_widget_opacity_and_pinning_survive_a_restart(box):
    session = box.session()
    try:
        session.switch_to_page("desktop.html")
        assert invoke_ok(session, "set_widget_opacity", {"opacity": 0.5}) is None
        assert invoke_ok(session, "set_widget_pinned", {"pinned": True}) is None
        assert invoke_ok(session, "toggle_desktop_widget") is True
    finally:
        session.close()
    with open(box.state_file) as f:
        saved = json.loads(f.read())
    assert list(saved) == ["widget_pinned", "widget_opacity", "widget_position", "widget_size"], saved
    assert saved["widget_pinned"] is True and saved["widget_opacity"] == 0.5, saved

    session = box.session()
    try:
        pid = program_pid(session.driver.pid)
        session.switch_to_page("desktop.html")
        assert invoke_ok(session, "get_desktop_widget") == {"visible": False, "opacity": 0.5}
        assert invoke_ok(session, "get_widget_pinned") is True
        assert invoke_ok(session, "toggle_desktop_widget") is True
        widget = wait_for(lambda: (w := window_titled(pid, WIDGET_TITLES)) and w["viewable"] and w, what="the widget")
        assert "_NET_WM_STATE_ABOVE" in widget["netState"], widget
        assert "_NET_WM_STATE_BELOW" not in widget["netState"], widget
        session.switch_to_page("widget.html")
        wait_for(lambda: session.execute(
            "return getComputedStyle(document.documentElement).getPropertyValue('--widget-opacity').trim()") == "0.5",
            what="the stored opacity in the widget page")
    finally:
        session.close()


def test_only_listed_inline_scripts_run(box):
    session = box.session()
    try:
        session.switch_to_page("desktop.html")
        # The page's hashed pre-paint script runs: a stored dark theme marks the document.
        session.execute("localStorage.setItem('tovimar-appearance', JSON.stringify({state: {theme: 'dark'}}));"
                        "location.reload();")
        wait_for(lambda: session.execute("return document.documentElement.classList.contains('dark')"),
                 what="the pre-paint script")
        # A script whose hash is not listed does not run, and the policy says so.
        result = session.execute_async(
            "const done = arguments[0];"
            "document.addEventListener('securitypolicyviolation', e => done({ran: !!window.__ran,"
            " directive: e.effectiveDirective}), {once: true});"
            "const s = document.createElement('script'); s.textContent = 'window.__ran = true;';"
            "document.body.appendChild(s);")
        assert result == {"ran": False, "directive": "script-src-elem"}, result
        assert session.execute("try { eval('1'); return 'ran'; } catch (e) { return e.name; }") == "EvalError"
    finally:
        session.close()


def test_a_message_nested_too_deep_is_refused_and_the_program_lives_on(box):
    session = box.session()
    try:
        pid = program_pid(session.driver.pid)
        session.switch_to_page("desktop.html")
        session.execute("window.__sameDocument = true;")
        deep = "let value = []; for (let i = 0; i < depth; i++) value = [value];"
        # Posted past the page's IPC object, so that the shell itself has to refuse it.
        got = session.execute_async(
            "const [depth, done] = arguments;" + deep +
            "window.webkit.messageHandlers.tovimar.postMessage({cmd: 'set_desktop_locale', args: {locale: value}})"
            ".then(v => done({ok: v}), e => done({error: e.message}));", 10000)
        assert got == {"error": "invalid IPC message: nested deeper than 128 levels"}, got
        assert os.path.exists(f"/proc/{pid}")
        # Through the IPC object the page refuses it before posting, even nested far deeper than
        # the page's own engine could serialise.
        for depth in (10000, 30000):
            got = session.execute_async(
                "const [depth, done] = arguments;" + deep +
                "window.__TOVIMAR_IPC__.invoke('set_desktop_locale', {locale: value})"
                ".then(v => done({ok: v}), e => done({error: String(e)}));", depth)
            assert got == {"error": "invalid IPC message: nested deeper than 128 levels"}, got
        assert session.execute("return window.__sameDocument === true"), "the page was not lost"
        # One object shared twice at each of 100 levels: as JSON text it would be 2^100 values
        # long, and writing it would hold the shell for good. It is measured and refused first.
        shared = session.execute_async(
            "const done = arguments[0]; let value = {};"
            "for (let i = 0; i < 100; i++) value = {a: value, b: value};"
            "window.__TOVIMAR_IPC__.invoke('set_desktop_locale', {locale: value})"
            ".then(v => done({ok: v}), e => done({error: String(e)}));")
        assert shared == {"error": "invalid IPC message: more than 1000000 values"}, shared
        # The same page goes on talking to the shell, and a lone surrogate reads as U+FFFD.
        assert invoke_ok(session, "get_widget_pinned") is False
        got = session.execute_async(
            "const done = arguments[0]; const ipc = window.__TOVIMAR_IPC__; const seen = [];"
            "ipc.invoke('plugin:event|listen', {event: 'tovimar://widget-update', target: {kind: 'Any'},"
            " handler: ipc.transformCallback(e => { seen.push(e.payload); done(seen); })})"
            ".then(() => ipc.invoke('notify_desktop_widget', {focusStatus: 'a\\ud800b'}));")
        assert got == ["a\ufffdb"], got
    finally:
        session.close()


def web_processes(pid):
    found = []
    for child in children_of(pid):
        try:
            with open(f"/proc/{child}/comm") as f:
                if f.read().strip() == "WebKitWebProces":
                    found.append(child)
        except OSError:
            continue
    return found


def log_lines(box, text):
    with open(os.path.join(box.root, "program.log"), errors="replace") as f:
        return [line for line in f.read().splitlines() if text in line]


def test_a_page_whose_web_process_ends_is_loaded_again_within_a_limit(box):
    # A plain run: the windows share one web process, and WebDriver ends its session on a crash.
    program = box.start()
    pid = program.pid
    wait_for(lambda: window_titled(pid, MAIN_TITLES), what="the main window")

    def item_ids():
        return sorted(item for _, item in tray_menu(pid)[0])

    # The page reports its locale as it starts and the tray menu is rebuilt, with new item ids, on
    # every report: once the ids hold still, only a page that loads again changes them.
    settled = {"ids": None, "since": time.monotonic()}

    def still():
        ids = item_ids()
        if ids != settled["ids"]:
            settled.update(ids=ids, since=time.monotonic())
        return time.monotonic() - settled["since"] > 1.5

    wait_for(still, what="the page's locale report")
    reloaded = "the web process of window main ended (it crashed); loading tovimar://app/desktop.html again"
    for count in range(1, 4):
        before, ids = web_processes(pid), item_ids()
        assert len(before) == 1, before
        os.kill(before[0], signal.SIGKILL)
        wait_for(lambda: len(log_lines(box, reloaded)) == count, what=f"reload {count} in the log")
        wait_for(lambda: web_processes(pid) and web_processes(pid) != before, what="a new web process")
        wait_for(lambda: item_ids() != ids, what="the reloaded page's locale report")
    # A fourth end within the minute: the page is not loaded again, and the log says why.
    gone = web_processes(pid)
    os.kill(gone[0], signal.SIGKILL)
    wait_for(lambda: log_lines(box, "window main ended (it crashed) after 3 reloads within 60 s; "
                                    "tovimar://app/desktop.html is not loaded again"), what="the refusal in the log")
    assert len(log_lines(box, reloaded)) == 3
    assert program.poll() is None, "the program itself runs on"
    click_tray(pid, "Quit")
    assert program.wait(30) == 0


TESTS = [value for name, value in sorted(globals().items())
         if name.startswith("test_") and (len(sys.argv) < 3 or any(pick in name for pick in sys.argv[2:]))]


def main():
    failures = []
    for test in TESTS:
        box = Sandbox()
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
                        tail = f.read()[-3000:]
                    print(f"--- {log}\n{tail}")
        finally:
            box.close()
    print(f"shell integration: {len(TESTS) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
