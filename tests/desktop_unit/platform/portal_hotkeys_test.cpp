// Hot keys through the desktop's GlobalShortcuts portal, against the stand-in
// portal of tests/fake_shortcuts_portal.py on a private session bus (ctest's
// desktop.portal_hotkeys runs this file's tests under it; run alone, they
// are skipped). The program's side runs as in the program: on the default
// main context's loop.
#include "platform/wayland/hotkeys_portal.h"
#include "platform/wayland/portal.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <wx/defs.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Bound = std::tuple<std::string, std::string, std::string>;  // id, description, trigger

class PortalHotKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("LUMIVEX_FAKE_PORTAL")) GTEST_SKIP() << "needs the stand-in portal";
    std::string problem;
    bus = platform::portal::SessionBus(&problem);
    ASSERT_NE(bus, nullptr) << problem;
  }

  GVariant* Control(const char* method, GVariant* parameters, const char* replyType) {
    GError* failure = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
        "org.lumivex.test.FakePortal", method, parameters, G_VARIANT_TYPE(replyType),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &failure);
    EXPECT_NE(reply, nullptr) << method << ": " << (failure ? failure->message : "");
    if (failure) g_error_free(failure);
    return reply;
  }

  unsigned BindCount(std::vector<Bound>* last = nullptr) {
    GVariant* reply = Control("Binds", nullptr, "(ua(sss))");
    if (!reply) return 0;
    guint32 count = 0;
    GVariantIter* shortcuts = nullptr;
    g_variant_get(reply, "(ua(sss))", &count, &shortcuts);
    const char *id, *description, *trigger;
    while (g_variant_iter_next(shortcuts, "(&s&s&s)", &id, &description, &trigger))
      if (last) last->emplace_back(id, description, trigger);
    g_variant_iter_free(shortcuts);
    g_variant_unref(reply);
    return count;
  }

  size_t ClosedCount() {
    GVariant* reply = Control("Closed", nullptr, "(ao)");
    if (!reply) return 0;
    GVariant* paths = g_variant_get_child_value(reply, 0);
    const size_t count = g_variant_n_children(paths);
    g_variant_unref(paths);
    g_variant_unref(reply);
    return count;
  }

  void Activate(const char* shortcut) {
    GVariant* reply = Control("Activate", g_variant_new("(s)", shortcut), "()");
    if (reply) g_variant_unref(reply);
  }

  // Runs the default main context, as the program's main loop does, until
  // `done` holds; false when it does not within 20 s.
  static bool RunUntil(const std::function<bool()>& done) {
    bool expired = false;
    const guint limit = g_timeout_add_seconds(
        20,
        [](gpointer flag) -> gboolean {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &expired);
    // The stand-in's state is asked, not told: wake up now and then to ask.
    const guint poll = g_timeout_add(
        20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(poll);
    if (!expired) g_source_remove(limit);
    return !expired;
  }

  GDBusConnection* bus = nullptr;
};

TEST_F(PortalHotKeysTest, BindsTheRegisteredSetAndReportsItsPresses) {
  ASSERT_TRUE(platform::PortalHotKeysAvailable());
  std::vector<platform::HotKeyPress> presses;
  auto keys = platform::OpenPortalHotKeys(
      [&presses](const platform::HotKeyPress& press) { presses.push_back(press); });
  ASSERT_TRUE(keys);
  const unsigned before = BindCount();

  // The identifiers are the main frame's (the Hot Keys page's rows): 3 is
  // Capture Scrolling, 6 Record Screen, 11 Pause Record.
  using platform::HotKeyRegistration;
  EXPECT_EQ(keys->Register(6, wxMOD_CONTROL | wxMOD_SHIFT, 'R'), HotKeyRegistration::Registered);
  EXPECT_EQ(keys->Register(0, wxMOD_CONTROL | wxMOD_ALT, 116), HotKeyRegistration::Registered);
  EXPECT_EQ(keys->Register(3, wxMOD_CONTROL | wxMOD_ALT, 'S'), HotKeyRegistration::Registered);
  EXPECT_EQ(keys->Register(11, wxMOD_CONTROL | wxMOD_ALT, 'P'), HotKeyRegistration::Registered);
  EXPECT_EQ(keys->Register(5, wxMOD_CONTROL, 1000), HotKeyRegistration::Refused)
      << "a key without a name";
  EXPECT_EQ(keys->Register(7, wxMOD_CONTROL | wxMOD_SHIFT, 'R'),
            HotKeyRegistration::HeldByThisProgram)
      << "held by identifier 6";
  ASSERT_TRUE(RunUntil([&] { return BindCount() > before; })) << "nothing was bound";
  std::vector<Bound> bound;
  // The burst of registrations is one bind (one dialog at most), with all of
  // it. The shortcuts bound before Capture Scrolling came keep their names,
  // so that the keys the desktop kept for them still do what they did.
  EXPECT_EQ(BindCount(&bound), before + 1);
  EXPECT_EQ(bound, (std::vector<Bound>{{"lumivex-0", "Capture Screen", "CTRL+ALT+F5"},
                                       {"lumivex-capture-scrolling", "Capture Scrolling", "CTRL+ALT+s"},
                                       {"lumivex-3", "Record Screen", "CTRL+SHIFT+r"},
                                       {"lumivex-7", "Pause Record", "CTRL+ALT+p"}}));

  // A shortcut never registered does nothing; a registered one reports the
  // registered combination's modifiers.
  Activate("lumivex-5");
  Activate("lumivex-3");
  ASSERT_TRUE(RunUntil([&] { return !presses.empty(); })) << "no press reported";
  EXPECT_EQ(presses[0].id, 6);
  EXPECT_TRUE(presses[0].ctrl);
  EXPECT_TRUE(presses[0].shift);
  EXPECT_FALSE(presses[0].alt);
  Activate("lumivex-capture-scrolling");
  ASSERT_TRUE(RunUntil([&] { return presses.size() >= 2; })) << "no press of Capture Scrolling";
  EXPECT_EQ(presses[1].id, 3);

  // A release is bound again, and its shortcut no longer acts meanwhile.
  keys->Unregister(0);
  keys->Unregister(3);
  keys->Unregister(11);
  Activate("lumivex-0");
  Activate("lumivex-3");
  ASSERT_TRUE(RunUntil([&] { return presses.size() >= 3; })) << "no third press reported";
  EXPECT_EQ(presses[2].id, 6);
  ASSERT_TRUE(RunUntil([&] { return BindCount() > before + 1; })) << "the release was not bound";
  bound.clear();
  BindCount(&bound);
  EXPECT_EQ(bound, (std::vector<Bound>{{"lumivex-3", "Record Screen", "CTRL+SHIFT+r"}}));
}

TEST_F(PortalHotKeysTest, ClosingReleasesTheSession) {
  const size_t before = ClosedCount();
  auto keys = platform::OpenPortalHotKeys([](const platform::HotKeyPress&) {});
  ASSERT_TRUE(keys);
  const unsigned binds = BindCount();
  EXPECT_EQ(keys->Register(1, wxMOD_CONTROL, 'B'), platform::HotKeyRegistration::Registered);
  keys.reset();        // with its bind still waiting for the main loop, which must not run it
  bool ranOn = false;  // queued behind that bind
  g_idle_add(
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &ranOn);
  ASSERT_TRUE(RunUntil([&] { return ranOn; }));
  EXPECT_EQ(BindCount(), binds);
  ASSERT_TRUE(RunUntil([&] { return ClosedCount() > before; })) << "the session stayed open";
  EXPECT_EQ(ClosedCount(), before + 1);
}

}  // namespace
