"""End-to-end checks of the layout at the main window's default size (1280 x 820) and at its
minimum (900 x 620) in the real program: labels that must show whole (the task detail's date, the
lists panel's footer, the habit editor's group chips, the set-up form's submit button) are not cut
in either language. With TOVIMAR_SHOTS=<folder> the run also saves screenshots of every screen at
both sizes, light and dark, in both languages."""

import datetime
import os
import sys
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from data_sync import new_task  # noqa: E402
from fixture import DEV_BASE, Program, run_suite, screenshot_test  # noqa: E402
from focus import seed, seed_week, set_theme  # noqa: E402
from frame import Frame, start_signed_in  # noqa: E402
from tasks import iso_local, seed_task  # noqa: E402
from webdriver import wait_for  # noqa: E402

SIZES = {"wide": (1280, 820), "narrow": (900, 620)}
LANGUAGES = ("en-US", "zh-CN")
SECTIONS = "nav[aria-label='Settings sections'] button, nav[aria-label='设置分区'] button"

# The elements under a selector whose text the box cuts: wider content than the box, or a box that
# reaches past the window's side or into the padding of an ancestor that clips or scrolls. (Below
# the fold is not cut: the areas scroll up and down.)
CUT = """
const [css] = arguments;
const cut = [];
for (const el of document.querySelectorAll(css)) {
  if (el.closest('[inert]')) continue;
  const box = el.getBoundingClientRect();
  if (box.width === 0 && box.height === 0) continue;
  let reason = null;
  if (el.scrollWidth > el.clientWidth + 1) reason = `content ${el.scrollWidth} px in ${el.clientWidth} px`;
  for (let up = el.parentElement; up && !reason; up = up.parentElement) {
    const style = getComputedStyle(up);
    if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
    // The ancestor lays its content out inside its padding: reaching into the padding (or under a
    // scroll bar) is running into its edge.
    const outer = up.getBoundingClientRect();
    const left = outer.left + up.clientLeft + parseFloat(style.paddingLeft);
    const right = outer.left + up.clientLeft + up.clientWidth - parseFloat(style.paddingRight);
    if (box.right > right + 1 || box.left < left - 1) reason = `past its ${up.tagName.toLowerCase()}'s edge`;
  }
  if (!reason && box.right > innerWidth + 1) reason = 'past the window';
  if (reason) cut.push(`${(el.getAttribute('aria-label') || el.textContent || '').trim().slice(0, 60)}: ${reason}`);
}
return cut;
"""


def seed_workspace(server, user_id):
    """seed_week's lists, tasks, focus sessions and habits, and a task with everything the detail
    shows: a timed date a few days ahead (written out in full, within the next seven days), a
    repeat, tags and subtasks."""
    seed_week(server, user_id)
    tags = [seed(server, user_id, "tag", {"name": name, "color_hex": color, "sort_order": index, "parent_id": None})
            for index, (name, color) in enumerate([("errands", "#2DBE60"), ("阅读", "#F59E0B"), ("deep-work", "#5A4FD8")])]
    day = datetime.date.today() + datetime.timedelta(days=3)
    task = seed_task(server, user_id, "Prepare the quarterly review for the September board meeting",
                     due_at=iso_local(day, "23:30"), priority=3, tag_ids_json=tags,
                     description="Collect the figures from every team, then draft the summary.",
                     rrule_json={"freq": "weekly", "interval": 1}, reminder_offsets_json=[0, 15])
    for index, title in enumerate(["Ask finance for the numbers", "Draft the summary"]):
        seed_task(server, user_id, title, parent_id=task, sort_order=index)
    return task


def choose_language(frame, language):
    frame.session.execute("localStorage.setItem('tovimar.language', arguments[0]);"
                          "localStorage.setItem('tovimar.language:local', JSON.stringify({preference: arguments[0], updatedAt: Date.now()}))",
                          language)
    frame.reload()


def dismiss_update_card(frame):
    frame.session.execute("""
const later = [...document.querySelectorAll('[role=dialog] button')].find((b) => ['Later', '稍后'].includes(b.textContent.trim()));
later?.click();""")


def go(frame, route, ready):
    frame.session.execute("location.hash = arguments[0]", route)
    return frame.find(ready, timeout=30)


