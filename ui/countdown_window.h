// The seconds left before a take starts, in a small window on top of
// everything; it is gone before the take's first picture.
#pragma once

#include <wx/frame.h>

#include <functional>

class wxStaticText;

class CountdownWindow : public wxFrame {
 public:
  // `onCancel` runs when the user cancels the take from the window (Escape
  // or its Cancel button).
  CountdownWindow(wxWindow* parent, std::function<void()> onCancel);
  void ShowSecondsLeft(int seconds);

 private:
  wxStaticText* number = nullptr;
  std::function<void()> onCancel;
};
