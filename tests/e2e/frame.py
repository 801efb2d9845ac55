"""End-to-end tests of the signed-in main window's frame in the real program: after sign-in the
rail, the lists panel and the home page appear; a page address survives a reload; lists and tags
are created, renamed and deleted from the sidebar and the server holds the result; a list dragged
to a new place keeps its place after a restart. With TOVIMAR_SHOTS=<folder> the run also saves
screenshots of the frame (light and dark, wide and narrow, both languages)."""

import base64
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from data_sync import DevServer, Program  # noqa: E402
from fixture import run_suite, screenshot_test  # noqa: E402
from webdriver import WebDriverError, wait_for  # noqa: E402

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
# A change reaches the server through the outbox on the sync engine's schedule; on a loaded
# machine that takes longer than a page-side wait.
SERVER_WAIT = 90.0


class Frame:
    """A signed-in program with small helpers to find, click and type as a person would."""

    def __init__(self, program):
        self.program = program
        self.session = program.session

    def find(self, css, text=None, timeout=20.0):
        """The first element matching the selector (and holding the text), as a WebDriver reference."""
        script = """
const [css, text] = arguments;
return [...document.querySelectorAll(css)].find((el) => !el.closest('[inert]') && (text === null ||
  (el.getAttribute('aria-label') || el.textContent || '').trim() === text)) || null;"""
        return wait_for(lambda: self.session.execute(script, css, text), timeout=timeout, what=f"{css} {text or ''}")

    def click(self, css, text=None):
        element = self.find(css, text)
        # A sheet slides in: retry while it is still moving into place.
        wait_for(lambda: self._try("POST", f"/element/{element[ELEMENT]}/click", {}), what=f"a click on {css} {text or ''}")

    def _try(self, method, path, body):
        try:
            self.session.call(method, path, body)
            return True
        except WebDriverError as error:
            if "not interactable" in str(error) or "intercepted" in str(error):
                return False
            raise

    def reload(self):
        """Reloads the page (its address, hash included, stays) and waits for the frame."""
        self.session.call("POST", "/refresh", {})
        self.find("[data-testid=app-shell]")

    def type(self, css, value, clear=True):
        element = self.find(css)
        field = lambda: self.session.execute("return arguments[0].value", element)  # noqa: E731
        before = "" if clear else field()
        if clear:
            # Select all and delete, as a person would. WebDriver's own clear empties the field
            # without the input event React listens to, so the form's next render writes the old
            # text back and the typed text lands after it.
            wait_for(lambda: self._try("POST", f"/element/{element[ELEMENT]}/value", {"text": "\ue009a\ue000\ue003"}),
                     what=f"clearing {css}")
            wait_for(lambda: field() == "", what=f"{css} to be empty")
        if value:  # the driver refuses an empty text
            self.session.call("POST", f"/element/{element[ELEMENT]}/value", {"text": value})
        wait_for(lambda: field() == before + value, what=f"{css} to hold {before + value!r}")

    def texts(self, css):
        return self.session.execute("return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim())", css)

    def sidebar_names(self, group):
        return self.session.execute("""
const section = document.querySelector(`nav section[aria-label="${arguments[0]}"]`);
return section ? [...section.querySelectorAll('li span.truncate')].map((e) => e.textContent.trim()) : null;""", group)

    def context_menu(self, group, name):
        """Right-clicks a sidebar item (a native contextmenu event at its centre)."""
        ok = self.session.execute("""
const [group, name] = arguments;
const section = document.querySelector(`nav section[aria-label="${group}"]`);
const item = [...section.querySelectorAll('li')].find((li) => li.querySelector('span.truncate')?.textContent.trim() === name);
if (!item) return false;
const box = item.getBoundingClientRect();
item.firstElementChild.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true,
  clientX: box.left + box.width / 2, clientY: box.top + box.height / 2, button: 2}));
return true;""", group, name)
        assert ok, f"{name} is not in {group}"

    def drag(self, group, name, onto):
        """HTML drag and drop from one sidebar item onto another, through the page's own events."""
        ok = self.session.execute("""
const [group, name, onto] = arguments;
const section = document.querySelector(`nav section[aria-label="${group}"]`);
const item = (n) => [...section.querySelectorAll('li')].find((li) => li.querySelector('span.truncate')?.textContent.trim() === n)?.firstElementChild;
const from = item(name), to = item(onto);
if (!from || !to) return false;
const data = new DataTransfer();
const fire = (el, type) => el.dispatchEvent(new DragEvent(type, {bubbles: true, cancelable: true, dataTransfer: data}));
fire(from, 'dragstart');
fire(to, 'dragenter');
fire(to, 'dragover');
fire(to, 'drop');
fire(from, 'dragend');
return true;""", group, name, onto)
        assert ok, f"{name} or {onto} is not in {group}"

    def shot(self, folder, name):
        # WebKit's snapshot waits for the next rendering update, which an idle page never asks
        # for: a tiny element keeps frames coming while the picture is taken.
        self.session.execute("""
const tick = document.createElement('div');
tick.id = 'shot-tick';
tick.style.cssText = 'position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0.01;pointer-events:none';
tick.animate([{transform: 'translateX(0)'}, {transform: 'translateX(1px)'}], {duration: 200, iterations: Infinity});
document.body.appendChild(tick);""")
        try:
            with open(os.path.join(folder, name + ".png"), "wb") as f:
                f.write(base64.b64decode(self.session.call("GET", "/screenshot")))
        finally:
            self.session.execute("document.getElementById('shot-tick')?.remove()")


