"""Measures the tasks page in the real program with a seeded workspace (5,000, 10,000 or 20,000
tasks across 50 lists and 100 tags) against the development planner server; run through
tools/bench-tasks. Prints figures; not a test.

Each figure that has one is printed beside its floor: what this web view's own IndexedDB takes
for the same records without the program (the snapshot's records put in one transaction of a
scratch database with the tasks table's indexes; the user's records read back with getAll; one
record and one queue entry put in one transaction).

Each interaction is timed inside the web view with the page's own clock, from just before the
input (a click, or an input event as a keystroke gives it) to the second animation frame after the
result is in the document, which is the frame that shows it:

- edit: one task written through the views' data access (`upsertEntity`) until its local write
  and queue entry are committed, edits one after another;
- sign-in: from the start of the page that holds the stored session (a fresh database: the
  snapshot of the workspace comes first) until the Today view's rows are drawn; again once the
  database holds the whole workspace (a restart); the interactions also run on the whole workspace;
- list click: a list in the sidebar until its rows are drawn (the header shows its name);
- checkbox: an open task's checkbox until its row has left the open rows and the done section's
  count shows it (the done rows may be below the mounted ones);
- search: one more character in the search field until the filtered rows are drawn;
- memory: the web process's PSS with the workspace loaded."""

import datetime
import os
import random
import shutil
import statistics
import sys
import tempfile
import time
import uuid

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from bench_floors import SCRATCH  # noqa: E402
from data_sync import DevServer, Program  # noqa: E402
from webdriver import wait_for  # noqa: E402

LISTS, TAGS = 50, 100
ROUNDS = 15
EDITS = 20
COUNTS = (10000,)

# Waits (after the action) until the check holds, then two animation frames; -> ms. The two
# bodies are put into the script text: the page's policy allows no evaluation of strings.
MEASURE = """
const done = arguments[0];
const act = () => { ACTION };
const check = () => { READY };
const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const start = performance.now();
act();
const finish = async () => { await frames(); done({ms: performance.now() - start}); };
if (check()) { finish(); return; }
const observer = new MutationObserver(() => {
  if (check()) { observer.disconnect(); finish(); }
});
observer.observe(document.body, {subtree: true, childList: true, characterData: true, attributes: true});
setTimeout(() => { observer.disconnect(); done({error: 'timed out'}); }, 20000);
"""

# Changes still waiting in the outbox (raw IndexedDB, not through the data layer).
PENDING = """
const done = arguments[0];
indexedDB.databases().then((dbs) => {
  const name = dbs.map((d) => d.name).find((n) => n.startsWith('TovimarDB'));
  const open = indexedDB.open(name);
  open.onsuccess = () => {
    const request = open.result.transaction('outbox').objectStore('outbox').getAll();
    request.onsuccess = () => { open.result.close(); done(request.result.filter((e) => e.status === 'pending').length); };
  };
});
"""

# Tasks in the local database (raw IndexedDB): the first sign-in's pull writes them page by page.
LOCAL_TASKS = """
const done = arguments[0];
indexedDB.databases().then((dbs) => {
  const name = dbs.map((d) => d.name).find((n) => n.startsWith('TovimarDB'));
  if (!name) { done(0); return; }
  const open = indexedDB.open(name);
  open.onsuccess = () => {
    const request = open.result.transaction('tasks').objectStore('tasks').count();
    request.onsuccess = () => { open.result.close(); done(request.result); };
  };
});
"""

# From the page's start (navigation) until Today's rows are drawn.
SINCE_START = """
const done = arguments[0];
const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const poll = async () => {
  while (!document.querySelector('[data-task-id]')) await new Promise((r) => setTimeout(r, 5));
  await frames();
  done({ms: performance.now()});
};
poll();
"""

