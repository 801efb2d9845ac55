"""Measures the shell; run through tools/bench-shell. Beside Tovimar's own figures it measures,
side by side in the same run, Chromium's app mode showing the same built pages over loopback:
exec to the first text of the sign-in screen (a first and a second start on the same folders),
and the memory of all processes with the main and widget pages open. The start-up phases come
from the program's own marks (TOVIMAR_STARTUP_TRACE) in a normal run."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from functools import partial
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "tests", "shell"))
from webdriver import Session, wait_for  # noqa: E402

BUILD, RUNS = os.path.abspath(sys.argv[1]), int(sys.argv[2])
PROGRAM = os.path.join(BUILD, "src", "tovimar")
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def boot_time():
    # /proc/stat's btime is whole seconds; the clocks give the boot's moment to the microsecond.
    return time.time() - time.clock_gettime(time.CLOCK_BOOTTIME)


def start_epoch_ms(pid):
    with open(f"/proc/{pid}/stat") as f:
        ticks = int(f.read().rsplit(")", 1)[1].split()[19])
    return (boot_time() + ticks / CLOCK_TICKS) * 1000


def sandbox():
    root = tempfile.mkdtemp(prefix="tovimar-bench-")
    env = os.environ.copy()
    for name in ("config", "data", "cache", "runtime"):
        os.makedirs(os.path.join(root, name), mode=0o700)
    env.update({"XDG_CONFIG_HOME": f"{root}/config", "XDG_DATA_HOME": f"{root}/data",
                "XDG_CACHE_HOME": f"{root}/cache", "XDG_RUNTIME_DIR": f"{root}/runtime"})
    return root, env


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(ppid, []).append(int(entry))
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def rollup_kib(pid, field):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def first_paint_ms():
    root, env = sandbox()
    session = Session(PROGRAM, env=env)
    try:
        from integration import program_pid
        pid = program_pid(session.driver.pid)
        session.switch_to_page("desktop.html")
        fcp = wait_for(lambda: session.execute(
            "const e = performance.getEntriesByName('first-contentful-paint')[0];"
            "return e ? [performance.timeOrigin, e.startTime] : null;"), what="first contentful paint")
        started = start_epoch_ms(pid)
        return fcp[0] + fcp[1] - started, fcp[0] - started
    finally:
        session.close()
        shutil.rmtree(root, ignore_errors=True)


def first_text_ms(env):
    """Exec to the first text drawn in the main window, in a normal run, seen on the display."""
    started = time.time() * 1000
    program = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        seen = subprocess.run([XWINDOWS, "first-text", str(program.pid)], capture_output=True, text=True)
        if seen.returncode != 0:
            shown = subprocess.run([XWINDOWS, "list", str(program.pid)], capture_output=True, text=True).stdout
            raise RuntimeError(f"no text seen in the main window; the program's windows: {shown}")
        return int(seen.stdout) - started
    finally:
        program.kill()
        program.wait()


def first_and_second_text_ms():
    """A first start on new folders, then a second start on the folders the first one left."""
    root, env = sandbox()
    try:
        return first_text_ms(env), first_text_ms(env)
    finally:
        shutil.rmtree(root, ignore_errors=True)


# The program's marks, in order, and the phases between them.
PHASES = [("exec to main", "exec", "main"), ("GTK init", "gtk-init-start", "gtk-init-end"),
          ("web context", "web-context-start", "web-context-end"),
          ("web context to web process start", "web-context-end", "web-process"),
          ("web process start to navigation start", "web-process", "navigation-start"),
          ("navigation start to first paint", "navigation-start", "first-paint")]


def web_process_started_ms(pid):
    for p in descendants(pid):
        try:
            with open(f"/proc/{p}/comm") as f:
                if f.read().strip().startswith("WebKitWebProces"):
                    return start_epoch_ms(p)
        except OSError:
            continue
    return None


def startup_marks():
    """The program's start-up marks (ms since the epoch) in a normal run, up to the first paint."""
    root, env = sandbox()
    env["TOVIMAR_STARTUP_TRACE"] = "1"
    log_path = os.path.join(root, "trace.log")
    with open(log_path, "w") as log:
        marks = {"exec": time.time() * 1000}
        program = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.DEVNULL, stderr=log)
    try:
        def painted():
            with open(log_path) as f:
                lines = [line.split() for line in f if line.startswith("tovimar-startup ")]
            found = {name: float(at) for _, name, at in lines}
            return found if "first-paint" in found else None
        marks.update(wait_for(painted, timeout=60, what="the first paint mark"))
        marks["web-process"] = web_process_started_ms(program.pid)
        return marks
    finally:
        program.kill()
        program.wait()
        shutil.rmtree(root, ignore_errors=True)


