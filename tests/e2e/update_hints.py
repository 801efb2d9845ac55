"""End-to-end tests of the main window's update card and version hint in the real program: the
development planner server reports a newer desktop release, the signed-in window shows the card
and a native notification once, Later keeps that version dismissed across a reload; a cached newer public release gives
the server-upgrade hint, whose link reaches a recording default browser through the trusted
opener and whose close button keeps it closed."""

import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import fixture  # noqa: E402
from reminders import NotificationMock  # noqa: E402
from webdriver import wait_for  # noqa: E402

ROOT = fixture.ROOT
with open(os.path.join(ROOT, "config", "release-hosts.json")) as f:
    HOSTS = json.load(f)["trustedReleaseHosts"]

VISIBLE_TEXT = "const el = document.querySelector(arguments[0]); return el ? el.innerText : null;"


def install_browser(env, root):
    """A default handler for https that records the addresses it is asked to open."""
    opened = os.path.join(root, "opened")
    script = os.path.join(root, "browser.sh")
    with open(script, "w") as f:
        f.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{opened}'\n")
    os.chmod(script, 0o755)
    apps = os.path.join(env["XDG_DATA_HOME"], "applications")
    os.makedirs(apps, exist_ok=True)
    with open(os.path.join(apps, "recorder.desktop"), "w") as f:
        f.write(f"[Desktop Entry]\nType=Application\nName=Recorder\nExec={script} %u\n"
                "MimeType=x-scheme-handler/https;\n")
    with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/https=recorder.desktop\n")
    return opened


def sign_in(build, root, server, with_browser=False):
    program = fixture.Program(build, root)
    program.opened = install_browser(program.env, root) if with_browser else None
    server.create_user("updates")
    answer = server.login("updates")
    program.start()
    program.sign_in(answer)
    return program


def screenshot(name):
    """With TOVIMAR_SCREENSHOTS set to a folder, a picture of the screen for a person to look at."""
    folder = os.environ.get("TOVIMAR_SCREENSHOTS")
    if folder:
        time.sleep(0.5)
        subprocess.run(["import", "-window", "root", os.path.join(folder, name)], check=False)


def release_requests(server):
    return sum(1 for line in server.log_lines() if line.startswith("GET /api/v1/releases/latest"))


def card_text(session):
    return session.execute(VISIBLE_TEXT, "[role=dialog][aria-label='Update available']")


def hint_text(session):
    return session.execute(VISIBLE_TEXT, "[role=status][aria-label='Version notice']")


def click_button(session, container, label):
    assert session.execute(
        "const box = document.querySelector(arguments[0]);"
        "const b = box && [...box.querySelectorAll('button')].find(x => (x.getAttribute('aria-label') || x.innerText).trim() === arguments[1]);"
        "if (b) b.click(); return !!b;", container, label), f"no button {label!r} in {container}"


def test_the_update_card_shows_once_and_stays_dismissed(build, root, server):
    with open(os.path.join(server.data_dir, "releases.json"), "w") as f:
        json.dump([{"platform": "windows", "version_name": "v0.3.0", "changelog": "Faster sync\nNew widget",
                    "download_url": f"https://{HOSTS['assetHosts'][0]}/tovimar-0.3.0.run"}], f)
    mock = NotificationMock()
    program = sign_in(build, root, server)
    try:
        session = program.session
        text = wait_for(lambda: card_text(session), what="the update card")
        assert "Version 0.3.0 is available" in text and "Faster sync" in text, text
        shown = wait_for(lambda: [n for n in mock.notifications() if n["summary"] == "Tovimar v0.3.0 is now available"],
                         what="the native notification")
        assert shown[0]["body"] == "Faster sync\nNew widget", shown
        screenshot("update-card.png")
        click_button(session, "[role=dialog][aria-label='Update available']", "Later")
        wait_for(lambda: card_text(session) is None, what="the card to close")
        assert session.execute("return localStorage.getItem('tovimar-update-dismissed')") == "v0.3.0"
        asked = release_requests(server)
        session.execute("location.reload()")
        wait_for(lambda: release_requests(server) > asked, what="the check of the reloaded page")
        wait_for(lambda: session.execute("return document.documentElement.dataset.updateChecked") == "true",
                 what="the reloaded page to decide on the answer")
        assert card_text(session) is None, "a dismissed version stays hidden"
        assert release_requests(server) == asked + 1, "one check per page load"
        assert len([n for n in mock.notifications() if n["summary"].startswith("Tovimar v")]) == 1
    finally:
        program.close()
        mock.close()


def test_a_newer_public_release_gives_the_server_upgrade_hint(build, root, server):
    program = sign_in(build, root, server, with_browser=True)
    try:
        session = program.session
        release = {"version": "0.3.0", "url": f"https://{HOSTS['codeHost']}{HOSTS['releasesPath']}/tag/v0.3.0",
                   "notes": "", "source": "github"}
        session.execute("localStorage.setItem('tovimar-latest-release-cache', arguments[0]); location.reload();",
                        json.dumps({"release": release, "checkedAt": int(time.time() * 1000)}))
        text = wait_for(lambda: hint_text(session), what="the version hint")
        assert "Version 0.3.0 is available (server v0.2.8)" in text, text
        assert "git pull && docker compose up -d --build" in text, text
        screenshot("version-hint.png")
        click_button(session, "[role=status][aria-label='Version notice']", "View release notes")
        wait_for(lambda: os.path.exists(program.opened), what="the release page in the browser")
        with open(program.opened) as f:
            assert f.read().splitlines() == [release["url"]]
        click_button(session, "[role=status][aria-label='Version notice']", "Close")
        wait_for(lambda: hint_text(session) is None, what="the hint to close")
        assert session.execute("return localStorage.getItem('tovimar-version-hint-dismissed')") == "server-upgrade:0.3.0"
    finally:
        program.close()


if __name__ == "__main__":
    sys.exit(fixture.run_suite("update", globals()))
