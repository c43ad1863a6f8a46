#!/usr/bin/python3
"""A stand-in desktop notification server, for tests on a session bus of
their own:

    fake_notifications.py LOG [CAPABILITY...]

owns org.freedesktop.Notifications, answers GetCapabilities with the
capabilities given (default: actions body body-markup), writes every Notify
call to LOG as a line of JSON (id, app, summary, body, actions) and takes
org.lumivex.test.FakeNotifications.Invoke(u id, s key), which emits
ActionInvoked as a server does when the user chooses a button.
"""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
CONTROL = "org.lumivex.test.FakeNotifications"
# A test that never ends it must not leave it running.
LIMIT_SECONDS = 600


class Server(dbus.service.Object):
    def __init__(self, bus, log, capabilities):
        super().__init__(bus, PATH)
        self.log = log
        self.capabilities = capabilities
        self.last = 0

    @dbus.service.method(NAME, out_signature="as")
    def GetCapabilities(self):
        return self.capabilities

    @dbus.service.method(NAME, out_signature="ssss")
    def GetServerInformation(self):
        return ("fake-notifications", "lumivex tests", "1", "1.2")

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.last += 1
        with open(self.log, "a", encoding="utf-8") as out:
            out.write(json.dumps({"id": self.last, "app": str(app), "summary": str(summary),
                                  "body": str(body), "actions": [str(a) for a in actions]}) + "\n")
        return self.last

    @dbus.service.method(NAME, in_signature="u")
    def CloseNotification(self, notification):
        self.NotificationClosed(notification, 3)

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, notification, key):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, notification, reason):
        pass

    @dbus.service.method(CONTROL, in_signature="us")
    def Invoke(self, notification, key):
        self.ActionInvoked(notification, key)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    capabilities = sys.argv[2:] or ["actions", "body", "body-markup"]
    server = Server(bus, sys.argv[1], capabilities)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    loop = GLib.MainLoop()
    GLib.timeout_add_seconds(LIMIT_SECONDS, loop.quit)
    loop.run()
    del server, name


if __name__ == "__main__":
    main()