# The floors: this web view's IndexedDB alone, on the records the program holds. The user's tasks
# are read from the program's database and put into a scratch database with the same indexes in
# one transaction (the snapshot's floor); every table of the program's database is read with
# getAll (a restart's floor); one task and one queue entry are put in one transaction, EDITS times
# (an edit's floor). -> {write, read, edit: [ms...]}.
FLOORS = SCRATCH + """
const [edits, done] = arguments;
const request = (r) => new Promise((resolve, reject) => { r.onsuccess = () => resolve(r.result); r.onerror = () => reject(r.error); });
(async () => {
  const name = (await indexedDB.databases()).map((d) => d.name).find((n) => n.startsWith('TovimarDB:') && !n.endsWith('signed-out'));
  const program = await request(indexedDB.open(name));
  let t0 = performance.now();
  const tx = program.transaction([...program.objectStoreNames], 'readonly');
  const all = await Promise.all([...program.objectStoreNames].map((store) => request(tx.objectStore(store).getAll())));
  const read = performance.now() - t0;
  const tasks = all[[...program.objectStoreNames].indexOf('tasks')];
  program.close();
  const scratch = 'tovimar-bench-floor';
  await dropScratch(scratch);
  const database = await openScratch(scratch, true, true);
  t0 = performance.now();
  const put = database.transaction('tasks', 'readwrite');
  for (const task of tasks) put.objectStore('tasks').put(task);
  await committed(put);
  const write = performance.now() - t0;
  const edit = [];
  for (let i = 0; i < edits; i += 1) {
    const task = {...tasks[i % tasks.length], title: 'Edited ' + i};
    t0 = performance.now();
    const one = database.transaction(['tasks', 'outbox'], 'readwrite');
    one.objectStore('tasks').put(task);
    one.objectStore('outbox').add({clientMutationId: crypto.randomUUID(), entityType: 'task', entityId: task.id, op: 'upsert',
      baseVersion: task.version, payload: {title: task.title}, createdAt: new Date().toISOString(), status: 'pending', retryCount: 0});
    await committed(one);
    edit.push(performance.now() - t0);
  }
  database.close();
  await dropScratch(scratch);
  return {write, read, edit, tasks: tasks.length};
})().then(done, (error) => done({error: String(error)}));
"""

# Edits one after another through the views' data access, each timed until its write (the local
# record and its queue entry) is committed. -> [ms...]
EDIT = """
const [url, ids, done] = arguments;
(async () => {
  const data = await import(url);
  const out = [];
  for (let i = 0; i < ids.length; i += 1) {
    const t0 = performance.now();
    await data.upsertEntity('task', ids[i], {title: 'Edited task ' + i});
    out.push(performance.now() - t0);
  }
  return out;
})().then(done, (error) => done({error: String(error)}));
"""


# The texts of the section headers (overdue, done: their counts).
HEADERS = "[...document.querySelectorAll('section button[aria-expanded]')].map((b) => b.textContent).join('|')"


def wire_day(offset):
    day = datetime.date.today() + datetime.timedelta(days=offset)
    moment = datetime.datetime.combine(day, datetime.time(9, 0)).astimezone().astimezone(datetime.timezone.utc)
    return moment.isoformat().replace("+00:00", "Z")


def seed(server, token, tasks):
    rng = random.Random(7)
    lists = [str(uuid.uuid4()) for _ in range(LISTS)]
    tags = [str(uuid.uuid4()) for _ in range(TAGS)]
    mutations = []

    def add(entity_type, entity_id, payload):
        mutations.append({"client_mutation_id": str(uuid.uuid4()), "entity_type": entity_type, "entity_id": entity_id,
                          "op": "upsert", "base_version": 0, "payload": payload, "created_at": "2026-01-01T00:00:00.000Z"})

    for i, list_id in enumerate(lists):
        add("project", list_id, {"name": f"List {i:02d}", "parent_id": None, "color_hex": "#5E8BC7", "icon": None,
                                 "sort_order": i + 1, "is_folder": False})
    for i, tag_id in enumerate(tags):
        add("tag", tag_id, {"name": f"tag{i:03d}", "color_hex": None, "opacity": 1, "sort_order": i + 1})
    for i in range(tasks):
        status = "completed" if i % 5 == 0 else "todo"
        add("task", str(uuid.uuid4()), {
            "title": f"Task {i:04d} {rng.choice(['plan', 'write', 'call', 'review', 'buy'])} {rng.choice(['report', 'milk', 'trip', 'notes'])}",
            "content": None, "project_id": rng.choice(lists + [None]), "priority": i % 4,
            "tag_ids_json": rng.sample(tags, rng.randint(0, 2)), "sort_order": i + 1, "status": status,
            "completed_at": None, "is_all_day": False, "start_at": None, "end_at": None,
            "due_at": wire_day(rng.randint(-3, 14)) if i % 3 else wire_day(0), "timezone": "UTC",
            "rrule_json": None, "reminder_offsets_json": [0] if i % 7 == 0 else []})
    for start in range(0, len(mutations), 500):
        answer = server.ok("POST", "/api/v1/sync/push", {"mutations": mutations[start:start + 500]}, token=token)
        assert all(r["status"] == "applied" for r in answer["results"]), answer["results"][:3]


