"""End-to-end tests of the tasks page in the real program against the development planner server:
quick add in both languages, completing with undo, rolling overdue tasks over to today and undoing
it, editing a task in its detail (title, subtask, reminder through the picker), a file attached in
the detail and opened again (saved in the download folder, the page saying where), and a change
made on another device appearing in the open list. Each step is checked on the server."""

import base64
import datetime
import os
import sys
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from data_sync import DevServer, Program  # noqa: E402
from fixture import own_download_folder, run_suite  # noqa: E402
from webdriver import WebDriverError, wait_for  # noqa: E402

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"  # the W3C WebDriver element reference key

ENTER = "\ue007"


# ---- page helpers: find, click and type as a person would, through WebDriver ----

def find_all(session, xpath):
    return [next(iter(item.values())) for item in session.call("POST", "/elements", {"using": "xpath", "value": xpath})]


def find(session, xpath, what=None, timeout=20.0):
    return wait_for(lambda: (find_all(session, xpath) or [None])[0], timeout=timeout, what=what or xpath)


def click(session, element):
    session.call("POST", f"/element/{element}/click", {})


def type_text(session, element, text):
    session.call("POST", f"/element/{element}/value", {"text": text})


def clear(session, element):
    # Select all and delete, as a person would: WebDriver's own clear empties the field without
    # the input event React listens to, so the next render can write the old text back.
    session.call("POST", f"/element/{element}/value", {"text": "\ue009a\ue000\ue003"})
    wait_for(lambda: session.execute("return arguments[0].value", {ELEMENT: element}) == "", what="the field to be empty")


def by_label(label):
    return f"//*[@aria-label={xpath_text(label)}]"


def xpath_text(text):
    if "'" not in text:
        return f"'{text}'"
    return "concat('" + "', \"'\", '".join(text.split("'")) + "')"


def choose_language(session, locale):
    """Chooses the page's language as the language setting stores it on this device, then reloads."""
    session.execute("localStorage.setItem('tovimar.language', arguments[0]);"
                    "localStorage.setItem('tovimar.language:local', JSON.stringify({preference: arguments[0], updatedAt: Date.now()}));",
                    locale)
    session.call("POST", "/refresh", {})
    session.switch_to_page("desktop.html")


def main_window_id():
    """The X window of the main window: the program's largest window other than the widget and
    the automation session's own blank window (named "tovimar")."""
    import re
    import subprocess
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, check=False).stdout
    found = [(int(w) * int(h), wid) for wid, name, w, h in re.findall(r'(0x[0-9a-f]+) "([^"]*)": \("tovimar" "Tovimar"\)\s+(\d+)x(\d+)', tree)
             if name != "tovimar" and "Widget" not in name and "小组件" not in name]
    return max(found)[1] if found else "root"


def screenshot(session, path):
    """The main window as it is now (WebDriver's own screenshot waits forever on this view)."""
    import subprocess
    subprocess.run(["import", "-window", main_window_id(), path], check=False, timeout=30)


def wait_tasks_page(session):
    return find(session, "//input[@type='search']", what="the tasks page")


def quick_add_input(session):
    return find(session, "//form//input[not(@type)]", what="the quick-add input")


def server_tasks(server, token):
    """Live task records on the server by id (the change log's latest payloads)."""
    records = {}
    for change in server.pull_all(token)[0]:
        if change["entity_type"] != "task":
            continue
        if change["op"] == "upsert":
            records[change["entity_id"]] = change["payload"]
        else:
            records.pop(change["entity_id"], None)
    return records


def server_entities(server, token, entity_type):
    records = {}
    for change in server.pull_all(token)[0]:
        if change["entity_type"] != entity_type:
            continue
        if change["op"] == "upsert":
            records[change["entity_id"]] = change["payload"]
        else:
            records.pop(change["entity_id"], None)
    return records


def task_titled(server, token, title):
    return next((r for r in server_tasks(server, token).values() if r.get("title") == title), None)


def local_day(iso):
    return datetime.datetime.fromisoformat(iso.replace("Z", "+00:00")).astimezone().date()


def local_clock(iso):
    return datetime.datetime.fromisoformat(iso.replace("Z", "+00:00")).astimezone().strftime("%H:%M")


def debug_dump(session, root):
    """A screenshot and the page's text, for a failing run."""
    try:
        screenshot(session, os.path.join(os.environ.get("TASKS_E2E_SHOTS", "/tmp"), "tasks-e2e-failure.png"))
        print(session.execute("return navigator.language + ' | ' + document.documentElement.lang + ' | ' + "
                              "[...document.querySelectorAll('form input')].map((i) => i.value).join(' / ')"))
        print(session.execute("return document.body.innerText.slice(0, 1200)"))
    except Exception:
        pass


def started(build, root, server, name, locale=None):
    server.create_user(name)
    token = server.login(name)["access_token"]
    program = Program(build, os.path.join(root, "program"))
    session = program.start()
    choose_language(session, locale or "en-US")
    program.sign_in(server.login(name))
    wait_tasks_page(session)
    return program, session, token


