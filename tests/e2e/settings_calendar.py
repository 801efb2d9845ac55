"""End-to-end tests of the calendar sync and data import sections in the real program: a CSV
backup and an iCalendar file chosen in the settings become tasks on the server and on the tasks
page (the multipart bodies cross the shell's HTTP client unchanged); the export is saved by the
shell's download handling as tovimar.ics with the server's bytes, and the page says where it went; the subscription link works
from outside the program until it is revoked. With TOVIMAR_SHOTS=<folder> the run also saves
screenshots of both sections (light and dark, both languages)."""

import base64
import os
import sys
import time
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from fixture import DEV_BASE, own_download_folder, run_suite, screenshot_test  # noqa: E402
from frame import ELEMENT, SERVER_WAIT, server_records, set_english, start_signed_in  # noqa: E402
from webdriver import WebDriverError, wait_for  # noqa: E402

MENU = "nav[aria-label='Settings sections'] button, nav[aria-label='设置分区'] button"

# Text outside ASCII, CRLF line ends and quotes inside fields: what a byte lost or re-encoded
# on the way would change.
CSV_TITLE = "Backup task 备份 ✓ \"quoted\""
CSV_CONTENT = "first line\r\nsecond line — 第二行 🚀"
CSV = (
    "\ufeff\"Date: 2026-12-01+0000\"\r\n\"Version: 7.1\"\r\n"
    "\"Folder Name\",\"List Name\",\"Title\",\"Kind\",\"Tags\",\"Content\",\"Is Check list\",\"Start Date\",\"Due Date\","
    "\"Reminder\",\"Repeat\",\"Priority\",\"Status\",\"Created Time\",\"Completed Time\",\"Order\",\"Timezone\",\"Is All Day\","
    "\"Is Floating\",\"Column Name\",\"Column Order\",\"View Mode\",\"taskId\",\"parentId\"\r\n"
    f"\"\",\"Inbox\",\"{CSV_TITLE.replace(chr(34), chr(34) * 2)}\",\"TEXT\",\"\",\"{CSV_CONTENT}\",\"N\",\"\",\"\",\"\",\"\",\"3\",\"0\","
    "\"2026-11-01T08:00:00+0000\",\"\",\"1\",\"UTC\",\"false\",\"false\",\"\",\"\",\"list\",\"t-1\",\"\"\r\n"
    "\"\",\"Inbox\",\"\",\"TEXT\",\"\",\"\",\"N\",\"\",\"\",\"\",\"\",\"0\",\"0\",\"\",\"\",\"2\",\"UTC\",\"false\",\"false\",\"\",\"\",\"list\",\"t-2\",\"\"\r\n"
)
ICS_TITLE = "Calendar todo 日历 <b>bold</b>"
ICS_DESCRIPTION = "Ünïcödé; and a comma, too — 🗓"
ICS = (
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//e2e//EN\r\n"
    f"BEGIN:VTODO\r\nUID:e2e-todo-1\r\nSUMMARY:{ICS_TITLE}\r\nDESCRIPTION:Ünïcödé\\; and a comma\\, too — 🗓\r\nEND:VTODO\r\n"
    "BEGIN:VJOURNAL\r\nSUMMARY:Not a task\r\nEND:VJOURNAL\r\n"
    "END:VCALENDAR\r\n"
)


def open_section(frame, name):
    frame.session.execute("location.hash = '#/settings'")
    frame.find("nav[aria-label='Settings sections'], nav[aria-label='设置分区']")
    frame.click(MENU, name)
    frame.find("h2", name)


SET_FILE = """
const [css, name, type, data] = arguments;
const input = document.querySelector(css);
const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
const transfer = new DataTransfer();
transfer.items.add(new File([bytes], name, {type}));
input.files = transfer.files;
input.dispatchEvent(new Event('input', {bubbles: true}));
input.dispatchEvent(new Event('change', {bubbles: true}));
"""


def choose_file(frame, root, css, name, content, type_):
    """Chooses a file in a file field: its path sent to the field as a person's choice would be,
    or, where the driver refuses a hidden field, the same bytes set through a DataTransfer."""
    path = os.path.join(root, name)
    with open(path, "wb") as f:
        f.write(content)
    element = frame.find(css)
    try:
        frame.session.call("POST", f"/element/{element[ELEMENT]}/value", {"text": path})
        how = "path"
    except WebDriverError:
        frame.session.execute(SET_FILE, css, name, type_, base64.b64encode(content).decode())
        how = "script"
    print(f"      {name}: chosen by {how}", flush=True)
    return how


def fetch(url):
    """-> (status, content type, body bytes) of a GET without credentials."""
    try:
        with urllib.request.urlopen(url, timeout=30) as response:
            return response.status, response.headers.get("Content-Type"), response.read()
    except urllib.error.HTTPError as error:
        return error.code, error.headers.get("Content-Type"), error.read()


