"""End-to-end tests of the appearance settings in the real program: the language and the custom
palette chosen in one program follow the account to a second program signed in to the same
account (its own folders, so it is a second instance rather than a hand-over to the first), and
the server holds both. With TOVIMAR_SHOTS=<folder> the run also saves screenshots of the
appearance section with a custom palette, light and dark, in both languages."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from fixture import Program, run_suite  # noqa: E402
from frame import ELEMENT, Frame, set_english, start_signed_in  # noqa: E402
from webdriver import WebDriverError, wait_for  # noqa: E402

# The second program hears of a change on its next pass: the window gaining focus starts one,
# and the 30 s interval one anyway.
FOLLOW_WAIT = 75.0

ACCENT = """return getComputedStyle(document.documentElement).getPropertyValue('--accent').trim().toUpperCase()"""
CANVAS = """return getComputedStyle(document.documentElement).getPropertyValue('--canvas').trim().toUpperCase()"""

FIELD_BY_LABEL = """
const label = [...document.querySelectorAll('label')].find((l) => l.textContent.trim() === arguments[0]);
return label && label.control && !label.closest('[inert]') ? label.control : null;"""


def open_appearance(frame, section_name):
    frame.session.execute("location.hash = '#/settings'")
    frame.click("nav[aria-label] button", section_name)
    frame.find("h2", section_name)


def type_into_labelled(frame, label, value):
    """Types into the field of a label; a field replaced meanwhile (a mode change rebuilds the
    editor's fields) is looked up again."""
    def attempt():
        element = frame.session.execute(FIELD_BY_LABEL, label)
        if not element:
            return False
        try:
            # Select all and type over it, as a person would: WebDriver's clear leaves the field
            # (its blur shows the slot's colour again) before the keys arrive.
            frame.session.call("POST", f"/element/{element[ELEMENT]}/value", {"text": "\ue009a\ue009" + value})
        except WebDriverError as error:
            if "stale element" in str(error):
                return False
            raise
        return True
    wait_for(attempt, what=f"typing into the field {label}")


def follows(frame, script, expected):
    """Waits until the script answers the expected value, telling the page its window got focus."""
    def check():
        frame.session.execute("window.dispatchEvent(new Event('focus'))")
        return frame.session.execute(script) == expected
    wait_for(check, timeout=FOLLOW_WAIT, interval=1.0, what=f"{script} to become {expected}")


def start_second(build, root, server, username):
    program = Program(build, os.path.join(root, "second"))
    program.start()
    program.session.call("POST", "/window/rect", {"width": 1280, "height": 820})
    program.sign_in(server.login(username))
    frame = Frame(program)
    frame.find("[data-testid=app-shell]")
    return frame


def test_language_and_palette_follow_the_account_to_a_second_program(build, root, server):
    server.create_user("appearance-follow")
    token = server.login("appearance-follow")["access_token"]
    first = start_signed_in(build, root, server, "appearance-follow")
    second = None
    try:
        set_english(first)
        wait_for(lambda: (server.ok("GET", "/api/v1/preferences", token=token)["prefs_json"].get("language")) == "en-US",
                 timeout=FOLLOW_WAIT, what="the English choice on the server")
        second = start_second(build, root, server, "appearance-follow")
        second.find("nav[aria-label='Main navigation']")

        open_appearance(first, "Appearance and focus")
        first.click("button", "Light")
        first.click("button[aria-pressed]", "Rose")
        assert first.session.execute(ACCENT) == "#D6336C"
        type_into_labelled(first, "Main background", "#fdf6ec")
        wait_for(lambda: first.session.execute(CANVAS) == "#FDF6EC", what="the typed canvas applied at once")

        theme = lambda: server.ok("GET", "/api/v1/auth/theme", token=token)  # noqa: E731
        wait_for(lambda: theme()["custom_theme"]["light"] == {"accent": "#D6336C", "canvas": "#FDF6EC"},
                 timeout=FOLLOW_WAIT, what="the palette on the server")
        assert theme()["custom_theme"]["dark"] == {"accent": "#FF7A9E"}, theme()

        # The second program follows the palette (both show the light mode).
        follows(second, ACCENT, "#D6336C")
        follows(second, CANVAS, "#FDF6EC")

        # The language chosen in the first program reaches the server and the second program.
        first.click("button[aria-pressed]", "Simplified Chinese")
        first.find("h2", "外观与专注")
        wait_for(lambda: server.ok("GET", "/api/v1/preferences", token=token)["prefs_json"].get("language") == "zh-CN",
                 timeout=FOLLOW_WAIT, what="the Chinese choice on the server")
        follows(second, "return document.documentElement.lang", "zh-CN")
        second.find("nav[aria-label] button", "设置")

        # Back to the defaults in the first: the second program drops the custom colours.
        first.click("button", "恢复默认颜色")
        # The light palette is empty again: the style sheet's own values apply, no inline variables.
        follows(second, "return document.documentElement.style.getPropertyValue('--canvas')", "")
        assert second.session.execute("return document.documentElement.style.getPropertyValue('--accent')") == ""
        assert second.session.execute(CANVAS) == "#FFF", second.session.execute(CANVAS)

        folder = os.environ.get("TOVIMAR_SHOTS")
        if folder:
            take_shots(first, folder)
    finally:
        if second:
            second.program.close()
        first.program.close()


def settle_mode(frame, mode):
    """Waits for the mode and for its colour transition to end."""
    wait_for(lambda: frame.session.execute("return document.documentElement.classList.contains('dark')") == (mode == "dark"),
             what=f"the {mode} mode")
    wait_for(lambda: not frame.session.execute("return document.documentElement.classList.contains('theme-color-transition')"),
             what="the colour transition to end")


def take_shots(frame, folder):
    os.makedirs(folder, exist_ok=True)
    frame.session.call("POST", "/window/rect", {"width": 1280, "height": 1060})
    # As in the frame's pictures: after a view transition WebKitWebDriver's snapshots and typing
    # misbehave here, so the colour transition is used.
    frame.session.execute("document.startViewTransition = undefined")
    frame.click("button[aria-pressed]", "玫瑰红")
    type_into_labelled(frame, "主画布背景", "#FDF6EC")
    for language, section, light, dark in (("zh-CN", "外观与专注", "浅色", "深色"), ("en-US", "Appearance and focus", "Light", "Dark")):
        if language == "en-US":
            frame.click("button[aria-pressed]", "English")
            frame.find("h2", section)
            # The notice given in Chinese closes by itself before the English pictures.
            wait_for(lambda: not frame.session.execute("return document.querySelector('[role=status]').textContent"),
                     what="the notice to close")
        frame.click("button", light)
        settle_mode(frame, "light")
        frame.find("h3", section.split(" ")[0] if language == "en-US" else "外观")
        frame.session.execute("document.getElementById('settings-appearance').scrollIntoView({block: 'start'})")
        frame.shot(folder, f"appearance-light-{language}")
        frame.click("button", dark)
        settle_mode(frame, "dark")
        if language == "zh-CN":
            frame.find("span", "正在编辑深色主题配色")
            type_into_labelled(frame, "主画布背景", "#14121A")
            wait_for(lambda: frame.session.execute(CANVAS) == "#14121A", what="the dark canvas applied")
        frame.session.execute("document.getElementById('settings-appearance').scrollIntoView({block: 'start'})")
        frame.shot(folder, f"appearance-dark-{language}")


if __name__ == "__main__":
    sys.exit(run_suite("settings appearance", globals()))
