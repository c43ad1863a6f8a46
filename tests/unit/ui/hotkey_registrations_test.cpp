/*
 * Checks the record of how each hot key's registration went and the wording made from it. An
 * outcome is stored with the row and the text it was registered for, and a lookup that matches
 * neither or only one of them falls back to Registered, the outcome with nothing to report. The
 * summary message and the note beside a key turn outcomes into words for the user.
 */
#include "ui/hotkey_registrations.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::HotKeyRegistration;

// The row of a hot key, by its preference key.
int Row(const std::string& key) {
  // A missing key is a non-fatal failure: the test is marked failed but goes on with -1, a row no
  // hot key has.
  for (int id = 0; id < kHotKeyCount; ++id)
    if (key == HotKeyPreferenceKey(id)) return id;
  ADD_FAILURE() << "no hot key " << key;
  return -1;
}

TEST(HotKeyRegistrations, AnswerForTheTextThatWasRegistered) {
  HotKeyRegistrations record;
  // Two rows share one text but differ in outcome, so a record kept by text alone would fail here.
  record.Record(3, "Ctrl + Alt + R", HotKeyRegistration::HeldByOtherProgram);
  record.Record(4, "Ctrl + Alt + R", HotKeyRegistration::HeldByThisProgram);
  EXPECT_EQ(record.Of(3, "Ctrl + Alt + R"), HotKeyRegistration::HeldByOtherProgram);
  EXPECT_EQ(record.Of(4, "Ctrl + Alt + R"), HotKeyRegistration::HeldByThisProgram);
  // A new key typed into the field is not what was refused.
  EXPECT_EQ(record.Of(3, "Ctrl + Alt + T"), HotKeyRegistration::Registered);
  // Rows never registered, and identifiers out of range, have nothing to say.
  EXPECT_EQ(record.Of(0, "None"), HotKeyRegistration::Registered);
  EXPECT_EQ(record.Of(-1, "Ctrl + Alt + R"), HotKeyRegistration::Registered);
  EXPECT_EQ(record.Of(kHotKeyCount, "Ctrl + Alt + R"), HotKeyRegistration::Registered);
  record.Clear();
  EXPECT_EQ(record.Of(3, "Ctrl + Alt + R"), HotKeyRegistration::Registered);
}

TEST(HotKeyRegistrations, MessageNamesOnlyKeysOtherProgramsHold) {
  HotKeyRegistrations record;
  EXPECT_EQ(record.HeldByOthersMessage(), "");
  // None of these three outcomes means another program holds the key, so the message must stay
  // empty.
  record.Record(0, "Ctrl + 112", HotKeyRegistration::Registered);
  record.Record(1, "Ctrl + Alt + Q", HotKeyRegistration::Refused);
  record.Record(2, "Ctrl + 112", HotKeyRegistration::HeldByThisProgram);
  EXPECT_EQ(record.HeldByOthersMessage(), "");

  record.Record(Row("RecordScreenHotkey"), "Ctrl + Alt + R",
                HotKeyRegistration::HeldByOtherProgram);
  const wxString one = record.HeldByOthersMessage();
  EXPECT_TRUE(one.Contains("\"Ctrl + Alt + R\" (Record Screen) is in use by another program"))
      << one;
  // The first key is still in the record, so the message now joins both and turns plural.
  record.Record(Row("QuitRecordHotkey"), "Ctrl + 113", HotKeyRegistration::HeldByOtherProgram);
  const wxString two = record.HeldByOthersMessage();
  EXPECT_TRUE(two.Contains(
      "\"Ctrl + Alt + R\" (Record Screen) and \"Ctrl + 113\" (Quit Recording) are in use by "
      "other programs"))
      << two;
}

TEST(HotKeyRegistrations, NoteBesideAKey) {
  EXPECT_EQ(HotKeyRegistrationNote(HotKeyRegistration::HeldByOtherProgram),
            "in use by another program");
  EXPECT_EQ(HotKeyRegistrationNote(HotKeyRegistration::Registered), "");
  EXPECT_NE(HotKeyRegistrationNote(HotKeyRegistration::HeldByThisProgram), "");
}

}  // namespace