def server_records(server, token, entity_type):
    """entity id -> payload of the live records of a type as the server's change log gives them."""
    live = {}
    for change in server.pull_all(token)[0]:
        if change["entity_type"] != entity_type:
            continue
        if change["op"] == "upsert" and not (change.get("payload") or {}).get("deleted_at"):
            live[change["entity_id"]] = change["payload"]
        else:
            live.pop(change["entity_id"], None)
    return live


def by_name(records, name):
    return next((r for r in records.values() if r.get("name") == name), None)


def start_signed_in(build, root, server, username, width=1280, height=820):
    program = Program(build, os.path.join(root, "program"))
    program.start()
    program.session.call("POST", "/window/rect", {"width": width, "height": height})
    program.sign_in(server.login(username))
    frame = Frame(program)
    frame.find("[data-testid=app-shell]")
    return frame


def set_english(frame):
    frame.session.execute("localStorage.setItem('tovimar.language', 'en-US');"
                          "localStorage.setItem('tovimar.language:local', JSON.stringify({preference: 'en-US', updatedAt: Date.now()}))")
    frame.reload()
    frame.find("nav[aria-label='Main navigation']")


# ---- tests ----

def test_rail_lists_panel_and_home_appear_and_the_route_survives_a_reload(build, root, server):
    server.create_user("frame-home")
    frame = start_signed_in(build, root, server, "frame-home")
    try:
        set_english(frame)
        # Home is the first pinned item: the tasks page, with its lists panel.
        frame.find("nav[aria-label='Main navigation'] button[aria-current=page]", "Tasks")
        frame.find("nav[aria-label='Task lists']")
        smart = frame.texts("nav[aria-label='Task lists'] section[aria-label='Smart lists'] button span.truncate")
        assert smart[:4] == ["Today", "Next 7 days", "Inbox", "Filters"], smart

        # An unknown address shows home and is left as it is.
        frame.session.execute("location.hash = '#/nowhere'")
        frame.find("nav[aria-label='Main navigation'] button[aria-current=page]", "Tasks")
        assert frame.session.execute("return location.hash") == "#/nowhere"

        # A page address survives a reload; the lists panel belongs to the task pages only.
        frame.click("nav[aria-label='Main navigation'] button", "Habits")
        wait_for(lambda: frame.session.execute("return location.hash") == "#/habits", what="the habits address")
        frame.reload()
        frame.find("nav[aria-label='Main navigation'] button[aria-current=page]", "Habits")
        assert frame.session.execute("return document.querySelector(\"nav[aria-label='Task lists']\")") is None
        assert frame.session.execute("return location.hash") == "#/habits"
    finally:
        frame.program.close()