def text_of(frame, css):
    return frame.session.execute("const e = document.querySelector(arguments[0]); return e ? e.textContent.trim() : null", css)


def by_title(records, title):
    return next((r for r in records.values() if r.get("title") == title), None)


def show_inbox(frame):
    frame.session.execute("location.hash = '#/tasks'")
    frame.click("nav[aria-label='Task lists'] section[aria-label='Smart lists'] button span.truncate", "Inbox")


def page_has(frame, text):
    return frame.session.execute("return document.body.innerText.includes(arguments[0])", text)


# ---- tests ----

def test_a_csv_backup_and_an_icalendar_file_become_tasks_on_the_server_and_the_tasks_page(build, root, server):
    server.create_user("cal-import")
    token = server.login("cal-import")["access_token"]
    frame = start_signed_in(build, root, server, "cal-import")
    try:
        set_english(frame)
        open_section(frame, "Data Management")
        how = choose_file(frame, root, "input[data-testid=csv-import-input]", "backup.CSV", CSV.encode("utf-8"), "text/csv")
        wait_for(lambda: text_of(frame, "section[aria-labelledby=settings-import] p[role=status]") == "1 imported, 1 skipped.",
                 timeout=30, what=f"the CSV import result (file set by {how})")
        task = by_title(server_records(server, token, "task"), CSV_TITLE)
        assert task is not None, "the imported task is not on the server"
        assert task["content"] == CSV_CONTENT, repr(task["content"])
        assert task["priority"] == 2 and task["project_id"] is None, task

        open_section(frame, "Calendar Sync")
        how = choose_file(frame, root, "section[aria-labelledby=settings-ics-import] input[type=file]", "calendar.ics", ICS.encode("utf-8"), "text/calendar")
        frame.click("section[aria-labelledby=settings-ics-import] button[type=submit]", "Import .ics")
        wait_for(lambda: text_of(frame, "section[aria-labelledby=settings-ics-import] form > div > p") == "1 created, 0 updated, 1 skipped",
                 timeout=30, what=f"the iCalendar import result (file set by {how})")
        warnings = frame.texts("section[aria-labelledby=settings-ics-import] li")
        assert len(warnings) == 1 and "VJOURNAL is not an event or a to-do" in warnings[0], warnings
        todo = by_title(server_records(server, token, "task"), ICS_TITLE)
        assert todo is not None and todo["content"] == ICS_DESCRIPTION, todo

        # Both tasks are in the local data: the tasks page lists them in the inbox.
        show_inbox(frame)
        wait_for(lambda: page_has(frame, CSV_TITLE) and page_has(frame, ICS_TITLE), timeout=SERVER_WAIT, what="both tasks on the tasks page")
        assert frame.session.execute("return document.querySelector('main b, [data-testid=app-shell] b')") is None
    finally:
        frame.program.close()


def test_the_export_is_saved_as_tovimar_ics_with_the_servers_bytes(build, root, server):
    server.create_user("cal-export")
    token = server.login("cal-export")["access_token"]
    status, _ = server.request("POST", "/api/v1/sync/push", {"mutations": [
        {"client_mutation_id": "m1", "entity_type": "task", "entity_id": "e2e-export-1", "op": "upsert",
         "payload": {"title": "Exported 导出 task", "due_at": "2027-01-05T01:00:00.000Z", "status": "todo"}}]}, token=token)
    assert status == 200
    downloads, shown = own_download_folder(root)
    frame = start_signed_in(build, root, server, "cal-export")
    try:
        set_english(frame)
        open_section(frame, "Calendar Sync")
        frame.click("section[aria-labelledby=settings-ics-export] button", "Download .ics")
        saved = os.path.join(downloads, "tovimar.ics")
        wait_for(lambda: os.path.exists(saved) and os.path.getsize(saved) > 0 and not any(n.endswith(".wkdownload") for n in os.listdir(downloads)),
                 timeout=30, what="tovimar.ics in the download folder")
        with urllib.request.urlopen(urllib.request.Request(DEV_BASE + "/api/v1/calendar/export.ics",
                                                           headers={"Authorization": f"Bearer {token}"}), timeout=30) as response:
            expected = response.read()
        with open(saved, "rb") as f:
            got = f.read()
        assert got == expected, f"the saved file differs from the server's export ({len(got)} against {len(expected)} bytes)"
        assert "SUMMARY:Exported 导出 task" in got.decode("utf-8")
        assert os.listdir(downloads) == ["tovimar.ics"], os.listdir(downloads)
        # The page says where the shell saved it.
        wait_for(lambda: text_of(frame, ".sticky[role=status]") == f"Saved tovimar.ics to {shown}", timeout=30, what="the notice of where the file went")

        # A second export keeps the first file and says the name it was saved under.
        frame.click("section[aria-labelledby=settings-ics-export] button", "Download .ics")
        wait_for(lambda: text_of(frame, ".sticky[role=status]") == f"Saved tovimar (2).ics to {shown}", timeout=30, what="the notice of the second file")
        assert sorted(os.listdir(downloads)) == ["tovimar (2).ics", "tovimar.ics"], os.listdir(downloads)
        with open(os.path.join(downloads, "tovimar (2).ics"), "rb") as f:
            assert f.read() == expected
    finally:
        frame.program.close()


