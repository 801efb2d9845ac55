"""End-to-end tests of records with wrong-typed fields in the real program: a table of such records
reaches a signed-in main window, once in a broken server's pull answer and once written straight
into the local database (as an older build or another program could have left them). Every page
(tasks, calendar, focus, habits, stats, settings) stays drawn with the other records shown, no
page falls back to its error stand-in, and the same holds after a reload."""

import datetime
import os
import re
import sys
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from data_sync import database_name, read_database  # noqa: E402
from fixture import Program, run_suite  # noqa: E402
from tasks import by_label, choose_language, find, find_all, iso_local, seed_task, wait_tasks_page  # noqa: E402
from webdriver import wait_for  # noqa: E402

TODAY = datetime.date.today()
AT = "2025-01-01T00:00:00.000Z"
RESERVED = {"id", "version", "user_id", "created_at", "updated_at", "deleted_at"}

# ---- the records ----

# Local table of each wire type.
TABLES = {"task": "tasks", "project": "projects", "tag": "tags", "habit": "habits", "habit_checkin": "habitCheckins",
          "subtask": "subtasks", "task_comment": "taskComments", "focus_session": "focusSessions"}

# The wire keys whose local name is not the rule's.
WIRE_KEYS = {"tagIds": "tag_ids_json", "reminderOffsets": "reminder_offsets_json", "rrule": "rrule_json",
             "frequency": "frequency_json", "query": "query_json"}


def wire_key(key):
    return WIRE_KEYS.get(key) or re.sub(r"[A-Z]", lambda m: "_" + m.group(0).lower(), key)


def sound_fields(entity_type, label, ids):
    """A sound record of a type (local keys) whose visible name is `label`."""
    due = iso_local(TODAY, "09:00")
    return {
        "task": {"title": label, "content": None, "projectId": None, "priority": 1, "tagIds": [], "sortOrder": 1,
                 "status": "todo", "completedAt": None, "isAllDay": False, "startAt": due, "endAt": iso_local(TODAY, "10:00"),
                 "dueAt": due, "timezone": "UTC", "rrule": None, "reminderOffsets": []},
        "project": {"name": label, "parentId": None, "colorHex": "#3366CC", "icon": None, "sortOrder": 5, "isFolder": False},
        "tag": {"name": label, "colorHex": None, "opacity": 1, "sortOrder": 5},
        "habit": {"name": label, "icon": "sparkles", "colorHex": None, "sortOrder": 5, "frequency": {"schedule": "daily"},
                  "targetCount": 1, "reminderTime": None, "archivedAt": None},
        "habit_checkin": {"habitId": ids.get("habit"), "checkinDate": TODAY.isoformat(), "timezone": "UTC", "count": 1, "note": None},
        "subtask": {"taskId": ids.get("task"), "title": label, "isCompleted": False, "sortOrder": 5},
        "task_comment": {"taskId": ids.get("task"), "kind": "comment", "content": label},
        "focus_session": {"taskId": ids.get("task"), "mode": "pomodoro", "status": "completed", "plannedMinutes": 25,
                          "actualSeconds": 1500, "note": None, "startedAt": iso_local(TODAY, "08:00"),
                          "endedAt": iso_local(TODAY, "08:25")},
    }[entity_type]


