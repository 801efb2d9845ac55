"""End-to-end tests of the focus page in the real program against the development planner server:
a one-minute pomodoro linked to a task, the return pill on another page, and the session finished
at its planned end on the server while the main window is hidden."""

import datetime
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from data_sync import DevServer, Program  # noqa: E402
from reminders import window_titled, xwindows  # noqa: E402
from tasks import (by_label, choose_language, click, find, iso_local, screenshot,  # noqa: E402
                   seed_task, server_entities, type_text, wait_tasks_page)
from fixture import run_suite  # noqa: E402
from webdriver import WebDriverError, wait_for  # noqa: E402

ENTER = "\ue007"
BACKSPACE = "\ue003"
SHOTS = os.environ.get("TOVIMAR_SHOTS")


def parse(iso):
    return datetime.datetime.fromisoformat(iso.replace("Z", "+00:00"))


def shot(session, name):
    if SHOTS:
        time.sleep(1)
        screenshot(session, os.path.join(SHOTS, name))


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


if __name__ == "__main__":
    sys.exit(run_suite("focus", globals()))
