"""End-to-end tests of reminders and the desktop widget in the real program against the
development planner server: a reminder due a few seconds ahead shows its card at the bottom
right on time while the main window is hidden, and "complete" on the card completes the task
on the server; with the toast style the reminder is a native notification on python3-dbusmock's
notification daemon, whose actions come in the shell's language and reach the main page as
{taskId, action}; the widget lists today's tasks, adds and completes tasks that reach the
server, and follows a task added in the main window."""

import json
import os
import subprocess
import sys
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from data_sync import read_database  # noqa: E402
from fixture import Program, run_suite  # noqa: E402
from webdriver import wait_for  # noqa: E402

SCREEN_W, SCREEN_H = 1920, 1080
SHOTS = os.environ.get("TOVIMAR_SHOTS")  # a folder: screenshots of the cards and the widget go there


def dbusmock_python():
    """A Python that has dbusmock (the Debian package installs it for the system Python)."""
    for candidate in (sys.executable, "/usr/bin/python3"):
        if candidate and subprocess.call([candidate, "-c", "import dbusmock, dbus"], stderr=subprocess.DEVNULL) == 0:
            return candidate
    raise RuntimeError("python3-dbusmock is not installed")


class NotificationMock:
    def __init__(self):
        self.python = dbusmock_python()
        self.script = os.path.join(HERE, "support", "notification_mock.py")
        self.process = subprocess.Popen([self.python, self.script, "serve"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        wait_for(lambda: self._run("calls") is not None, what="the mock notification daemon")

    def _run(self, *args):
        done = subprocess.run([self.python, self.script, *args], capture_output=True, text=True, timeout=30)
        return done.stdout if done.returncode == 0 else None

    def notifications(self):
        return json.loads(self._run("calls") or "[]")

    def invoke(self, notification_id, action):
        assert self._run("action", str(notification_id), action) is not None

    def close(self):
        self.process.terminate()
        self.process.wait(10)


def xwindows(build, *args):
    return subprocess.run([os.path.join(build, "tests", "shell", "xwindows"), *args], capture_output=True,
                          text=True, timeout=30).stdout


def program_windows(build, session):
    # The program is the driver's only child.
    from webdriver import children_of
    pid = children_of(session.driver.pid)[0]
    return [json.loads(line) for line in xwindows(build, "list", str(pid)).splitlines() if line.strip()]


def window_titled(build, session, title):
    return next((w for w in program_windows(build, session) if w["title"] == title), None)


def screenshot(name, session=None):
    if SHOTS:
        time.sleep(3)
        # A window shown after it was made hidden may hold an empty frame until the page paints
        # again; the driver's own snapshot makes it paint.
        if session:
            session.call("GET", "/screenshot")
            time.sleep(0.5)
        os.makedirs(SHOTS, exist_ok=True)
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, name)], check=False)


def iso_in(seconds):
    return time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(time.time() + seconds)) + "Z"


def signed_in(build, root, server, name, preferences=None):
    user_id = server.create_user(name)
    if preferences:
        server.ok("PATCH", "/api/v1/preferences", {"prefs_json": preferences}, token=server.login(name)["access_token"])
    program = Program(build, os.path.join(root, "program"))
    program.start()
    program.sign_in(server.login(name))
    wait_for(lambda: program.module_url("widgetAndReminderLoop"), what="the desktop runtime loop to load")
    return program, server.login(name)["access_token"], user_id


def server_task(server, user_id, task_id, **fields):
    """A task written on the server (as another device would); the live channel brings it to the page."""
    payload = {"title": "Task", "content": None, "project_id": None, "priority": 0, "tag_ids_json": [],
               "sort_order": 1, "status": "todo", "completed_at": None, "is_all_day": False, "start_at": None,
               "end_at": None, "due_at": None, "timezone": "UTC", "rrule_json": None, "reminder_offsets_json": []}
    payload.update(fields)
    server.ok("POST", "/__test__/records", {"user_id": user_id, "entity_type": "task", "entity_id": task_id,
                                            "payload": payload})


def instant(at):
    return time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(at)) + ".%03dZ" % int((at % 1) * 1000)


def click(session, selector_script):
    """Clicks the element the script returns (a user's click on it)."""
    assert session.execute(f"const el = {selector_script}; if (!el) return false; el.click(); return true;")


# ---- tests ----