# (type, field, wrong value, label, shown on the tasks page of today): every wrong-typed field of
# the probe and more; a label is the name the record keeps (for a task, the title the row shows).
HOSTILE = [
    ("task", "content", 42, "Content as a number", True),
    ("task", "content", ["a", "b"], "Content as a list", True),
    ("task", "content", {"text": "x"}, "Content as an object", True),
    ("task", "title", {"text": "x"}, None, False),
    ("task", "title", 7, None, False),
    ("task", "tagIds", "not-a-list", "Tags as text", True),
    ("task", "tagIds", [5, None], "Tags as numbers", True),
    ("task", "status", 5, "Status as a number", True),
    ("task", "priority", "3", "Priority as text", True),
    ("task", "isAllDay", "yes", "All-day as text", True),
    ("task", "timezone", "Mars/Olympus", "Unknown zone", True),
    ("task", "reminderOffsets", "soon", "Reminders as text", True),
    ("task", "rrule", "FREQ=DAILY", "Repeat as text", True),
    ("task", "dueAt", {"day": 1}, "Due as an object", False),
    ("task", "startAt", 1735689600000, "Start as a number", True),
    ("project", "name", 12, None, None),
    ("project", "name", {"zh": "x"}, None, None),
    ("project", "colorHex", 123, "List with a number colour", None),
    ("project", "sortOrder", "first", "List with a text order", None),
    ("project", "parentId", [1], "List with a list parent", None),
    ("tag", "name", ["x"], None, None),
    ("tag", "colorHex", {"r": 1}, "tag-object-colour", None),
    ("habit", "name", {"en": "x"}, None, None),
    ("habit", "frequency", "daily", "Habit with text schedule", None),
    ("habit", "targetCount", "two", "Habit with text target", None),
    ("habit", "icon", 5, "Habit with a number icon", None),
    ("habit_checkin", "count", "one", None, None),
    ("habit_checkin", "checkinDate", 20250101, None, None),
    ("subtask", "title", 5, None, None),
    ("subtask", "isCompleted", "yes", "Subtask done as text", None),
    ("subtask", "taskId", 7, "Subtask of a number", None),
    ("task_comment", "content", {"html": "<b>x</b>"}, None, None),
    ("task_comment", "kind", 9, "Comment of a number kind", None),
    ("focus_session", "note", 5, None, None),
    ("focus_session", "actualSeconds", "long", None, None),
    ("focus_session", "status", ["running"], None, None),
    ("focus_session", "plannedMinutes", "25", None, None),
    ("focus_session", "startedAt", "never", None, None),
]


def hostile_records(user_id, ids):
    """-> [(wire type, id, local record, row)] for every row of HOSTILE."""
    out = []
    for row in HOSTILE:
        entity_type, field, value, label, _ = row
        record_id = str(uuid.uuid4())
        fields = sound_fields(entity_type, label or f"{entity_type} {field}", ids)
        fields[field] = value
        record = {"id": record_id, "userId": user_id, "version": 1, "createdAt": AT, "updatedAt": AT, "deletedAt": None}
        record.update(fields)
        out.append((entity_type, record_id, record, row))
    return out


def to_wire(record):
    return {wire_key(key): value for key, value in record.items()}


def seed_sound_records(server, user_id):
    """The other records, through the server: -> ids by type."""
    # Apart from the hostile tasks' hour, so that the calendar draws it as a block of its own.
    ids = {"task": seed_task(server, user_id, "Good task", due_at=iso_local(TODAY, "14:00"),
                             start_at=iso_local(TODAY, "14:00"), end_at=iso_local(TODAY, "15:00"))}
    for entity_type, label in (("project", "Good list"), ("habit", "Good habit")):
        ids[entity_type] = str(uuid.uuid4())
        payload = {wire_key(k): v for k, v in sound_fields(entity_type, label, ids).items()}
        server.ok("POST", "/__test__/records", {"user_id": user_id, "entity_type": entity_type,
                                                "entity_id": ids[entity_type], "payload": payload})
    for entity_type, label in (("subtask", "Good step"), ("task_comment", "Good note"), ("focus_session", None)):
        payload = {wire_key(k): v for k, v in sound_fields(entity_type, label, ids).items()}
        server.ok("POST", "/__test__/records", {"user_id": user_id, "entity_type": entity_type,
                                                "entity_id": str(uuid.uuid4()), "payload": payload})
    return ids


# ---- scripts run in the page ----

