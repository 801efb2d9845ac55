"""Measures the calendar page in the real program with a seeded workspace against the development
planner server; run through tools/bench-calendar. Prints figures; not a test.

The workspace holds 1,000 timed tasks in the current month, 300 of them in the current week. Each
figure is taken inside the web view with the page's own clock, up to the second animation frame
after the result is in the document (the frame that shows it):

- first draw: from the route change to the week's blocks (first visit, with the page's module
  loaded, and later visits);
- drag: a block pressed and moved across the week one pointer move per frame; the frame times are
  the intervals between animation frames while it moves, and the work per move is the time the
  move's handlers and render take;
- paging: the toolbar's forward button until the next week's columns are drawn;
- month: choosing the month view until its grid of 1,000 tasks is drawn.

`--runs N` repeats the whole measurement N times, each with a fresh workspace and program, and prints
each run's figures and the medians over the runs, each with the load average around it (the machine
may be shared). `--shots FOLDER` saves, after the last run, the week, day and month views at the
default window size in the light and dark themes."""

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
from data_sync import DevServer, Program  # noqa: E402
from webdriver import wait_for  # noqa: E402

WEEK_BLOCKS, MONTH_TASKS = 300, 1000
ROUNDS = 12

# The page forbids evaluating strings, so each measurement's script is built here around the action
# and the readiness check.
MEASURE = """
const done = arguments[0];
const act = () => { %s };
const check = () => { %s };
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

# Presses a block and moves it one step per animation frame across the week's columns.
DRAG = """
const [taskId, done] = arguments;
const area = document.querySelector('[data-testid=time-grid-scroll]');
const block = document.querySelector(`[data-task-id="${taskId}"]`);
const columns = [...document.querySelectorAll('[data-column]')].map((c) => c.getBoundingClientRect());
const box = block.getBoundingClientRect();
const x0 = box.left + box.width / 2, y0 = box.top + 6;
const x1 = columns[columns.length - 1].left + columns[columns.length - 1].width / 2;
const fire = (type, x, y) => block.dispatchEvent(new PointerEvent(type, {pointerId: 7, pointerType: 'mouse', button: 0, buttons: 1, isPrimary: true, clientX: x, clientY: y, bubbles: true, cancelable: true}));
fire('pointerdown', x0, y0);
const steps = 120, intervals = [], work = [];
let last = null, i = 0;
const step = (now) => {
  if (last !== null) intervals.push(now - last);
  last = now;
  if (i > steps) {
    area.dispatchEvent(new PointerEvent('pointerup', {pointerId: 7, pointerType: 'mouse', button: 0, clientX: x1, clientY: y0 + 120, bubbles: true}));
    done({intervals, work});
    return;
  }
  const t = i / steps;
  const began = performance.now();
  area.dispatchEvent(new PointerEvent('pointermove', {pointerId: 7, pointerType: 'mouse', buttons: 1, clientX: x0 + (x1 - x0) * t, clientY: y0 + 120 * t, bubbles: true, cancelable: true}));
  work.push(performance.now() - began);
  i += 1;
  requestAnimationFrame(step);
};
requestAnimationFrame(step);
"""


def wire(day, minute):
    moment = datetime.datetime.combine(day, datetime.time(minute // 60, minute % 60)).astimezone().astimezone(datetime.timezone.utc)
    return moment.isoformat().replace("+00:00", "Z")


def seed(server, token):
    rng = random.Random(11)
    today = datetime.date.today()
    monday = today - datetime.timedelta(days=today.weekday())
    first = today.replace(day=1)
    next_month = (first + datetime.timedelta(days=32)).replace(day=1)
    month_days = (next_month - first).days
    mutations = []
    for i in range(MONTH_TASKS):
        day = monday + datetime.timedelta(days=i % 7) if i < WEEK_BLOCKS else first + datetime.timedelta(days=rng.randrange(month_days))
        start = rng.randrange(6 * 60, 22 * 60, 15)
        length = rng.choice([30, 45, 60, 90, 120])
        mutations.append({"client_mutation_id": str(uuid.uuid4()), "entity_type": "task", "entity_id": str(uuid.uuid4()), "op": "upsert",
                          "base_version": 0, "created_at": "2026-01-01T00:00:00.000Z",
                          "payload": {"title": f"Block {i:04d}", "content": None, "project_id": None, "priority": i % 4, "tag_ids_json": [],
                                      "sort_order": i + 1, "status": "completed" if i % 9 == 0 else "todo", "completed_at": None,
                                      "is_all_day": False, "start_at": wire(day, start), "end_at": wire(day, min(start + length, 1439)),
                                      "due_at": wire(day, start), "timezone": "UTC", "rrule_json": None, "reminder_offsets_json": []}})
    for start in range(0, len(mutations), 500):
        answer = server.ok("POST", "/api/v1/sync/push", {"mutations": mutations[start:start + 500]}, token=token)
        assert all(r["status"] == "applied" for r in answer["results"]), answer["results"][:3]


def percentile(values, share):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(share * (len(values) - 1))))]


def figures(values):
    return f"median {statistics.median(values):7.1f} ms   p95 {percentile(values, 0.95):7.1f} ms   max {max(values):7.1f} ms   (n={len(values)})"


def measure(session, action, ready):
    got = session.execute_async(MEASURE % (action, ready))
    if "error" in got:
        raise RuntimeError(f"{action!r}: {got['error']}")
    return got["ms"]


WEEK_READY = "return document.querySelectorAll('[data-testid=hour-grid] [data-task-id]').length >= {n};"


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def choose_view(session, label):
    session.execute("document.querySelector('[aria-haspopup=menu]').click();")
    wait_for(lambda: session.execute("return !!document.querySelector('[role=menuitemradio]')"), what="the view menu")
    session.execute("[...document.querySelectorAll('[role=menuitemradio]')].find((b) => b.textContent.includes(arguments[0])).click();", label)


def screenshots(program, session, folder):
    """The week, day and month views of the seeded workspace at the default window size, light and dark."""
    import focus  # the e2e suite's theme switch and screenshot, which saves into focus.SHOTS

    focus.SHOTS = folder
    os.makedirs(folder, exist_ok=True)
    session.call("POST", "/window/rect", {"width": 1280, "height": 820})
    session.execute("window.location.hash = '/calendar'")
    wait_for(lambda: session.execute(WEEK_READY.format(n=1)), what="the week")
    for theme in ("light", "dark"):
        focus.set_theme(program, session, theme)
        for label, what, name in (("Week view", WEEK_READY.format(n=1), "week"), ("Day view", WEEK_READY.format(n=1), "day"),
                                  ("Month view", "return !!document.querySelector('[data-testid=month-grid] [data-date]');", "month")):
            choose_view(session, label)
            wait_for(lambda: session.execute(what), what=f"the {name} view")
            # The busiest hours of the seeded days are in the afternoon.
            session.execute("const a = document.querySelector('[data-testid=time-grid-scroll]'); if (a) a.scrollTop = a.scrollHeight * 0.45;")
            focus.shot(session, f"calendar-{name}-{theme}.png")
        choose_view(session, "Week view")
        wait_for(lambda: session.execute(WEEK_READY.format(n=1)), what="the week again")
    focus.set_theme(program, session, "light")


def run_once(build, shots=None):
    """One seeded workspace, one program: the figures of each measurement."""
    work = tempfile.mkdtemp(prefix="tovimar-bench-calendar-")
    server = DevServer(os.path.join(work, "server"), os.path.join(work, "server.log"))
    program = None
    out = {"load before": load_average()}
    try:
        server.create_user("bench-calendar")
        seed(server, server.login("bench-calendar")["access_token"])
        print(f"seeded {MONTH_TASKS:,} timed tasks this month, {WEEK_BLOCKS} of them this week", flush=True)
        program = Program(build, os.path.join(work, "program"))
        session = program.start()
        session.call("POST", "/timeouts", {"script": 120000})
        program.sign_in(server.login("bench-calendar"))
        wait_for(lambda: session.execute("return document.querySelectorAll('[data-task-id]').length") > 0, what="the tasks page", timeout=60)
        time.sleep(2)

        # The first visit loads the page's module; the number of drawn blocks (lanes past the third
        # overflow into the "+n" control) is read from it.
        session.execute("window.location.hash = '/tasks'")
        out["first visit"] = [measure(session, "window.location.hash = '/calendar';", "return document.querySelectorAll('[data-testid=hour-grid] [data-task-id]').length > 0;")]
        time.sleep(1)
        drawn = session.execute("return document.querySelectorAll('[data-testid=hour-grid] [data-task-id]').length")
        overflow = session.execute("return [...document.querySelectorAll('[data-dense-overflow]')].reduce((n, b) => n + Number(b.textContent.trim().slice(1)), 0)")
        # The month's other tasks fall on this week's days too, so it holds more than the seeded 300.
        print(f"blocks this week: {drawn + overflow} ({WEEK_BLOCKS} seeded into it; {drawn} drawn, {overflow} in the overflow controls)")
        visits = []
        for _ in range(ROUNDS):
            session.execute("window.location.hash = '/tasks'")
            wait_for(lambda: not session.execute("return !!document.querySelector('[data-testid=hour-grid]')"), what="leaving the calendar")
            visits.append(measure(session, "window.location.hash = '/calendar';", WEEK_READY.format(n=drawn)))
        out["later visits"] = visits

        intervals, works = [], []
        for _ in range(3):
            task_id = session.execute("return document.querySelector('[data-testid=hour-grid] [data-task-id]').dataset.taskId")
            got = session.execute_async(DRAG, task_id)
            intervals += got["intervals"]
            works += got["work"]
            # Let the landing finish and put the block back where it was.
            time.sleep(1.5)
            session.execute("window.location.hash = '/tasks'")
            time.sleep(0.5)
            session.execute("window.location.hash = '/calendar'")
            wait_for(lambda: session.execute(WEEK_READY.format(n=1)), what="the week again")
            time.sleep(1)
        out["drag frames"] = intervals
        out["work per move"] = works

        pages = []
        for i in range(ROUNDS):
            label = "Next" if i % 2 == 0 else "Previous"
            action = f"document.querySelector('[aria-label=\"{label}\"]').click();"
            before = session.execute("return document.querySelector('[data-column]').dataset.column")
            ready = f"const c = document.querySelector('[data-column]'); return !!c && c.dataset.column !== {before!r};"
            pages.append(measure(session, action, ready))
        out["paging"] = pages

        months = []
        for _ in range(ROUNDS):
            session.execute("document.querySelector('[aria-haspopup=menu]').click();")
            wait_for(lambda: session.execute("return !!document.querySelector('[role=menuitemradio]')"), what="the view menu")
            action = "[...document.querySelectorAll('[role=menuitemradio]')].find((b) => b.textContent.includes('Month view')).click();"
            months.append(measure(session, action, "return !!document.querySelector('[data-testid=month-grid] [data-date]');"))
            choose_view(session, "Week view")
            wait_for(lambda: session.execute(WEEK_READY.format(n=1)), what="the week again")
        out["month switch"] = months
        if shots:
            screenshots(program, session, shots)
    finally:
        if program:
            program.close()
        server.close()
        shutil.rmtree(work, ignore_errors=True)
    out["load after"] = load_average()
    return out


FIGURES = (("first visit", "first visit (page module loaded)", "aim: under 300 ms"), ("later visits", "later visits", ""),
           ("drag frames", "frame intervals while dragging", "aim: p95 under 16 ms"), ("work per move", "work per pointer move", ""),
           ("paging", "toolbar page to the next week", "aim: median under 100 ms"), ("month switch", "week to month (1,000 tasks)", ""))


def main():
    args = sys.argv[1:]
    shots = None
    if "--shots" in args:
        i = args.index("--shots")
        shots = os.path.abspath(args[i + 1])
        del args[i:i + 2]
    runs = 1
    if "--runs" in args:
        i = args.index("--runs")
        runs = int(args[i + 1])
        del args[i:i + 2]
    build = os.path.abspath(args[0] if args else "build")
    print(f"{os.cpu_count()} processors; load average (1, 5, 15 min) at the start: {load_average()}", flush=True)
    results = []
    for run in range(runs):
        got = run_once(build, shots if run == runs - 1 else None)
        results.append(got)
        print(f"\n== Run {run + 1} of {runs} (load average {got['load before']} before, {got['load after']} after) ==")
        for key, label, aim in FIGURES:
            values = got[key]
            text = f"{values[0]:7.1f} ms" if len(values) == 1 else figures(values)
            print(f"{label + ':':36s} {text}   {aim}".rstrip(), flush=True)
    if runs > 1:
        print(f"\n== Medians over {runs} runs (of each run's median; p95 likewise) ==")
        for key, label, aim in FIGURES:
            medians = [statistics.median(r[key]) for r in results]
            p95s = [percentile(r[key], 0.95) for r in results]
            print(f"{label + ':':36s} median {statistics.median(medians):7.1f} ms   p95 {statistics.median(p95s):7.1f} ms   "
                  f"(runs: {', '.join(f'{m:.0f}' for m in medians)})   {aim}".rstrip())
        print(f"load average during the runs: {', '.join(r['load before'] + ' -> ' + r['load after'] for r in results)}")


if __name__ == "__main__":
    main()