def figures(values):
    values = sorted(values)
    p90 = values[min(len(values) - 1, int(round(0.9 * (len(values) - 1))))]
    return f"median {statistics.median(values):7.1f} ms   p90 {p90:7.1f} ms   max {values[-1]:7.1f} ms   (n={len(values)})"


def measure(session, action, ready):
    got = session.execute_async(MEASURE.replace("ACTION", action).replace("READY", ready))
    if "error" in got:
        raise RuntimeError(f"{action!r}: {got['error']}")
    return got["ms"]


def web_process_pss_mib(driver_pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    out, todo = {}, [driver_pid]
    while todo:
        pid = todo.pop()
        todo.extend(children.get(pid, []))
        try:
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/smaps_rollup") as f:
                pss = next(int(line.split()[1]) for line in f if line.startswith("Pss:"))
            out[f"{name}[{pid}]"] = pss / 1024
        except (OSError, StopIteration):
            pass
    return out


def beside(ms, floor):
    return f"{ms:7.1f} ms   floor {floor:7.1f} ms   ({ms / floor:4.1f}x)" if floor > 0 else f"{ms:7.1f} ms"


def bench(build, tasks):
    """One workspace of `tasks` tasks, from the sign-in to the memory figure; -> its medians."""
    sys.path.insert(0, os.path.join(ROOT, "tests", "shell"))
    work = tempfile.mkdtemp(prefix="tovimar-bench-tasks-")
    server = DevServer(os.path.join(work, "server"), os.path.join(work, "server.log"))
    program = None
    out = {}
    try:
        server.create_user("bench-tasks")
        seed(server, server.login("bench-tasks")["access_token"], tasks)
        print(f"\n######## {tasks:,} tasks, {LISTS} lists, {TAGS} tags (load average {os.getloadavg()[0]:.1f}) ########",
              flush=True)
        program = Program(build, os.path.join(work, "program"))
        session = program.start()
        session.call("POST", "/timeouts", {"script": 120000})
        program.sign_in(server.login("bench-tasks"))
        cold = session.execute_async(SINCE_START)["ms"]
        wait_for(lambda: session.execute("return document.querySelectorAll('[data-task-id]').length") > 0,
                 what="Today's rows")
        # The restart and the interactions are measured on the whole workspace, not on the part
        # the first pull has written so far.
        wait_for(lambda: session.execute_async(LOCAL_TASKS) >= tasks, timeout=300, what="every task in the local database")
        wait_for(lambda: session.execute_async(PENDING) == 0, timeout=60, what="the outbox to drain")
        floors = session.execute_async(FLOORS, EDITS)
        if "error" in floors:
            raise RuntimeError(f"floors: {floors['error']}")
        time.sleep(2)
        session.call("POST", "/refresh", {})
        session.switch_to_page("desktop.html")
        warm = session.execute_async(SINCE_START)["ms"]
        print("\n== First view (aims: restart under 700 ms; sign-in within 1.3x the snapshot's floor) ==")
        print(f"sign-in to Today's rows, empty database (snapshot first): {beside(cold, floors['write'])}")
        print(f"start to Today's rows, database filled (restart):        {beside(warm, floors['read'])}")
        first_rows = session.execute("return document.querySelectorAll('[data-task-id]').length")
        time.sleep(2)
        rows_today = session.execute("return document.querySelectorAll('[data-task-id]').length")
        print(f"rows on Today: {rows_today} ({first_rows} drawn in the first part)")
        out.update(cold=cold, cold_floor=floors["write"], warm=warm, warm_floor=floors["read"])

        url = wait_for(lambda: program.module_url("entityAccess"), what="the views' data access")
        ids = session.execute(f"return [...document.querySelectorAll('[data-task-id]')].slice(0, {EDITS}).map((r) => r.dataset.taskId)")
        edits = session.execute_async(EDIT, url, (ids * EDITS)[:EDITS])
        if isinstance(edits, dict):
            raise RuntimeError(f"edits: {edits['error']}")
        wait_for(lambda: session.execute_async(PENDING) == 0, timeout=60, what="the outbox to drain")
        print("\n== One edit to its local write, one after another (aim: 20 ms at the median) ==")
        print(f"program: {figures(edits)}")
        print(f"floor:   {figures(floors['edit'])}")
        out.update(edit=statistics.median(edits), edit_floor=statistics.median(floors["edit"]))

        lists = [f"List {i:02d}" for i in range(0, LISTS, 3)]
        clicks = []
        for name in (lists * 2)[:ROUNDS]:
            action = (f"[...document.querySelectorAll('nav button')].find((b) => b.textContent.trim().startsWith({name!r})).click();")
            ready = (f"const h = document.querySelector('h1'); return !!h && h.textContent.startsWith({name!r}) && "
                     "!!document.querySelector('[data-task-id]');")
            clicks.append(measure(session, action, ready))
        rows_list = session.execute("return document.querySelectorAll('[data-task-id]').length")
        print("\n== Interactions (aim: under 100 ms at p90) ==")
        print(f"list click to its rows ({rows_list} rows):      {figures(clicks)}")

        toggles = []
        for _ in range(ROUNDS):
            task_id = session.execute(
                "const b = [...document.querySelectorAll('[data-task-id] button[aria-pressed=false]')][0];"
                "return b.closest('[data-task-id]').dataset.taskId;")
            # The done row may be below the mounted rows: the row has left the open rows and the
            # section headers (the done count) show the change.
            action = (f"window.__benchHeaders = {HEADERS}; "
                      f"document.querySelector('[data-task-id=\"{task_id}\"] button[aria-pressed=false]').click();")
            ready = (f"return !document.querySelector('[data-task-id=\"{task_id}\"] button[aria-pressed=false]') && "
                     f"{HEADERS} !== window.__benchHeaders;")
            toggles.append(measure(session, action, ready))
            # A person's next click comes later: let the change reach the server first, as it
            # would between two clicks, so rounds do not queue behind each other's sync.
            wait_for(lambda: session.execute_async(PENDING) == 0, timeout=30, what="the outbox to drain")
        print(f"checkbox to the row in the done section:        {figures(toggles)}")

        searches = []
        queries = ["r", "re", "rep", "repo", "repor", "report"] * 3
        setter = ("const i = document.querySelector('input[type=search]'); "
                  "const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set; ")
        for q in queries[:ROUNDS]:
            action = setter + f"i.focus(); set.call(i, {q!r}); i.dispatchEvent(new Event('input', {{bubbles: true}}));"
            # The highlighted parts show the new text once the filtered rows are drawn.
            ready = (f"const marks = [...document.querySelectorAll('[data-task-id] mark')]; "
                     f"return marks.length > 0 && marks.every((m) => m.textContent.toLowerCase() === {q!r});")
            searches.append(measure(session, action, ready))
        print(f"search keystroke to the filtered rows:          {figures(searches)}")
        p90 = lambda values: sorted(values)[min(len(values) - 1, int(round(0.9 * (len(values) - 1))))]  # noqa: E731
        out.update(click=p90(clicks), checkbox=p90(toggles), search=p90(searches))

        time.sleep(2)
        per = web_process_pss_mib(session.driver.pid)
        print("\n== Memory with the workspace loaded ==")
        for name, pss in sorted(per.items()):
            print(f"  {name}: PSS {pss:.1f} MiB")
        web = sum(v for k, v in per.items() if k.startswith("WebKitWebProces"))
        print(f"web process PSS: {web:.1f} MiB")
        out["pss"] = web
        return out
    finally:
        if program:
            program.close()
        server.close()
        shutil.rmtree(work, ignore_errors=True)


SUMMARY = [("cold", "sign-in to first rows", "cold_floor"), ("warm", "restart to first rows", "warm_floor"),
           ("edit", "one edit, median", "edit_floor"), ("click", "list click, p90", None),
           ("checkbox", "checkbox, p90", None), ("search", "search keystroke, p90", None), ("pss", "web process PSS (MiB)", None)]


def main():
    """tools/bench-tasks [build-folder] [task count ...] (default 10000)."""
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    counts = [int(n) for n in sys.argv[2:]] or list(COUNTS)
    results = {count: bench(build, count) for count in counts}
    print("\n== Summary (ms unless noted; floor = this web view's IndexedDB alone) ==")
    print("  " + "".join(f"{count:>22,}" for count in counts))
    for key, label, floor in SUMMARY:
        cells = ""
        for count in counts:
            value = results[count][key]
            cells += f"{value:>12.1f} / {results[count][floor]:>7.1f}" if floor else f"{value:>22.1f}"
        print(f"  {label:<24}{cells}")
    if 10000 in results and 20000 in results:
        worst = max((results[20000][k] / results[10000][k], label) for k, label, _ in SUMMARY if results[10000][k] > 0)
        print(f"  20,000 against 10,000: the largest growth is {worst[0]:.2f}x ({worst[1]}; aim: at most 2x)")


if __name__ == "__main__":
    main()
