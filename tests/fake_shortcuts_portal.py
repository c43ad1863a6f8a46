#!/usr/bin/python3
"""A stand-in desktop portal with only the GlobalShortcuts interface, for
testing the program's side of the exchange on a private session bus.

    dbus-run-session -- /usr/bin/python3 fake_shortcuts_portal.py COMMAND...

owns org.freedesktop.portal.Desktop, then runs COMMAND (with
LUMIVEX_FAKE_PORTAL=1 in its environment) and ends with its exit status.
CreateSession and BindShortcuts answer through Request objects as the real
portal does: the method returns the request path, its Response follows. The
command drives and inspects the portal through org.lumivex.test.FakePortal:
  Binds() -> (u count, a(sss) last set: id, description, preferred_trigger)
  Activate(s shortcut_id)   emits Activated in the newest session
  Closed() -> ao            the sessions closed so far
"""
import os
import subprocess
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PORTAL = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
CONTROL = "org.lumivex.test.FakePortal"
# A command that never ends must not hold the test run.
LIMIT_SECONDS = 120


def caller_part(sender):
    return sender.lstrip(":").replace(".", "_")


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, code, results):
        pass


class Session(dbus.service.Object):
    def __init__(self, bus, path, portal):
        super().__init__(bus, path)
        self.path = path
        self.portal = portal

    @dbus.service.method("org.freedesktop.portal.Session", in_signature="", out_signature="")
    def Close(self):
        self.portal.closed.append(dbus.ObjectPath(self.path))
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.sessions = []
        self.closed = []
        self.bind_count = 0
        self.last_bind = []

    def answer(self, sender, options, results):
        path = "%s/request/%s/%s" % (PATH, caller_part(sender), options["handle_token"])
        request = Request(self.bus, path)

        # After the method's own reply, as the real portal answers.
        def respond():
            request.Response(dbus.UInt32(0), dbus.Dictionary(results, signature="sv"))
            request.remove_from_connection()
            return False

        GLib.idle_add(respond)
        return dbus.ObjectPath(path)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == SHORTCUTS and name == "version":
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException(
            "no property %s.%s" % (interface, name),
            name="org.freedesktop.DBus.Error.UnknownProperty")

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"version": dbus.UInt32(1)} if interface == SHORTCUTS else {}

    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o",
                         sender_keyword="sender")
    def CreateSession(self, options, sender):
        path = "%s/session/%s/%s" % (PATH, caller_part(sender), options["session_handle_token"])
        self.sessions.append(Session(self.bus, path, self))
        # A text, as the portal's documentation gives it.
        return self.answer(sender, options, {"session_handle": dbus.String(path)})

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o",
                         sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent_window, options, sender):
        if not any(s.path == session for s in self.sessions):
            raise dbus.exceptions.DBusException("no such session " + session)
        self.bind_count += 1
        self.last_bind = [(str(i), str(p.get("description", "")), str(p.get("preferred_trigger", "")))
                          for i, p in shortcuts]
        bound = dbus.Array([(i, {"description": p.get("description", ""),
                                 "trigger_description": p.get("preferred_trigger", "")})
                            for i, p in shortcuts], signature="(sa{sv})")
        return self.answer(sender, options, {"shortcuts": bound})

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session, shortcut_id, timestamp, options):
        pass

    @dbus.service.method(CONTROL, in_signature="", out_signature="ua(sss)")
    def Binds(self):
        return dbus.UInt32(self.bind_count), dbus.Array(self.last_bind, signature="(sss)")

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def Activate(self, shortcut_id):
        if not self.sessions:
            raise dbus.exceptions.DBusException("no session to activate in")
        self.Activated(dbus.ObjectPath(self.sessions[-1].path), shortcut_id, dbus.UInt64(0),
                       dbus.Dictionary({}, signature="sv"))

    @dbus.service.method(CONTROL, in_signature="", out_signature="ao")
    def Closed(self):
        return dbus.Array(self.closed, signature="o")


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: fake_shortcuts_portal.py COMMAND...")
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    Portal(bus)
    name = dbus.service.BusName(PORTAL, bus, do_not_queue=True)

    env = dict(os.environ, LUMIVEX_FAKE_PORTAL="1")
    child = subprocess.Popen(sys.argv[1:], env=env)
    loop = GLib.MainLoop()
    status = {"code": 1}

    def ended(pid, code):
        status["code"] = os.waitstatus_to_exitcode(code)
        loop.quit()

    def too_long():
        print("fake portal: the command ran longer than %d s" % LIMIT_SECONDS, file=sys.stderr)
        child.kill()
        return False

    GLib.child_watch_add(GLib.PRIORITY_DEFAULT, child.pid, ended)
    GLib.timeout_add_seconds(LIMIT_SECONDS, too_long)
    loop.run()
    del name
    code = status["code"]
    sys.exit(code if code >= 0 else 128 - code)


if __name__ == "__main__":
    main()
