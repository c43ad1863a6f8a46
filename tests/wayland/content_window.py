#!/usr/bin/python3
"""Known, moving screen content for the Wayland tests.

  content_window.py WIDTH HEIGHT

A window titled "lumivex-test-content" (the test desktop places it
undecorated at the screen's top left corner). Its left half switches between
red (230,40,40) and blue (40,40,230) every 100 ms, so that the screen keeps
changing (a screen cast sends frames only on change); its right half is
green (40,200,60) all the time. Prints "shown" once it is on the screen."""
import sys

import gi
gi.require_version('Gtk', '3.0')
from gi.repository import GLib, Gtk

RED, BLUE, GREEN = (230, 40, 40), (40, 40, 230), (40, 200, 60)
width, height = int(sys.argv[1]), int(sys.argv[2])
phase = [0]


def draw(widget, cr):
    left = RED if phase[0] % 2 == 0 else BLUE
    for colour, x in ((left, 0), (GREEN, width // 2)):
        cr.set_source_rgb(*(c / 255.0 for c in colour))
        cr.rectangle(x, 0, width - width // 2 if x else width // 2, height)
        cr.fill()
    return True


def tick():
    phase[0] += 1
    area.queue_draw()
    return True


window = Gtk.Window(title='lumivex-test-content')
window.set_default_size(width, height)
window.set_resizable(False)
area = Gtk.DrawingArea()
area.set_size_request(width, height)
area.connect('draw', draw)
window.add(area)
window.connect('destroy', Gtk.main_quit)
window.connect('map-event', lambda *_: print('shown', flush=True))
window.show_all()
GLib.timeout_add(100, tick)
Gtk.main()
