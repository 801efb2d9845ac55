"""End-to-end tests through --automation: pages of the real program invoke the shell's
commands and built-in operations and get the exact answers and error texts."""

import contextlib
import http.server
import json
import os
import socketserver
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture import run_suite, sandbox_env  # noqa: E402
from webdriver import Session, wait_for  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
PROGRAM = os.path.join(BUILD, "src", "tovimar")


class Recorder(http.server.BaseHTTPRequestHandler):
    seen = []

    def log_message(self, *args):
        pass

    def do_GET(self):
        Recorder.seen.append((self.headers.get("Host"), self.path, self.headers.get("Authorization")))
        if self.path == "/hello":
            self.send_response(200)
            self.send_header("X-Test", "yes")
            body = b"hello " * 50000
        elif self.path == "/redirect":
            self.send_response(302)
            self.send_header("Location", f"http://localhost:{self.server.server_address[1]}/echo")
            body = b"moved"
        elif self.path == "/echo":
            self.send_response(200)
            body = (self.headers.get("Authorization") or "none").encode()
        else:
            self.send_response(404)
            body = b"missing"
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


FETCH = """
const [url, headers, done] = arguments;
const ipc = window.__TOVIMAR_IPC__;
(async () => {
  const rid = await ipc.invoke('plugin:http|fetch', {clientConfig: {method: 'GET', url, headers, data: null}});
  const head = await ipc.invoke('plugin:http|fetch_send', {rid});
  let body = '';
  for (;;) {
    const chunk = await ipc.invoke('plugin:http|fetch_read_body', {rid});
    if (chunk === null) break;
    body += atob(chunk);
  }
  return {status: head.status, headers: head.headers, length: body.length, body: body.slice(0, 40)};
})().then(done, e => done({error: String(e)}));
"""


def expect(session, command, args, answer_json=None, error=None):
    got = session.invoke(command, args)
    if error is not None:
        assert got.get("error") == error, f"{command} {args}: {got}"
    else:
        assert got.get("json") == answer_json, f"{command} {args}: {got}"


def test_commands_answer_exactly(session, env):
    session.switch_to_page("desktop.html")
    table = [
        ("get_main_window_state", {}, '{"minimized":false,"focused":true,"visible":true}', None),
        ("show_main_window", {"unknown": 1}, "null", None),
        ("SHOW_MAIN_WINDOW", {}, None, "Command SHOW_MAIN_WINDOW not found"),
        ("set_widget_pinned", {}, None,
         "invalid args `pinned` for command `set_widget_pinned`: command set_widget_pinned missing required key pinned"),
        ("set_reminder_window_height", {"height": 10, "cardCount": -1}, None,
         "invalid args `cardCount` for command `set_reminder_window_height`: invalid value: integer `-1`, expected u64"),
        ("set_reminder_window_height", {"height": 10, "cardCount": 1.5}, None,
         "invalid args `cardCount` for command `set_reminder_window_height`: invalid type: floating point `1.5`, "
         "expected u64"),
        ("get_widget_pinned", {}, "false", None),
        ("set_widget_opacity", {"opacity": 0.1}, "null", None),
        ("get_desktop_widget", {}, '{"visible":false,"opacity":0.35}', None),
        ("toggle_desktop_widget", {}, "true", None),
        ("get_desktop_widget", {}, '{"visible":true,"opacity":0.35}', None),
        ("toggle_desktop_widget", {}, "false", None),
        ("get_launch_at_login", {}, "false", None),
        ("set_launch_at_login", {"enabled": True}, "null", None),
        ("get_launch_at_login", {}, "true", None),
        ("set_launch_at_login", {"enabled": False}, "null", None),
        ("get_launch_at_login", {}, "false", None),
        ("set_desktop_locale", {"locale": "en-US"}, "null", None),
        ("list_desktop_reminder_cards", {}, "[]", None),
        ("reminder_card_action", {"cardId": "c", "taskId": "t", "action": "Open"}, None, "不支持的桌面提醒操作"),
        ("reminder_card_action", {"cardId": "c", "taskId": "t", "action": "open"}, "null", None),
        ("plugin:menu|new", {}, None, "plugin:menu|new is not supported by this shell"),
        ("plugin:event|emit", {"event": "tovimar://widget-update", "payload": "x"}, None,
         "plugin:event|emit is not supported by this shell"),
        ("plugin:autostart|enable", {}, None, "Command plugin:autostart|enable not allowed by ACL"),
        # Request and listener ids are whole numbers in range, never rounded or cast.
        ("plugin:http|fetch_send", {"rid": 1.5}, None,
         "invalid args for plugin:http|fetch_send: `rid` must be a whole number from 0 to 18446744073709551615, "
         "not 1.5"),
        ("plugin:http|fetch_cancel", {"rid": 1e300}, None,
         "invalid args for plugin:http|fetch_cancel: `rid` must be a whole number from 0 to 18446744073709551615, "
         "not 1e+300"),
        ("plugin:event|listen", {"event": "e", "handler": -1}, None,
         "invalid args for plugin:event|listen: `handler` must be a whole number from 0 to 18446744073709551615, "
         "not -1"),
        ("plugin:window|start_resize_dragging", {}, None,
         "Command plugin:window|start_resize_dragging not allowed by ACL"),
    ]
    for command, args, answer, error in table:
        expect(session, command, args, answer, error)
    # A message that does not come through the page's IPC object (as one from another frame would)
    # carries no document token and is refused like one from a foreign origin.
    for message in ({"cmd": "get_widget_pinned", "args": {}}, {"cmd": "get_widget_pinned", "args": {}, "token": "x"},
                    {"cmd": "plugin:event|listen", "args": {"event": "e", "handler": 1}}):
        got = session.execute_async(
            "const [message, done] = arguments;"
            "window.webkit.messageHandlers.tovimar.postMessage(message).then(v => done({ok: v}), e => done({error: e.message}));",
            message)
        assert got == {"error": f"Command {message['cmd']} not allowed by ACL"}, got