def open_task(frame, task_id):
    go(frame, "#/tasks", "[data-testid=app-shell]")
    frame.session.execute("""
const names = ['Next 7 days', '最近 7 天'];
[...document.querySelectorAll('nav section button')].find((b) => names.includes(b.querySelector('span.truncate')?.textContent.trim()))?.click();""")
    frame.click(f"[data-task-id='{task_id}']")
    frame.find("[data-testid=task-detail-date], [data-testid=task-detail]", timeout=30)


def close_task(frame):
    frame.click("button[aria-label='Close details'], button[aria-label='关闭详情']")
    wait_for(lambda: not frame.session.execute("return document.querySelector('[data-testid=task-detail-date]')"), what="the detail to close")


def open_habit_editor(frame):
    go(frame, "#/habits", "[data-testid=habits-page]")
    frame.click("button[aria-label='New habit'], button[aria-label='新建习惯']")
    return frame.find("[data-testid=habit-editor]")


def close_dialogs(frame):
    frame.session.execute("document.activeElement?.blur(); document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}))")
    frame.session.execute("window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}))")


def show_setup_form(frame):
    """Types the server's address on the sign-in screen; a server without accounts asks for its
    first administrator."""
    frame.type("input[name=server]", DEV_BASE)
    frame.click("h1")  # leaving the field loads the server's configuration
    frame.find("input[name=confirm]", timeout=30)


def cut(frame, css):
    """The cut elements under css, once the first of them has stopped moving (sheets slide in)."""
    place = "const box = document.querySelector(arguments[0])?.getBoundingClientRect(); return box ? [box.left, box.top, box.width] : null"
    seen = []

    def settled():
        seen.append(frame.session.execute(place, css))
        time.sleep(0.1)
        return len(seen) > 1 and seen[-1] == seen[-2]
    wait_for(settled, what=f"{css} to stop moving")
    return frame.session.execute(CUT, css)


def resize(frame, size):
    width, height = SIZES[size]
    frame.session.call("POST", "/window/rect", {"width": width, "height": height})
    wait_for(lambda: frame.session.execute("return [innerWidth, innerHeight]") == [width, height], what=f"the window at {width} x {height}")


# ---- tests ----

def test_labels_show_whole_at_the_default_and_the_minimum_size(build, root, server):
    user_id = server.create_user("layout-labels")
    task_id = seed_workspace(server, user_id)
    frame = start_signed_in(build, root, server, "layout-labels")
    try:
        # Changes the server refuses wait in the outbox: the footer tells how many, its longest text.
        server.ok("POST", "/__test__/fault", {"path": "/api/v1/sync/push", "status": 503, "times": 0})
        for index in range(3):
            frame.program.upsert("task", str(uuid.uuid4()), new_task(f"Waiting {index}"))
        for language in LANGUAGES:
            choose_language(frame, language)
            dismiss_update_card(frame)
            go(frame, "#/tasks", "[data-testid=sync-status]")
            status = "return document.querySelector('[data-testid=sync-status]').textContent"
            wait_for(lambda: "3" in frame.session.execute(status), timeout=60,
                     what=f"the footer to count the waiting changes ({language})")
            for size in SIZES:
                resize(frame, size)
                where = f"{size} {language}"
                open_task(frame, task_id)
                for css in ("[data-testid=task-detail-date]", "[data-testid=lists-footer] *"):
                    # A label that is not there would pass the check below with nothing checked.
                    assert frame.session.execute("return document.querySelectorAll(arguments[0]).length", css) > 0, (where, css)
                    assert cut(frame, css) == [], (where, css, cut(frame, css))
                close_task(frame)
                open_habit_editor(frame)
                chips = "[data-testid=habit-editor] [data-testid=habit-group] button"
                assert len(frame.session.execute(f"return [...document.querySelectorAll(\"{chips}\")]")) >= 3, where
                assert cut(frame, chips) == [], (where, cut(frame, chips))
                close_dialogs(frame)
    finally:
        frame.program.close()


