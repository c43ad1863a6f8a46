// A status item: the program's icon and command menu in a desktop's panel
// where the toolkit's tray icon shows nothing (Wayland desktops host
// StatusNotifierItems instead of the X11 system tray), or does not serve
// (Windows: an icon of our own in the notification area, which also works
// under Wine, where the toolkit's stays blank). Linux builds it into
// lv_platform (GTK's menus, no toolkit window); Windows into lv_platform_gui,
// since its icon is made from the toolkit's images.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct StatusMenuEntry {
  int id = 0;         // passed to the command callback
  std::string label;  // empty with `separator`
  bool separator = false;
  bool enabled = true;
  std::vector<StatusMenuEntry> submenu;  // a submenu's entries, else empty
};

class StatusItem {
 public:
  // `onCommand` runs on the user-interface thread, from the main loop, with
  // the id of the chosen entry. Null where this session needs no status
  // item (not Capabilities().statusItem: on X11 the toolkit's tray icon
  // serves) or none can be made: the tray uses the toolkit's icon exactly
  // when this gives null.
  static std::unique_ptr<StatusItem> Create(const std::string& id,
                                            std::function<void(int)> onCommand);
  virtual ~StatusItem() = default;
  // `iconPath`: a PNG file. `title`: what hosts show as the item's name.
  virtual void SetIcon(const std::string& iconPath, const std::string& title) = 0;
  virtual void SetMenu(const std::vector<StatusMenuEntry>& entries) = 0;
  // False when no panel of the desktop shows status items now (no
  // StatusNotifierWatcher on the session bus; on Windows a notification
  // area that refused the icon, which is offered again every few seconds
  // for a while: at log-on the taskbar may not be there yet): the item is
  // then unseen.
  virtual bool Hosted() const = 0;
  // Shows a message coming from the item itself (Windows: a balloon from
  // the notification icon, NIF_INFO). False where the item has no way to
  // (the caller tells the user some other way) or it could not be shown.
  virtual bool ShowMessage(const std::string& title, const std::string& text) {
    (void)title;
    (void)text;
    return false;
  }
  // True where messages belong to the item alone (Windows): the toolkit's
  // own notifications are not to be used there, since they put up a
  // second icon whose hidden window keeps the program alive after Quit. A
  // message the item cannot show then goes to a message box.
  virtual bool ShowsMessages() const { return false; }
};

}  // namespace platform