def test_lists_and_tags_are_managed_from_the_sidebar_and_reach_the_server(build, root, server):
    server.create_user("frame-lists")
    token = server.login("frame-lists")["access_token"]
    frame = start_signed_in(build, root, server, "frame-lists")
    try:
        set_english(frame)
        # Create a list: it is selected and reaches the server.
        for name in ("Errands", "Reading", "Work"):
            frame.click("button", "Add list")
            frame.type("[role=dialog] input[aria-label='List name']", name)
            frame.click("[role=dialog] button[type=submit]", "Save")
            wait_for(lambda: name in (frame.sidebar_names("My lists") or []), what=f"{name} in the sidebar")
        wait_for(lambda: all(by_name(server_records(server, token, "project"), n) for n in ("Errands", "Reading", "Work")),
                 timeout=SERVER_WAIT, what="the three lists on the server")

        # Rename through the item's menu.
        frame.context_menu("My lists", "Reading")
        frame.click("[role=menu] [role=menuitem]", "Edit list")
        frame.type("[role=dialog] input[aria-label='List name']", "Books")
        frame.click("[role=dialog] button[type=submit]", "Save")
        wait_for(lambda: by_name(server_records(server, token, "project"), "Books"), timeout=SERVER_WAIT, what="the renamed list on the server")
        assert by_name(server_records(server, token, "project"), "Reading") is None

        # Delete after the confirmation.
        frame.context_menu("My lists", "Errands")
        frame.click("[role=menu] [role=menuitem]", "Delete list")
        frame.click("[role=dialog] button", "Delete")
        wait_for(lambda: by_name(server_records(server, token, "project"), "Errands") is None, timeout=SERVER_WAIT, what="the list gone from the server")
        wait_for(lambda: frame.sidebar_names("My lists") == ["Books", "Work"], what="the sidebar without the list")

        # Tags: create, rename, delete.
        frame.click("button", "Add tag")
        frame.type("[role=dialog] input[data-sheet-autofocus]", "#home")
        frame.click("[role=dialog] button[type=submit]", "Save")
        wait_for(lambda: by_name(server_records(server, token, "tag"), "home"), timeout=SERVER_WAIT, what="the tag on the server")
        frame.context_menu("Tags", "home")
        frame.click("[role=menu] [role=menuitem]", "Edit tag")
        frame.type("[role=dialog] input[data-sheet-autofocus]", "family")
        frame.click("[role=dialog] button[type=submit]", "Save")
        wait_for(lambda: by_name(server_records(server, token, "tag"), "family"), timeout=SERVER_WAIT, what="the renamed tag on the server")
        frame.context_menu("Tags", "family")
        frame.click("[role=menu] [role=menuitem]", "Delete tag")
        frame.click("[role=dialog] button", "Delete")
        wait_for(lambda: not server_records(server, token, "tag"), timeout=SERVER_WAIT, what="the tag gone from the server")

        # Drag "Work" above "Books": the order reaches the server and is there after a restart.
        frame.drag("My lists", "Work", "Books")
        wait_for(lambda: frame.sidebar_names("My lists") == ["Work", "Books"], what="the new order in the sidebar")

        def server_order():
            lists = server_records(server, token, "project")
            return [r["name"] for r in sorted(lists.values(), key=lambda r: r.get("sort_order", 0))]
        wait_for(lambda: server_order() == ["Work", "Books"], timeout=SERVER_WAIT, what="the new order on the server")
        frame.program.close()
        frame.program.start()
        frame = Frame(frame.program)
        wait_for(lambda: frame.sidebar_names("My lists") == ["Work", "Books"], timeout=30, what="the order after a restart")
    finally:
        frame.program.close()


