/*
 * Remembers the result of each hot key's registration together with the text it was made for, and
 * turns these results into words for the user. One shared record is filled through Clear and
 * Record; Of answers for a single row, and HeldByOthersMessage sums up the keys that other
 * programs hold.
 */
#include "ui/hotkey_registrations.h"

#include "ui/theme_manager.h"

#include <vector>

void HotKeyRegistrations::Clear() {
  for (Row& row : rows) row = Row();
}

void HotKeyRegistrations::Record(int id, const wxString& text,
                                 platform::HotKeyRegistration registration) {
  if (id < 0 || id >= kHotKeyCount) return;
  rows[id] = Row{text, registration, true};
}

platform::HotKeyRegistration HotKeyRegistrations::Of(int id, const wxString& text) const {
  // Comparing the text keeps an old result from being shown for a key that has since been edited.
  if (id < 0 || id >= kHotKeyCount || !rows[id].recorded || rows[id].text != text)
    return platform::HotKeyRegistration::Registered;
  return rows[id].registration;
}

wxString HotKeyRegistrations::HeldByOthersMessage() const {
  std::vector<wxString> keys;
  for (int id = 0; id < kHotKeyCount; ++id) {
    if (rows[id].recorded &&
        rows[id].registration == platform::HotKeyRegistration::HeldByOtherProgram)
      keys.push_back(wxString::Format("\"%s\" (%s)", rows[id].text, HotKeyActionName(id)));
  }
  if (keys.empty()) return wxString();
  wxString list = keys.front();
  // Puts " and " before the last key and a comma before the others in between: three keys read A,
  // B and C, two read A and B.
  for (size_t i = 1; i < keys.size(); ++i) list += (i + 1 == keys.size() ? " and " : ", ") + keys[i];
  return wxString::Format(
      ::GetLabel(keys.size() == 1
                     ? "The hot key %s is in use by another program and does nothing here. "
                       "Close that program, or choose another key on the Hot Keys page of the "
                       "preferences."
                     : "The hot keys %s are in use by other programs and do nothing here. Close "
                       "those programs, or choose other keys on the Hot Keys page of the "
                       "preferences."),
      list);
}

HotKeyRegistrations& CurrentHotKeyRegistrations() {
  // Created at the first call and shared by all callers, so recorded results are visible wherever
  // the record is read.
  static HotKeyRegistrations registrations;
  return registrations;
}

wxString HotKeyRegistrationNote(platform::HotKeyRegistration registration) {
  switch (registration) {
    case platform::HotKeyRegistration::HeldByOtherProgram:
      return ::GetLabel("in use by another program");
    case platform::HotKeyRegistration::HeldByThisProgram:
      return ::GetLabel("also set for another action");
    case platform::HotKeyRegistration::Refused:
      return ::GetLabel("not available here");
    case platform::HotKeyRegistration::Registered:
      break;
  }
  return wxString();
}
