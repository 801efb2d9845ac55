"""End-to-end tests of the calendar page in the real program against the development planner server:
a drag on empty time creates a block through the creation sheet, the block is moved to another day
and resized, completed and reopened by undo; the week pages by the toolbar and the sideways wheel;
the month, year, agenda and timeline views show seeded tasks; a change made on another device
appears in the open week. Each write is checked on the server."""

import datetime
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from data_sync import DevServer, Program  # noqa: E402
from tasks import by_label, choose_language, click, debug_dump, find, iso_local, seed_task, server_tasks, task_titled, type_text  # noqa: E402
from fixture import run_suite  # noqa: E402
from webdriver import wait_for  # noqa: E402


def open_calendar(session):
    session.execute("window.location.hash = '/calendar'")
    return find(session, "//*[@data-testid='calendar-page']", what="the calendar page")


def rect(session, css):
    got = session.execute(
        "const el = document.querySelector(arguments[0]); if (!el) return null;"
        "const r = el.getBoundingClientRect(); return {x: r.left, y: r.top, w: r.width, h: r.height};", css)
    assert got, f"no element {css}"
    return got


def hour_point(session, day, minute, within=0.0):
    """Client point inside `day`'s column at the top of the hour row of `minute` plus a share of it."""
    row = rect(session, f"[data-column='{day}'] [data-hour='{minute}']")
    return int(row["x"] + row["w"] / 2), int(row["y"] + 2 + within * row["h"])


def drag(session, start, end, steps=8):
    """A mouse drag as a person makes it: press, several moves, release."""
    moves = [{"type": "pointerMove", "duration": 0, "x": start[0], "y": start[1]},
             {"type": "pointerDown", "button": 0}]
    for i in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * i // steps
        y = start[1] + (end[1] - start[1]) * i // steps
        moves.append({"type": "pointerMove", "duration": 16, "x": x, "y": y})
    moves += [{"type": "pause", "duration": 50}, {"type": "pointerUp", "button": 0}]
    session.call("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": moves}]})
    session.call("DELETE", "/actions")


def local_of(iso):
    return datetime.datetime.fromisoformat(iso.replace("Z", "+00:00")).astimezone()


def anchor(session):
    return session.execute("return document.querySelector('[data-testid=calendar-page]').dataset.anchor")


def choose_view(session, label):
    click(session, find(session, "//button[@aria-haspopup='menu']", what="the view menu button"))
    click(session, find(session, f"//*[@role='menuitemradio'][.//span[text()='{label}']]", what=f"the {label} item"))


def week_days(today):
    monday = today - datetime.timedelta(days=today.weekday())
    return [monday + datetime.timedelta(days=i) for i in range(7)]


