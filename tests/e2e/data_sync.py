"""End-to-end tests of the data core in the real program: a signed-in main window writes through
the front end's own data layer and the record reaches the development planner server through the
shell's HTTP client; a server change arrives through the live channel; the widget page reads the
same local database; a change queued while the server refuses survives a restart of the program.

The development server listens on 127.0.0.1:1420, the only plain-HTTP origin that the widget's
HTTP scope and the development build's content security policy admit."""

import json
import os
import sys
import urllib.parse
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture import DEV_BASE, DevServer, Program, run_suite  # noqa: E402
from webdriver import wait_for  # noqa: E402


# ---- scripts run in the pages ----

# Reads raw IndexedDB, not through the data layer, so the widget page (which does not load the
# data layer) can read it too. -> {names, record, cursor, pending} or {error}.
READ_DATABASE = """
const [name, store, id, done] = arguments;
(async () => {
  const names = (await indexedDB.databases()).map((d) => d.name);
  if (!names.includes(name)) return {names};
  const database = await new Promise((resolve, reject) => {
    const open = indexedDB.open(name);
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
  });
  try {
    const get = (table, key) => new Promise((resolve, reject) => {
      const request = database.transaction(table).objectStore(table).get(key);
      request.onsuccess = () => resolve(request.result === undefined ? null : request.result);
      request.onerror = () => reject(request.error);
    });
    const all = (table) => new Promise((resolve, reject) => {
      const request = database.transaction(table).objectStore(table).getAll();
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    const meta = await get('syncMeta', 'sync');
    const outbox = await all('outbox');
    return {names, record: id === null ? null : await get(store, id), cursor: meta ? meta.lastSeq : 0,
            pending: outbox.filter((entry) => entry.status === 'pending').length, outbox: outbox.length};
  } finally {
    database.close();
  }
})().then(done, (error) => done({error: String(error)}));
"""

def database_name(user_id):
    workspace = json.dumps([DEV_BASE, user_id], separators=(",", ":"))
    return "TovimarDB:" + urllib.parse.quote(workspace, safe="-_.!~*'()")


def read_database(session, user_id, store="tasks", record_id=None):
    got = session.execute_async(READ_DATABASE, database_name(user_id), store, record_id)
    if "error" in got:
        raise AssertionError(f"reading the local database failed: {got['error']}")
    return got


def socket_opens(server):
    return sum(1 for line in server.log_lines() if line.startswith("GET /ws 101"))


def new_task(title):
    return {"title": title, "content": None, "projectId": None, "priority": 1, "tagIds": [], "sortOrder": 1,
            "status": "todo", "completedAt": None, "isAllDay": False, "startAt": None, "endAt": None,
            "dueAt": None, "timezone": "UTC", "rrule": None, "reminderOffsets": []}


# ---- tests ----

def test_page_writes_reach_the_server_and_server_changes_arrive_live(build, root, server):
    user_id = server.create_user("e2e-live")
    reader = server.login("e2e-live")["access_token"]
    program = Program(build, os.path.join(root, "program"))
    try:
        session = program.start()
        program.sign_in(server.login("e2e-live"))
        wait_for(lambda: socket_opens(server) >= 1, what="the live channel to connect")

        # A record written through the front end's data layer reaches the server as the same user.
        # The server answers no cross-origin request of the page's own network stack, so only the
        # shell's HTTP client can have carried it.
        task_id = str(uuid.uuid4())
        program.upsert("task", task_id, new_task("Written in the main window"))
        record = wait_for(lambda: server.server_record(reader, "task", task_id), what="the task on the server")
        assert record["title"] == "Written in the main window" and record["user_id"] == user_id, record
        assert record["status"] == "todo" and record["priority"] == 1, record
        local = wait_for(lambda: (lambda r: r if r["record"] and r["record"]["version"] >= 1 and r["pending"] == 0
                                  else None)(read_database(session, user_id, "tasks", task_id)),
                         what="the page to take the server's acknowledgement")
        assert local["record"]["title"] == "Written in the main window", local

        # A server change arrives through the live channel: pulls are refused meanwhile, so only
        # the changes that the socket carries inline can bring it.
        _, latest = server.pull_all(reader)
        wait_for(lambda: read_database(session, user_id)["cursor"] == latest, what="the page to reach the server's cursor")
        server.ok("POST", "/__test__/fault", {"path": "/api/v1/sync/pull", "status": 503, "times": 0})
        server_id = str(uuid.uuid4())
        server.ok("POST", "/__test__/records", {"user_id": user_id, "entity_type": "task", "entity_id": server_id,
                                                "payload": {"title": "Written on the server", "status": "todo"}})
        arrived = wait_for(lambda: read_database(session, user_id, "tasks", server_id)["record"],
                           what="the server's change in the page's database")
        assert arrived["title"] == "Written on the server" and arrived["userId"] == user_id, arrived
        server.ok("POST", "/__test__/reset")

        # The widget page reads the same database.
        session.switch_to_page("widget.html")
        widget = read_database(session, user_id, "tasks", task_id)
        assert widget["record"] and widget["record"]["title"] == "Written in the main window", widget
        assert read_database(session, user_id, "tasks", server_id)["record"]["title"] == "Written on the server"
    finally:
        program.close()


def test_a_change_queued_while_the_server_refuses_survives_a_restart(build, root, server):
    user_id = server.create_user("e2e-restart")
    reader = server.login("e2e-restart")["access_token"]
    program = Program(build, os.path.join(root, "program"))
    task_id = str(uuid.uuid4())
    try:
        session = program.start()
        program.sign_in(server.login("e2e-restart"))
        server.ok("POST", "/__test__/fault", {"path": "/api/v1/sync/push", "status": 503, "times": 0})
        refused_before = sum(1 for line in server.log_lines() if line.startswith("POST /api/v1/sync/push 503"))
        program.upsert("task", task_id, new_task("Queued while the server refuses"))
        wait_for(lambda: sum(1 for line in server.log_lines() if line.startswith("POST /api/v1/sync/push 503"))
                 > refused_before, what="a refused push")
        assert read_database(session, user_id, "tasks", task_id)["pending"] == 1
        program.close()

        # The next start, same folders, same stored session: the queued change goes out.
        server.ok("POST", "/__test__/reset")
        session = program.start()
        record = wait_for(lambda: server.server_record(reader, "task", task_id), timeout=30,
                          what="the queued task on the server after the restart")
        assert record["title"] == "Queued while the server refuses", record
        wait_for(lambda: read_database(session, user_id, "tasks", task_id)["pending"] == 0,
                 what="the outbox to drain")
    finally:
        program.close()


if __name__ == "__main__":
    sys.exit(run_suite("data", globals()))
