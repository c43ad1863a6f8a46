// The hidden main frame: owns the tray object, receives the global hot keys
// and parents every dialog. It is never shown.
#pragma once

#include "tray/tray_icon.h"

#include <wx/frame.h>

class MyFrame : public wxFrame {
 public:
  explicit MyFrame(const wxString& title);
  ~MyFrame() override;

  void OnQuit(wxCommandEvent& event);
  void RegisterHotKeys();

 private:
  void OnAboutItem(wxCommandEvent&) {}
  void OnEraseBackground(wxEraseEvent&) {}

  NWTaskBarIcon trayIcon;

  wxDECLARE_EVENT_TABLE();
};

MyFrame* GetMainFrame();
