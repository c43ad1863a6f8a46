// The session is the one the toolkit opened its display in. GDK told to try
// X11 first (GDK_BACKEND=x11,wayland) runs on the X server even where a
// compositor's name is in the environment, and then every X11 path must be
// taken: the windows listed and followed, the screen read directly, keys
// grabbed, the toolkit's tray icon instead of a status item.
#include "platform/hotkeys.h"
#include "platform/screen.h"
#include "platform/screen_cast.h"
#include "platform/screen_picture_request.h"
#include "platform/status_item.h"

#include <gtest/gtest.h>
// After GoogleTest: Xlib's macros (None, Bool) would break its templates.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>

namespace {

TEST(SessionOfTheToolkit, X11FirstBackendTakesTheX11Paths) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the X server of the headless desktop";
  // No compositor answers at this name: GDK never gets that far.
  setenv("GDK_BACKEND", "x11,wayland", 1);
  setenv("WAYLAND_DISPLAY", "lumivex-no-compositor", 1);
  setenv("XDG_SESSION_TYPE", "wayland", 1);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  ASSERT_TRUE(GDK_IS_X11_DISPLAY(gdk_display_get_default()));

  const platform::SessionCapabilities can = platform::Capabilities();
  EXPECT_TRUE(can.listWindows);
  EXPECT_TRUE(can.placeWindows);
  EXPECT_TRUE(can.grabDirectly);
  EXPECT_TRUE(can.globalHotKeys);
  EXPECT_FALSE(can.screenCast);
  EXPECT_FALSE(can.picturesOnRequest);
  EXPECT_FALSE(can.statusItem);
  // The questions asked before there was one record give the same answers.
  EXPECT_FALSE(platform::ScreenCast::Needed());
  EXPECT_FALSE(platform::ScreenCast::OffersWindows());
  EXPECT_FALSE(platform::ScreenPicturesAskDesktop());
  EXPECT_EQ(platform::StatusItem::Create("lumivex-session-test", [](int) {}), nullptr);
  EXPECT_NE(platform::GlobalHotKeys::Open([](const platform::HotKeyPress&) {}), nullptr);
  // The X server's connection: it has the pointer, which no Wayland one sees.
  std::unique_ptr<platform::ScreenConnection> screen = platform::ScreenConnection::Open();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->Cursor().has_value());
}

}  // namespace
