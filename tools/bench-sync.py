"""Measures synchronisation in the real program against the development planner server; run
through tools/bench-sync. Prints figures; not a test.

Every figure is taken inside the program's web view with the page's own clock, through the same
module instances the application uses (the server client, the active engine, the views' data
access), with requests going through the shell's HTTP client:

The task count is a parameter (5,000, 10,000 or 20,000; several in one run), and each figure that
has one is printed beside its floor, this web view's own IndexedDB doing the same writes alone:

- snapshot: the tasks on the server and a cursor the server no longer serves; from the
  sign-in (the server client's setTokens, as the sign-in screen calls it) until the snapshot's
  records and cursor are committed to the local database, and again as a re-read onto a full
  database after a forced resync; floor: the same number of task records put in one transaction
  of a scratch database with the tasks table's indexes;
- drain: 1,000 edits queued at once (as a multi-select or an import gives them) while the server
  refuses pushes, then from lifting the refusal (and a window focus, which asks for a run) until
  no entry is pending; the figure is queueing and draining together. Floor: the edits' records
  and queue entries put in one transaction;
- live: two instances of the program (own folders, own single-instance socket) signed in as one
  user, each with its live channel; from a write in one until the record is in the other's
  local database."""

import os
import shutil
import statistics
import sys
import tempfile
import uuid

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from bench_floors import SCRATCH  # noqa: E402
from data_sync import DEV_BASE, DevServer, Program, new_task  # noqa: E402
from webdriver import wait_for  # noqa: E402

COUNTS = (10000,)
QUEUED_EDITS = 1000
LIVE_ROUNDS = 20

# Finds, among the modules the page loaded, the shared server client, the active engine (a live
# binding: read it at each use) and the views' data access; wraps the page's global fetch (the
# shell router) to note when each server request starts, when its answer's head arrives and when
# its body has been read.
SETUP = """
const [urls, done] = arguments;
(async () => {
  const [apiModule, syncModule, data] = await Promise.all([urls.apiClient, urls.syncEngine, urls.entityAccess].map((u) => import(u)));
  const api = Object.values(apiModule).find((v) => v && typeof v === 'object' && typeof v.setTokens === 'function');
  const engineKey = Object.keys(syncModule).find((k) => {
    const v = syncModule[k];
    return v && typeof v === 'object' && typeof v.pullDelta === 'function';
  });
  if (!api || !engineKey || typeof data.upsertEntity !== 'function') throw new Error('data layer not found');
  const routed = globalThis.fetch;
  const log = [];
  globalThis.fetch = async (input, init) => {
    const url = new URL(input instanceof Request ? input.url : String(input), location.href);
    const entry = {path: url.pathname, method: (init && init.method) || 'GET', start: performance.now()};
    log.push(entry);
    const response = await routed(input, init);
    entry.head = performance.now();
    entry.status = response.status;
    const text = response.text.bind(response);
    response.text = async () => {
      const body = await text();
      entry.end = performance.now();
      entry.bytes = body.length;
      return body;
    };
    return response;
  };
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const engine = () => syncModule[engineKey];
  const cursor = async () => {
    const e = engine();
    try {
      const meta = await e.db.syncMeta.get('sync');
      return meta ? meta.lastSeq : 0;
    } catch {
      return -1;  // the database is being replaced
    }
  };
  const pending = async () => engine().db.outbox.where('status').equals('pending').count();
  window.__bench = {api, data, engine, log, sleep, cursor, pending};
  return true;
})().then(done, (error) => done({error: String(error)}));
"""

# From setTokens until the engine of the new workspace has committed the cursor `latest`.
SIGN_IN_SNAPSHOT = """
const [tokens, latest, done] = arguments;
const b = window.__bench;
(async () => {
  b.log.length = 0;
  const t0 = performance.now();
  b.api.setTokens(tokens);
  const workspace = b.api.getWorkspaceKey();
  while (performance.now() - t0 < 120000) {
    const e = b.engine();
    if (e.workspace === workspace && e.lifecycle && await b.cursor() === latest) {
      const ms = performance.now() - t0;
      return {ms, count: await e.db.tasks.count(), log: b.log.map((r) => ({...r, start: r.start - t0,
        head: r.head - t0, end: r.end === undefined ? null : r.end - t0}))};
    }
    await b.sleep(2);
  }
  return {error: 'the snapshot was not applied within 120 s'};
})().then(done, (error) => done({error: String(error)}));
"""

