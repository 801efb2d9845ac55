"""End-to-end tests of the focus page in the real program against the development planner server:
a one-minute pomodoro linked to a task, the return pill on another page, and the session finished
at its planned end on the server while the main window is hidden."""

import base64
import datetime
import os
import sys
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from data_sync import DevServer, Program  # noqa: E402
from reminders import window_titled, xwindows  # noqa: E402
from tasks import (by_label, choose_language, click, find, iso_local,  # noqa: E402
                   seed_task, server_entities, type_text, wait_tasks_page)
from fixture import run_suite, screenshot_test  # noqa: E402
from webdriver import WebDriverError, wait_for  # noqa: E402

ENTER = "\ue007"
BACKSPACE = "\ue003"
SHOTS = os.environ.get("TOVIMAR_SHOTS")


def parse(iso):
    return datetime.datetime.fromisoformat(iso.replace("Z", "+00:00"))


def shot(session, name):
    if not SHOTS:
        return
    # WebKit's snapshot waits for the next rendering update, which an idle page never asks for: a
    # tiny animated element keeps frames coming while the picture is taken.
    time.sleep(1)
    session.execute("""
const tick = document.createElement('div');
tick.id = 'shot-tick';
tick.style.cssText = 'position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0.01;pointer-events:none';
tick.animate([{transform: 'translateX(0)'}, {transform: 'translateX(1px)'}], {duration: 200, iterations: Infinity});
document.body.appendChild(tick);""")
    try:
        os.makedirs(SHOTS, exist_ok=True)
        with open(os.path.join(SHOTS, name), "wb") as f:
            f.write(base64.b64decode(session.call("GET", "/screenshot")))
    finally:
        session.execute("document.getElementById('shot-tick')?.remove()")


def reload_in(session, language):
    """The page reloaded in a language, on its home page (the window is found by its address)."""
    session.execute("history.replaceState(null, '', location.pathname)")
    choose_language(session, language)
    wait_tasks_page(session)


def signed_in(build, root, server, name, locale="en-US"):
    user_id = server.create_user(name)
    token = server.login(name)["access_token"]
    program = Program(build, os.path.join(root, "program"))
    session = program.start()
    choose_language(session, locale)
    program.sign_in(server.login(name))
    wait_tasks_page(session)
    return program, session, token, user_id


def test_a_pomodoro_linked_to_a_task_ends_at_its_planned_instant_with_the_window_hidden(build, root, server):
    program, session, token, user_id = signed_in(build, root, server, "e2e-focus")
    task_id = seed_task(server, user_id, "Write the chapter", due_at=iso_local(datetime.date.today(), "23:00"))
    try:
        find(session, f"//*[@data-task-id='{task_id}']", what="the seeded task in the list")
        click(session, find(session, "//nav" + by_label("Focus"), what="the rail's focus entry"))
        page = "//*[@data-testid='focus-page']"
        click(session, find(session, page + "//button[normalize-space(.)='Focus']", what="the target button"))
        click(session, find(session, "//*[@role='option'][normalize-space(.)='Write the chapter']", what="the task in the picker"))
        click(session, find(session, page + "//button[@title='Change duration']", what="the dial's time"))
        field = find(session, by_label("Focus minutes"), what="the minutes field")
        # Clearing through WebDriver would blur (and so close) the field: erase by keys instead.
        type_text(session, field, BACKSPACE * 3 + "1" + ENTER)
        find(session, page + "//button[@title='Change duration'][normalize-space(.)='01:00']", what="one minute on the dial")
        click(session, find(session, page + "//button[normalize-space(.)='Start']"))

        sessions = lambda: server_entities(server, token, "focus_session")  # noqa: E731
        record = wait_for(lambda: next(iter(sessions().values()), None), what="the session on the server")
        assert record["task_id"] == task_id and record["status"] == "running" and record["planned_minutes"] == 1, record
        session_id = next(iter(sessions()))
        find(session, page + "//*[@data-testid='focus-live-block']", what="the live timeline block")
        shot(session, "focus-running-en.png")

        click(session, find(session, "//nav" + by_label("Tasks")))
        pill = find(session, "//*[@data-testid='focus-return-pill']", what="the return pill on the tasks page")
        label = session.call("GET", f"/element/{pill}/text")
        # The remaining time of the one-minute pomodoro, rounded up: 01:00 right after the start.
        minutes, seconds = map(int, label.strip().split(":"))
        assert 0 < minutes * 60 + seconds <= 60, label
        find(session, "//nav//*[@data-testid='focus-running']", what="the rail's focus dot")

        main = wait_for(lambda: window_titled(build, session, "Tovimar"), what="the main window")
        xwindows(build, "close", str(main["id"]))
        wait_for(lambda: not window_titled(build, session, "Tovimar")["viewable"], what="the main window to hide")
        started = parse(record["started_at"])
        done = wait_for(lambda: (lambda r: r if r and r["status"] == "completed" else None)(sessions().get(session_id)),
                        timeout=100, interval=0.5, what="the session finished on the server")
        assert parse(done["ended_at"]) == started + datetime.timedelta(minutes=1), done
        assert done["actual_seconds"] == 60, done
        # Finished while hidden, so the check ran on time and not only when the window came back.
        assert not window_titled(build, session, "Tovimar")["viewable"]
    finally:
        program.close()


