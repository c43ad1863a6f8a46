// The Hot Keys page says "in use by another program" beside a key whose
// registration another program refused, for as long as the field shows
// that key, and nothing beside the others.
#include "settings/app_pref.h"
#include "ui/hotkey_panel.h"
#include "ui/hotkey_registrations.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/stattext.h>

#include <vector>

namespace {

std::vector<wxStaticText*> Notes(wxWindow* page) {
  std::vector<wxStaticText*> notes;
  for (wxWindow* box : page->GetChildren())
    for (wxWindow* child : box->GetChildren())
      if (child->GetName() == "hotkey_note") notes.push_back(dynamic_cast<wxStaticText*>(child));
  return notes;
}

// The row of a hot key, by its preference key.
int Row(const wxString& key) {
  for (int id = 0; id < kHotKeyCount; ++id)
    if (key == HotKeyPreferenceKey(id)) return id;
  ADD_FAILURE() << "no hot key " << key;
  return -1;
}

TEST(HotKeyPage, NamesTheKeysOtherProgramsHold) {
  const int held = Row("RecordScreenHotkey");
  ASSERT_GE(held, 0);
  NWAppPref* prefs = NWAppPref::GetInstance();
  prefs->SetPref("RecordScreenHotkey", "Ctrl + Alt + R");
  prefs->SetPref("CaptureWindowHotkey", "Ctrl + Alt + W");
  HotKeyRegistrations& record = CurrentHotKeyRegistrations();
  record.Clear();
  record.Record(held, "Ctrl + Alt + R", platform::HotKeyRegistration::HeldByOtherProgram);
  record.Record(Row("CaptureWindowHotkey"), "Ctrl + Alt + W", platform::HotKeyRegistration::Registered);

  auto* frame = new wxFrame(nullptr, wxID_ANY, "hot keys");
  auto* page = new nwHotKeyPanel(frame);
  const std::vector<wxStaticText*> notes = Notes(page);
  ASSERT_EQ(notes.size(), static_cast<size_t>(kHotKeyCount));
  for (int row = 0; row < kHotKeyCount; ++row) {
    ASSERT_NE(notes[row], nullptr);
    EXPECT_EQ(notes[row]->IsShown(), row == held) << "row " << row;
  }
  EXPECT_EQ(notes[held]->GetLabel(), "in use by another program");
  // The note stays visible within the page, beside its field.
  EXPECT_GT(notes[held]->GetSize().x, 0);
  EXPECT_LE(notes[held]->GetPosition().x + notes[held]->GetSize().x,
            notes[held]->GetParent()->GetClientSize().x);

  // Another key typed into the field is not the refused one.
  wxTextCtrl* field = nullptr;
  for (wxWindow* child : notes[held]->GetParent()->GetChildren())
    if (child->GetId() == held && child->GetName() == "text") field = dynamic_cast<wxTextCtrl*>(child);
  ASSERT_NE(field, nullptr);
  field->SetValue("Ctrl + Alt + T");
  EXPECT_FALSE(notes[held]->IsShown());
  field->SetValue("Ctrl + Alt + R");
  EXPECT_TRUE(notes[held]->IsShown());
  frame->Destroy();
  record.Clear();
}

}  // namespace
