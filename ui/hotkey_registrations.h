// What became of the global hot keys' registrations: the main frame records
// each one as it registers it; the Hot Keys page shows "in use by another
// program" beside a key another program holds, and the start tells the user
// once which keys do nothing for that reason. No windows here.
// User-interface thread only.
#pragma once

#include "platform/hotkeys.h"
#include "ui/hotkey_text.h"

#include <wx/string.h>

class HotKeyRegistrations {
 public:
  // Forgets every recorded registration (before all keys are registered again).
  void Clear();
  // Row `id`'s stored text and what its registration gave.
  void Record(int id, const wxString& text, platform::HotKeyRegistration registration);
  // What the registration of row `id` gave while its text is `text`;
  // Registered when nothing was recorded for that text (a text the page
  // shows but has not saved yet is no registration at all).
  platform::HotKeyRegistration Of(int id, const wxString& text) const;
  // The message about the keys other programs hold; empty when there are none.
  wxString HeldByOthersMessage() const;

 private:
  struct Row {
    wxString text;
    platform::HotKeyRegistration registration = platform::HotKeyRegistration::Registered;
    bool recorded = false;
  };
  Row rows[kHotKeyCount];
};

// The program's one record, kept by the main frame.
HotKeyRegistrations& CurrentHotKeyRegistrations();

// The note the Hot Keys page shows beside a key for its registration; empty
// when there is nothing to say.
wxString HotKeyRegistrationNote(platform::HotKeyRegistration registration);