def test_a_habit_checked_in_today_shows_its_streak_on_the_server_and_the_page(build, root, server):
    program, session, token, user_id = signed_in(build, root, server, "e2e-habit")
    try:
        click(session, find(session, "//nav" + by_label("Habits"), what="the rail's habits entry"))
        click(session, find(session, by_label("New habit"), what="the new-habit button"))
        type_text(session, find(session, by_label("Habit name"), what="the name field"), "Read a chapter")
        click(session, find(session, "//button[normalize-space(.)='Create habit']"))
        checks = "//button[starts-with(@aria-label, 'Check in for Read a chapter on')]"
        find(session, checks, what="the habit's check buttons")
        habit_id = wait_for(lambda: next((k for k, v in server_entities(server, token, "habit").items()
                                          if v.get("name") == "Read a chapter"), None), what="the habit on the server")
        buttons = [next(iter(item.values())) for item in session.call("POST", "/elements", {"using": "xpath", "value": checks})]
        # A run that crosses midnight may check in on either side of it.
        before = datetime.date.today().isoformat()
        click(session, buttons[-1])
        days = {before, datetime.date.today().isoformat()}
        wait_for(lambda: any(c.get("habit_id") == habit_id and c.get("checkin_date") in days and c.get("count", 0) > 0
                             for c in server_entities(server, token, "habit_checkin").values()), what="today's check-in on the server")
        find(session, "//*[contains(., '1-day streak')]", what="the streak on the card")
        find(session, "//*[@data-ring-state='done']", what="today's ring done")
        shot(session, "habits-en.png")
    finally:
        program.close()


def open_stats(session):
    # The statistics page is not pinned to the rail by default; its address is.
    session.execute("window.location.hash = '#/stats'")


def canvas_order(session):
    return session.execute("return [...document.querySelectorAll('[data-widget-id]')].map((e) => e.dataset.widgetId)")


# Records every order the canvas shows from now on, so a later check sees a layout that was shown
# only for a moment.
WATCH_CANVAS = """
const orders = window.__tovimarCanvasOrders = [];
const record = () => {
  const order = [...document.querySelectorAll('[data-widget-id]')].map((e) => e.dataset.widgetId);
  if (JSON.stringify(orders[orders.length - 1]) !== JSON.stringify(order)) orders.push(order);
};
new MutationObserver(record).observe(document.body, {childList: true, subtree: true});
record();
"""

UNSENT_PREFERENCES = """
return Object.keys(localStorage).some((key) => key.startsWith('tovimar-pending-preferences:'));
"""


