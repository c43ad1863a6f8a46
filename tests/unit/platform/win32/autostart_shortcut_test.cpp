#include "platform/win32/autostart_win32.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using platform::win32::CreateShortcut;
using platform::win32::ReadShortcut;
using platform::win32::ShortcutPath;
using platform::win32::ShortcutTarget;

TEST(StartupShortcut, NamedAfterTheProductInTheFolder) {
  EXPECT_EQ(ShortcutPath("C:\\Startup"), "C:\\Startup\\Lumivex Screen Recorder.lnk");
}

// The shortcut starts the program in the base folder, whatever their names
// hold (blanks, letters outside ASCII).
TEST(StartupShortcut, StartsTheProgramInTheWorkingFolder) {
  testsupport::TempDir dir("lumivex-lnk");
  const wxString folder = wxString(dir.path().wstring());
  const wxString path = ShortcutPath(folder);
  const ShortcutTarget target{folder + wxString::FromUTF8("\\Prögram Files\\talvane.exe"),
                              folder + wxString::FromUTF8("\\Base Földer")};
  ASSERT_TRUE(CreateShortcut(path, target));
  ShortcutTarget read;
  ASSERT_TRUE(ReadShortcut(path, read));
  EXPECT_EQ(read.program, target.program);
  EXPECT_EQ(read.workingFolder, target.workingFolder);
}

// A shortcut that is there already (perhaps changed by the user) stays.
TEST(StartupShortcut, ExistingFileIsKept) {
  testsupport::TempDir dir("lumivex-lnk");
  const wxString path = ShortcutPath(wxString(dir.path().wstring()));
  std::ofstream(dir.path() / L"Lumivex Screen Recorder.lnk") << "the user's own";
  EXPECT_FALSE(CreateShortcut(path, {"C:\\x\\talvane.exe", "C:\\x"}));
  EXPECT_EQ(testsupport::ReadFile(dir.path() / L"Lumivex Screen Recorder.lnk"), "the user's own");
}

}  // namespace