# ---- tests ----

QUICK_ADDS = [
    # (language, typed text, title, days from today, start time, repeat, tag)
    ("zh-CN", "明天 15:00 开会 #工作", "开会", 1, "15:00", None, "工作"),
    ("zh-CN", "每周一 9:30 例会", "例会", None, "09:30", {"freq": "weekly", "interval": 1, "byday": ["MO"]}, None),
    ("en-US", "tomorrow 8:05 standup #Work", "standup", 1, "08:05", None, "Work"),
]


def test_quick_add_in_both_languages_reaches_the_server(build, root, server):
    for index, (locale, typed, title, days, start, rule, tag) in enumerate(QUICK_ADDS):
        program, session, token = started(build, os.path.join(root, str(index)), server, f"e2e-quick-{index}", locale)
        try:
            field = quick_add_input(session)
            click(session, field)
            type_text(session, field, typed)
            if tag:
                # The "#" word offers to create the tag; Enter chooses it and takes the word out.
                find(session, "//*[@role='listbox']//*[@role='option']", what="the tag suggestions")
                type_text(session, field, ENTER)
                find(session, "//form//span[normalize-space(.)=" + xpath_text(tag) + "]", what="the chosen tag chip")
            find(session, "//form//span[contains(., '" + ("已识别" if locale == "zh-CN" else "Detected") + "')]",
                 what="the detected schedule chip")
            type_text(session, field, ENTER)
            record = wait_for(lambda: task_titled(server, token, title), what=f"the task {title!r} on the server")
            assert local_clock(record["start_at"]) == start, record
            if days is not None:
                assert local_day(record["due_at"]) == datetime.date.today() + datetime.timedelta(days=days), record
            if rule:
                assert record["rrule_json"] == rule, record
            if tag:
                tags = server_entities(server, token, "tag")
                names = {tags[t]["name"] for t in record["tag_ids_json"] if t in tags}
                assert names == {tag}, (names, record)
            # Added on Today: the default reminders come along.
            assert record["reminder_offsets_json"] == [0, 5], record
            # The composer is empty again.
            left = session.execute("return document.querySelector('form input:not([type])').value")
            assert left == "", left
        except Exception:
            debug_dump(session, root)
            raise
        finally:
            program.close()


def seed_task(server, token_user_id, title, **fields):
    task_id = str(uuid.uuid4())
    payload = {"title": title, "status": "todo", "priority": 0, "tag_ids_json": [], "reminder_offsets_json": [],
               "timezone": "UTC", "is_all_day": False, "sort_order": 1}
    payload.update(fields)
    server.ok("POST", "/__test__/records", {"user_id": token_user_id, "entity_type": "task", "entity_id": task_id,
                                            "payload": payload})
    return task_id


def iso_local(day, clock="09:30"):
    hours, minutes = map(int, clock.split(":"))
    moment = datetime.datetime.combine(day, datetime.time(hours, minutes)).astimezone()
    return moment.astimezone(datetime.timezone.utc).isoformat().replace("+00:00", "Z")


def test_complete_with_undo_and_roll_overdue_over_and_back(build, root, server):
    name = "e2e-complete"
    user_id = server.create_user(name)
    token = server.login(name)["access_token"]
    today = datetime.date.today()
    done_id = seed_task(server, user_id, "Water the plants", due_at=iso_local(today))
    late = [seed_task(server, user_id, f"Late {i}", due_at=iso_local(today - datetime.timedelta(days=2 + i)))
            for i in range(2)]
    program = Program(build, os.path.join(root, "program"))
    try:
        session = program.start()
        choose_language(session, "en-US")
        program.sign_in(server.login(name))
        wait_tasks_page(session)

        click(session, find(session, by_label("Complete Water the plants")))
        wait_for(lambda: server_tasks(server, token)[done_id]["status"] == "completed", what="the completion on the server")
        click(session, find(session, "//button[starts-with(@aria-label, 'Undo')]", what="the undo button"))
        wait_for(lambda: server_tasks(server, token)[done_id]["status"] == "todo", what="the undo on the server")
        find(session, by_label("Complete Water the plants"), what="the task back among the open ones")

        before = {task_id: server_tasks(server, token)[task_id]["due_at"] for task_id in late}
        click(session, find(session, "//button[normalize-space(.)='Move to today']", what="the rollover button"))
        wait_for(lambda: all(local_day(server_tasks(server, token)[t]["due_at"]) == today for t in late),
                 what="the overdue tasks moved to today on the server")
        for task_id in late:
            assert local_clock(server_tasks(server, token)[task_id]["due_at"]) == "09:30"
        click(session, find(session, "//button[starts-with(@aria-label, 'Undo')]", what="the rollover's undo"))
        wait_for(lambda: all(server_tasks(server, token)[t]["due_at"] == before[t] or
                             local_day(server_tasks(server, token)[t]["due_at"]) == local_day(before[t]) for t in late),
                 what="the rollover undone on the server")
    finally:
        program.close()


