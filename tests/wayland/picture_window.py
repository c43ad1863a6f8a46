#!/usr/bin/python3
"""A picture of known content for the Wayland tests.

  picture_window.py FILE.png

A window titled "lumivex-test-content picture" (the test desktop places it
undecorated at the screen's top left corner) that shows the picture at its
own size. Prints "shown" once it is on the screen."""
import sys

import gi
gi.require_version('Gtk', '3.0')
from gi.repository import Gtk

window = Gtk.Window(title='lumivex-test-content picture')
window.set_resizable(False)
window.add(Gtk.Image.new_from_file(sys.argv[1]))
window.connect('destroy', Gtk.main_quit)
window.connect('map-event', lambda *_: print('shown', flush=True))
window.show_all()
Gtk.main()
