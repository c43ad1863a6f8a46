// The small window that goes with a running scrolling capture: the height
// of the picture so far, what the user should know (scroll by hand, scrolled
// too fast, part of the area changes by itself) and Stop and Cancel
// (Escape). It stays outside the area it captures, or, where the area leaves
// no room beside it, over the area's bottom rows, which are then not
// captured.
#pragma once

#include <wx/frame.h>

#include <functional>

class wxButton;
class wxStaticText;

// 12345 as "12,345": a length read at a glance.
wxString GroupedDigits(int n);

class ScrollControlWindow : public wxFrame {
 public:
  struct Actions {
    std::function<void()> stop, cancel, byHand;
  };
  ScrollControlWindow(wxWindow* parent, Actions actions);

  // `length`: pixels so far; `note`: one line for the user, or none.
  void ShowProgress(int length, const wxString& note, bool automatic);

 private:
  Actions actions;
  wxStaticText* length = nullptr;
  wxStaticText* note = nullptr;
  wxButton* byHand = nullptr;
};