def test_a_card_arrives_on_time_with_the_main_window_hidden_and_completes_the_task(build, root, server):
    program, reader, user_id = signed_in(build, root, server, "e2e-card")
    try:
        session = program.session
        main = wait_for(lambda: window_titled(build, session, "Tovimar"), what="the main window")
        xwindows(build, "close", str(main["id"]))
        wait_for(lambda: not window_titled(build, session, "Tovimar")["viewable"], what="the main window to hide")
        assert session.execute("return document.visibilityState") == "hidden"

        # The hidden page's timers run on time: ten chained 200 ms waits take about 2 s (WebKit's
        # throttling of hidden pages would hold each to at least 1 s).
        lateness = session.execute_async(
            "const done = arguments[0]; const start = performance.now(); let n = 0;"
            "const step = () => (++n === 10 ? done(performance.now() - start - 2000) : setTimeout(step, 200));"
            "setTimeout(step, 200);")
        assert lateness < 400, f"chained timers in the hidden page ran {lateness:.0f} ms late"

        task_id = str(uuid.uuid4())
        due = time.time() + 6
        server_task(server, user_id, task_id, title="Call the dentist", content="Bring the insurance card",
                    start_at=instant(due))
        cards = wait_for(lambda: session.invoke("list_desktop_reminder_cards")["ok"], timeout=30, interval=0.02,
                         what="the reminder card")
        late = time.time() - due
        assert -0.2 < late < 1.5, f"the card came {late:.2f} s after its instant"
        assert [c["taskId"] for c in cards] == [task_id] and cards[0]["title"] == "Call the dentist", cards

        reminder = wait_for(lambda: (lambda w: w if w and w["viewable"] else None)(
            window_titled(build, session, "Tovimar Reminders")), what="the reminder window to show")
        # No window manager: the work area is the screen; the corner sits 16 px inside it.
        wait_for(lambda: (lambda w: w["x"] + w["width"] == SCREEN_W - 16 and w["y"] + w["height"] == SCREEN_H - 16
                          and w["width"] == 396)(window_titled(build, session, "Tovimar Reminders")),
                 what=f"the reminder window in the bottom-right corner: {reminder}")
        assert not window_titled(build, session, "Tovimar")["viewable"], "the main window stays hidden"

        session.switch_to_page("reminder.html")
        wait_for(lambda: session.execute(
            "const c = document.querySelector('[role=alertdialog]'); return c && c.getAttribute('aria-label')")
            == "Task reminder: Call the dentist", what="the card on the reminder page")
        screenshot("reminder-one-card.png", session)
        click(session, "[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Done')")
        record = wait_for(lambda: (lambda r: r if r and r["status"] == "completed" else None)(
            server.server_record(reader, "task", task_id)), timeout=30, what="the task completed on the server")
        assert record["completed_at"], record
        wait_for(lambda: not window_titled(build, session, "Tovimar Reminders")["viewable"],
                 what="the reminder window to hide with its last card")
    finally:
        program.close()


def test_three_cards_and_the_overflow_pill(build, root, server):
    # The reminder window needs no session: cards are shown straight through the command.
    program = Program(build, os.path.join(root, "program"))
    try:
        session = program.start()
        for i in range(4):
            got = session.invoke("show_desktop_reminder_card", {"payload": {
                "id": f"card-{i}", "taskId": f"task-{i}", "title": f"Reminder number {i + 1}",
                "body": "A line of notes\nand a second one", "dueAt": iso_in(0), "timing": None}})
            assert got.get("ok") == {"fallback": False}, got
        session.switch_to_page("reminder.html")
        wait_for(lambda: session.execute("return document.querySelectorAll('[role=alertdialog]').length") == 3
                 and session.execute("return document.body.textContent.includes('+1')"), what="three cards and +1")
        # The page reports its height for all four cards; the window grows to it.
        wait_for(lambda: window_titled(build, session, "Tovimar Reminders")["height"] > 560,
                 what="the window to fit three cards")
        # The cards have finished entering: fully opaque, not left at their first frame.
        opacity = "return getComputedStyle(document.querySelector('[role=alertdialog]')).opacity"
        wait_for(lambda: session.execute(opacity) == "1", timeout=5, what="the cards to be drawn")
        screenshot("reminder-three-cards.png", session)
    finally:
        program.close()


