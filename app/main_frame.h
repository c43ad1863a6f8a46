// The hidden main frame: owns the tray object, receives the global hot keys
// and parents every dialog. It is never shown.
#pragma once

#include "platform/hotkeys.h"
#include "tray/tray_icon.h"

#include <wx/app.h>
#include <wx/frame.h>

#include <memory>
#include <optional>

class MyFrame : public wxFrame, public TrayHost {
 public:
  explicit MyFrame(const wxString& title);
  ~MyFrame() override;

  wxWindow* DialogParent() override { return this; }
  // After the Hot Keys page was saved: registers the keys again and tells
  // which of them other programs hold.
  void ReloadHotKeys() override;
  // The loop is ended here, not left to end with the last window: on
  // Windows each desktop notification keeps a hidden window of its own
  // until the desktop reports the notification gone (under Wine, never).
  void QuitProgram() override {
    Close(true);
    wxTheApp->ExitMainLoop();
  }

  void OnQuit(wxCommandEvent& event);
  // Releases the hot keys this program holds, then registers all of them from
  // the preferences.
  void RegisterHotKeys();
  // Tells the user, once, of the hot keys other programs hold (they do
  // nothing here); nothing when there are none.
  void TellHotKeysInUse();
  // Registers the combination of a stored text when it can act (has Ctrl);
  // any other text takes no key from the desktop.
  void RegisterHotKeyText(int identifier, const wxString& text);
  // Runs the tray command of the pressed hot key; only with Ctrl held.
  void OnHotKey(const platform::HotKeyPress& event);
  // Runs a command of the command line (see NWTaskBarIcon::RunCommandLine).
  void RunCommandLine(int command, const wxString& file = wxString(),
                      std::optional<int> delaySeconds = std::nullopt) {
    trayIcon.RunCommandLine(command, file, delaySeconds);
  }

 private:
  void OnAboutItem(wxCommandEvent&) {}
  void OnEraseBackground(wxEraseEvent&) {}

  NWTaskBarIcon trayIcon;
  std::unique_ptr<platform::GlobalHotKeys> hotKeys;

  wxDECLARE_EVENT_TABLE();
};

MyFrame* GetMainFrame();