def test_plan_a_block_by_pointer_and_find_it_on_the_server(build, root, server):
    name = "e2e-calendar-plan"
    user_id = server.create_user(name)
    token = server.login(name)["access_token"]
    today = datetime.date.today()
    days = week_days(today)
    first, second = (today, today + datetime.timedelta(days=1)) if today.weekday() < 6 else (today - datetime.timedelta(days=1), today)
    program = Program(build, os.path.join(root, "program"))
    session = None
    try:
        session = program.start()
        choose_language(session, "en-US")
        program.sign_in(server.login(name))
        open_calendar(session)
        find(session, f"//*[@data-column='{days[0].isoformat()}']", what="the week's first column")

        # Drag on empty time from 10:00 to 11:30 and create the block in the sheet.
        drag(session, hour_point(session, first.isoformat(), 600, 0.05), hour_point(session, first.isoformat(), 660, 0.5))
        title = find(session, "//*[@data-testid='block-creation']//input[@aria-label='Task title']", what="the creation sheet")
        type_text(session, title, "Deep work")
        click(session, find(session, "(//*[@data-testid='block-creation']//button[@type='submit'])[last()]"))
        record = wait_for(lambda: task_titled(server, token, "Deep work"), what="the new block on the server")
        start, end = local_of(record["start_at"]), local_of(record["end_at"])
        assert (start.date(), start.strftime("%H:%M"), end.strftime("%H:%M")) == (first, "10:00", "11:30"), record
        assert record["reminder_offsets_json"] == [0, 5], record
        task_id = next(k for k, v in server_tasks(server, token).items() if v.get("title") == "Deep work")

        # Move it to the next day at 14:00 (the grip point keeps its offset into the block).
        block = f"[data-task-id='{task_id}']"
        find(session, f"//*[@data-task-id='{task_id}']", what="the block in the grid")
        box = rect(session, block)
        grip = (int(box["x"] + box["w"] / 2), int(box["y"] + 8))
        target = hour_point(session, second.isoformat(), 840, 0.0)
        drag(session, grip, (target[0], target[1] + 6))
        moved = wait_for(lambda: (lambda r: r if r and local_of(r["start_at"]).date() == second else None)(task_titled(server, token, "Deep work")),
                         what="the moved block on the server")
        start, end = local_of(moved["start_at"]), local_of(moved["end_at"])
        assert (start.strftime("%H:%M"), end.strftime("%H:%M")) == ("14:00", "15:30"), moved
        assert moved["timezone"], moved

        # Resize its end by an hour.
        wait_for(lambda: session.execute("return !document.querySelector('[data-landing]')"), what="the landing to finish")
        handle = rect(session, f"{block} [data-resize='end']")
        point = (int(handle["x"] + handle["w"] / 2), int(handle["y"] + handle["h"] / 2))
        row = rect(session, f"[data-column='{second.isoformat()}'] [data-hour='900']")
        drag(session, point, (point[0], int(point[1] + row["h"])))
        resized = wait_for(lambda: (lambda r: r if r and local_of(r["end_at"]).strftime("%H:%M") == "16:30" else None)(task_titled(server, token, "Deep work")),
                           what="the resized block on the server")
        assert local_of(resized["start_at"]).strftime("%H:%M") == "14:00", resized

        # Complete it from the block, then undo within the toast's time.
        wait_for(lambda: session.execute("return !document.querySelector('[data-landing]')"), what="the landing to finish")
        box = rect(session, block)
        session.call("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                                                        "actions": [{"type": "pointerMove", "duration": 0, "x": int(box["x"] + box["w"] / 2), "y": int(box["y"] + 10)}]}]})
        click(session, find(session, by_label("Complete Deep work")))
        wait_for(lambda: task_titled(server, token, "Deep work")["status"] == "completed", what="the completion on the server")
        click(session, find(session, "//button[text()='Undo']", what="the undo button"))
        wait_for(lambda: task_titled(server, token, "Deep work")["status"] == "todo", what="the undo on the server")

        # A change made on another device appears in the open week.
        seed_task(server, user_id, "From the phone", start_at=iso_local(first, "16:00"), end_at=iso_local(first, "17:00"), due_at=iso_local(first, "16:00"))
        find(session, "//*[@data-task-id][.//span[text()='From the phone']]", what="the remote block in the open week", timeout=30)
    except Exception:
        if session:
            debug_dump(session, root)
        raise
    finally:
        program.close()


def test_paging_and_the_other_views(build, root, server):
    name = "e2e-calendar-views"
    user_id = server.create_user(name)
    today = datetime.date.today()
    seed_task(server, user_id, "Seeded block", start_at=iso_local(today, "09:00"), end_at=iso_local(today, "10:00"), due_at=iso_local(today, "09:00"))
    program = Program(build, os.path.join(root, "program"))
    session = None
    try:
        session = program.start()
        choose_language(session, "en-US")
        program.sign_in(server.login(name))
        open_calendar(session)
        find(session, "//*[@data-task-id][.//span[text()='Seeded block']]", what="the seeded block in the week")

        # The toolbar pages a week forward and back.
        start = anchor(session)
        click(session, find(session, by_label("Next")))
        wait_for(lambda: anchor(session) == (datetime.date.fromisoformat(start) + datetime.timedelta(days=7)).isoformat(), what="a page forward")
        click(session, find(session, by_label("Previous")))
        wait_for(lambda: anchor(session) == start, what="a page back")

        # A sideways wheel over the grid turns one page; a vertical one does not.
        wheel = ("const el = document.querySelector('[data-testid=time-grid-scroll]');"
                 "el.dispatchEvent(new WheelEvent('wheel', {deltaX: arguments[0], deltaY: arguments[1], bubbles: true, cancelable: true}));")
        session.execute(wheel, 0, 120)
        assert anchor(session) == start
        session.execute(wheel, 60, 0)
        wait_for(lambda: anchor(session) == (datetime.date.fromisoformat(start) + datetime.timedelta(days=7)).isoformat(), what="a wheel page")
        click(session, find(session, "//button[text()='Today']"))
        wait_for(lambda: anchor(session) == today.isoformat(), what="back to today")

        choose_view(session, "Month view")
        find(session, f"//*[@data-testid='month-grid']//button[@data-date='{today.isoformat()}'][.//span[text()='Seeded block']]", what="the block in the month grid")
        choose_view(session, "Year view")
        find(session, f"//*[@data-testid='year-view']//button[@data-year-day='{today.isoformat()}'][@data-in-month='true']", what="today in the year view")
        choose_view(session, "Agenda view")
        find(session, f"//*[@data-agenda-day='{today.isoformat()}']//*[text()='Seeded block']", what="the block in the agenda")
        choose_view(session, "Timeline")
        find(session, "//*[@data-testid='timeline-view']//*[@data-timeline-bar][text()='Seeded block']", what="the bar in the timeline")
    except Exception:
        if session:
            debug_dump(session, root)
        raise
    finally:
        program.close()


if __name__ == "__main__":
    sys.exit(run_suite("calendar", globals()))
