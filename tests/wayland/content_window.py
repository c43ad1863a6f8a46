#!/usr/bin/python3
"""Known, moving screen content for the Wayland tests.

  content_window.py WIDTH HEIGHT

A window titled "lumivex-test-content" (the test desktop places it
undecorated at the screen's top left corner). Its left half switches between
red (230,40,40) and blue (40,40,230) every 100 ms, so that the screen keeps
changing (a screen cast sends frames only on change); its right half is
green (40,200,60) all the time. Prints "shown" once it is on the screen.
Colours come from CSS, so that no cairo bindings are needed."""
import sys

import gi
gi.require_version('Gdk', '3.0')
gi.require_version('Gtk', '3.0')
from gi.repository import Gdk, GLib, Gtk

RED, BLUE, GREEN = (230, 40, 40), (40, 40, 230), (40, 200, 60)
width, height = int(sys.argv[1]), int(sys.argv[2])

css = Gtk.CssProvider()
css.load_from_data(('.red { background-color: rgb%s; } .blue { background-color: rgb%s; } '
                    '.green { background-color: rgb%s; }' % (RED, BLUE, GREEN)).encode())
Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css,
                                         Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)


def block(colour, block_width):
    box = Gtk.EventBox()
    box.set_size_request(block_width, height)
    box.get_style_context().add_class(colour)
    return box


left = block('red', width // 2)
phase = [0]


def tick():
    phase[0] += 1
    style = left.get_style_context()
    style.remove_class('blue' if phase[0] % 2 == 0 else 'red')
    style.add_class('red' if phase[0] % 2 == 0 else 'blue')
    return True


window = Gtk.Window(title='lumivex-test-content')
window.set_default_size(width, height)
window.set_resizable(False)
row = Gtk.Box(orientation=Gtk.Orientation.HORIZONTAL)
row.pack_start(left, False, False, 0)
row.pack_start(block('green', width - width // 2), False, False, 0)
window.add(row)
window.connect('destroy', Gtk.main_quit)
window.connect('map-event', lambda *_: print('shown', flush=True))
window.show_all()
GLib.timeout_add(100, tick)
Gtk.main()