def test_the_toast_style_shows_a_native_notification_whose_actions_reach_the_main_page(build, root, server):
    mock = NotificationMock()
    program = None
    try:
        # The reminder style as the settings page saves it: on the server, from where the page's own
        # load of the preferences brings it to the local database. (Written only to the local
        # database, it raced with that load, which replaced it with the server's record.)
        program, _, user_id = signed_in(build, root, server, "e2e-toast", preferences={"reminderStyle": "toast"})
        session = program.session
        wait_for(lambda: (read_database(session, user_id, "userPreferences", user_id)["record"] or {})
                 .get("reminderStyle") == "toast", what="the reminder style in the local database")
        session.execute_async(
            "const done = arguments[0]; window.__actions = []; const ipc = window.__TOVIMAR_IPC__;"
            "const cb = ipc.transformCallback((e) => window.__actions.push(e.payload));"
            "ipc.invoke('plugin:event|listen', {event: 'tovimar://task-reminder-action', target: {kind: 'Any'},"
            " handler: cb}).then(done, done);")
        task_id = str(uuid.uuid4())
        server_task(server, user_id, task_id, title="Stretch", start_at=instant(time.time() + 4))
        shown = wait_for(lambda: [n for n in mock.notifications() if n["summary"] == "Stretch"], timeout=30,
                         what="the reminder as a native notification")
        assert shown[0]["actions"] == ["complete", "Complete", "snooze", "Snooze for 15 minutes", "default", "Tovimar"], shown
        assert shown[0]["body"].startswith("Today, "), shown
        assert task_id not in json.dumps(shown), "the task id stays in the shell"

        # In Chinese the next notification carries the Chinese buttons.
        assert "ok" in session.invoke("set_desktop_locale", {"locale": "zh-CN"})
        assert "ok" in session.invoke("show_task_reminder", {"taskId": "t-zh", "title": "中文提醒", "body": "<b>x</b>"})
        zh = wait_for(lambda: [n for n in mock.notifications() if n["summary"] == "中文提醒"], what="the Chinese one")
        assert zh[0]["actions"] == ["complete", "完成", "snooze", "推迟 15 分钟", "default", "Tovimar"], zh
        assert zh[0]["body"] == "&lt;b&gt;x&lt;/b&gt;", "markup in the body is escaped"

        # The user presses "snooze" on the first one: the main page hears it, with the task id.
        first = next(i for i, n in enumerate(mock.notifications(), start=1) if n["summary"] == "Stretch")
        mock.invoke(first, "snooze")
        got = wait_for(lambda: session.execute("return window.__actions.length ? window.__actions : null"),
                       what="the action in the main page")
        assert got == [{"taskId": task_id, "action": "snooze"}], got

        # The page's own notifications (the focus views') go through the same service; their
        # permission is there at once, without a prompt.
        assert session.execute_async("const done = arguments[0]; Notification.requestPermission().then(done);") \
            == "granted"
        session.execute("new Notification('Focus finished', {body: 'Time for a break'})")
        page = wait_for(lambda: [n for n in mock.notifications() if n["summary"] == "Focus finished"],
                        what="the page's notification on the service")
        assert page[0]["body"] == "Time for a break" and page[0]["actions"] == [], page
    finally:
        if program:
            program.close()
        mock.close()


def test_the_widget_lists_adds_completes_and_follows_the_main_window(build, root, server):
    program, reader, user_id = signed_in(build, root, server, "e2e-widget")
    try:
        session = program.session
        today_id = str(uuid.uuid4())
        server_task(server, user_id, today_id, title="Water the plants", due_at=instant(time.time() + 60))
        assert session.invoke("toggle_desktop_widget")["ok"] is True
        session.switch_to_page("widget.html")
        titles = "return [...document.querySelectorAll('li span.truncate')].map((s) => s.textContent)"
        wait_for(lambda: session.execute(titles) == ["Water the plants"], what="today's task in the widget")

        # Quick add: typed and submitted as a user would.
        element = session.call("POST", "/element", {"using": "css selector", "value": "input[aria-label='Add a task for today']"})
        element_id = next(iter(element.values()))
        session.call("POST", f"/element/{element_id}/value", {"text": "Bought in the widget\ue007"})
        added = wait_for(lambda: [c for c in server.pull_all(reader)[0] if c["entity_type"] == "task"
                                  and (c.get("payload") or {}).get("title") == "Bought in the widget"],
                         timeout=30, what="the widget's task on the server")
        assert added[0]["payload"]["is_all_day"] is True, added

        # Completing a row reaches the server.
        click(session, "document.querySelector('button[aria-label=\"Mark task complete\"]')")
        wait_for(lambda: (server.server_record(reader, "task", today_id) or {}).get("status") == "completed",
                 timeout=30, what="the widget's completion on the server")

        # A task that the main window's synchronisation writes shows up without a reload.
        server_task(server, user_id, str(uuid.uuid4()), title="Added in the main window",
                    due_at=instant(time.time() + 120))
        wait_for(lambda: "Added in the main window" in session.execute(titles), what="the main window's task")
        screenshot("widget.png", session)
    finally:
        program.close()


if __name__ == "__main__":
    sys.exit(run_suite("reminder", globals(), without_server={test_three_cards_and_the_overflow_pill}))
