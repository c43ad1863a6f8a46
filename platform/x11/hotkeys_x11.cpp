// Global hot keys on X11: passive key grabs on the root window through the
// toolkit's own display connection, and a GDK filter on the root window that
// sees the grabbed presses on the user-interface thread.
#include "platform/x11/hotkeys_x11.h"

#include "platform/linux/key_names.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <wx/defs.h>

#include <map>
#include <memory>
#include <vector>

namespace platform {
namespace {

const unsigned int kComboMask = ControlMask | ShiftMask | Mod1Mask;

struct ModifierMapDeleter {
  void operator()(XModifierKeymap* map) const { XFreeModifiermap(map); }
};

struct KeyGrab {
  KeyCode keycode = 0;
  unsigned int modifiers = 0;  // X modifier mask, without lock keys
  bool operator==(const KeyGrab& o) const {
    return keycode == o.keycode && modifiers == o.modifiers;
  }
};

unsigned int XModifiersFrom(int modifiers) {
  unsigned int mask = 0;
  if (modifiers & wxMOD_CONTROL) mask |= ControlMask;
  if (modifiers & wxMOD_SHIFT) mask |= ShiftMask;
  if (modifiers & wxMOD_ALT) mask |= Mod1Mask;
  return mask;
}

class X11GlobalHotKeys final : public GlobalHotKeys {
 public:
  X11GlobalHotKeys(GdkDisplay* gdkDisplay, Callback onPress)
      : gdkDisplay_(gdkDisplay),
        display_(GDK_DISPLAY_XDISPLAY(gdkDisplay)),
        root_(DefaultRootWindow(display_)),
        gdkRoot_(gdk_get_default_root_window()),
        onPress_(std::move(onPress)) {
    gdk_window_add_filter(gdkRoot_, &X11GlobalHotKeys::Filter, this);
  }

  ~X11GlobalHotKeys() override {
    UnregisterAll();
    gdk_window_remove_filter(gdkRoot_, &X11GlobalHotKeys::Filter, this);
  }

  HotKeyRegistration Register(int id, int modifiers, long virtualKey) override {
    Unregister(id);
    const char* keySymName = KeySymNameForVirtualKey(virtualKey);
    if (keySymName == nullptr) return HotKeyRegistration::Refused;
    const KeySym sym = XStringToKeysym(keySymName);
    if (sym == NoSymbol) return HotKeyRegistration::Refused;
    KeyGrab grab{XKeysymToKeycode(display_, sym), XModifiersFrom(modifiers)};
    if (grab.keycode == 0) return HotKeyRegistration::Refused;
    // A second identifier with the same combination is refused, as the
    // first registration keeps it.
    for (const auto& [otherId, held] : grabs_) {
      if (held == grab) return HotKeyRegistration::HeldByThisProgram;
    }
    const HotKeyRegistration grabbed = GrabAllVariants(grab);
    if (grabbed == HotKeyRegistration::Registered) grabs_[id] = grab;
    return grabbed;
  }

  void Unregister(int id) override {
    auto it = grabs_.find(id);
    if (it == grabs_.end()) return;
    UngrabAllVariants(it->second);
    grabs_.erase(it);
  }

  void UnregisterAll() override {
    for (const auto& [id, grab] : grabs_) UngrabAllVariants(grab);
    grabs_.clear();
  }

 private:
  // The combination must work with CapsLock and NumLock in any state, and the
  // lock keys are modifiers to the X server: one grab per lock state.
  std::vector<unsigned int> LockVariants() const {
    const unsigned int numLock = NumLockMask();
    std::vector<unsigned int> variants = {0, LockMask};
    if (numLock != 0) {
      variants.push_back(numLock);
      variants.push_back(numLock | LockMask);
    }
    return variants;
  }

  unsigned int NumLockMask() const {
    const KeyCode numLockKey = XKeysymToKeycode(display_, XK_Num_Lock);
    if (numLockKey == 0) return 0;
    std::unique_ptr<XModifierKeymap, ModifierMapDeleter> map(XGetModifierMapping(display_));
    if (!map) return 0;
    for (int modifier = 0; modifier < 8; ++modifier) {
      for (int k = 0; k < map->max_keypermod; ++k) {
        if (map->modifiermap[modifier * map->max_keypermod + k] == numLockKey)
          return 1u << modifier;
      }
    }
    return 0;
  }

  // A combination another client holds gives BadAccess; trapped here (the
  // pop waits for the server's answer), so it only makes the registration
  // fail, and says that another program holds it.
  HotKeyRegistration GrabAllVariants(const KeyGrab& grab) {
    gdk_x11_display_error_trap_push(gdkDisplay_);
    for (unsigned int lock : LockVariants()) {
      XGrabKey(display_, grab.keycode, grab.modifiers | lock, root_, False, GrabModeAsync,
               GrabModeAsync);
    }
    const int error = gdk_x11_display_error_trap_pop(gdkDisplay_);
    if (error == 0) return HotKeyRegistration::Registered;
    UngrabAllVariants(grab);  // releases only the variants that were ours
    return error == BadAccess ? HotKeyRegistration::HeldByOtherProgram
                              : HotKeyRegistration::Refused;
  }

  void UngrabAllVariants(const KeyGrab& grab) {
    gdk_x11_display_error_trap_push(gdkDisplay_);
    for (unsigned int lock : LockVariants()) {
      XUngrabKey(display_, grab.keycode, grab.modifiers | lock, root_);
    }
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay_);
  }

  static GdkFilterReturn Filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    return static_cast<X11GlobalHotKeys*>(self)->OnXEvent(*static_cast<XEvent*>(xevent));
  }

  GdkFilterReturn OnXEvent(const XEvent& event) {
    if (event.type != KeyPress || event.xkey.window != root_) return GDK_FILTER_CONTINUE;
    const XKeyEvent& key = event.xkey;
    const KeyGrab pressed{static_cast<KeyCode>(key.keycode), key.state & kComboMask};
    for (const auto& [id, grab] : grabs_) {
      if (grab == pressed) {
        onPress_(HotKeyPress{id, (key.state & ControlMask) != 0, (key.state & ShiftMask) != 0,
                             (key.state & Mod1Mask) != 0});
        return GDK_FILTER_REMOVE;
      }
    }
    return GDK_FILTER_CONTINUE;
  }

  GdkDisplay* gdkDisplay_;
  Display* display_;
  Window root_;
  GdkWindow* gdkRoot_;
  Callback onPress_;
  std::map<int, KeyGrab> grabs_;
};

}  // namespace

std::unique_ptr<GlobalHotKeys> OpenX11HotKeys(GlobalHotKeys::Callback onPress) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return nullptr;
  return std::make_unique<X11GlobalHotKeys>(display, std::move(onPress));
}

}  // namespace platform