# The cursor is put back to 0 and the server forced to answer 410, so the next run takes a snapshot
# onto the full database; a focus event asks for the run.
RESNAPSHOT = """
const [latest, done] = arguments;
const b = window.__bench;
(async () => {
  await b.engine().db.syncMeta.put({id: 'sync', lastSeq: 0});
  b.log.length = 0;
  const t0 = performance.now();
  window.dispatchEvent(new Event('focus'));
  while (performance.now() - t0 < 120000) {
    if (await b.cursor() === latest) {
      return {ms: performance.now() - t0, count: await b.engine().db.tasks.count(),
              snapshot: b.log.some((r) => r.path === '/api/v1/sync/snapshot' && r.status === 200)};
    }
    await b.sleep(2);
  }
  return {error: 'the snapshot was not applied within 120 s'};
})().then(done, (error) => done({error: String(error)}));
"""

ENQUEUE = """
const [edits, done] = arguments;
const b = window.__bench;
(async () => {
  const t0 = performance.now();
  await Promise.all(edits.map(([id, title]) => b.data.upsertEntity('task', id, {title})));
  return {ms: performance.now() - t0, pending: await b.pending()};
})().then(done, (error) => done({error: String(error)}));
"""

# Lifts the server's refusal from the page itself (through the shell's HTTP client: the server
# answers no cross-origin request of the page's own network stack), so the clock starts before
# any run can see it lifted; then asks for a run.
DRAIN = """
const [base, done] = arguments;
const b = window.__bench;
(async () => {
  b.log.length = 0;
  const t0 = performance.now();
  const ipc = window.__TOVIMAR_IPC__;
  const rid = await ipc.invoke('plugin:http|fetch',
    {clientConfig: {method: 'POST', url: base + '/__test__/reset', headers: [], data: null}});
  const head = await ipc.invoke('plugin:http|fetch_send', {rid});
  while (await ipc.invoke('plugin:http|fetch_read_body', {rid}) !== null);
  if (head.status !== 200) throw new Error('reset answered ' + head.status);
  window.dispatchEvent(new Event('focus'));
  while (performance.now() - t0 < 120000) {
    if (await b.pending() === 0) {
      const pushes = b.log.filter((r) => r.path === '/api/v1/sync/push');
      return {ms: performance.now() - t0, pushes: pushes.length,
              refused: pushes.filter((r) => r.status !== 200).length,
              requestMs: pushes.reduce((sum, r) => sum + ((r.end === undefined ? r.head : r.end) - r.start), 0)};
    }
    await b.sleep(2);
  }
  return {error: 'the outbox did not drain within 120 s', pending: await b.pending()};
})().then(done, (error) => done({error: String(error)}));
"""

WATCH = """
const [id] = arguments;
const b = window.__bench;
b.seen = null;
(async () => {
  const t0 = performance.now();
  while (performance.now() - t0 < 30000) {
    if (await b.engine().db.tasks.get(id)) {
      b.seen = performance.timeOrigin + performance.now();
      return;
    }
    await b.sleep(1);
  }
})();
return true;
"""

WRITE_AT = """
const [id, fields, done] = arguments;
const b = window.__bench;
const at = performance.timeOrigin + performance.now();
b.data.upsertEntity('task', id, fields).then(() => done({at}), (error) => done({error: String(error)}));
"""


# The floor that the web view's IndexedDB sets: the same number of task records put in one
# transaction of a scratch database, with and without the tasks table's indexes.
RAW_WRITES = SCRATCH + """
const [count, done] = arguments;
(async () => {
  const records = Array.from({length: count}, (_, i) => ({id: crypto.randomUUID(), userId: 'u', title: 'Task ' + i,
    content: 'Notes '.repeat(12), projectId: null, priority: i % 4, tagIds: [], sortOrder: i, status: 'todo',
    completedAt: null, isAllDay: false, startAt: null, endAt: null, dueAt: null, timezone: 'UTC', rrule: null,
    reminderOffsets: [], version: 1, createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z',
    deletedAt: null}));
  const time = async (indexed) => {
    const name = 'tovimar-bench-scratch-' + indexed;
    const database = await openScratch(name, indexed, false);
    const t0 = performance.now();
    const tx = database.transaction('tasks', 'readwrite');
    for (const record of records) tx.objectStore('tasks').put(record);
    await committed(tx);
    const ms = performance.now() - t0;
    database.close();
    await dropScratch(name);
    return ms;
  };
  return {indexed: await time(true), plain: await time(false)};
})().then(done, (error) => done({error: String(error)}));
"""

