"""End-to-end tests of the administration section of the settings in the real program against the
development planner server: an administrator creates an invite code and a second person signs up
with it on the sign-in screen, an account is deactivated, and an announcement published in the
settings shows on the sign-in screen after signing out. With TOVIMAR_SHOTS=<folder> the run also
saves screenshots of the section (light and dark, both languages, wide)."""

import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from fixture import DEV_BASE, run_suite, screenshot_test  # noqa: E402
from frame import Frame, start_signed_in  # noqa: E402
from webdriver import wait_for  # noqa: E402

INVITES = "section[aria-labelledby=settings-admin-invites]"
USERS = "section[aria-labelledby=settings-admin-users]"
ANNOUNCEMENTS = "section[aria-labelledby=settings-admin-announcements]"
NOTE = INVITES + " form input[maxlength='200']"
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


def create_admin(server, username):
    """An administrator account made through test control; -> its sign-in answer."""
    server.ok("POST", "/__test__/users", {"username": username, "is_admin": True})
    return server.login(username)


def set_language(frame, language):
    frame.session.execute("localStorage.setItem('tovimar.language', arguments[0]);"
                          "localStorage.setItem('tovimar.language:local', JSON.stringify({preference: arguments[0], updatedAt: Date.now()}))",
                          language)
    frame.reload()


def open_admin(frame, section_label="Settings sections", admin_label="Admin"):
    frame.session.execute("location.hash = '#/settings'")
    frame.click(f"nav[aria-label='{section_label}'] button", admin_label)
    frame.find(USERS + " li")


def notice(frame):
    return frame.session.execute("const e = document.querySelector('[role=status]'); return e ? e.textContent.trim() : ''")


def wait_notice(frame, text):
    wait_for(lambda: notice(frame) == text, what=f"the notice {text!r} (it reads {notice(frame)!r})")


def row_button(frame, card, row_text, label):
    """The button named `label` in the row of a card that shows `row_text`, as a WebDriver reference."""
    script = """
const [card, rowText, label] = arguments;
const row = [...document.querySelectorAll(card + ' li')].find((li) => li.textContent.includes(rowText));
return row ? [...row.querySelectorAll('button')].find((b) => (b.getAttribute('aria-label') || b.textContent).trim() === label) || null : null;"""
    return wait_for(lambda: frame.session.execute(script, card, row_text, label), what=f"{label} in the row {row_text}")


def click_element(frame, element):
    frame.session.call("POST", f"/element/{element[ELEMENT]}/click", {})


def test_an_invite_from_the_settings_signs_up_a_second_person_and_an_announcement_reaches_the_sign_in_screen(build, root, server):
    server.ok("POST", "/__test__/config", {"signup_mode": "invite"})
    admin = create_admin(server, "root")
    server.create_user("sleepy")
    frame = start_signed_in(build, root, server, "root")
    try:
        set_language(frame, "en-US")
        open_admin(frame)

        # An invite code with a note: the server holds it and the list shows it first.
        frame.type(INVITES + " input[type=number]", "2")
        frame.type(NOTE, "For Bea <b>")
        frame.click(INVITES + " button[type=submit]")
        wait_notice(frame, "Invite code created.")
        invites = server.ok("GET", "/api/v1/admin/invites", token=admin["access_token"])
        assert [(i["max_uses"], i["note"], i["status"]) for i in invites] == [(2, "For Bea <b>", "active")], invites
        code = invites[0]["code"]
        assert frame.texts(INVITES + " li code") == [code]
        assert "For Bea <b>" in frame.texts(INVITES + " li span")
        # The link copied through the shell's clipboard names the configured server.
        click_element(frame, row_button(frame, INVITES, code, "Copy invite link"))
        wait_notice(frame, "Invite link copied.")
        assert frame.texts(INVITES + " [role=alert]") == []
        # Pasted into the note field with the keyboard, as a person would check it.
        frame.session.call("POST", f"/element/{frame.find(NOTE)[ELEMENT]}/value", {"text": "\ue009v\ue000"})
        wait_for(lambda: frame.session.execute("return document.querySelector(arguments[0]).value", NOTE) == f"{DEV_BASE}/?invite={code}",
                 what="the pasted invite link")
        frame.type(NOTE, "")

        # Deactivate an account: the server refuses its sign-in afterwards.
        click_element(frame, row_button(frame, USERS, "sleepy", "Disable account"))
        click_element(frame, row_button(frame, USERS, "sleepy", "Confirm"))
        wait_notice(frame, "User updated.")
        wait_for(lambda: any("sleepy" in t and "Disabled" in t for t in frame.texts(USERS + " li")), what="the disabled badge")
        status, body = server.request("POST", "/api/v1/auth/login", {"identifier": "sleepy", "password": "password123"})
        assert (status, body["detail"]) == (403, "Account is disabled"), (status, body)
        users = {u["username"]: u for u in server.ok("GET", "/api/v1/admin/users", token=admin["access_token"])}
        assert users["sleepy"]["is_active"] is False and users["root"]["is_active"] is True

        # Publish an announcement from the settings.
        frame.type(ANNOUNCEMENTS + " input[maxlength='120']", "Maintenance tonight")
        frame.type(ANNOUNCEMENTS + " textarea", "The server restarts at 22:00.")
        frame.session.execute("""
const select = document.querySelector(arguments[0] + ' select');
Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, 'maintenance');
select.dispatchEvent(new Event('change', {bubbles: true}));""", ANNOUNCEMENTS)
        frame.click(ANNOUNCEMENTS + " button[type=submit]")
        wait_notice(frame, "Announcement published.")
        shown = server.ok("GET", "/api/v1/auth/config")["announcements"]
        assert [(a["title"], a["level"]) for a in shown] == [("Maintenance tonight", "maintenance")], shown

        # Sign out, keeping local data: the sign-in screen shows the announcement.
        frame.click("nav[aria-label='Settings sections'] button", "Profile")
        frame.click("button", "Sign out")
        frame.click("[role=dialog] button", "Sign out and keep local data")
        frame.find("input[name=server]", timeout=30)
        frame.type("input[name=server]", DEV_BASE)
        frame.click("h1")
        banner = frame.find("[role=status][data-level=maintenance]", timeout=30)
        assert banner is not None
        text = frame.session.execute("return document.querySelector('[role=status][data-level=maintenance]').textContent")
        assert "Maintenance tonight" in text and "The server restarts at 22:00." in text, text

        # Sign up with the invite code as a second person.
        frame.click("button", "Create an account")
        frame.type("input[name=username]", "bea")
        frame.type("input[name=invite]", code.lower())
        frame.type("input[name=password]", "long enough")
        frame.click("button[type=submit]")
        wait_for(lambda: (frame.session.execute("const e = document.querySelector('form [role=status]'); return e && e.textContent.trim()")
                          == "Account created. Sign in to continue."), timeout=30, what="the account-created text")
        bea = server.login("bea", "long enough")
        assert bea["user"]["is_admin"] is False
        users = {u["username"]: u for u in server.ok("GET", "/api/v1/admin/users", token=admin["access_token"])}
        assert users["bea"]["invited_by_code"] == code, users["bea"]
        invite = server.ok("GET", "/api/v1/admin/invites", token=admin["access_token"])[0]
        assert (invite["used_count"], invite["status"]) == (1, "active"), invite
    finally:
        frame.program.close()