def startup_phases():
    runs = [startup_marks() for _ in range(RUNS)]
    for label, start, end in PHASES:
        spans = [r[end] - r[start] for r in runs if r.get(start) is not None and r.get(end) is not None]
        if not spans:
            print(f"  {label}: n/a (no run reported both marks)")
            continue
        print(f"  {label}: median {statistics.median(spans):.0f} ms (min {min(spans):.0f}, max {max(spans):.0f})")
    for mark in ("web-process", "navigation-start", "first-paint"):
        at = [r[mark] - r["exec"] for r in runs if r.get(mark) is not None]
        if not at:
            print(f"  {mark}, from exec: n/a")
            continue
        print(f"  {mark}, from exec: median {statistics.median(at):.0f} ms")
    print(f"(start-up phases: {RUNS} normal runs; the web process's start is read from /proc, to 10 ms)")


def memory_mib():
    from integration import click_tray, window_titled, MAIN_TITLES, WIDGET_TITLES
    root, env = sandbox()
    program = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: window_titled(program.pid, MAIN_TITLES), what="the main window")
        click_tray(program.pid, "Show or Hide Desktop Widget")
        wait_for(lambda: (w := window_titled(program.pid, WIDGET_TITLES)) and w["viewable"], what="the widget")
        time.sleep(3)  # let both pages settle; a figure, not a test
        per = {}
        for p in descendants(program.pid):
            try:
                with open(f"/proc/{p}/comm") as f:
                    name = f.read().strip()
            except OSError:
                continue
            per[f"{name}[{p}]"] = (rollup_kib(p, "Pss") / 1024, rollup_kib(p, "Rss") / 1024)
        click_tray(program.pid, "Quit")
        program.wait(30)
        return per
    finally:
        if program.poll() is None:
            program.kill()
        shutil.rmtree(root, ignore_errors=True)


# ---- Chromium's app mode over loopback, the same built pages ----

CHROMIUM = shutil.which("chromium")
PAGES = os.path.join(BUILD, "frontend-dist")
XWINDOWS = os.path.join(BUILD, "tests", "shell", "xwindows")


class QuietHandler(SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve_pages():
    server = ThreadingHTTPServer(("127.0.0.1", 0), partial(QuietHandler, directory=PAGES))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}"