# The drain's floor: each edit's record and queue entry put in one transaction of a scratch
# database with the program's indexes; -> ms.
RAW_EDITS = SCRATCH + """
const [count, done] = arguments;
(async () => {
  const name = 'tovimar-bench-scratch-edits';
  const database = await openScratch(name, true, true);
  const t0 = performance.now();
  const tx = database.transaction(['tasks', 'outbox'], 'readwrite');
  for (let i = 0; i < count; i += 1) {
    const id = crypto.randomUUID();
    tx.objectStore('tasks').put({id, userId: 'u', title: 'Edit ' + i, content: 'Notes '.repeat(12), status: 'todo', version: 1,
      tagIds: [], dueAt: null, startAt: null, endAt: null, projectId: null, deletedAt: null});
    tx.objectStore('outbox').add({clientMutationId: crypto.randomUUID(), entityType: 'task', entityId: id, op: 'upsert',
      baseVersion: 1, payload: {title: 'Edit ' + i}, createdAt: new Date().toISOString(), status: 'pending', retryCount: 0});
  }
  await committed(tx);
  const ms = performance.now() - t0;
  database.close();
  await dropScratch(name);
  return ms;
})().then(done, (error) => done({error: String(error)}));
"""


def checked(answer, what):
    if isinstance(answer, dict) and "error" in answer:
        raise RuntimeError(f"{what}: {answer['error']}")
    return answer


def tokens_of(sign_in):
    return {"accessToken": sign_in["access_token"], "refreshToken": sign_in["refresh_token"],
            "userId": sign_in["user"]["id"]}


def wire_task(i):
    return {"title": f"Task {i:05d} of the snapshot benchmark", "content": "Notes " * 12, "project_id": None,
            "priority": i % 4, "tag_ids_json": [], "sort_order": i, "status": "todo", "completed_at": None,
            "is_all_day": False, "start_at": None, "end_at": None, "due_at": None, "timezone": "UTC",
            "rrule_json": None, "reminder_offsets_json": []}


def seed_tasks(server, token, count):
    """Pushes `count` tasks as another device of the user would; -> their ids and the server's latest seq."""
    ids = [str(uuid.uuid4()) for _ in range(count)]
    latest = 0
    for start in range(0, count, 500):
        mutations = [{"client_mutation_id": str(uuid.uuid4()), "entity_type": "task", "entity_id": ids[i],
                      "op": "upsert", "base_version": 0, "payload": wire_task(i),
                      "created_at": "2026-01-01T00:00:00.000Z"} for i in range(start, min(count, start + 500))]
        answer = server.ok("POST", "/api/v1/sync/push", {"mutations": mutations}, token=token)
        assert all(r["status"] == "applied" for r in answer["results"]), answer["results"][:3]
        latest = answer["latest_seq"]
    return ids, latest


def figures(values):
    values = sorted(values)
    p90 = values[min(len(values) - 1, int(round(0.9 * (len(values) - 1))))]
    return f"median {statistics.median(values):7.1f} ms   p90 {p90:7.1f} ms   max {values[-1]:7.1f} ms   (n={len(values)})"


def start_program(build, root):
    program = Program(build, root)
    program.start()
    program.session.call("POST", "/timeouts", {"script": 180000})
    urls = {name: program.module_url(name) for name in ("apiClient", "syncEngine", "entityAccess")}
    missing = [name for name, url in urls.items() if not url]
    if missing:
        raise RuntimeError(f"the page did not load {', '.join(missing)}")
    checked(program.session.execute_async(SETUP, urls), "setting up the page")
    return program


def sign_in_with_snapshot(program, server, name, latest, count):
    got = checked(program.session.execute_async(SIGN_IN_SNAPSHOT, tokens_of(server.login(name)), latest),
                  "sign-in with a snapshot")
    assert got["count"] == count, got["count"]
    snap = [r for r in got["log"] if r["path"] == "/api/v1/sync/snapshot"]
    assert snap and snap[-1]["status"] == 200, got["log"]
    return got, snap[-1]


