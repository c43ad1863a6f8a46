// The notification-area icon of the program: its icon from the theme's
// .ico at the screen's scale, and a message shown as a balloon from that
// icon (NIF_INFO), never from a second icon of the toolkit's.
#include "platform/status_item.h"

#include <gtest/gtest.h>

#include <wx/image.h>

namespace {

TEST(StatusItemOnWindows, MessagesAreBalloonsFromTheIcon) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
  auto item = platform::StatusItem::Create("org.example.lumivex.ScreenRecorder", [](int) {});
  ASSERT_TRUE(item);
  EXPECT_FALSE(item->ShowMessage("Lumivex Screen Recorder", "before its icon")) << "no icon yet";
  // The source tree as Wine's Z: drive shows it.
  std::string theme = std::string(LUMIVEX_SOURCE_DIR) + "/data/Themes/default/StatusItem.png";
  if (theme.front() == '/') theme = "Z:" + theme;
  item->SetIcon(theme, "Lumivex Screen Recorder");
  ASSERT_TRUE(item->Hosted()) << "the notification area refused the icon";
  EXPECT_TRUE(item->ShowMessage("Lumivex Screen Recorder", "is already running"));
}

}  // namespace
