#include "platform/session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets or clears one variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name(name) {
    if (const char* old = std::getenv(name)) previous = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (previous)
      setenv(name, previous->c_str(), 1);
    else
      unsetenv(name);
  }

 private:
  const char* name;
  std::optional<std::string> previous;
};

struct SessionCase {
  const char* waylandDisplay;
  const char* sessionType;
  const char* gdkBackend;
  bool wayland;
};

TEST(SessionType, ChoosesTheWaylandPathsOnlyForAWaylandSession) {
  const SessionCase cases[] = {
      {nullptr, nullptr, nullptr, false},     // plain X11
      {"", "wayland", nullptr, false},        // no compositor to talk to
      {"wayland-0", nullptr, nullptr, true},  // a compositor, type unknown
      {"wayland-0", "wayland", nullptr, true},
      {"wayland-0", "x11", nullptr, false},    // X11 session with a nested compositor
      {"wayland-0", "wayland", "x11", false},  // the toolkit told to use Xwayland
      {"wayland-0", "wayland", "wayland", true},
  };
  for (const SessionCase& c : cases) {
    ScopedEnv display("WAYLAND_DISPLAY", c.waylandDisplay);
    ScopedEnv type("XDG_SESSION_TYPE", c.sessionType);
    ScopedEnv backend("GDK_BACKEND", c.gdkBackend);
    EXPECT_EQ(platform::IsWaylandSession(), c.wayland)
        << "WAYLAND_DISPLAY=" << (c.waylandDisplay ? c.waylandDisplay : "(unset)")
        << " XDG_SESSION_TYPE=" << (c.sessionType ? c.sessionType : "(unset)")
        << " GDK_BACKEND=" << (c.gdkBackend ? c.gdkBackend : "(unset)");
  }
}

}  // namespace