def test_a_statistics_tile_added_moved_and_removed_keeps_the_layout_after_a_restart(build, root, server):
    program, session, token, user_id = signed_in(build, root, server, "e2e-stats")
    try:
        open_stats(session)
        find(session, "//*[@data-widget-id='heat-habits']", what="the default canvas")
        click(session, find(session, "//button[normalize-space(.)='Add chart']"))
        click(session, find(session, "//*[@role='menuitem'][normalize-space(.)='Key figure']"))
        click(session, find(session, "//*[@role='dialog']//button[normalize-space(.)='Save']", what="the editor's save"))
        wait_for(lambda: len(canvas_order(session)) == 7, what="the new tile")
        added = canvas_order(session)[-1]
        assert added.startswith("w-"), added
        click(session, find(session, "//button[normalize-space(.)='Edit']"))
        click(session, find(session, f"//*[@data-widget-id='{added}']" + by_label("Move up")))
        session.execute(WATCH_CANVAS)
        click(session, find(session, "//*[@data-widget-id='kpi-focus']" + by_label("Delete chart")))
        expected = ["kpi-tasks", "kpi-habits", "bar-focus", "donut-tasks", added, "heat-habits"]
        wait_for(lambda: canvas_order(session) == expected, what="the rearranged canvas")
        shot(session, "stats-en.png")

        def saved():
            # The canvas is the list of tiles somewhere in the preference record.
            def tiles(value):
                if isinstance(value, list) and value and all(isinstance(w, dict) and "metric" in w for w in value):
                    return [w["id"] for w in value]
                children = value.values() if isinstance(value, dict) else value if isinstance(value, list) else []
                return next((found for found in map(tiles, children) if found), None)
            return tiles(list(server_entities(server, token, "user_preference").values()))
        wait_for(lambda: saved() == expected, what="the layout in the account")
        wait_for(lambda: not session.execute(UNSENT_PREFERENCES), what="the page to take the layout as sent")
        # The server's answers to the earlier changes arrive meanwhile; none may bring an older
        # layout back on screen.
        orders = session.execute("return window.__tovimarCanvasOrders")
        shown = orders[orders.index(expected):]
        assert all(order == expected for order in shown), f"the canvas went back to an older layout: {shown}"
        program.close()

        session = program.start()
        wait_tasks_page(session)
        open_stats(session)
        wait_for(lambda: canvas_order(session) == expected, what="the layout after the restart")
    finally:
        program.close()


SAVE_THEME = """
const [url, theme, done] = arguments;
import(url).then((data) => data.savePreferences({theme})).then(() => done(null), (error) => done(String(error)));
"""


def seed(server, user_id, entity_type, payload):
    entity_id = str(uuid.uuid4())
    server.ok("POST", "/__test__/records", {"user_id": user_id, "entity_type": entity_type, "entity_id": entity_id,
                                            "payload": payload})
    return entity_id