def chromium_command(profile, url):
    # The main window's size, no first-run pages, no background services; software drawing, as
    # Tovimar's opaque windows draw.
    command = [CHROMIUM, f"--app={url}", f"--user-data-dir={profile}", "--window-size=1280,820",
               "--no-first-run", "--no-default-browser-check", "--disable-gpu", "--password-store=basic",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--disable-features=Translate,MediaRouter", "--noerrdialogs"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium refuses to run as root otherwise
    return command


def chromium_first_text_ms(base):
    root, env = sandbox()
    started = time.time() * 1000
    browser = subprocess.Popen(chromium_command(os.path.join(root, "profile"), f"{base}/desktop.html"), env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        seen = subprocess.run([XWINDOWS, "first-text", str(browser.pid)], capture_output=True, text=True,
                              check=True).stdout
        return int(seen) - started
    finally:
        browser.terminate()
        try:
            browser.wait(10)
        except subprocess.TimeoutExpired:
            browser.kill()
            browser.wait()
        shutil.rmtree(root, ignore_errors=True)


def chromium_memory_mib(base):
    root, env = sandbox()
    profile = os.path.join(root, "profile")
    browser = subprocess.Popen(chromium_command(profile, f"{base}/desktop.html"), env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        subprocess.run([XWINDOWS, "first-text", str(browser.pid)], capture_output=True, check=True)
        # A second app window of the same browser shows the widget page.
        subprocess.run(chromium_command(profile, f"{base}/widget.html"), env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        time.sleep(3)
        return sum(rollup_kib(p, "Pss") for p in descendants(browser.pid)) / 1024
    finally:
        browser.terminate()
        try:
            browser.wait(10)
        except subprocess.TimeoutExpired:
            browser.kill()
            browser.wait()
        shutil.rmtree(root, ignore_errors=True)


def side_by_side():
    if not CHROMIUM:
        print("chromium not found: run tools/bench-shell, which installs it, for the comparison")
        return
    server, base = serve_pages()
    try:
        ours, second, theirs = [], [], []
        for _ in range(RUNS):
            first, again = first_and_second_text_ms()
            ours.append(first)
            second.append(again)
            theirs.append(chromium_first_text_ms(base))
        t, t2, c = statistics.median(ours), statistics.median(second), statistics.median(theirs)
        print(f"sign-in screen, exec to first text: Tovimar median {t:.0f} ms (min {min(ours):.0f}, max {max(ours):.0f}); "
              f"Chromium --app median {c:.0f} ms (min {min(theirs):.0f}, max {max(theirs):.0f}); "
              f"ratio {t / c:.2f} ({RUNS} runs each, alternating)")
        print(f"sign-in screen, second start on the same folders: Tovimar median {t2:.0f} ms "
              f"(min {min(second):.0f}, max {max(second):.0f}); ratio to Chromium {t2 / c:.2f}, "
              f"to Tovimar's first start {t2 / t:.2f}")
        our_memory = sum(p for p, _ in memory_mib().values())
        their_memory = chromium_memory_mib(base)
        print(f"memory, main and widget pages open, all processes: Tovimar {our_memory:.1f} MiB PSS; "
              f"Chromium --app {their_memory:.1f} MiB PSS; ratio {our_memory / their_memory:.2f}")
    finally:
        server.shutdown()


def stripped_size():
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "tovimar")
        subprocess.run(["strip", "-o", out, PROGRAM], check=True)
        return os.path.getsize(out)


def main():
    with open("/proc/loadavg") as f:
        print(f"load average: {' '.join(f.read().split()[:3])}")
    print("start-up phases, normal run:")
    startup_phases()
    runs = [first_paint_ms() for _ in range(RUNS)]
    paints = [total for total, _ in runs]
    print(f"navigation start, from exec: median {statistics.median(n for _, n in runs):.0f} ms")
    print(f"first contentful paint of the main page, from exec: median {statistics.median(paints):.0f} ms "
          f"(min {min(paints):.0f}, max {max(paints):.0f}, {RUNS} runs, automation session)")
    side_by_side()
    per = memory_mib()
    for name, (pss, rss) in sorted(per.items()):
        print(f"  {name}: PSS {pss:.1f} MiB, RSS {rss:.1f} MiB")
    print(f"memory, all processes, main and widget windows shown: {sum(p for p, _ in per.values()):.1f} MiB PSS, "
          f"{sum(r for _, r in per.values()):.1f} MiB RSS (PSS shares library pages with any other WebKit "
          f"process running on the machine)")
    size = stripped_size()
    print(f"stripped executable: {size / 1048576:.2f} MiB ({size} bytes)")


if __name__ == "__main__":
    main()
