"""End-to-end tests of the focus page in the real program against the development planner server:
a one-minute pomodoro linked to a task, the return pill on another page, and the session finished
at its planned end on the server while the main window is hidden."""

import datetime
import os
import shutil
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from data_sync import DevServer, Program  # noqa: E402
from reminders import window_titled, xwindows  # noqa: E402
from tasks import (by_label, choose_language, click, find, iso_local, screenshot,  # noqa: E402
                   seed_task, server_entities, type_text, wait_tasks_page)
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
        assert label.strip()[:2] == "00", label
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


TESTS = [value for name, value in sorted(globals().items()) if name.startswith("test_")]


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    only = sys.argv[2] if len(sys.argv) > 2 else ""
    failures = []
    for test in [test for test in TESTS if only in test.__name__]:
        root = tempfile.mkdtemp(prefix="tovimar-focus-e2e-")
        server = None
        try:
            server = DevServer(os.path.join(root, "server"), os.path.join(root, "server.log"))
            test(build, root, server)
            print(f"PASS  {test.__name__}", flush=True)
        except (Exception, WebDriverError):
            failures.append(test.__name__)
            print(f"FAIL  {test.__name__}", flush=True)
            traceback.print_exc()
            if server:
                print("--- development server log (tail)\n" + "\n".join(server.log_lines()[-20:]), flush=True)
        finally:
            if server:
                server.close()
            shutil.rmtree(root, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
