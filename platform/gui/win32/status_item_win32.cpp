// The program's icon in the taskbar's notification area, made with
// Shell_NotifyIconW directly, and its menu with TrackPopupMenu. The
// toolkit's tray icon, which makes the same calls, stays blank and takes no
// clicks under Wine; this one works there as on Windows. The icon comes
// from the theme's multi-size .ico beside its PNG, at the size the
// notification area wants at the screen's scale (16 pixels at 100 %, 24 at
// 150 %, 32 at 200 %), and is loaded again when the scale changes. An icon
// the notification area refuses (at log-on the taskbar may not be there
// yet) is offered again every few seconds for a while. Messages can come
// from the icon as balloons (NIF_INFO).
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
// A refused icon is offered again every 2 s for two minutes.
constexpr UINT_PTR kAddAgainTimer = 2;
constexpr UINT kAddAgainMs = 2000;
constexpr int kAddAttempts = 60;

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

// The small icon's size at the window's scale (the notification area's
// icons are small icons): 16 at 96 dpi, 24 at 144, 32 at 192.
int SmallIconSize(HWND window) {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  using MetricsForDpi = int(WINAPI*)(int, UINT);
  HMODULE user = GetModuleHandleW(L"user32.dll");
  // Windows 10 1607 and later; before, the system's one scale.
  const auto dpiFor = reinterpret_cast<DpiForWindow>(
      reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForWindow")));
  const auto metricsFor = reinterpret_cast<MetricsForDpi>(
      reinterpret_cast<void*>(GetProcAddress(user, "GetSystemMetricsForDpi")));
  if (dpiFor && metricsFor && window) {
    const UINT dpi = dpiFor(window);
    if (dpi > 0) return metricsFor(SM_CXSMICON, dpi);
  }
  return GetSystemMetrics(SM_CXSMICON);
}

// `path` with another extension.
std::string WithExtension(const std::string& path, const char* extension) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("\\/");
  const std::string stem =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot)
                                                                              : path;
  return stem + extension;
}

// An icon of `size` pixels: from the .ico beside the PNG (its nearest
// size, drawn for it), else the PNG scaled; null when neither reads.
HICON LoadTrayIcon(const std::string& pngPath, int size) {
  const std::wstring ico = win32::Wide(WithExtension(pngPath, ".ico"));
  if (GetFileAttributesW(ico.c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (HANDLE icon = LoadImageW(nullptr, ico.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE))
      return static_cast<HICON>(icon);
  }
  wxImage image;
  if (!image.LoadFile(wxString::FromUTF8(pngPath), wxBITMAP_TYPE_PNG)) return nullptr;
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
               [this](UINT message, WPARAM wParam, LPARAM lParam) {
                 return OnMessage(message, message == WM_TIMER ? wParam : lParam);
               }) {}

  ~NotifyIcon() override {
    RemoveThrowAwayIcon();
    KillTimer(window.Handle(), kAddAgainTimer);
    if (shown) {
      NOTIFYICONDATAW data = Data(kIconId);
      Shell_NotifyIconW(NIM_DELETE, &data);
    }
    if (menu) DestroyMenu(menu);
    ForgetIcons();
  }

  void SetIcon(const std::string& iconPath, const std::string& title) override {
    currentPath = iconPath;
    icon = IconOf(iconPath);
    tip = win32::Wide(title);
    Show();
  }

  bool ShowMessage(const std::string& title, const std::string& text) override {
    if (!shown) return false;
    NOTIFYICONDATAW data = Data(kIconId);
    data.uFlags = NIF_INFO;
    const std::wstring wideTitle = win32::Wide(title), wideText = win32::Wide(text);
    // At most 63 and 255 characters.
    wcsncpy(data.szInfoTitle, wideTitle.c_str(), sizeof data.szInfoTitle / sizeof(wchar_t) - 1);
    wcsncpy(data.szInfo, wideText.c_str(), sizeof data.szInfo / sizeof(wchar_t) - 1);
    // The program's own icon in the balloon, at the size balloons use.
    data.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON;
    HICON large = currentPath.empty()
                      ? nullptr
                      : LoadTrayIcon(currentPath, GetSystemMetrics(SM_CXICON));
    data.hBalloonIcon = large ? large : icon;
    const bool told = Shell_NotifyIconW(NIM_MODIFY, &data) != 0;
    if (large) DestroyIcon(large);
    return told;
  }

  bool ShowsMessages() const override { return true; }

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
    if (shown) {
      KillTimer(window.Handle(), kAddAgainTimer);
      addAttempts = 0;
    } else if (addAttempts++ < kAddAttempts) {
      // At log-on the notification area may not take icons yet.
      SetTimer(window.Handle(), kAddAgainTimer, kAddAgainMs, nullptr);
    } else {
      KillTimer(window.Handle(), kAddAgainTimer);
    }
  }

  HICON IconOf(const std::string& path) {
    auto found = icons.find(path);
    if (found == icons.end())
      found = icons.emplace(path, LoadTrayIcon(path, SmallIconSize(window.Handle()))).first;
    return found->second;
  }

  void ForgetIcons() {
    for (const auto& entry : icons)
      if (entry.second) DestroyIcon(entry.second);
    icons.clear();
  }

  // The screen's scale changed: every icon again at the new size.
  void ReloadIcons() {
    if (currentPath.empty()) return;
    ForgetIcons();
    icon = IconOf(currentPath);
    Show();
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

  // `event`: the timer's id for WM_TIMER, else the message's lParam.
  std::optional<LRESULT> OnMessage(UINT message, LPARAM event) {
    if (message == taskbarCreated && taskbarCreated != 0) {
      // Explorer started again: its notification area knows no icons.
      shown = false;
      if (icon) Show();
      return 0;
    }
    if (message == WM_TIMER) {
      if (event == kAddAgainTimer) {
        if (!shown && icon) Show();
      } else {
        RemoveThrowAwayIcon();
      }
      return 0;
    }
    if (message == WM_DPICHANGED || message == WM_DISPLAYCHANGE) {
      ReloadIcons();
      return std::nullopt;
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
  std::string currentPath;
  std::map<std::string, HICON> icons;  // the icons blink while recording
  bool shown = false;
  bool refused = false;
  int addAttempts = 0;
};

}  // namespace

std::unique_ptr<StatusItem> StatusItem::Create(const std::string&,
                                               std::function<void(int)> onCommand) {
  return std::make_unique<NotifyIcon>(std::move(onCommand));
}

}  // namespace platform
