// The program's icon in the taskbar's notification area, made with
// Shell_NotifyIconW directly, and its menu with TrackPopupMenu. The
// toolkit's tray icon, which makes the same calls, stays blank and takes no
// clicks under Wine; this one works there as on Windows.
#include "platform/status_item.h"

#include "platform/win32/message_window.h"
#include "platform/win32/text.h"

#include <shellapi.h>
#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>

#include <map>

namespace platform {
namespace {

constexpr UINT kTrayMessage = WM_APP + 1;
constexpr UINT kIconId = 1;
constexpr UINT kThrowAwayId = 2;
constexpr UINT_PTR kThrowAwayTimer = 1;
constexpr UINT kThrowAwayMs = 3000;

// Win32 menus take '&' as the mark of the next letter's shortcut.
std::wstring MenuLabel(const std::string& label) {
  std::wstring wide;
  for (wchar_t c : win32::Wide(label)) {
    if (c == L'&') wide += L'&';
    wide += c;
  }
  return wide;
}

HMENU BuildMenu(const std::vector<StatusMenuEntry>& entries) {
  HMENU menu = CreatePopupMenu();
  for (const StatusMenuEntry& entry : entries) {
    if (entry.separator) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const UINT state = entry.enabled ? MF_ENABLED : MF_GRAYED;
    const std::wstring label = MenuLabel(entry.label);
    if (!entry.submenu.empty())
      AppendMenuW(menu, MF_POPUP | state, reinterpret_cast<UINT_PTR>(BuildMenu(entry.submenu)),
                  label.c_str());
    else
      AppendMenuW(menu, MF_STRING | state, static_cast<UINT_PTR>(entry.id), label.c_str());
  }
  return menu;
}

// An icon of the notification area's size from a PNG file; null when the
// file cannot be read.
HICON IconFromPng(const std::string& path) {
  wxImage image;
  if (!image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) return nullptr;
  const int size = GetSystemMetrics(SM_CXSMICON);
  if (size > 0 && (image.GetWidth() != size || image.GetHeight() != size))
    image.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
  wxIcon icon;
  icon.CopyFromBitmap(wxBitmap(image));
  return icon.IsOk() ? CopyIcon(static_cast<HICON>(icon.GetHICON())) : nullptr;
}

class NotifyIcon : public StatusItem {
 public:
  explicit NotifyIcon(std::function<void(int)> onCommand)
      : onCommand(std::move(onCommand)),
        taskbarCreated(RegisterWindowMessageW(L"TaskbarCreated")),
        window(L"LumivexNotifyIcon", L"Lumivex Screen Recorder", false,
               [this](UINT message, WPARAM, LPARAM event) { return OnMessage(message, event); }) {}

  ~NotifyIcon() override {
    RemoveThrowAwayIcon();
    if (shown) {
      NOTIFYICONDATAW data = Data(kIconId);
      Shell_NotifyIconW(NIM_DELETE, &data);
    }
    if (menu) DestroyMenu(menu);
    for (const auto& entry : icons) DestroyIcon(entry.second);
  }

  void SetIcon(const std::string& iconPath, const std::string& title) override {
    auto found = icons.find(iconPath);
    if (found == icons.end()) found = icons.emplace(iconPath, IconFromPng(iconPath)).first;
    icon = found->second;
    tip = win32::Wide(title);
    Show();
  }

  void SetMenu(const std::vector<StatusMenuEntry>& entries) override {
    if (menu) DestroyMenu(menu);
    menu = BuildMenu(entries);
  }

  bool Hosted() const override { return !refused; }

 private:
  NOTIFYICONDATAW Data(UINT id) const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window.Handle();
    data.uID = id;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayMessage;
    data.hIcon = icon;
    // The tip holds at most 127 characters.
    wcsncpy(data.szTip, tip.c_str(), sizeof data.szTip / sizeof data.szTip[0] - 1);
    return data;
  }

  void Show() {
    NOTIFYICONDATAW data = Data(kIconId);
    if (shown && Shell_NotifyIconW(NIM_MODIFY, &data)) return;
    if (!shown && win32::UnderWine()) DockThrowAwayIcon();
    shown = Shell_NotifyIconW(NIM_ADD, &data) != 0;
    refused = !shown;
  }

  // Wine docks the first icon of a session into the X tray blank and deaf
  // to clicks; the ones after it work. The throw-away one goes once ours is
  // docked.
  void DockThrowAwayIcon() {
    NOTIFYICONDATAW data = Data(kThrowAwayId);
    if (Shell_NotifyIconW(NIM_ADD, &data))
      SetTimer(window.Handle(), kThrowAwayTimer, kThrowAwayMs, nullptr);
  }

  void RemoveThrowAwayIcon() {
    KillTimer(window.Handle(), kThrowAwayTimer);
    NOTIFYICONDATAW data = Data(kThrowAwayId);
    Shell_NotifyIconW(NIM_DELETE, &data);
  }

  std::optional<LRESULT> OnMessage(UINT message, LPARAM event) {
    if (message == taskbarCreated && taskbarCreated != 0) {
      // Explorer started again: its notification area knows no icons.
      shown = false;
      if (icon) Show();
      return 0;
    }
    if (message == WM_TIMER) {
      RemoveThrowAwayIcon();
      return 0;
    }
    if (message != kTrayMessage) return std::nullopt;
    if (LOWORD(event) == WM_LBUTTONUP || LOWORD(event) == WM_RBUTTONUP) PopUpMenu();
    return 0;
  }

  void PopUpMenu() {
    if (!menu) return;
    POINT at;
    GetCursorPos(&at);
    // The menu closes when the user clicks elsewhere only while our window
    // is the foreground one.
    SetForegroundWindow(window.Handle());
    const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x,
                                      at.y, 0, window.Handle(), nullptr);
    PostMessageW(window.Handle(), WM_NULL, 0, 0);
    if (chosen != 0 && onCommand) onCommand(chosen);
  }

  std::function<void(int)> onCommand;
  UINT taskbarCreated;
  win32::MessageWindow window;
  HMENU menu = nullptr;
  HICON icon = nullptr;
  std::wstring tip;
  std::map<std::string, HICON> icons;  // the icons blink while recording
  bool shown = false;
  bool refused = false;
};

}  // namespace

std::unique_ptr<StatusItem> StatusItem::Create(const std::string&,
                                               std::function<void(int)> onCommand) {
  return std::make_unique<NotifyIcon>(std::move(onCommand));
}

}  // namespace platform