def test_the_set_up_form_shows_its_submit_button_or_a_cue_to_scroll(build, root, server):
    program = Program(build, os.path.join(root, "program"))
    session = program.start()
    frame = Frame(program)
    try:
        for language in LANGUAGES:
            session.execute("localStorage.setItem('tovimar.language', arguments[0])", language)
            session.call("POST", "/refresh", {})
            for size in SIZES:
                resize(frame, size)
                show_setup_form(frame)
                below = session.execute("""
const button = document.querySelector('form button[type=submit]');
return button.getBoundingClientRect().bottom > innerHeight;""")
                cue = "return !!document.querySelector('[data-testid=scroll-cue]')"
                if below:
                    # Below the fold: the window's foot says so, until the button comes into view.
                    assert session.execute(cue), (size, language)
                    submit = frame.find("form button[type=submit]")
                    session.execute("arguments[0].scrollIntoView({block: 'end'})", submit)
                    wait_for(lambda: not session.execute(cue), what="the cue to go with the button in view")
                    session.execute("document.querySelector('main').parentElement.scrollTop = 0")
                    wait_for(lambda: session.execute(cue), what="the cue back with the button out of view")
                    if size == "narrow":
                        # The cue takes no clicks: a click on the button reaches it (two passwords
                        # that differ are refused with a message).
                        for name, value in (("username", "first-admin"), ("email", "admin@example.com"),
                                            ("password", "correct horse"), ("confirm", "correct horsf")):
                            frame.type(f"input[name={name}]", value)
                        session.execute("document.querySelector('main').parentElement.scrollTop = 0")
                        frame.click("form button[type=submit]")
                        frame.find("form [role=alert]")
                else:
                    assert not session.execute(cue), (size, language)
    finally:
        program.close()


@screenshot_test
def test_screenshots_of_every_screen(build, root, server):
    folder = os.environ["TOVIMAR_SHOTS"]
    os.makedirs(folder, exist_ok=True)

    # Before any account exists: the sign-in screen sets up the first administrator.
    program = Program(build, os.path.join(root, "setup"))
    session = program.start()
    frame = Frame(program)
    try:
        for language in LANGUAGES:
            for theme in ("light", "dark"):
                session.execute("localStorage.setItem('tovimar.language', arguments[0]);"
                                "localStorage.setItem('tovimar-appearance', JSON.stringify({state: {theme: arguments[1], sleepModeEnabled: false}, version: 0}))",
                                language, theme)
                session.call("POST", "/refresh", {})
                for size in SIZES:
                    resize(frame, size)
                    show_setup_form(frame)
                    time.sleep(0.5)
                    frame.shot(folder, f"setup-{size}-{theme}-{language}")
    finally:
        program.close()

    user_id = server.create_user("layout-shots")
    token = server.login("layout-shots")["access_token"]
    server.ok("PATCH", "/api/v1/me", {"nickname": "Ada Lovelace"}, token=token)
    task_id = seed_workspace(server, user_id)
    frame = start_signed_in(build, root, server, "layout-shots")
    screens = [  # name, how to show it, how to leave it
        ("tasks", lambda: go(frame, "#/tasks", "[data-testid=app-shell]"), None),
        ("task-detail", lambda: open_task(frame, task_id), lambda: close_task(frame)),
        ("habits", lambda: go(frame, "#/habits", "[data-testid=habits-page]"), None),
        ("habit-editor", lambda: open_habit_editor(frame), lambda: close_dialogs(frame)),
        ("focus", lambda: go(frame, "#/focus", "[data-testid=focus-page]"), None),
        ("stats", lambda: go(frame, "#/stats", "[data-testid=stats-page]"), None),
    ]
    try:
        for language in LANGUAGES:
            choose_language(frame, language)
            dismiss_update_card(frame)
            for theme in ("light", "dark"):
                set_theme(frame.program, frame.session, theme)
                for size in SIZES:
                    resize(frame, size)
                    name = lambda screen: f"{screen}-{size}-{theme}-{language}"  # noqa: E731
                    for screen, show, leave in screens:
                        show()
                        time.sleep(1.0)  # sheets and charts finish their entrance
                        frame.shot(folder, name(screen))
                        if leave:
                            leave()
                    go(frame, "#/settings", "nav[aria-label='Settings sections'], nav[aria-label='设置分区']")
                    count = len(frame.session.execute(f"return [...document.querySelectorAll(\"{SECTIONS}\")]"))
                    for index in range(count):
                        frame.session.execute(f"document.querySelectorAll(\"{SECTIONS}\")[arguments[0]].click()", index)
                        time.sleep(0.6)
                        frame.shot(folder, name(f"settings-{index:02d}"))
    finally:
        frame.program.close()


if __name__ == "__main__":
    sys.exit(run_suite("layout", globals()))