def test_the_subscription_link_serves_the_calendar_until_it_is_revoked(build, root, server):
    server.create_user("cal-feed")
    token = server.login("cal-feed")["access_token"]
    server.ok("POST", "/api/v1/sync/push", {"mutations": [
        {"client_mutation_id": "m1", "entity_type": "task", "entity_id": "e2e-feed-1", "op": "upsert",
         "payload": {"title": "Feed task", "due_at": "2027-01-05T01:00:00.000Z", "status": "todo"}}]}, token=token)
    frame = start_signed_in(build, root, server, "cal-feed")
    try:
        set_english(frame)
        open_section(frame, "Calendar Sync")
        frame.find("section[aria-labelledby=settings-feed] p", "Subscription is inactive")
        frame.click("section[aria-labelledby=settings-feed] button", "Generate link")
        link = wait_for(lambda: frame.session.execute(
            "const f = document.querySelector('section[aria-labelledby=settings-feed] input'); return f && f.value"), what="the subscription link")
        assert link.startswith(DEV_BASE + "/api/v1/calendar/feed/"), link
        status, content_type, body = fetch(link)
        assert status == 200 and content_type.startswith("text/calendar"), (status, content_type)
        assert body.startswith(b"BEGIN:VCALENDAR\r\n") and b"SUMMARY:Feed task\r\n" in body, body[:200]
        # The link is a secret: nothing of it is kept by the page.
        secret = link.rsplit("/", 1)[1]
        stored = frame.session.execute("return JSON.stringify(Object.assign({}, localStorage))")
        assert secret not in stored
        assert secret not in server.log_text()

        frame.click("section[aria-labelledby=settings-feed] button", "Revoke link")
        frame.find("section[aria-labelledby=settings-feed] p", "Subscription is inactive")
        assert frame.session.execute("return document.querySelector('section[aria-labelledby=settings-feed] input')") is None
        assert fetch(link)[0] == 404
    finally:
        frame.program.close()


@screenshot_test
def test_screenshots_of_the_calendar_and_import_sections(build, root, server):
    folder = os.environ["TOVIMAR_SHOTS"]
    os.makedirs(folder, exist_ok=True)
    server.create_user("cal-shots")
    token = server.login("cal-shots")["access_token"]
    frame = start_signed_in(build, root, server, "cal-shots", height=1000)
    try:
        for language in ("en-US", "zh-CN"):
            calendar, data = ("Calendar Sync", "Data Management") if language == "en-US" else ("日历同步", "数据管理")
            for theme in ("light", "dark"):
                # The theme follows the account: set it there, so the page's reconciliation keeps it.
                server.ok("PATCH", "/api/v1/preferences", {"prefs_json": {"theme": theme}}, token=token)
                frame.session.execute(
                    "localStorage.setItem('tovimar.language', arguments[0]);"
                    "localStorage.setItem('tovimar.language:local', JSON.stringify({preference: arguments[0], updatedAt: Date.now()}));"
                    "localStorage.setItem('tovimar-appearance', JSON.stringify({state: {theme: arguments[1], sleepModeEnabled: false}, version: 0}))",
                    language, theme)
                frame.reload()
                wait_for(lambda: frame.session.execute("return document.documentElement.classList.contains('dark')") == (theme == "dark"),
                         what=f"the {theme} theme")
                open_section(frame, calendar)
                frame.click("section[aria-labelledby=settings-feed] button")
                frame.find("section[aria-labelledby=settings-feed] input")
                choose_file(frame, root, "section[aria-labelledby=settings-ics-import] input[type=file]", "shot.ics", ICS.encode("utf-8"), "text/calendar")
                frame.click("section[aria-labelledby=settings-ics-import] button[type=submit]")
                frame.find("section[aria-labelledby=settings-ics-import] li")
                time.sleep(0.8)
                frame.shot(folder, f"calendar-sync-{theme}-{language}")
                frame.session.execute("document.querySelector('section[aria-labelledby=settings-feed]').scrollIntoView({block: 'end'})")
                time.sleep(0.5)
                assert frame.session.execute("return document.documentElement.classList.contains('dark')") == (theme == "dark")
                frame.shot(folder, f"calendar-feed-{theme}-{language}")
                open_section(frame, data)
                choose_file(frame, root, "input[data-testid=csv-import-input]", "notes.txt", b"x", "text/plain")
                frame.find("section[aria-labelledby=settings-import] p[role=alert]")
                time.sleep(0.8)
                frame.shot(folder, f"data-import-{theme}-{language}")
    finally:
        frame.program.close()


if __name__ == "__main__":
    sys.exit(run_suite("settings_calendar", globals()))