def test_the_program_reads_the_declared_arguments_of_every_command(session, env):
    """Each declared command with a required argument is the real program's: asked without
    arguments, it names its first required one (before its body runs)."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "config",
                           "shell-commands.json")) as f:
        commands = json.load(f)["commands"]
    session.switch_to_page("desktop.html")
    checked = 0
    for command in commands:
        required = [arg["key"] for arg in command["args"] if not arg["type"].endswith("?")]
        if not required:
            continue
        name, key = command["name"], required[0]
        expect(session, name, {}, error=f"invalid args `{key}` for command `{name}`: "
                                        f"command {name} missing required key {key}")
        checked += 1
    assert checked >= 10, checked


def test_launch_at_login_writes_an_autostart_entry(session, env):
    session.switch_to_page("desktop.html")
    expect(session, "set_launch_at_login", {"enabled": True}, "null")
    entry = os.path.join(env["XDG_CONFIG_HOME"], "autostart", "Tovimar.desktop")
    with open(entry) as f:
        text = f.read()
    assert f'Exec="{PROGRAM}"' in text and "Name=Tovimar" in text, text
    expect(session, "set_launch_at_login", {"enabled": False}, "null")
    assert not os.path.exists(entry)


def test_events_reach_the_widget_page(session, env):
    session.switch_to_page("widget.html")
    # A listener that throws, registered first, keeps no other from its event.
    session.execute_async(
        "const done = arguments[0]; const ipc = window.__TOVIMAR_IPC__; window.__got = [];"
        "const listen = fn => ipc.invoke('plugin:event|listen', {event: 'tovimar://widget-update',"
        " target: {kind: 'Any'}, handler: ipc.transformCallback(fn)});"
        "listen(() => { throw new Error('a broken listener'); })"
        ".then(() => listen(e => window.__got.push(e.payload))).then(done);")
    session.switch_to_page("desktop.html")
    expect(session, "notify_desktop_widget", {"focusStatus": "paused \"quoted\" </script>"}, "null")
    session.switch_to_page("widget.html")
    # The main window's page reports its own focus status to the widget too, so other updates may
    # arrive beside this one.
    sent = 'paused "quoted" </script>'
    wait_for(lambda: sent in session.execute("return window.__got"), what="the widget-update event")
    # A page holds a bounded number of listeners: past the bound it is refused, and says so.
    got = session.execute_async(
        "const done = arguments[0]; const ipc = window.__TOVIMAR_IPC__;"
        "(async () => { for (let i = 0; ; i++) {"
        "  try { await ipc.invoke('plugin:event|listen', {event: 'x', target: {kind: 'Any'},"
        "    handler: ipc.transformCallback(() => {})}); }"
        "  catch (e) { return {added: i, error: String(e)}; } } })().then(done);")
    # (the page's own subscriptions and the two above count too)
    assert 200 < got["added"] <= 254 and got["error"] == (
        "the page holds 256 event listeners already; stop listening to one before adding another"), got


def test_the_widget_page_loads_after_the_main_page_has_painted(session, env):
    # The hidden widget's page waits for the main page's first paint, then comes with the opacity
    # the shell holds for it, and answers as it did when it loaded at start.
    session.switch_to_page("desktop.html")
    painted = wait_for(lambda: session.execute(
        "const e = performance.getEntriesByName('first-contentful-paint')[0];"
        "return e ? performance.timeOrigin + e.startTime : null;"), what="the main page's first paint")
    session.switch_to_page("widget.html")
    started = session.execute("return performance.timeOrigin")
    assert started >= painted, f"the widget's page started at {started}, before the main page painted at {painted}"
    wait_for(lambda: session.execute(
        "return document.documentElement.style.getPropertyValue('--widget-opacity')") == "0.86",
             what="the stored opacity on the widget's page")
    expect(session, "get_desktop_widget", {}, '{"visible":false,"opacity":0.86}')


def test_the_main_page_draws_in_the_design_fonts(session, env):
    # The fonts come from the program's own files, which the page's policy admits.
    session.switch_to_page("desktop.html")
    loaded = wait_for(lambda: session.execute_async(
        "const done = arguments[0];"
        "document.fonts.ready.then(() => done([...document.fonts].filter(f => f.status === 'loaded')"
        ".map(f => f.family.replace(/\"/g, ''))));") or None, what="the loaded fonts")
    assert "Plus Jakarta Sans" in loaded, loaded
    href = session.execute("return document.getElementById('tovimar-fonts').href")
    assert href.startswith("tovimar://app/assets/fonts-") and href.endswith(".css"), href


def test_http_client_scopes_streaming_and_redirects(session, env):
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Recorder)
    port = server.server_address[1]
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        session.switch_to_page("desktop.html")
        got = session.execute_async(FETCH, f"http://127.0.0.1:{port}/hello", [])
        assert got["status"] == 200 and got["length"] == 300000, got
        assert ["X-Test", "yes"] in got["headers"], got
        got = session.execute_async(FETCH, f"http://127.0.0.1:{port}/redirect", [["Authorization", "Bearer secret"]])
        assert got["status"] == 200 and got["body"] == "none", got
        assert Recorder.seen[-2][2] == "Bearer secret" and Recorder.seen[-1][2] is None, Recorder.seen
        # The widget reaches plain HTTP only on the development server's port.
        session.switch_to_page("widget.html")
        before = len(Recorder.seen)
        for url in (f"http://127.0.0.1:{port}/hello", "http://192.168.1.20:8080/api/v1/me"):
            got = session.execute_async(FETCH, url, [])
            assert got == {"error": f"url not allowed on the configured scope: {url}"}, got
        assert len(Recorder.seen) == before, "a refused request reaches no network"
    finally:
        server.shutdown()


@contextlib.contextmanager
def own_session(build, root, server):
    """The program in a private folder set, without a development server: (session, env)."""
    env = sandbox_env(root)
    session = Session(os.path.join(build, "src", "tovimar"), env=env, log=open(os.path.join(root, "driver.log"), "ab"))
    try:
        yield session, env
    finally:
        session.close()


if __name__ == "__main__":
    tests = [value for name, value in globals().items() if name.startswith("test_")]
    sys.exit(run_suite("shell", globals(), without_server=tests, arguments=own_session))
