// The tray command menu as the user sees it: its rows in order, each label
// and command identifier, with Homepage and About under Help.
#include "tray/tray_menu.h"
#include "settings/app_pref.h"
#include "tray/tray_icon.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/menu.h>

namespace {

// GoogleTest runs SetUp once before the first test and TearDown once after the last, so the tests
// share one initialised toolkit.
class ToolkitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Static storage keeps the arguments alive after SetUp returns; wxEntryStart takes argc by
    // reference and argv as writable strings.
    static int argc = 1;
    static char name[] = "gui_desktop_tests";
    static char* argv[] = {name, nullptr};
    // A GUI application object, so that the toolkit opens the display.
    wxApp::SetInstance(new wxApp);
    // Starts the toolkit without entering a main loop; a fatal failure here keeps GoogleTest from
    // running the tests.
    ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display for the toolkit";
  }
  void TearDown() override { wxEntryCleanup(); }
};
::testing::Environment* const toolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

TEST(TrayMenu, HasItsRowsInOrder) {
  // An id is compared only when above 0, so the 0 of separators and the -1 of Help are
  // placeholders.
  struct Row {
    const char* label;  // nullptr: separator
    int id;
  } expected[] = {
      {"Capture Screen", 2000},
      {"Capture Region", 2002},
      {"Capture Window", 2003},
      {"Capture Scrolling", 2030},
      {"Capture Text", 2031},
      {"Capture Last Region", 2032},
      {nullptr, 0},
      {"Record Screen", 2004},
      {"Record Region", 2006},
      {"Record Window", 2007},
      {"Record Last Region", 2033},
      {"Stop Record", 2008},
      {"Pause Record", 2009},
      {nullptr, 0},
      {"View Snapshot", 2012},
      {"View Recorded", 2010},
      {"Edit Picture...", 2034},
      {"Edit Clipboard Picture", 2035},
      {nullptr, 0},
      {"Preferences...", 2014},
      {nullptr, 0},
      {"Help", -1},
      {nullptr, 0},
      {"Quit", 2016},
  };
  const size_t rows = sizeof expected / sizeof expected[0];
  wxMenu* menu = GetTrayMenu();
  // Fatal on a mismatch, because the loop below looks up each of these positions and uses the item
  // unchecked.
  ASSERT_EQ(menu->GetMenuItemCount(), rows);
  EXPECT_EQ(GetTrayMenu(), menu) << "the menu is built once and kept";
  size_t helpRow = 0;
  for (size_t i = 0; i < rows; ++i) {
    wxMenuItem* item = menu->FindItemByPosition(i);
    if (!expected[i].label) {
      EXPECT_TRUE(item->IsSeparator()) << "row " << i + 1;
      continue;
    }
    // The label text comes without mnemonic marks and accelerators, so those may change without
    // failing this.
    EXPECT_EQ(item->GetItemLabelText(), expected[i].label) << "row " << i + 1;
    // Remembers the last row with a submenu, index 21 in this table; with none it stays 0, a plain
    // command, and the null check after the loop fails.
    if (item->GetSubMenu()) helpRow = i;
    if (expected[i].id > 0) {
      EXPECT_EQ(item->GetId(), expected[i].id) << "row " << i + 1;
    }
    EXPECT_TRUE(item->IsEnabled());
    EXPECT_FALSE(item->IsCheckable());
    EXPECT_TRUE(item->GetHelp().empty());
  }
  wxMenu* help = menu->FindItemByPosition(helpRow)->GetSubMenu();
  ASSERT_NE(help, nullptr);
  ASSERT_EQ(help->GetMenuItemCount(), 2u);
  EXPECT_EQ(help->FindItemByPosition(0)->GetItemLabelText(), "Homepage");
  EXPECT_EQ(help->FindItemByPosition(0)->GetId(), 2022);
  EXPECT_EQ(help->FindItemByPosition(1)->GetItemLabelText(), "About");
  EXPECT_EQ(help->FindItemByPosition(1)->GetId(), 2028);
}

}  // namespace
