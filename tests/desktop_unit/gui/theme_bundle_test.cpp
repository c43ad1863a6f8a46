// The toolbar's pictures at the screen's scale: the theme's 1x, 1.5x and
// 2x copies, each used as drawn (not the small one stretched); a larger
// copy that is damaged or of another size is left out without a word.
#include "ui/theme_manager.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/image.h>

namespace {

bool SamePixels(const wxImage& a, const wxImage& b) {
  if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return false;
  const size_t bytes = static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3;
  return std::equal(a.GetData(), a.GetData() + bytes, b.GetData());
}

TEST(ThemeBundle, TheLargerCopiesAreUsedAsDrawn) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
  const wxString themes = wxString(LUMIVEX_SOURCE_DIR) + "/data/Themes";
  NWUIManager manager;
  std::vector<wxString> fatal;
  manager.SetFatalHandler([&fatal](const wxString& message) { fatal.push_back(message); });
  manager.LoadThemeFrom(themes, "default");
  const wxBitmapBundle arrow = manager.GetPictureBundle("arrow");
  ASSERT_TRUE(arrow.IsOk());
  EXPECT_EQ(arrow.GetDefaultSize(), wxSize(25, 25));
  for (const char* copy : {"arrow_1_5x", "arrow_2x"}) {
    const wxImage drawn(themes + "/default/" + copy + ".png");
    ASSERT_TRUE(drawn.IsOk()) << copy;
    EXPECT_TRUE(SamePixels(arrow.GetBitmap(drawn.GetSize()).ConvertToImage(), drawn)) << copy;
  }
  EXPECT_TRUE(fatal.empty());
}

TEST(ThemeBundle, ADamagedOrMisfitCopyIsLeftOut) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
  const wxString themes = wxFileName::CreateTempFileName("lumivex-bundle");
  wxRemoveFile(themes);
  ASSERT_TRUE(wxFileName::Mkdir(themes + "/default", 0755, wxPATH_MKDIR_FULL));
  const wxString source = wxString(LUMIVEX_SOURCE_DIR) + "/data/Themes/default/";
  ASSERT_TRUE(wxCopyFile(source + "arrow.png", themes + "/default/arrow.png"));
  // The 2x copy cut short; the 1.5x one is the 2x picture (50, not 38 pixels).
  wxFFile damaged(themes + "/default/arrow_2x.png", "w");
  damaged.Write("\x89PNG\r\n\x1a\n", 8);
  damaged.Close();
  ASSERT_TRUE(wxCopyFile(source + "arrow_2x.png", themes + "/default/arrow_1_5x.png"));
  NWUIManager manager;
  std::vector<wxString> fatal;
  manager.SetFatalHandler([&fatal](const wxString& message) { fatal.push_back(message); });
  manager.LoadThemeFrom(themes, "default");
  const wxBitmapBundle arrow = manager.GetPictureBundle("arrow");
  ASSERT_TRUE(arrow.IsOk());
  EXPECT_TRUE(fatal.empty()) << fatal.front();
  // Nothing but the 1x picture: the 1.5x size asked is the 1x one scaled.
  const wxImage misfit(themes + "/default/arrow_1_5x.png");
  EXPECT_FALSE(SamePixels(arrow.GetBitmap(wxSize(50, 50)).ConvertToImage(), misfit));
  wxFileName::Rmdir(themes, wxPATH_RMDIR_RECURSIVE);
}

}  // namespace
