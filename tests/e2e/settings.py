"""End-to-end tests of the settings page in the real program against the development planner
server: a changed display name reaches the server; an uploaded profile picture is synchronised
and still shown after a reload; an access token is created, works against the server as a
bearer token and is refused once revoked; the about section's check tells "up to date", a newer
release and a server it cannot reach apart. With TOVIMAR_SHOTS=<folder> the run also saves
screenshots of every section (light and dark, both languages)."""

import base64
import json
import os
import struct
import sys
import time
import urllib.error
import urllib.request
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from fixture import DEV_BASE, run_suite, screenshot_test  # noqa: E402
from frame import ELEMENT, set_english, start_signed_in  # noqa: E402
from webdriver import WebDriverError, wait_for  # noqa: E402

# A change reaches the server through the outbox on the sync engine's schedule; on a loaded
# machine that takes longer than a page-side wait.
SERVER_WAIT = 90.0
MENU = "nav[aria-label='Settings sections'] button, nav[aria-label='设置分区'] button"


def open_settings(frame, section=None):
    frame.session.execute("location.hash = '#/settings'")
    frame.find("nav[aria-label='Settings sections'], nav[aria-label='设置分区']")
    if section:
        frame.click(MENU, section)
        frame.find("h2", section)


def bearer(token, path):
    """-> the status of a GET with the token as bearer credentials."""
    request = urllib.request.Request(DEV_BASE + path, headers={"Authorization": f"Bearer {token}"})
    try:
        with urllib.request.urlopen(request, timeout=30) as response:
            return response.status
    except urllib.error.HTTPError as error:
        return error.code


