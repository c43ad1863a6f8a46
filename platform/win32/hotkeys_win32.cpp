// Global hot keys on Windows: RegisterHotKey on a message-only window of
// our own, whose WM_HOTKEY the toolkit's loop dispatches. The stored keys
// are Windows virtual-key codes already.
#include "platform/hotkeys.h"

#include "platform/win32/message_window.h"

#include <wx/defs.h>

#include <map>

namespace platform {
namespace {

// Modifier bits other than these three are dropped. Control with Shift gives MOD_NOREPEAT |
// MOD_CONTROL | MOD_SHIFT.
UINT WindowsModifiers(int modifiers) {
  UINT mask = MOD_NOREPEAT;  // one press, however long the key is held
  if (modifiers & wxMOD_CONTROL) mask |= MOD_CONTROL;
  if (modifiers & wxMOD_SHIFT) mask |= MOD_SHIFT;
  if (modifiers & wxMOD_ALT) mask |= MOD_ALT;
  return mask;
}

// Identifiers of a program's hot keys must lie below 0xC000.
constexpr int kLargestId = 0xBFFF;

class Win32HotKeys final : public GlobalHotKeys {
 public:
  explicit Win32HotKeys(Callback onPress)
      : onPress(std::move(onPress)),
        window(L"LumivexHotKeys", L"", true,
               [this](UINT message, WPARAM id, LPARAM keys) -> std::optional<LRESULT> {
                 if (message != WM_HOTKEY) return std::nullopt;
                 // WM_HOTKEY carries the modifiers in the low word of its LPARAM and the key in
                 // the high word.
                 Pressed(static_cast<int>(id), LOWORD(keys));
                 return 0;
               }) {}
  // This body runs before the members are destroyed, so the window handle is still there to
  // unregister with.
  ~Win32HotKeys() override { UnregisterAll(); }

  bool Valid() const { return window.Handle() != nullptr; }

  HotKeyRegistration Register(int id, int modifiers, long virtualKey) override {
    // Dropping the id's old key first keeps the loop below from finding the id's own combination.
    // It also means that a call that fails leaves the id with no key.
    Unregister(id);
    if (id < 0 || id > kLargestId || virtualKey <= 0 || virtualKey > 0xFE)
      return HotKeyRegistration::Refused;
    const Combination combination{WindowsModifiers(modifiers), static_cast<UINT>(virtualKey)};
    // Windows reports the same error whoever holds the keys, so our own are compared first.
    // Control+F9 held by id 1 and asked for id 2 ends here as HeldByThisProgram.
    for (const auto& [otherId, held] : registered) {
      if (held == combination) return HotKeyRegistration::HeldByThisProgram;
    }
    if (!RegisterHotKey(window.Handle(), id, combination.modifiers, combination.key)) {
      // Any program's, ours excepted (checked above).
      return GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED
                 ? HotKeyRegistration::HeldByOtherProgram
                 : HotKeyRegistration::Refused;
    }
    // Entered only once Windows has accepted the key, since Unregister and Pressed take this map
    // as the record of what is held.
    registered[id] = combination;
    return HotKeyRegistration::Registered;
  }

  void Unregister(int id) override {
    // An id that holds nothing erases nothing, and Windows is not called.
    if (registered.erase(id)) UnregisterHotKey(window.Handle(), id);
  }

  void UnregisterAll() override {
    for (const auto& entry : registered) UnregisterHotKey(window.Handle(), entry.first);
    registered.clear();
  }

 private:
  void Pressed(int id, UINT modifiers) {
    // A press already queued when its key was unregistered still arrives, and is dropped here.
    if (!registered.count(id) || !onPress) return;
    onPress(HotKeyPress{id, (modifiers & MOD_CONTROL) != 0, (modifiers & MOD_SHIFT) != 0,
                        (modifiers & MOD_ALT) != 0});
  }

  struct Combination {
    UINT modifiers = 0;
    UINT key = 0;
    bool operator==(const Combination& o) const { return modifiers == o.modifiers && key == o.key; }
  };

  Callback onPress;
  win32::MessageWindow window;
  std::map<int, Combination> registered;
};

}  // namespace

std::unique_ptr<GlobalHotKeys> GlobalHotKeys::Open(Callback onPress) {
  auto keys = std::make_unique<Win32HotKeys>(std::move(onPress));
  // Without a window there is nothing to receive WM_HOTKEY, so the caller gets null.
  if (!keys->Valid()) return nullptr;
  return keys;
}

}  // namespace platform