def beside(ms, floor):
    return f"{ms:7.1f} ms   floor {floor:7.1f} ms   ({ms / floor:4.1f}x)"


def server_ms(lines, request):
    """The server's own time for the logged requests that begin with `request` ("POST /path")."""
    total = 0
    for line in lines:
        if line.startswith(request + " ") and line.endswith(" ms"):
            total += int(line.split()[-2])
    return total


def bench_snapshot(build, work, count, runs=3):
    print(f"\n== Snapshot of {count:,} tasks applied (aim: within 1.3x of the floor) ==", flush=True)
    server = DevServer(os.path.join(work, "server-snapshot"), os.path.join(work, "server-snapshot.log"))
    program = None
    first, again, floors = [], [], []
    try:
        program = start_program(build, os.path.join(work, f"snapshot-{count}"))
        for run in range(runs):
            name = f"bench-snapshot-{count}-{run}"
            user_id = server.create_user(name)
            _, latest = seed_tasks(server, server.login(name)["access_token"], count)
            server.ok("POST", "/__test__/force-resync", {"user_id": user_id})
            got, s = sign_in_with_snapshot(program, server, name, latest, count)
            # The floor is taken in the same run, so that both see the same load of the machine.
            floor = checked(program.session.execute_async(RAW_WRITES, count), "IndexedDB floor")["indexed"]
            applied = got["ms"] - s["end"]
            print(f"  first sign-in, run {run + 1}: {got['ms']:7.1f} ms   (snapshot request starts at "
                  f"{s['start']:.0f} ms, head {s['head'] - s['start']:.0f} ms, body {s['end'] - s['head']:.0f} ms "
                  f"for {s['bytes'] / 1e6:.1f} MB, then applied in {applied:.0f} ms; floor {floor:.0f} ms; "
                  f"load average {os.getloadavg()[0]:.1f})", flush=True)
            first.append(applied)
            floors.append(floor)
            for _ in range(2):
                # A run already on its way (a periodic one) may take the forced snapshot before the
                # cursor is put back; the round then reads the change log instead and is taken again.
                for _attempt in range(3):
                    server.ok("POST", "/__test__/force-resync", {"user_id": user_id})
                    got = checked(program.session.execute_async(RESNAPSHOT, latest), "re-snapshot")
                    if got["snapshot"]:
                        break
                assert got["snapshot"] and got["count"] == count, got
                again.append(got["ms"])
            program.session.execute("window.__bench.api.setTokens(null)")
        baseline = checked(program.session.execute_async(RAW_WRITES, count), "IndexedDB baseline")
        print(f"  first sign-in, the snapshot's answer applied: {figures(first)}")
        print(f"  floor, this web view's IndexedDB alone ({count:,} task records put in one transaction with the "
              f"tasks table's indexes): {figures(floors)}; without indexes {baseline['plain']:.0f} ms")
        print(f"  forced resync onto the full database (request included): {figures(again)}", flush=True)
        return {"applied": statistics.median(first), "floor": statistics.median(floors), "again": statistics.median(again)}
    finally:
        if program:
            program.close()
        server.close()


