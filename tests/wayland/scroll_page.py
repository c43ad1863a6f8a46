#!/usr/bin/python3
"""A window of known, scrollable content for the scrolling capture's Wayland
test: a fixed header band, a page of coloured blocks that scrolls, a fixed
footer band.

  scroll_page.py WIDTH VIEW [--expected FILE]

A window titled "lumivex-test-content-scroll" (the test desktop places it
undecorated at the screen's top left corner): the header (40 rows), VIEW
rows of the page (2400 rows of blocks, each of its own colours, the same in
every run) that the wheel and the keys scroll, and the footer (24
rows). No scrollbar is drawn. Prints "shown" once it is on the screen and "offset N"
whenever the page moves. With --expected it writes, instead of showing a
window, the whole content (header, page, footer) as a PPM picture.
Colours come from CSS, so that no cairo bindings are needed."""
import random
import sys

HEADER, FOOTER, PAGE = 40, 24, 2400
HEADER_RGB, FOOTER_RGB = (30, 60, 120), (90, 90, 90)

width, view = int(sys.argv[1]), int(sys.argv[2])


def page_blocks():
    """Rows of blocks: (height, [(width, rgb), ...]), the same every run."""
    rng = random.Random(7)
    blocks, top = [], 0
    while top < PAGE:
        height = min(rng.randint(14, 52), PAGE - top)
        cuts = sorted(rng.sample(range(40, width - 40), rng.randint(1, 3)))
        edges = [0] + cuts + [width]
        parts = [(edges[i + 1] - edges[i], (rng.randint(0, 255), rng.randint(0, 255), rng.randint(0, 255)))
                 for i in range(len(edges) - 1)]
        blocks.append((height, parts))
        top += height
    return blocks


if len(sys.argv) > 4 and sys.argv[3] == '--expected':
    rows = []
    band = lambda h, rgb: rows.extend([bytes(rgb) * width] * h)
    band(HEADER, HEADER_RGB)
    for height, parts in page_blocks():
        row = b''.join(bytes(rgb) * w for w, rgb in parts)
        rows.extend([row] * height)
    band(FOOTER, FOOTER_RGB)
    with open(sys.argv[4], 'wb') as out:
        out.write(b'P6 %d %d 255\n' % (width, len(rows)))
        out.write(b''.join(rows))
    sys.exit(0)

import gi  # noqa: E402 (only the window needs the toolkit)
gi.require_version('Gdk', '3.0')
gi.require_version('Gtk', '3.0')
from gi.repository import Gdk, Gtk  # noqa: E402

blocks = page_blocks()
colours = {rgb for _, parts in blocks for _, rgb in parts} | {HEADER_RGB, FOOTER_RGB}
names = {rgb: 'c%d' % i for i, rgb in enumerate(sorted(colours))}
css = Gtk.CssProvider()
css.load_from_data(''.join('.%s { background-color: rgb%s; }' % (names[rgb], rgb) for rgb in colours).encode())
Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css, Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)


def box(w, h, rgb):
    area = Gtk.EventBox()
    area.set_size_request(w, h)
    area.get_style_context().add_class(names[rgb])
    return area


page = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
for height, parts in blocks:
    line = Gtk.Box(orientation=Gtk.Orientation.HORIZONTAL)
    for w, rgb in parts:
        line.pack_start(box(w, height, rgb), False, False, 0)
    page.pack_start(line, False, False, 0)
scrolled = Gtk.ScrolledWindow()
# Scrollable by the wheel, with no scrollbar over the content.
scrolled.set_policy(Gtk.PolicyType.NEVER, Gtk.PolicyType.EXTERNAL)
scrolled.set_overlay_scrolling(False)
scrolled.set_size_request(width, view)
scrolled.add(page)
scrolled.get_vadjustment().connect(
    'value-changed', lambda adj: print('offset %d' % round(adj.get_value()), flush=True))
column = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
column.pack_start(box(width, HEADER, HEADER_RGB), False, False, 0)
column.pack_start(scrolled, False, False, 0)
column.pack_start(box(width, FOOTER, FOOTER_RGB), False, False, 0)



def on_key(_, event):
    """Down and Up scroll the page by 40% of what shows, Page_Down and
    Page_Up by 90%, Home and End to its ends."""
    adj = scrolled.get_vadjustment()
    moves = {Gdk.KEY_Down: 0.4 * view, Gdk.KEY_Up: -0.4 * view,
             Gdk.KEY_Page_Down: 0.9 * view, Gdk.KEY_Page_Up: -0.9 * view,
             Gdk.KEY_Home: -PAGE, Gdk.KEY_End: PAGE}
    if event.keyval not in moves:
        return False
    adj.set_value(min(max(adj.get_value() + moves[event.keyval], 0), adj.get_upper() - adj.get_page_size()))
    return True


window = Gtk.Window(title='lumivex-test-content-scroll')
window.connect('key-press-event', on_key)
window.set_resizable(False)
window.add(column)
window.connect('destroy', Gtk.main_quit)
window.connect('map-event', lambda *_: print('shown', flush=True))
window.show_all()
Gtk.main()
