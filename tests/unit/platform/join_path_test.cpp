#include "platform/desktop.h"

#include <gtest/gtest.h>

namespace {

// Paths are joined with one separator and nothing else touched: stored
// folders come back exactly as the user typed them, with the name after.
TEST(JoinPath, OneSeparatorBetweenFolderAndName) {
  const struct {
    const char* folder;
    const char* name;
    const char* joined;
  } cases[] = {
      {"/home/u/Videos", "Movie 2026.avi", "/home/u/Videos/Movie 2026.avi"},
      {"/home/u/Videos/", "a", "/home/u/Videos//a"},
      {"relative", "b/c", "relative/b/c"},
      {"", "x", "/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
  }
  EXPECT_EQ(platform::JoinPath(wxString::FromUTF8("/h/Vidéos"), wxString::FromUTF8("Ä")),
            wxString::FromUTF8("/h/Vidéos/Ä"));
}

}  // namespace