def seed_for_pictures(server, token):
    """Invites of every status, users of every kind and announcements of every level and window."""
    def post(path, body):
        return server.ok("POST", "/api/v1/admin" + path, body, token=token)

    post("/invites", {"max_uses": 5, "note": "Design team, spring cohort", "expires_at": "2031-06-30T12:00:00Z"})
    used = post("/invites", {"max_uses": 1, "note": None, "expires_at": None})
    post("/invites", {"max_uses": 3, "note": "给家人", "expires_at": None})
    revoked = post("/invites", {"max_uses": 10, "note": "Old link", "expires_at": None})
    server.ok("POST", f"/api/v1/admin/invites/{revoked['id']}/revoke", token=token)
    server.ok("POST", "/__test__/config", {"signup_mode": "invite"})
    server.ok("POST", "/api/v1/auth/signup", {"username": "invited-ida", "email": "ida@example.com",
                                               "password": "long enough", "invite_code": used["code"],
                                               "captcha_verify_param": ""})
    server.ok("POST", "/__test__/users", {"username": "helper-admin", "email": "helper@example.com", "is_admin": True})
    server.ok("POST", "/__test__/users", {"email": "only-mail@example.com"})
    server.ok("POST", "/__test__/users", {"username": "张伟", "is_active": False})
    post("/announcements", {"title": "Welcome to the new server", "message": "Everything moved over.", "level": "info",
                            "starts_at": None, "ends_at": None, "is_active": True, "dismissible": True})
    post("/announcements", {"title": "Sync may be slow", "message": "We are looking into it.", "level": "warning",
                            "starts_at": None, "ends_at": "2031-01-10T09:00:00Z", "is_active": True, "dismissible": True})
    post("/announcements", {"title": "计划维护", "message": "服务器将于今晚 22:00 重启，预计十分钟。", "level": "maintenance",
                            "starts_at": "2031-01-09T14:00:00Z", "ends_at": "2031-01-09T14:30:00Z", "is_active": False,
                            "dismissible": False})


@screenshot_test
def test_screenshots_of_the_administration(build, root, server):
    folder = os.environ["TOVIMAR_SHOTS"]
    os.makedirs(folder, exist_ok=True)
    admin = create_admin(server, "root")
    seed_for_pictures(server, admin["access_token"])
    frame = start_signed_in(build, root, server, "root", width=1280, height=1000)
    try:
        labels = {"en-US": ("Settings sections", "Admin", "Task lists", "Switch to dark theme", "Switch to light theme"),
                  "zh-CN": ("设置分区", "管理后台", "任务清单", "切换到深色主题", "切换到浅色主题")}
        for language in ("en-US", "zh-CN"):
            set_language(frame, language)
            sections, admin_label, lists, to_dark, to_light = labels[language]
            for theme in ("light", "dark"):
                if frame.session.execute("return document.documentElement.classList.contains('dark')") != (theme == "dark"):
                    # The theme button of the tasks page's lists panel; snapshots after a view
                    # transition come out black, so the plain colour transition is used.
                    frame.session.execute("location.hash = '#/tasks'")
                    frame.session.execute("document.startViewTransition = undefined")
                    frame.click(f"nav[aria-label='{lists}'] button", to_dark if theme == "dark" else to_light)
                wait_for(lambda: frame.session.execute("return document.documentElement.classList.contains('dark')") == (theme == "dark"),
                         what=f"the {theme} theme")
                open_admin(frame, sections, admin_label)
                wait_for(lambda: len(frame.texts(ANNOUNCEMENTS + " li")) == 3, what="the announcements")
                time.sleep(0.6)
                frame.shot(folder, f"admin-wide-{theme}-{language}-top")
                for card, name in ((USERS, "users"), (ANNOUNCEMENTS, "announcements")):
                    frame.session.execute("document.querySelector(arguments[0]).scrollIntoView({block: 'start'})", card)
                    time.sleep(0.4)
                    frame.shot(folder, f"admin-wide-{theme}-{language}-{name}")
    finally:
        frame.program.close()


if __name__ == "__main__":
    sys.exit(run_suite("settings-admin", globals()))