def png(width, height):
    """A small RGB picture with a gradient, as PNG bytes."""
    rows = b"".join(b"\x00" + b"".join(bytes((x * 255 // width, y * 255 // height, 128)) for x in range(width))
                    for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


# Sets a file on a file input through a DataTransfer, as dropping it would, when the driver
# does not take a path for it.
SET_FILE = """
const [css, name, type, base64] = arguments;
const input = document.querySelector(css);
const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
const data = new DataTransfer();
data.items.add(new File([bytes], name, {type}));
input.files = data.files;
input.dispatchEvent(new Event('change', {bubbles: true}));
"""


def choose_file(frame, css, path):
    element = frame.find(css)
    try:
        frame.session.call("POST", f"/element/{element[ELEMENT]}/value", {"text": path})
    except WebDriverError:
        with open(path, "rb") as f:
            frame.session.execute(SET_FILE, css, os.path.basename(path), "image/png", base64.b64encode(f.read()).decode())


def about_note(frame):
    """The text below the about section's first line: up to date, could not check, or nothing."""
    return frame.session.execute("""
const card = document.querySelector('section[aria-labelledby=settings-about]');
const note = card && card.querySelector('p[role=status], p[role=alert]');
return note ? note.getAttribute('role') + ': ' + note.textContent : null;""")


# ---- tests ----

def test_a_new_display_name_reaches_the_server(build, root, server):
    server.create_user("settings-name")
    token = server.login("settings-name")["access_token"]
    frame = start_signed_in(build, root, server, "settings-name")
    try:
        set_english(frame)
        open_settings(frame, "Profile")
        frame.type("section[aria-labelledby=settings-profile] label input:not([type=file])", "Ada Lovelace")
        frame.click("section[aria-labelledby=settings-profile] button[type=submit]", "Save profile")
        frame.find("[role=status] p", "Profile saved.")
        wait_for(lambda: server.ok("GET", "/api/v1/me", token=token).get("nickname") == "Ada Lovelace",
                 timeout=SERVER_WAIT, what="the display name on the server")
        # The summary and the avatar's name follow the record.
        frame.find("section[aria-labelledby=settings-profile] [role=img]", "Ada Lovelace")
    finally:
        frame.program.close()


def test_an_uploaded_profile_picture_is_synchronised_and_kept(build, root, server):
    server.create_user("settings-avatar")
    token = server.login("settings-avatar")["access_token"]
    frame = start_signed_in(build, root, server, "settings-avatar")
    try:
        set_english(frame)
        open_settings(frame, "Profile")
        picture = os.path.join(root, "portrait.png")
        with open(picture, "wb") as f:
            f.write(png(640, 480))
        choose_file(frame, "section[aria-labelledby=settings-profile] input[type=file]", picture)
        frame.find("[role=status] p", "Profile picture updated.")

        def synced():
            prefs = server.ok("GET", "/api/v1/preferences", token=token).get("prefs_json") or {}
            return prefs.get("avatarDataUrl")
        data_url = wait_for(synced, timeout=SERVER_WAIT, what="the picture in the synced preferences")
        assert data_url.startswith(("data:image/webp;base64,", "data:image/jpeg;base64,")), data_url[:40]
        # 256 × 256 and small: the decoded size stays within 40 KiB.
        assert len(data_url.split(",", 1)[1]) * 3 // 4 <= 40960, len(data_url)

        frame.reload()
        open_settings(frame, "Profile")
        shown = wait_for(lambda: frame.session.execute(
            "return document.querySelector('section[aria-labelledby=settings-profile] [role=img] img')?.getAttribute('src')"),
            what="the profile picture after a reload")
        assert shown == data_url, shown[:40]
        size = frame.session.execute("""
const img = document.querySelector('section[aria-labelledby=settings-profile] [role=img] img');
return img.complete ? [img.naturalWidth, img.naturalHeight] : null;""")
        assert size == [256, 256], size
    finally:
        frame.program.close()


def test_an_access_token_works_against_the_server_until_revoked(build, root, server):
    server.create_user("settings-token")
    frame = start_signed_in(build, root, server, "settings-token")
    try:
        set_english(frame)
        open_settings(frame, "MCP access tokens")
        frame.type("input[aria-label='Token name']", "Desk assistant <b>")
        frame.click("section[aria-labelledby=settings-tokens-create] button[type=submit]", "Generate token")
        secret = wait_for(lambda: frame.session.execute(
            "return document.querySelector('[role=region][aria-label=\"New token\"] code')?.textContent"),
            what="the new token shown once")
        assert secret.startswith("tvm_"), secret
        # The list shows the name as text and only the masked prefix.
        row = frame.find("section[aria-labelledby=settings-tokens-list] li")
        row_text = frame.session.execute("return arguments[0].textContent", row)
        assert "Desk assistant <b>" in row_text and secret not in row_text, row_text

        assert bearer(secret, "/api/v1/sync/snapshot") == 200

        # "I've saved it" drops the secret from the page.
        frame.click("[role=region][aria-label='New token'] button", "I've saved it")
        wait_for(lambda: secret not in frame.session.execute("return document.body.textContent"), what="the secret gone")

        frame.click("section[aria-labelledby=settings-tokens-list] button", "Revoke token Desk assistant <b>")
        frame.click("[role=group][aria-label='Confirm action'] button", "Confirm revocation")
        wait_for(lambda: frame.session.execute(
            "return !document.querySelector('section[aria-labelledby=settings-tokens-list] li')"), what="the token gone from the list")
        assert bearer(secret, "/api/v1/sync/snapshot") == 401
    finally:
        frame.program.close()


def test_signed_in_devices_show_the_device_type_their_name_and_platform_give(build, root, server):
    server.create_user("settings-devices")
    server.login("settings-devices", device_name="Tovimar Desktop", platform="linux")
    server.login("settings-devices", device_name="Tovimar Web", platform="Firefox")
    server.login("settings-devices", device_name="Work laptop", platform="Linux x86_64")
    frame = start_signed_in(build, root, server, "settings-devices")
    try:
        set_english(frame)
        open_settings(frame, "Signed-in devices")
        rows_js = """return [...document.querySelectorAll('section[aria-labelledby=settings-sessions] li')]
            .map((li) => [...li.querySelectorAll('span.rounded')].map((s) => s.textContent).join(',') + '|' +
                         li.querySelector('span.flex').firstChild.textContent)"""
        rows = wait_for(lambda: (lambda r: r if len(r) >= 4 else None)(frame.session.execute(rows_js)),
                        what="the four sessions")
        badges = {row.split("|")[1]: row.split("|")[0] for row in rows}
        assert badges["Tovimar Desktop"] == "PC", rows
        assert badges["Tovimar Web"] == "Web", rows
        assert badges["Work laptop"] == "", rows
    finally:
        frame.program.close()


def test_the_about_check_tells_up_to_date_a_newer_release_and_an_unreachable_server_apart(build, root, server):
    server.create_user("settings-about")
    frame = start_signed_in(build, root, server, "settings-about")
    try:
        set_english(frame)
        open_settings(frame, "About Tovimar")
        frame.find("section[aria-labelledby=settings-about] span", "Server v0.2.8")

        # The server has no release of this platform: up to date.
        frame.click("section[aria-labelledby=settings-about] button", "Check for updates")
        wait_for(lambda: about_note(frame) == "status: Version 0.2.8 is up to date", what="the up-to-date note")

        # A newer release: the panel with its notes as text, named in the menu until Later.
        with open(os.path.join(root, "server", "releases.json"), "w") as f:
            json.dump([{"platform": "windows", "version_name": "v0.2.9", "changelog": "Faster sync\n<b>Fixes</b>",
                        "download_url": "https://objects.githubusercontent.com/tovimar/tovimar-0.2.9.run"}], f)
        frame.click("section[aria-labelledby=settings-about] button", "Check for updates")
        frame.find("section[aria-labelledby=settings-about-update] h4", "Version 0.2.9 is available")
        # The notes are text, shown on their own lines (WebKit's innerText joins them; the height tells).
        notes, lines = frame.session.execute("""
const p = document.querySelector('section[aria-labelledby=settings-about-update] p');
return [p.textContent, Math.round(p.getBoundingClientRect().height / parseFloat(getComputedStyle(p).lineHeight))];""")
        assert notes == "Faster sync\n<b>Fixes</b>" and lines == 2, (notes, lines)
        assert about_note(frame) is None
        frame.find("nav[aria-label='Settings sections'] button [role=img]", "v0.2.8 · Update v0.2.9 available")
        frame.click("section[aria-labelledby=settings-about-update] button", "Later")
        wait_for(lambda: not frame.session.execute("return document.querySelector('section[aria-labelledby=settings-about-update]')"),
                 what="the update panel to close")
        assert frame.session.execute("return document.querySelector(\"nav[aria-label='Settings sections'] button [role=img]\")") is None

        # The server stops answering: "could not check", never "up to date".
        server.process.terminate()
        server.process.wait(10)
        frame.click("section[aria-labelledby=settings-about] button", "Check for updates")
        note = wait_for(lambda: (about_note(frame) or "").startswith("alert: ") and about_note(frame),
                        timeout=30, what="the could-not-check alert")
        assert note.startswith("alert: Could not check for updates: ") and len(note) > len("alert: Could not check for updates: "), note
        frame.find("[role=status] p", note[len("alert: "):])
    finally:
        frame.program.close()


SECTION_IDS = ["profile", "sessions", "tokens", "appearance", "navigation", "calendarSync", "dataManagement",
               "reminders", "local", "about"]
THEME_BUTTON = {("light", "en-US"): "Light", ("dark", "en-US"): "Dark", ("light", "zh-CN"): "浅色", ("dark", "zh-CN"): "深色"}


@screenshot_test
def test_screenshots_of_every_section(build, root, server):
    folder = os.environ["TOVIMAR_SHOTS"]
    os.makedirs(folder, exist_ok=True)
    server.create_user("settings-shots")
    token = server.login("settings-shots")["access_token"]
    server.ok("PATCH", "/api/v1/me", {"nickname": "Ada", "bio": "Keeps lists of lists."}, token=token)
    server.ok("POST", "/api/v1/auth/pats", {"name": "Desk assistant", "scopes": ["read", "write"]}, token=token)
    with open(os.path.join(root, "server", "releases.json"), "w") as f:
        json.dump([{"platform": "windows", "version_name": "v0.2.9", "changelog": "Faster sync\nFixes for reminders",
                    "download_url": "https://objects.githubusercontent.com/tovimar/tovimar-0.2.9.run"}], f)
    frame = start_signed_in(build, root, server, "settings-shots", width=1280, height=900)
    try:
        for language in ("zh-CN", "en-US"):
            frame.session.execute("localStorage.setItem('tovimar.language', arguments[0]);"
                                  "localStorage.setItem('tovimar.language:local', JSON.stringify({preference: arguments[0], updatedAt: Date.now()}))", language)
            frame.reload()
            # The main window's update card would cover the sections; Later puts it off for good.
            if language == "zh-CN":
                wait_for(lambda: frame.session.execute("""
const later = [...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent.trim() === '稍后');
later?.click();
return !!later;"""), what="the update card")
            for theme in ("light", "dark"):
                open_settings(frame)
                count = len(frame.session.execute(f"return [...document.querySelectorAll(\"{MENU}\")]"))
                # Appearance is the fourth section: its theme buttons switch the theme as a person would.
                frame.session.execute(f"document.querySelectorAll(\"{MENU}\")[3].click()")
                frame.session.execute("document.startViewTransition = undefined")
                frame.click("button[aria-pressed]", THEME_BUTTON[(theme, language)])
                wait_for(lambda: frame.session.execute("return document.documentElement.classList.contains('dark')") == (theme == "dark"),
                         what=f"the {theme} theme")
                notice = "return document.querySelector('main [role=status] p')"
                try:
                    wait_for(lambda: frame.session.execute(notice), timeout=10, what="the saved notice")
                except TimeoutError:
                    pass
                wait_for(lambda: not frame.session.execute(notice), what="the notice to close")
                for index in range(count):
                    frame.session.execute(f"document.querySelectorAll(\"{MENU}\")[arguments[0]].click()", index)
                    name = SECTION_IDS[index] if count == len(SECTION_IDS) else f"{index:02d}"
                    if name == "about":
                        frame.session.execute("document.querySelector('section[aria-labelledby=settings-about] button').click()")
                        frame.find("section[aria-labelledby=settings-about-update]", timeout=30)
                    time.sleep(0.8)
                    frame.shot(folder, f"settings-{name}-{theme}-{language}")
    finally:
        frame.program.close()


if __name__ == "__main__":
    sys.exit(run_suite("settings", globals()))
