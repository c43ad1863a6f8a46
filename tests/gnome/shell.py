#!/usr/bin/python3
"""Runs JavaScript inside the GNOME test desktop's shell (org.gnome.Shell.Eval,
which the desktop's test extension allows) and prints the result.

  shell.py 'JS'        prints the value of the last expression (strings bare,
                       other values as JSON); fails when the shell reports
                       an error
  shell.py shot FILE   the whole screen into FILE (PNG, org.gnome.Shell.Screenshot)

Needs the session bus of the desktop (DBUS_SESSION_BUS_ADDRESS)."""
import json
import sys

import dbus

bus = dbus.SessionBus()
if len(sys.argv) == 3 and sys.argv[1] == 'shot':
    shot = bus.get_object('org.gnome.Shell.Screenshot', '/org/gnome/Shell/Screenshot')
    ok, _ = shot.Screenshot(False, False, sys.argv[2], dbus_interface='org.gnome.Shell.Screenshot')
    sys.exit(0 if ok else 'the shell did not take the screenshot')
if len(sys.argv) != 2:
    sys.exit(__doc__)
ok, value = bus.get_object('org.gnome.Shell', '/org/gnome/Shell').Eval(sys.argv[1], dbus_interface='org.gnome.Shell')
if not ok:
    sys.exit('shell: %s' % value)
# Eval hands back JSON: strings are printed bare, other values as JSON
# (true, 3, null).
if value.startswith('"'):
    value = json.loads(value)
print(value)