# Puts records straight into the program's IndexedDB, past its data layer.
WRITE_RAW = """
const [name, writes, done] = arguments;
(async () => {
  const database = await new Promise((resolve, reject) => {
    const open = indexedDB.open(name);
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
  });
  try {
    const tables = [...new Set(writes.map((w) => w[0]))];
    await new Promise((resolve, reject) => {
      const tx = database.transaction(tables, 'readwrite');
      for (const [table, record] of writes) tx.objectStore(table).put(record);
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
    });
    return {ok: writes.length};
  } finally {
    database.close();
  }
})().then(done, (error) => done({error: String(error)}));
"""

PAGES = [
    # (hash, what marks the page as drawn, texts of other records the page shows)
    ("tasks", "//input[@type='search']", ["Good task", "Content as a number"]),
    ("calendar", "//*[@data-testid='calendar-page']", ["Good task"]),
    ("focus", "//*[@data-testid='focus-page']", []),
    ("habits", "//*[@data-testid='habits-page']", ["Good habit"]),
    ("stats", "//*[@data-testid='stats-page']", []),
    ("settings", "//h1[normalize-space(.)='Settings']", []),
]


def text_shown(session, text):
    return session.execute("return document.body.innerText.includes(arguments[0])", text)


def check_pages(session, where):
    """Every page is drawn with the other records, the rail stays, and no page shows its error stand-in."""
    seen = {}
    for page, marker, texts in PAGES:
        session.execute("window.location.hash = '/' + arguments[0]", page)
        find(session, marker, what=f"the {page} page {where}")
        for text in texts:
            try:
                wait_for(lambda: text_shown(session, text), what=f"{text!r} on the {page} page {where}")
            except TimeoutError:
                print(session.execute("return document.querySelector('#workspace').innerText.slice(0, 1500)"))
                raise
        assert not find_all(session, "//*[@data-testid='page-error']"), f"the {page} page failed {where}"
        # No wrong-typed value is drawn as it is.
        assert not text_shown(session, "[object Object]"), f"an object drawn as text on the {page} page {where}"
        assert find_all(session, "//nav[@aria-label='Main navigation']"), f"the rail is gone on the {page} page {where}"
        seen[page] = session.execute("return document.querySelector('#workspace').innerText.length")
    return seen


def check_task_detail(session, records, ids, where):
    """The good task's detail shows its subtasks and comments, the mended ones among them; the
    detail of a task whose description was an object opens with an empty description."""
    session.call("POST", f"/element/{row_of(session, ids['task'], where)}/click", {})
    find(session, "//textarea[@aria-label='Task title']", what=f"the good task's detail {where}")
    for text in ("Good step", "Good note", "Subtask done as text", "Comment of a number kind"):
        wait_for(lambda: text_shown(session, text), what=f"{text!r} in the task detail {where}")
    assert not text_shown(session, "Subtask of a number"), f"a subtask set aside is shown {where}"
    content = next(i for t, i, r, row in records if row[1] == "content" and isinstance(row[2], dict))
    session.call("POST", f"/element/{row_of(session, content, where)}/click", {})
    wait_for(lambda: session.execute("return document.querySelector(\"textarea[aria-label='Task title']\").value")
             == "Content as an object", what=f"the detail of the task whose content was an object {where}")
    description = session.execute("return document.querySelector(\"textarea[aria-label='Add a description']\").value")
    assert description == "", f"the description reads {description!r} {where}"
    assert not find_all(session, "//*[@data-testid='page-error']"), f"the task detail failed {where}"


def row_of(session, task_id, where):
    return find(session, f"//*[@data-task-id='{task_id}']", what=f"the row of task {task_id} {where}")


