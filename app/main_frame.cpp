#include "app/main_frame.h"

#include "platform/desktop_layout.h"
#include "settings/app_pref.h"
#include "ui/hotkey_registrations.h"
#include "ui/hotkey_text.h"
#include "ui/message_box.h"

#include <wx/menu.h>

namespace {
MyFrame* mainFrame = nullptr;

// The hidden frame spans the desktop, as the toolkit places it.
wxSize DesktopSize() {
  const platform::DesktopLayout layout = platform::CurrentDesktopLayout();
  const platform::Rect all = layout.ToToolkit(layout.Area());
  return wxSize(all.width, all.height);
}
}  // namespace

MyFrame* GetMainFrame() { return mainFrame; }

wxBEGIN_EVENT_TABLE(MyFrame, wxFrame)
  EVT_MENU(wxID_EXIT, MyFrame::OnQuit)
  EVT_MENU(wxID_ABOUT, MyFrame::OnAboutItem)
  EVT_ERASE_BACKGROUND(MyFrame::OnEraseBackground)
wxEND_EVENT_TABLE()

MyFrame::MyFrame(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxPoint(0, 0), DesktopSize(), 0, "frame") {
  mainFrame = this;

  auto* fileMenu = new wxMenu;
  fileMenu->Append(wxID_EXIT, "E&xit\tAlt-X", "Quit this program");
  auto* helpMenu = new wxMenu;
  helpMenu->Append(wxID_ABOUT, "&About...\tF1", "Show about dialog");
  auto* menuBar = new wxMenuBar;
  menuBar->Append(fileMenu, "&File");
  menuBar->Append(helpMenu, "&Help");
  SetMenuBar(menuBar);

  CreateStatusBar(2, wxSTB_DEFAULT_STYLE, 0, "status_line");
  SetStatusText("Welcome to wxWidgets!", 0);

  trayIcon.SetHost(this);
  trayIcon.OnStartupPass();
  RegisterHotKeys();
  TellHotKeysInUse();
}

void MyFrame::ReloadHotKeys() {
  RegisterHotKeys();
  TellHotKeysInUse();
}

void MyFrame::TellHotKeysInUse() {
  // Told once the program is up (the start's own windows come first).
  const wxString message = CurrentHotKeyRegistrations().HeldByOthersMessage();
  if (!message.empty()) CallAfter([message] { ShowMessageBox(message); });
}

MyFrame::~MyFrame() = default;

void MyFrame::OnQuit(wxCommandEvent&) { Close(true); }

void MyFrame::RegisterHotKeys() {
  if (!hotKeys) {
    // The press is seen inside the toolkit's event dispatch; the commands
    // open modal windows, so they run later from the main loop.
    hotKeys = platform::GlobalHotKeys::Open([this](const platform::HotKeyPress& press) {
      CallAfter([this, press] { OnHotKey(press); });
    });
    if (!hotKeys) return;
  }
  // A hot key changed on the Hot Keys page must not keep its old combination.
  hotKeys->UnregisterAll();
  CurrentHotKeyRegistrations().Clear();
  NWAppPref* prefs = NWAppPref::GetInstance();
  for (int identifier = 0; identifier < kHotKeyCount; ++identifier) {
    RegisterHotKeyText(identifier, prefs->GetPref(HotKeyPreferenceKey(identifier)));
  }
}

void MyFrame::RegisterHotKeyText(int identifier, const wxString& text) {
  if (!hotKeys) return;
  std::optional<HotKeyCombination> combination = ParseHotKeyText(text);
  // A text without Ctrl (a key stored alone, "Shift + A") never acts; held
  // on the whole desktop it would only take its key from every program.
  if (!combination || !HotKeyActs(combination->modifiers)) return;
  // A refused combination (held by another program, or a key the desktop
  // has no name for) stays inactive; the Hot Keys page and the start say why.
  CurrentHotKeyRegistrations().Record(
      identifier, text,
      hotKeys->Register(identifier, combination->modifiers, combination->virtualKey));
}

void MyFrame::OnHotKey(const platform::HotKeyPress& event) {
  // Only acting combinations are registered; this keeps a press reported
  // without Ctrl from acting all the same.
  const int modifiers = (event.ctrl ? wxMOD_CONTROL : 0) | (event.shift ? wxMOD_SHIFT : 0) |
                        (event.alt ? wxMOD_ALT : 0);
  if (!HotKeyActs(modifiers)) return;
  using TrayHandler = void (NWTaskBarIcon::*)(wxCommandEvent&);
  struct Command {
    TrayHandler handler;
    int menuId;
  };
  // One a line, in the order of kHotKeyPreferenceKeys.
  static const Command commands[] = {
      {&NWTaskBarIcon::OnCaptureScreen, ID_CAPTURE_SCREEN},
      {&NWTaskBarIcon::OnCaptureRegion, ID_CAPTURE_REGION},
      {&NWTaskBarIcon::OnCaptureWindow, ID_CAPTURE_WINDOW},
      {&NWTaskBarIcon::OnCaptureScrolling, ID_CAPTURE_SCROLLING},
      {&NWTaskBarIcon::OnCaptureText, ID_CAPTURE_TEXT},
      {&NWTaskBarIcon::OnCaptureLastRegion, ID_CAPTURE_LAST_REGION},
      {&NWTaskBarIcon::OnRecordScreen, ID_RECORD_SCREEN},
      {&NWTaskBarIcon::OnRecordRegion, ID_RECORD_REGION},
      {&NWTaskBarIcon::OnRecordWindow, ID_RECORD_WINDOW},
      {&NWTaskBarIcon::OnRecordLastRegion, ID_RECORD_LAST_REGION},
      {&NWTaskBarIcon::OnStopRecord, ID_STOP_RECORD},
      {&NWTaskBarIcon::OnPauseRecord, ID_PAUSE_RECORD},
  };
  static_assert(sizeof commands / sizeof commands[0] == kHotKeyCount, "one command a hot key");
  if (event.id < 0 || event.id >= kHotKeyCount) return;
  const Command& command = commands[event.id];
  wxCommandEvent menuEvent(wxEVT_MENU, command.menuId);
  (trayIcon.*command.handler)(menuEvent);
}