def test_detail_edits_reach_the_server_and_remote_changes_appear(build, root, server):
    name = "e2e-detail"
    user_id = server.create_user(name)
    token = server.login(name)["access_token"]
    task_id = seed_task(server, user_id, "Draft the plan", due_at=iso_local(datetime.date.today(), "10:00"))
    program = Program(build, os.path.join(root, "program"))
    try:
        session = program.start()
        choose_language(session, "en-US")
        program.sign_in(server.login(name))
        wait_tasks_page(session)

        click(session, find(session, f"//*[@data-task-id='{task_id}']", what="the task row"))
        title = find(session, "//textarea[@aria-label='Task title']", what="the detail's title")
        clear(session, title)
        type_text(session, title, "Draft the final plan")
        # Leaving the field saves it.
        click(session, find(session, "//textarea[@aria-label='Add a description']"))
        wait_for(lambda: server_tasks(server, token)[task_id]["title"] == "Draft the final plan", what="the new title")

        subtask = find(session, "//input[@aria-label='Add a subtask']")
        type_text(session, subtask, "Collect numbers" + ENTER)
        wait_for(lambda: any(s.get("title") == "Collect numbers" and s.get("task_id") == task_id
                             for s in server_entities(server, token, "subtask").values()), what="the subtask on the server")

        click(session, find(session, "//button[starts-with(@aria-label, 'Reminder:')]", what="the reminder row"))
        click(session, find(session, "//div[@role='dialog']//button[.//span[normalize-space(.)='Reminder']]",
                            what="the picker's reminder row"))
        click(session, find(session, "//div[@role='dialog']//button[normalize-space(.)='15 min before']",
                            what="the 15-minute reminder"))
        click(session, find(session, "//div[@role='dialog']//button[normalize-space(.)='Confirm']", what="confirm"))
        wait_for(lambda: 15 in (server_tasks(server, token)[task_id].get("reminder_offsets_json") or []),
                 what="the reminder on the server")

        # Another device renames another task: the open list shows it.
        other = seed_task(server, user_id, "From another device", due_at=iso_local(datetime.date.today()))
        find(session, f"//*[@data-task-id='{other}']", what="the other device's task in the list")
        server.ok("POST", "/__test__/records", {"user_id": user_id, "entity_type": "task", "entity_id": other,
                                                "payload": {"title": "Renamed elsewhere", "status": "todo",
                                                            "due_at": iso_local(datetime.date.today())}})
        find(session, f"//*[@data-task-id='{other}'][contains(., 'Renamed elsewhere')]", what="the rename in the list")
    finally:
        program.close()


SET_FILE = """
const [name, data] = arguments;
const input = document.querySelector('aside input[type=file]');
const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
const transfer = new DataTransfer();
transfer.items.add(new File([bytes], name, {type: 'text/plain'}));
input.files = transfer.files;
input.dispatchEvent(new Event('change', {bubbles: true}));
"""


def test_a_file_attached_in_the_detail_uploads_and_opens_into_the_download_folder(build, root, server):
    downloads, shown = own_download_folder(root)
    content = "packing list — 行李清单\n".encode("utf-8")
    program, session, token = started(build, root, server, "e2e-attach")
    try:
        user_id = server.login("e2e-attach")["user"]["id"]
        task_id = seed_task(server, user_id, "Pack the bags", due_at=iso_local(datetime.date.today(), "10:00"))
        click(session, find(session, f"//*[@data-task-id='{task_id}']", what="the task row"))
        find(session, "//aside//button[normalize-space(.)='Add file']", what="the detail's add-file button")
        session.execute(SET_FILE, "packing.txt", base64.b64encode(content).decode())
        # The file shows in the list at once (uploading, or already the attachment), then as the
        # attachment the server made of it.
        find(session, "//aside//li[contains(., 'packing.txt')]", what="the chosen file in the list")
        attachment = find(session, "//aside//li//button[normalize-space(.)='packing.txt']", what="the attachment")
        assert any(a.get("task_id") == task_id and a.get("filename") == "packing.txt"
                   for a in server_entities(server, token, "attachment").values())
        assert not find_all(session, "//aside//*[@role='progressbar']")

        click(session, attachment)
        saved = os.path.join(downloads, "packing.txt")
        wait_for(lambda: os.path.exists(saved) and not any(n.endswith(".wkdownload") for n in os.listdir(downloads)),
                 timeout=30, what="the opened file in the download folder")
        with open(saved, "rb") as f:
            assert f.read() == content
        find(session, f"//*[@role='alert'][contains(., {xpath_text(f'Saved packing.txt to {shown}')})]", what="where the file went")
    finally:
        program.close()


if __name__ == "__main__":
    sys.exit(run_suite("tasks", globals()))
