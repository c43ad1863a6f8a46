#!/usr/bin/python3
"""A small StatusNotifierWatcher and host for the Wayland tests.

  sni_watcher.py watch          owns org.kde.StatusNotifierWatcher; prints one
                                JSON line per event: "ready", "item" (with the
                                item's properties and menu labels), "gone"
  sni_watcher.py labels         prints the menu labels of the registered item
  sni_watcher.py icons N        prints the registered item's icon name N times,
                                one line every 100 ms
  sni_watcher.py title          prints the registered item's title
  sni_watcher.py click LABEL    sends "clicked" to the menu entry LABEL of the
                                registered item (mnemonic underscores ignored)

Needs the session bus of the desktop (DBUS_SESSION_BUS_ADDRESS)."""
import json
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = 'org.kde.StatusNotifierWatcher'
ITEM = 'org.kde.StatusNotifierItem'
MENU = 'com.canonical.dbusmenu'


def out(**fields):
    print(json.dumps(fields), flush=True)


def plain(value):
    if isinstance(value, dbus.ByteArray):
        return '<%d bytes>' % len(value)
    if isinstance(value, (dbus.Array, list)):
        return [plain(v) for v in value][:8]
    if isinstance(value, (dbus.Struct, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64, dbus.Byte)):
        return int(value)
    return str(value)


def menu_entries(node, acc):
    """(id, label) of every labelled entry, submenus included, top to bottom."""
    entry_id, props, children = node
    if 'label' in props:
        acc.append((int(entry_id), str(props['label']).replace('_', '')))
    for child in children:
        menu_entries(child, acc)
    return acc


def item_menu(bus, busname, path):
    item = bus.get_object(busname, path)
    props = item.GetAll(ITEM, dbus_interface=dbus.PROPERTIES_IFACE)
    menu = None
    if 'Menu' in props:
        menu = dbus.Interface(bus.get_object(busname, props['Menu']), MENU)
    return props, menu


def split_key(key):
    """(bus name, object path) of a registered item: "name/path" here,
    "name@/path" in GNOME Shell's AppIndicator extension."""
    slash = key.index('/')
    if key[slash - 1:slash] == '@':
        return key[:slash - 1], key[slash:]
    return key[:slash], key[slash:]


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        self.bus = bus
        self.items = []
        dbus.service.Object.__init__(self, dbus.service.BusName(WATCHER, bus), '/StatusNotifierWatcher')

    @dbus.service.method(WATCHER, in_signature='s', sender_keyword='sender')
    def RegisterStatusNotifierItem(self, service, sender=None):
        # Either a bus name (the path is then /StatusNotifierItem) or a path
        # on the caller's connection.
        if service.startswith('/'):
            key = sender + service
        else:
            key = service + '/StatusNotifierItem'
        if key not in self.items:
            self.items.append(key)
            self.StatusNotifierItemRegistered(key)
        GLib.timeout_add(200, self.inspect, key)

    @dbus.service.method(WATCHER, in_signature='s')
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature='s')
    def StatusNotifierItemRegistered(self, key):
        pass

    @dbus.service.signal(WATCHER, signature='s')
    def StatusNotifierItemUnregistered(self, key):
        pass

    @dbus.service.signal(WATCHER, signature='')
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='ss', out_signature='v')
    def Get(self, interface, prop):
        return self.GetAll(interface)[prop]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='s', out_signature='a{sv}')
    def GetAll(self, interface):
        return {'RegisteredStatusNotifierItems': dbus.Array(self.items, signature='s'),
                'IsStatusNotifierHostRegistered': True, 'ProtocolVersion': dbus.Int32(0)}

    def inspect(self, key):
        busname, path = split_key(key)
        try:
            props, menu = item_menu(self.bus, busname, path)
            labels = []
            if menu is not None:
                _, layout = menu.GetLayout(0, -1, [])
                labels = [label for _, label in menu_entries(layout, [])]
            out(event='item', key=key, labels=labels, **{k: plain(v) for k, v in props.items()})
        except dbus.DBusException as error:
            out(event='inspect-error', key=key, error=str(error))
        return False

    def owner_changed(self, name, old, new):
        if new:
            return
        for key in [k for k in self.items if k.startswith(name + '/')]:
            self.items.remove(key)
            self.StatusNotifierItemUnregistered(key)
            out(event='gone', key=key)


def watch():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus)
    bus.add_signal_receiver(watcher.owner_changed, 'NameOwnerChanged', 'org.freedesktop.DBus')
    watcher.StatusNotifierHostRegistered()
    out(event='ready')
    GLib.MainLoop().run()


def registered_item(bus):
    watcher = bus.get_object(WATCHER, '/StatusNotifierWatcher')
    items = watcher.Get(WATCHER, 'RegisteredStatusNotifierItems', dbus_interface=dbus.PROPERTIES_IFACE)
    if not items:
        sys.exit('no status notifier item is registered')
    return split_key(str(items[-1]))


def registered_menu(bus):
    _, menu = item_menu(bus, *registered_item(bus))
    if menu is None:
        sys.exit('the item has no menu')
    _, layout = menu.GetLayout(0, -1, [])
    return menu, menu_entries(layout, [])


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == 'watch':
        watch()
        return
    bus = dbus.SessionBus()
    if len(sys.argv) == 2 and sys.argv[1] == 'labels':
        for _, label in registered_menu(bus)[1]:
            print(label)
        return
    if len(sys.argv) == 3 and sys.argv[1] == 'icons':
        busname, path = registered_item(bus)
        item = bus.get_object(busname, path)
        for _ in range(int(sys.argv[2])):
            print(item.Get(ITEM, 'IconName', dbus_interface=dbus.PROPERTIES_IFACE), flush=True)
            time.sleep(0.1)
        return
    if len(sys.argv) == 2 and sys.argv[1] == 'title':
        busname, path = registered_item(bus)
        item = bus.get_object(busname, path)
        print(item.Get(ITEM, 'Title', dbus_interface=dbus.PROPERTIES_IFACE))
        return
    if len(sys.argv) == 3 and sys.argv[1] == 'click':
        menu, entries = registered_menu(bus)
        for entry_id, label in entries:
            if label == sys.argv[2]:
                # A menu is told it is about to be shown before a click, as a
                # host does when it pops the menu up.
                try:
                    menu.AboutToShow(dbus.Int32(0))
                except dbus.DBusException:
                    pass
                menu.Event(dbus.Int32(entry_id), 'clicked', dbus.Int32(0, variant_level=1),
                           dbus.UInt32(int(time.time())))
                print('clicked %d %s' % (entry_id, label))
                return
        sys.exit('no menu entry %r in %s' % (sys.argv[2], [label for _, label in entries]))
    sys.exit(__doc__)


if __name__ == '__main__':
    main()
