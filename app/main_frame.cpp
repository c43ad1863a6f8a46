#include "app/main_frame.h"

#include <wx/menu.h>
#include <wx/settings.h>

namespace {
MyFrame* mainFrame = nullptr;
}

MyFrame* GetMainFrame() { return mainFrame; }

wxBEGIN_EVENT_TABLE(MyFrame, wxFrame)
  EVT_MENU(wxID_EXIT, MyFrame::OnQuit)
  EVT_MENU(wxID_ABOUT, MyFrame::OnAboutItem)
  EVT_ERASE_BACKGROUND(MyFrame::OnEraseBackground)
wxEND_EVENT_TABLE()

MyFrame::MyFrame(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxPoint(0, 0),
              wxSize(wxSystemSettings::GetMetric(wxSYS_SCREEN_X),
                     wxSystemSettings::GetMetric(wxSYS_SCREEN_Y)),
              0, "frame") {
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

  trayIcon.OnStartupPass();
  RegisterHotKeys();
}

MyFrame::~MyFrame() = default;

void MyFrame::OnQuit(wxCommandEvent&) { Close(true); }

void MyFrame::RegisterHotKeys() {
  // Global hot keys are registered by the hot key module once it exists.
}
