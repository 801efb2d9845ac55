"""Controls python3-dbusmock's notification daemon on the session bus (run with a Python that has
dbusmock and dbus):
  notification_mock.py serve                 runs the mock daemon until terminated
  notification_mock.py calls                 prints the Notify calls as JSON
  notification_mock.py action <id> <action>  emits ActionInvoked for notification <id>"""

import json
import subprocess
import sys

import dbus

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


def mock():
    bus = dbus.SessionBus()
    # Asking before the mock owns the name would make the bus start another notification daemon.
    if not bus.name_has_owner(NAME):
        raise SystemExit(1)
    return dbus.Interface(bus.get_object(NAME, PATH), "org.freedesktop.DBus.Mock")


def plain(value):
    if isinstance(value, (dbus.Array, list)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.String, str)):
        return str(value)
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (int, float)):
        return value
    return str(value)


def main(args):
    if args[0] == "serve":
        return subprocess.call([sys.executable, "-m", "dbusmock", "--template", "notification_daemon",
                                "-p", json.dumps({"capabilities": "body actions body-markup"})])
    if args[0] == "calls":
        calls = [plain(c[2]) for c in mock().GetCalls() if str(c[1]) == "Notify"]
        keys = ["app_name", "replaces_id", "icon", "summary", "body", "actions", "hints", "timeout"]
        print(json.dumps([dict(zip(keys, c)) for c in calls]))
        return 0
    if args[0] == "action":
        mock().EmitSignal(NAME, "ActionInvoked", "us", [dbus.UInt32(int(args[1])), args[2]])
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
