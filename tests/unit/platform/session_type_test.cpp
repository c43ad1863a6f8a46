// Which session the program runs in is the toolkit's answer, never the
// environment's: a process whose toolkit has opened no display (this one)
// takes the X11 paths whatever WAYLAND_DISPLAY, XDG_SESSION_TYPE and
// GDK_BACKEND say. The toolkit's own answer is tested in the desktop
// (tests/desktop_unit/platform/session_test.cpp).
#include "platform/screen.h"
#include "platform/screen_cast.h"
#include "platform/screen_picture_request.h"
#include "platform/status_item.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

struct SessionEnvironment {
  const char* waylandDisplay;
  const char* sessionType;
  const char* gdkBackend;
};

TEST(SessionType, EnvironmentAloneChoosesNoWaylandPath) {
  const SessionEnvironment cases[] = {
      {nullptr, nullptr, nullptr},
      {"wayland-0", nullptr, nullptr},
      {"wayland-0", "wayland", nullptr},
      {"wayland-0", "wayland", "wayland"},
      {"wayland-0", "wayland", "x11,wayland"},
      {"wayland-0", "x11", nullptr},
  };
  for (const SessionEnvironment& c : cases) {
    testsupport::ScopedEnv env;
    for (auto [name, value] : {std::pair{"WAYLAND_DISPLAY", c.waylandDisplay},
                               std::pair{"XDG_SESSION_TYPE", c.sessionType},
                               std::pair{"GDK_BACKEND", c.gdkBackend}}) {
      if (value)
        env.Set(name, value);
      else
        env.Unset(name);
    }
    SCOPED_TRACE(testing::Message()
                 << "WAYLAND_DISPLAY=" << (c.waylandDisplay ? c.waylandDisplay : "(unset)")
                 << " XDG_SESSION_TYPE=" << (c.sessionType ? c.sessionType : "(unset)")
                 << " GDK_BACKEND=" << (c.gdkBackend ? c.gdkBackend : "(unset)"));
    const platform::SessionCapabilities can = platform::Capabilities();
    EXPECT_TRUE(can.listWindows);
    EXPECT_TRUE(can.placeWindows);
    EXPECT_TRUE(can.grabDirectly);
    // Key grabs need the toolkit's display.
    EXPECT_FALSE(can.globalHotKeys);
    EXPECT_FALSE(can.screenCast);
    EXPECT_FALSE(can.picturesOnRequest);
    EXPECT_FALSE(can.statusItem);
    EXPECT_FALSE(platform::ScreenCast::Needed());
    EXPECT_FALSE(platform::ScreenPicturesAskDesktop());
    EXPECT_EQ(platform::StatusItem::Create("lumivex-session-test", [](int) {}), nullptr);
  }
}

}  // namespace