def bench_drain(build, work, count, runs=3):
    print(f"\n== {QUEUED_EDITS:,} edits queued at once and drained, {count:,} tasks (aim: under 2 s) ==", flush=True)
    server = DevServer(os.path.join(work, "server-drain"), os.path.join(work, "server-drain.log"))
    program = None
    results = {}
    try:
        program = start_program(build, os.path.join(work, f"drain-{count}"))
        name = f"bench-drain-{count}"
        server.create_user(name)
        ids, latest = seed_tasks(server, server.login(name)["access_token"], count)
        checked(program.session.execute_async(SIGN_IN_SNAPSHOT, tokens_of(server.login(name)), latest), "sign-in")
        floor = checked(program.session.execute_async(RAW_EDITS, QUEUED_EDITS), "IndexedDB floor")
        cases = [("1,000 tasks, one edit each", [ids[i] for i in range(QUEUED_EDITS)]),
                 ("100 tasks, ten edits each", [ids[i % 100] for i in range(QUEUED_EDITS)])]
        for label, targets in cases:
            times = []
            for run in range(runs):
                server.ok("POST", "/__test__/fault", {"path": "/api/v1/sync/push", "status": 503, "times": 0})
                edits = [[task_id, f"Edit {run}.{n} ({label})"] for n, task_id in enumerate(targets)]
                queued = checked(program.session.execute_async(ENQUEUE, edits), "queueing edits")
                assert queued["pending"] == QUEUED_EDITS, queued
                before = len(server.log_lines())
                got = checked(program.session.execute_async(DRAIN, DEV_BASE), "draining")
                pushes = [line for line in server.log_lines()[before:] if line.startswith("POST /api/v1/sync/push 200")]
                total = queued["ms"] + got["ms"]
                print(f"  {label}, run {run + 1}: {total:7.1f} ms: queued in {queued['ms']:.0f} ms, drained in "
                      f"{got['ms']:.0f} ms with {got['pushes']} push requests ({got['refused']} refused), "
                      f"{got['requestMs']:.0f} ms of it in the requests (the server's own time "
                      f"{server_ms(pushes, 'POST /api/v1/sync/push')} ms)", flush=True)
                times.append(total)
            print(f"  {label}: {figures(times)}; floor (the records and queue entries put in one transaction) "
                  f"{floor:.0f} ms", flush=True)
            results[label] = statistics.median(times)
        return results, floor
    finally:
        if program:
            program.close()
        server.close()


def bench_live(build, work):
    print("\n== A change on one client visible on another through the live channel (aim: under 1 s) ==",
          flush=True)
    server = DevServer(os.path.join(work, "server-live"), os.path.join(work, "server-live.log"))
    name = "bench-live"
    a = b = None
    try:
        server.create_user(name)
        a = start_program(build, os.path.join(work, "live-a"))
        b = start_program(build, os.path.join(work, "live-b"))
        for program in (a, b):
            checked(program.session.execute_async(SIGN_IN_SNAPSHOT, tokens_of(server.login(name)), 0), "sign-in")
            wait_for(lambda: program.session.execute("return window.__bench.engine().socketConnected"),
                     what="the live channel")
        times = []
        for n in range(LIVE_ROUNDS):
            task_id = str(uuid.uuid4())
            b.session.execute(WATCH, task_id)
            wrote = checked(a.session.execute_async(WRITE_AT, task_id, new_task(f"Live {n}")), "writing")
            seen = wait_for(lambda: b.session.execute("return window.__bench.seen"), timeout=30,
                            what="the change in the second instance")
            times.append(seen - wrote["at"])
        print(f"  write in instance A -> record in instance B's database: {figures(times)}")
        print("  (includes A's 30 ms write debounce, A's push through the shell's HTTP client, the server's "
              "announcement and B's commit of the inline change)", flush=True)
        return times
    finally:
        for program in (a, b):
            if program:
                program.close()
        server.close()


def main():
    """tools/bench-sync [build-folder] [task count ...] (default 10000)."""
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    counts = [int(n) for n in sys.argv[2:]] or list(COUNTS)
    work = tempfile.mkdtemp(prefix="tovimar-bench-sync-")
    try:
        print(f"Tovimar sync benchmark: {os.path.join(build, 'src', 'tovimar')}, development server {DEV_BASE}, "
              f"{os.cpu_count()} CPUs, load average {os.getloadavg()[0]:.1f}", flush=True)
        snapshots, drains = {}, {}
        for count in counts:
            snapshots[count] = bench_snapshot(build, work, count)
            drains[count] = bench_drain(build, work, count)
        live = bench_live(build, work)
        print("\n== Summary (median; floor = this web view's IndexedDB alone) ==")
        for count in counts:
            snap = snapshots[count]
            print(f"  {count:,} tasks: snapshot applied {beside(snap['applied'], snap['floor'])}   (aim: 1.3x); "
                  f"forced resync {snap['again']:.0f} ms")
            results, floor = drains[count]
            for label, ms in results.items():
                print(f"  {count:,} tasks: {QUEUED_EDITS:,} edits queued and drained, {label}: {beside(ms, floor)}   "
                      f"(aim: 2000 ms)")
        print(f"  live channel, one client to another: {statistics.median(live):.0f} ms   (aim < 1000 ms)")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
