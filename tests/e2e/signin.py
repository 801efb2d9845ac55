"""End-to-end tests of the sign-in screen in the real program against the development planner
server: first administrator set-up, sign-up and sign-in by password and by text-message code,
the wrong-password text, the language button, and dark mode from the system setting."""

import base64
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture import DEV_BASE, SESSION_KEY, DevServer, Program, run_suite  # noqa: E402
from webdriver import children_of, wait_for  # noqa: E402

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"

def sign_out_through_the_server(server, session):
    """Ends the page's session on the server, as signing out on another device would."""
    tokens = json.loads(session.execute("return localStorage.getItem(arguments[0])", SESSION_KEY))["tokens"]
    claims = tokens["accessToken"].split(".")[1]
    sid = json.loads(base64.urlsafe_b64decode(claims + "=" * (-len(claims) % 4)))["sid"]
    server.ok("DELETE", f"/api/v1/auth/sessions/{sid}", token=tokens["accessToken"])


class Screen:
    """The sign-in screen as a person uses it, through WebDriver's element commands."""

    def __init__(self, session):
        self.session = session

    def find(self, css):
        return self.session.call("POST", "/element", {"using": "css selector", "value": css})[ELEMENT]

    def present(self, css):
        return self.session.execute("return document.querySelector(arguments[0]) !== null", css)

    def text(self, css):
        return self.session.execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null", css)

    def type(self, css, text, clear=True):
        element = self.find(css)
        if clear:
            # Select all and delete, as a person would: the page sees the input events.
            self.session.call("POST", f"/element/{element}/value", {"text": "\ue009a\ue000\ue003"})
            wait_for(lambda: self.session.execute("return document.querySelector(arguments[0]).value", css) == "",
                     what=f"{css} to be empty")
        self.session.call("POST", f"/element/{element}/value", {"text": text})

    def click(self, css):
        self.session.call("POST", f"/element/{self.find(css)}/click", {})

    def click_text(self, tag, text):
        """Clicks the element showing `text`, once it is there."""
        xpath = {"using": "xpath", "value": f"//{tag}[normalize-space(.)='{text}']"}
        element = wait_for(lambda: self.session.call("POST", "/element", xpath), what=f"{tag} {text!r}")
        self.session.call("POST", f"/element/{element[ELEMENT]}/click", {})

    def wait_text(self, css, text, timeout=20):
        return wait_for(lambda: (self.text(css) or "").strip() == text, timeout=timeout,
                        what=f"{css} to read {text!r} (it reads {self.text(css)!r})")

    def use_server(self, address):
        """Types the server address and leaves the field, which loads the server's configuration."""
        self.type("input[name=server]", address)
        self.click("h1")

    def screenshot(self, path):
        with open(path, "wb") as f:
            f.write(base64.b64decode(self.session.call("GET", "/screenshot")))


def start(build, root, env=None):
    program = Program(build, os.path.join(root, "program"))
    if env:
        program.env.update(env)
    session = program.start()
    screen = Screen(session)
    # The tests read the English texts, whatever the machine's language.
    session.execute("localStorage.setItem('tovimar.language', 'en-US')")
    session.call("POST", "/refresh", {})
    wait_for(lambda: screen.present("input[name=server]"), what="the sign-in screen")
    return program, screen


def window_titles(build, session):
    """The titles of the program's top-level windows as the X server holds them."""
    titles = []
    for pid in children_of(session.driver.pid):
        out = subprocess.run([os.path.join(build, "tests", "shell", "xwindows"), "list", str(pid)],
                             capture_output=True, text=True).stdout
        titles += [json.loads(line)["title"] for line in out.splitlines() if line.strip()]
    return titles


def stored_user(session):
    text = session.execute("return localStorage.getItem(arguments[0])", SESSION_KEY)
    return json.loads(text)["tokens"].get("userId") if text else None


def signed_in(screen):
    return wait_for(lambda: stored_user(screen.session) and not screen.present("input[name=server]"),
                    what="the signed-in main window")


