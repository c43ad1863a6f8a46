// System-wide key combinations, registered by identifier. A combination that
// the desktop refuses (another program holds it, or another identifier of
// ours does) stays inactive, and the registration says why, so that the
// user can be told; nothing here ever ends the process.
#pragma once

#include <functional>
#include <memory>

namespace platform {

// A press of a registered combination, with the modifier states it came with.
struct HotKeyPress {
  int id = 0;
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};

// What became of a registration.
enum class HotKeyRegistration {
  Registered,
  // Another program holds the combination (on Windows RegisterHotKey's
  // ERROR_HOTKEY_ALREADY_REGISTERED, on X11 XGrabKey's BadAccess).
  HeldByOtherProgram,
  // Another identifier of this program holds it.
  HeldByThisProgram,
  // Anything else: a key this platform has no name for, a combination the
  // desktop does not take.
  Refused,
};

class GlobalHotKeys {
 public:
  // Called on the user-interface thread, but from inside the toolkit's event
  // dispatch: it must only schedule work (CallAfter), never open windows.
  using Callback = std::function<void(const HotKeyPress&)>;

  // Watches for presses: key grabs on the toolkit's X11 display, or in a
  // Wayland session a session with the desktop's shortcuts portal (whose
  // desktop decides the real keys; Register only names the preferred ones).
  // Null when neither is there (Capabilities().globalHotKeys says so
  // beforehand). User-interface thread only, like every operation below.
  static std::unique_ptr<GlobalHotKeys> Open(Callback onPress);
  virtual ~GlobalHotKeys() = default;  // implementations release every combination

  // `modifiers`: wxMOD_ALT, wxMOD_CONTROL, wxMOD_SHIFT combined. `virtualKey`
  // is the key as the preferences store it, a Windows virtual-key code (65-90
  // letters, 48-57 digits, 112-135 F1-F24, ...). The combination works
  // whatever the state of CapsLock and NumLock. Registering an identifier
  // again first releases what it held. Anything but Registered leaves the
  // identifier without a combination.
  virtual HotKeyRegistration Register(int id, int modifiers, long virtualKey) = 0;
  virtual void Unregister(int id) = 0;
  virtual void UnregisterAll() = 0;
};

}  // namespace platform
