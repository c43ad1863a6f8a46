// The preferred trigger the desktop's shortcuts portal is given for a stored
// combination: the shortcuts notation's modifier names in a fixed order and
// the key's xkb name, which is case-sensitive ("a", never "A").
#include "platform/wayland/hotkeys_portal.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <string>

namespace {

TEST(PortalShortcutTrigger, WritesModifiersThenKeyName) {
  struct Case {
    int modifiers;
    long virtualKey;
    const char* trigger;
  };
  const Case cases[] = {
      {wxMOD_CONTROL, 'A', "CTRL+a"},
      {wxMOD_CONTROL | wxMOD_SHIFT, 'R', "CTRL+SHIFT+r"},
      {wxMOD_CONTROL | wxMOD_ALT, 116, "CTRL+ALT+F5"},
      {wxMOD_SHIFT | wxMOD_ALT | wxMOD_CONTROL, '7', "CTRL+ALT+SHIFT+7"},
      {wxMOD_CONTROL, 135, "CTRL+F24"},
      {wxMOD_CONTROL, 44, "CTRL+Print"},
      {wxMOD_CONTROL | wxMOD_SHIFT, 8, "CTRL+SHIFT+BackSpace"},
      {wxMOD_CONTROL, 107, "CTRL+KP_Add"},
      {wxMOD_CONTROL, 219, "CTRL+bracketleft"},
      {wxMOD_CONTROL, 32, "CTRL+space"},
      {0, 112, "F1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trigger);
    EXPECT_EQ(platform::PortalShortcutTrigger(c.modifiers, c.virtualKey), c.trigger);
  }
}

TEST(PortalShortcutTrigger, IsEmptyForKeysWithoutName) {
  for (long unknown : {0L, 7L, 340L, 1000L, -65L}) {
    EXPECT_EQ(platform::PortalShortcutTrigger(wxMOD_CONTROL, unknown), "") << unknown;
  }
}

}  // namespace