def test_first_administrator_is_set_up_on_an_empty_server(build, root, server):
    program, screen = start(build, root)
    try:
        screen.use_server(DEV_BASE)
        screen.wait_text("main h2", "Welcome to Tovimar · Create Admin Account")
        screen.type("input[name=username]", "first-admin")
        screen.type("input[name=email]", "admin@example.com")
        screen.type("input[name=password]", "correct horse")
        screen.type("input[name=confirm]", "correct horsf")
        screen.click("button[type=submit]")
        screen.wait_text("form [role=alert]", "The two passwords do not match.")
        screen.type("input[name=confirm]", "correct horse")
        screen.click("button[type=submit]")
        signed_in(screen)
        user_id = stored_user(screen.session)
        me = server.ok("GET", "/api/v1/auth/me", token=server.login("first-admin", "correct horse")["access_token"])
        assert me["id"] == user_id and me["is_admin"] is True, me
        assert server.ok("GET", "/api/v1/auth/config")["needs_setup"] is False
    finally:
        program.close()


def test_a_new_user_signs_up_then_signs_in_by_password_and_by_code(build, root, server):
    server.create_user("admin")
    program, screen = start(build, root)
    try:
        session = screen.session
        screen.use_server(DEV_BASE)
        wait_for(lambda: screen.present("input[name=identifier]"), what="the password form")
        screen.click_text("button", "Create an account")
        screen.type("input[name=username]", "new-person")
        screen.type("input[name=email]", "new@example.com")
        screen.type("input[name=password]", "long enough")
        screen.click("button[type=submit]")
        screen.wait_text("form [role=status]", "Account created. Sign in to continue.")
        # Signed up, not signed in: the identifier is filled and the password is empty.
        assert session.execute("return document.querySelector('input[name=identifier]').value") == "new-person"
        assert session.execute("return document.querySelector('input[name=password]').value") == ""
        assert stored_user(session) is None

        # A wrong password shows its text and keeps the user signed out.
        screen.type("input[name=password]", "not the password")
        screen.click("button[type=submit]")
        screen.wait_text("form [role=alert]", "The username, email, or password is incorrect.")
        assert stored_user(session) is None

        screen.type("input[name=password]", "long enough")
        screen.click("button[type=submit]")
        signed_in(screen)
        first = stored_user(session)
        assert first == server.login("new-person", "long enough")["user"]["id"]

        # Signed out through the server: the page learns it on its live channel, says so and shows
        # the sign-in screen again.
        sign_out_through_the_server(server, session)
        wait_for(lambda: screen.present("input[name=server]"), timeout=30, what="the sign-in screen after signing out")
        screen.wait_text("#root > [role=alert]", "This session has been signed out. Your local data was cleared.")
        screen.use_server(DEV_BASE)
        wait_for(lambda: screen.present("input[name=identifier]"), what="the password form")
        screen.type("input[name=identifier]", "new@example.com")
        screen.type("input[name=password]", "long enough")
        screen.click("button[type=submit]")
        signed_in(screen)
        assert stored_user(session) == first
        sign_out_through_the_server(server, session)
        wait_for(lambda: screen.present("input[name=server]"), timeout=30, what="the sign-in screen")

        # The server now signs in by text message: the screen follows its configuration.
        server.ok("POST", "/__test__/config", {"auth_mode": "sms"})
        phone = "+8613800138000"
        screen.use_server(DEV_BASE + "/")
        wait_for(lambda: screen.present("input[name=phone]"), what="the text-message form")
        screen.type("input[name=phone]", "138 0013-8000")
        screen.click_text("button", "Get code")
        screen.wait_text("form [role=status]", "Verification code requested.")
        assert "Resend in" in screen.text("form button[type=button]")
        code = server.ok("GET", f"/__test__/sms-code?phone={phone.replace('+', '%2B')}")["code"]
        screen.type("input[name=code]", code)
        screen.click("button[type=submit]")
        signed_in(screen)
        by_code = stored_user(session)
        assert by_code and by_code != first
    finally:
        program.close()