@screenshot_test
def test_screenshots_of_the_frame(build, root, server):
    folder = os.environ["TOVIMAR_SHOTS"]
    os.makedirs(folder, exist_ok=True)
    server.create_user("frame-shots")
    token = server.login("frame-shots")["access_token"]
    frame = start_signed_in(build, root, server, "frame-shots")
    try:
        server.ok("PATCH", "/api/v1/me", {"nickname": "Ada"}, token=token)
        set_english(frame)
        for name in ("Work", "家务", "Reading and long names"):
            frame.click("button", "Add list")
            frame.type("[role=dialog] input[aria-label='List name']", name)
            frame.click("[role=dialog] button[type=submit]", "Save")
            wait_for(lambda: name in (frame.sidebar_names("My lists") or []), what=name)
        for name in ("focus", "阅读"):
            frame.click("button", "Add tag")
            frame.type("[role=dialog] input[data-sheet-autofocus]", name)
            frame.click("[role=dialog] button[type=submit]", "Save")
            wait_for(lambda: name in (frame.sidebar_names("Tags") or []), what=name)
        dark_button = "nav[aria-label='Task lists'] button[aria-label='Switch to dark theme'], nav[aria-label='任务清单'] button[aria-label='切换到深色主题']"
        light_button = "nav[aria-label='Task lists'] button[aria-label='Switch to light theme'], nav[aria-label='任务清单'] button[aria-label='切换到浅色主题']"
        # The main window is at least 900 px wide, so the narrow layout is shown by the same page in
        # a 420 px frame over it (it shares the window's storage and database).
        narrow = """
const frame = document.createElement('iframe');
frame.id = 'narrow-frame';
frame.src = location.href.split('#')[0] + '#/tasks';
frame.style.cssText = 'position:fixed;left:0;top:0;width:420px;height:820px;border:0;z-index:100000;background:white';
document.body.appendChild(frame);"""
        for language in ("zh-CN", "en-US"):
            frame.session.execute("localStorage.setItem('tovimar.language', arguments[0]);"
                                  "localStorage.setItem('tovimar.language:local', JSON.stringify({preference: arguments[0], updatedAt: Date.now()}))", language)
            frame.reload()
            for theme in ("light", "dark"):
                if frame.session.execute("return document.documentElement.classList.contains('dark')") != (theme == "dark"):
                    # After a view transition WebKitWebDriver's snapshots come out black here; the
                    # colour transition is used for the pictures.
                    frame.session.execute("document.startViewTransition = undefined")
                    frame.click(dark_button if theme == "dark" else light_button)
                wait_for(lambda: frame.session.execute("return document.documentElement.classList.contains('dark')") == (theme == "dark"),
                         what=f"the {theme} theme")
                time.sleep(0.8)
                frame.shot(folder, f"frame-wide-{theme}-{language}")
                frame.session.execute(narrow)
                wait_for(lambda: frame.session.execute(
                    "return !!document.getElementById('narrow-frame').contentDocument?.querySelector(\"[data-testid=app-shell] nav\")"),
                    timeout=30, what="the narrow frame")
                time.sleep(1.0)
                frame.shot(folder, f"frame-narrow-{theme}-{language}")
                # The "more" page: the last tab of the bar.
                frame.session.execute("document.getElementById('narrow-frame').contentDocument"
                                      ".querySelector(\"nav[aria-label] > button:last-child\").click()")
                time.sleep(0.8)
                frame.shot(folder, f"frame-narrow-more-{theme}-{language}")
                frame.session.execute("document.getElementById('narrow-frame').remove()")
    finally:
        frame.program.close()


if __name__ == "__main__":
    sys.exit(run_suite("frame", globals()))
