/*
 * Checks the lookup from virtual key codes to X keysym names, which are case-sensitive: code 65
 * gives a lowercase a.
 */
#include "platform/linux/key_names.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(KeyNames, MapsVirtualKeysToKeySyms) {
  const std::pair<long, const char*> cases[] = {
      {65, "a"},    {90, "z"},     {48, "0"},       {57, "9"},      {112, "F1"},
      {135, "F24"}, {37, "Left"},  {40, "Down"},    {33, "Prior"},  {34, "Next"},
      {36, "Home"}, {35, "End"},   {45, "Insert"},  {46, "Delete"}, {32, "space"},
      {96, "KP_0"}, {105, "KP_9"}, {107, "KP_Add"}, {188, "comma"}, {222, "apostrophe"},
  };
  for (const auto& [virtualKey, keySym] : cases) {
    SCOPED_TRACE(virtualKey);
    ASSERT_NE(platform::KeySymNameForVirtualKey(virtualKey), nullptr);
    EXPECT_STREQ(platform::KeySymNameForVirtualKey(virtualKey), keySym);
  }
  // A code without a name gives a null pointer, not an empty string, so a caller has to check
  // before using the result.
  for (long unknown : {0L, 7L, 340L, 1000L}) {
    EXPECT_EQ(platform::KeySymNameForVirtualKey(unknown), nullptr) << unknown;
  }
}

}  // namespace