def refusals(program):
    return program.output_count("refused a navigation") + program.output_count("Not allowed to load local resource")


def test_single_sign_on_leaves_for_the_server_only_and_comes_back_signed_in(build, root, server):
    server.create_user("admin")
    program, screen = start(build, root)
    try:
        session = screen.session
        # The main view refuses to leave its own page for anything but the server's sign-on.
        for target in ("https://example.com/", "data:text/html,<p>elsewhere</p>", "file:///etc/hostname",
                       DEV_BASE + "/__idp__/done"):
            refused = refusals(program)
            session.execute("location.href = arguments[0]", target)
            # Each refusal is reported, by the shell or by the engine itself (a local file): only once
            # it has been decided is the page's staying put proof.
            wait_for(lambda: refusals(program) > refused, what=f"the refusal of {target}")
            assert session.url().startswith("tovimar://app/desktop.html"), (target, session.url())
            assert screen.present("input[name=server]"), target
        screen.use_server(DEV_BASE)
        wait_for(lambda: screen.present("a[href*='/api/v1/auth/oidc/login']"), what="the single-sign-on button")
        screen.click("a[href*='/api/v1/auth/oidc/login']")
        wait_for(lambda: session.url().startswith(DEV_BASE + "/__idp__/authorize"), what="the identity provider's page")
        screen.type("input[name=username]", "sso-person")
        screen.click("button[type=submit]")
        signed_in(screen)
        assert session.url().startswith("tovimar://app/desktop.html") and "oidc_code" not in session.url()
        answer = server.ok("POST", "/__test__/users", {"username": "sso-check"})
        users = server.ok("GET", "/api/v1/admin/users", token=server.ok("POST", "/__test__/users", {
            "username": "sso-admin", "is_admin": True})["access_token"])
        assert stored_user(session) in [u["id"] for u in users if u["username"] == "sso-person"], (users, answer)
    finally:
        program.close()


def test_the_language_button_switches_the_screen_and_the_window_title(build, root, server):
    server.create_user("admin")
    program, screen = start(build, root)
    try:
        session = screen.session
        screen.use_server(DEV_BASE)
        wait_for(lambda: screen.present("input[name=identifier]"), what="the password form")
        assert session.title() == "Tovimar"
        screen.click("button[aria-label='Switch to Simplified Chinese']")
        screen.wait_text("button[type=submit]", "登录")
        wait_for(lambda: session.title() == "栖格 · Tovimar", what="the Chinese title")
        assert session.execute("return document.documentElement.lang") == "zh-CN"
        # The shell's own window title follows the page's language.
        wait_for(lambda: "栖格 · Tovimar" in window_titles(build, session), what="the shell's Chinese window title")
        screen.click("button[aria-label='切换到英语']")
        screen.wait_text("button[type=submit]", "Sign in")
        wait_for(lambda: session.title() == "Tovimar", what="the English title")
        wait_for(lambda: "Tovimar" in window_titles(build, session), what="the shell's English window title")
    finally:
        program.close()


def test_dark_mode_follows_the_system_setting(build, root, server):
    program, screen = start(build, root, {"GTK_THEME": "Adwaita:dark"})
    try:
        session = screen.session
        wait_for(lambda: session.execute("return document.documentElement.classList.contains('dark')"),
                 what="the page in dark mode")
        canvas = session.execute("return getComputedStyle(document.body).backgroundColor")
        assert canvas == "rgb(15, 16, 18)", canvas
        # A stored choice of light mode wins over the system.
        session.execute("localStorage.setItem('tovimar-appearance', JSON.stringify({state: {theme: 'light', sleepModeEnabled: false}, version: 0}))")
        session.call("POST", "/refresh", {})
        wait_for(lambda: screen.present("input[name=server]"), what="the reloaded screen")
        assert session.execute("return document.documentElement.classList.contains('dark')") is False
        assert session.execute("return getComputedStyle(document.body).backgroundColor") == "rgb(255, 255, 255)"
    finally:
        program.close()


if __name__ == "__main__":
    sys.exit(run_suite("sign-in", globals()))