def check_tasks_page(session, records, where):
    """The hostile tasks whose title is readable are listed; one whose title is not never is by its value."""
    session.execute("window.location.hash = '/tasks'")
    wait_tasks_page(session)
    for _, _, record, (entity_type, field, value, label, shown) in records:
        if entity_type != "task":
            continue
        if shown:
            find(session, by_label(f"Complete {label}"), what=f"the task {label!r} {where}")
    # The lists panel shows the good list and the lists whose other fields fell back.
    wait_for(lambda: text_shown(session, "Good list"), what=f"the good list in the lists panel {where}")
    assert text_shown(session, "List with a text order") and text_shown(session, "List with a list parent"), where


def started(build, root, server, name):
    user_id = server.create_user(name)
    ids = seed_sound_records(server, user_id)
    program = Program(build, os.path.join(root, "program"))
    session = program.start()
    choose_language(session, "en-US")
    program.sign_in(server.login(name))
    wait_tasks_page(session)
    find(session, by_label("Complete Good task"), what="the good task")
    return program, session, user_id, ids


def reload(session):
    # Without the page's hash, so that the window is found by its address and opens on its home page.
    session.execute("history.replaceState(null, '', location.pathname)")
    session.call("POST", "/refresh", {})
    session.switch_to_page("desktop.html")
    wait_tasks_page(session)


def warnings_in(root):
    with open(os.path.join(root, "program", "driver.log"), errors="replace") as f:
        return [line for line in f if "CONSOLE" in line and "record" in line and "field" in line]


# ---- tests ----

def test_hostile_records_in_a_broken_servers_pull_answer(build, root, server):
    program, session, user_id, ids = started(build, root, server, "e2e-hostile-pull")
    try:
        records = hostile_records(user_id, ids)
        token = server.login("e2e-hostile-pull")["access_token"]
        _, latest = server.pull_all(token)
        changes = [{"entity_type": t, "entity_id": i, "op": "upsert", "payload": to_wire(r), "version": 1}
                   for t, i, r, _ in records]
        server.ok("POST", "/__test__/fault", {"path": "/api/v1/sync/pull", "method": "GET", "status": 200, "times": 1,
                                              "body": {"changes": changes, "last_seq": latest, "latest_seq": latest,
                                                       "has_more": False}})
        # The start after a reload pulls; the scripted answer carries the records.
        reload(session)
        content = next(i for t, i, r, row in records if row[1] == "content" and row[2] == 42)
        stored = wait_for(lambda: read_database(session, user_id, "tasks", content)["record"],
                          what="the hostile records in the local database")
        # Written as its entity's shape: the number never reached the table.
        assert stored["content"] is None and stored["title"] == "Content as a number", stored
        set_aside = next(i for t, i, r, row in records if row[1] == "startedAt")
        assert read_database(session, user_id, "focusSessions", set_aside)["record"] is None
        check_pages(session, "after the pull")
        check_tasks_page(session, records, "after the pull")
        check_task_detail(session, records, ids, "after the pull")
        reload(session)
        check_pages(session, "after a reload")
        check_tasks_page(session, records, "after a reload")
        assert any('"content"' in line and "task record" in line for line in warnings_in(root)), \
            "no warning names the task's content"
    finally:
        program.close()


def test_hostile_records_stored_in_the_local_database(build, root, server):
    program, session, user_id, ids = started(build, root, server, "e2e-hostile-stored")
    try:
        records = hostile_records(user_id, ids)
        got = session.execute_async(WRITE_RAW, database_name(user_id), [[TABLES[t], r] for t, _, r, _ in records])
        assert "error" not in got, got
        reload(session)
        check_pages(session, "with the records stored")
        check_tasks_page(session, records, "with the records stored")
        check_task_detail(session, records, ids, "with the records stored")
        # The records stay as they were stored; only what is read is mended.
        content = next(i for t, i, r, row in records if row[1] == "content" and row[2] == 42)
        assert read_database(session, user_id, "tasks", content)["record"]["content"] == 42
        reload(session)
        check_pages(session, "after a reload")
    finally:
        program.close()


if __name__ == "__main__":
    sys.exit(run_suite("hostile records", globals()))