def seed_week(server, user_id):
    """A list, tasks due over the last week (some done), focus sessions and three habits with a
    few weeks of check-ins, so every page and chart has something to draw."""
    today = datetime.date.today()
    work = seed(server, user_id, "project", {"name": "Work", "color_hex": "#5A4FD8", "sort_order": 1,
                                             "is_folder": False, "parent_id": None, "icon": None})
    titles = ["Write the chapter", "Review the draft", "Call the printer", "Plan the launch", "Send invoices",
              "Book the venue", "Update the index"]
    tasks = []
    for i, title in enumerate(titles):
        day = today - datetime.timedelta(days=i % 5)
        done = i % 3 != 0
        tasks.append(seed_task(server, user_id, title, due_at=iso_local(day, "23:00"), project_id=work if i % 2 else None,
                               status="completed" if done else "todo",
                               completed_at=iso_local(day, "18:00") if done else None))
    for i in range(6):
        day = today - datetime.timedelta(days=i)
        minutes = 25 + 10 * (i % 3)
        started = datetime.datetime.combine(day, datetime.time(8 + i, 0)).astimezone()
        ended = started + datetime.timedelta(minutes=minutes)
        iso = lambda moment: moment.astimezone(datetime.timezone.utc).isoformat().replace("+00:00", "Z")  # noqa: E731
        seed(server, user_id, "focus_session", {"task_id": tasks[i % len(tasks)] if i % 2 == 0 else None, "mode": "pomodoro",
                                                "status": "completed", "planned_minutes": minutes,
                                                "actual_seconds": minutes * 60, "note": None,
                                                "started_at": iso(started), "ended_at": iso(ended)})
    for index, (name, color, target) in enumerate([("Read a chapter", "#2DBE60", 1), ("Drink water", "#5A4FD8", 4),
                                                   ("Stretch", "#F59E0B", 1)]):
        habit = seed(server, user_id, "habit", {"name": name, "icon": "", "color_hex": color, "sort_order": index,
                                                "frequency_json": {"schedule": "daily"}, "target_count": target,
                                                "reminder_time": None, "archived_at": None})
        for back in range(1 if index == 2 else 0, 40):
            if (back * (index + 3)) % 7 in (2, 5):
                continue
            seed(server, user_id, "habit_checkin", {"habit_id": habit, "checkin_date": (today - datetime.timedelta(days=back)).isoformat(),
                                                    "timezone": "UTC", "count": target if back else max(1, target // 2),
                                                    "note": None})


def set_theme(program, session, theme):
    url = wait_for(lambda: program.module_url("preferencesStore"), what="the page's data access")
    # A view transition leaves the window's snapshot black under the automation session.
    session.execute("document.startViewTransition = undefined")
    error = session.execute_async(SAVE_THEME, url, theme)
    assert error is None, error
    wait_for(lambda: session.execute("return document.documentElement.classList.contains('dark')") == (theme == "dark"),
             what=f"the {theme} theme")


def start_one_minute_pomodoro(session, task_title):
    page = "//*[@data-testid='focus-page']"
    click(session, find(session, page + "//button[normalize-space(.)='Focus']", what="the target button"))
    click(session, find(session, f"//*[@role='option'][normalize-space(.)='{task_title}']", what="the task in the picker"))
    click(session, find(session, page + "//button[@title='Change duration']", what="the dial's time"))
    type_text(session, find(session, by_label("Focus minutes"), what="the minutes field"), BACKSPACE * 3 + "1" + ENTER)
    find(session, page + "//button[@title='Change duration'][normalize-space(.)='01:00']", what="one minute on the dial")
    click(session, find(session, page + "//button[normalize-space(.)='Start']"))
    find(session, page + "//*[@data-testid='focus-live-block']", what="the running session")


@screenshot_test
def test_screenshots_of_focus_habits_and_statistics(build, root, server):
    """Only with TOVIMAR_SHOTS: the focus page running and finished, the habits page and the
    statistics canvas, light and dark, in both languages."""
    os.makedirs(SHOTS, exist_ok=True)
    name = "e2e-shots"
    user_id = server.create_user(name)
    seed_week(server, user_id)
    program = Program(build, os.path.join(root, "program"))
    session = program.start()
    try:
        choose_language(session, "en-US")
        program.sign_in(server.login(name))
        wait_tasks_page(session)
        themes = ("light", "dark")
        complete = {"en-US": "Focus complete", "zh-CN": "专注完成"}
        for language in ("en-US", "zh-CN"):
            reload_in(session, language)
            tag = language[:2]
            for route, what in (("habits", "//*[@data-ring-state]"), ("stats", "//*[@data-widget-id='heat-habits']")):
                session.execute("window.location.hash = arguments[0]", f"#/{route}")
                find(session, what, what=f"the {route} page")
                for theme in themes:
                    set_theme(program, session, theme)
                    shot(session, f"{route}-{theme}-{tag}.png")
                    if route == "stats":
                        # The donut and the heatmap are below the fold.
                        session.execute("const page = document.querySelector(\"[data-testid='stats-page']\");"
                                        "page.scrollTop = page.scrollHeight")
                        shot(session, f"{route}-lower-{theme}-{tag}.png")
                        session.execute("document.querySelector(\"[data-testid='stats-page']\").scrollTop = 0")
        # One pomodoro per language: running in both themes, then finished in both themes.
        for language in ("en-US", "zh-CN"):
            tag = language[:2]
            reload_in(session, "en-US")
            session.execute("window.location.hash = '#/focus'")
            start_one_minute_pomodoro(session, "Plan the launch")
            if language != "en-US":
                reload_in(session, language)
                session.execute("window.location.hash = '#/focus'")
                find(session, "//*[@data-testid='focus-live-block']", what="the running session after the reload")
            for theme in themes:
                set_theme(program, session, theme)
                shot(session, f"focus-running-{theme}-{tag}.png")
            find(session, f"//*[normalize-space(.)='{complete[language]}']", timeout=100, what="the finished session")
            for theme in themes:
                set_theme(program, session, theme)
                shot(session, f"focus-finished-{theme}-{tag}.png")
    finally:
        program.close()


if __name__ == "__main__":
    sys.exit(run_suite("focus", globals()))
