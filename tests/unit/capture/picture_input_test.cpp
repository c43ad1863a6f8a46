// Pictures the editor opens from files: each file that cannot be shown gets
// its own reason at once, a small file that declares a giant picture is
// refused before it is decoded, and a picture with transparency opens laid
// over white.
#include "capture/picture_input.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/image.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

// A PNG's signature and IHDR chunk for a picture of w x h (no pixels).
std::string PngHeader(uint32_t w, uint32_t h) {
  std::string s = "\x89PNG\r\n\x1a\n";
  s += Bytes({0, 0, 0, 13}) + "IHDR";
  for (uint32_t v : {w, h})
    s += Bytes({int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)});
  s += Bytes({8, 2, 0, 0, 0, 0, 0, 0, 0});
  return s;
}

class PictureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    wxInitAllImageHandlers();
    folder = wxFileName::CreateTempFileName("lumivex-pictures");
    wxRemoveFile(folder);
    wxMkdir(folder);
  }
  void TearDown() override { wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE); }
  wxString Write(const char* name, const std::string& bytes) {
    const wxString path = folder + "/" + name;
    std::ofstream(path.ToStdString(), std::ios::binary) << bytes;
    return path;
  }
  wxString folder;
};

TEST(DeclaredPictureSize, ReadsTheHeadersOfTheCommonFormats) {
  EXPECT_EQ(DeclaredPictureSize(PngHeader(640, 20000)), wxSize(640, 20000));
  // BMP: the Windows header (a negative height is stored top row first) and
  // the old OS/2 one.
  std::string bmp = "BM" + std::string(12, '\0') + Bytes({40, 0, 0, 0}) +
                    Bytes({0x20, 0x03, 0, 0}) + Bytes({0x38, 0xff, 0xff, 0xff}) + std::string(8, '\0');
  EXPECT_EQ(DeclaredPictureSize(bmp), wxSize(800, 200));
  std::string os2 = "BM" + std::string(12, '\0') + Bytes({12, 0, 0, 0}) + Bytes({100, 0, 50, 0}) +
                    std::string(10, '\0');
  EXPECT_EQ(DeclaredPictureSize(os2), wxSize(100, 50));
  EXPECT_EQ(DeclaredPictureSize("GIF89a" + Bytes({0x40, 0x01, 0xf0, 0x00})), wxSize(320, 240));
  // JPEG: markers before the frame header are skipped by their lengths.
  std::string jpeg = Bytes({0xff, 0xd8, 0xff, 0xe0, 0, 4, 'J', 'F', 0xff, 0xc0, 0, 17, 8, 0x01, 0x2c,
                            0x02, 0x58}) +
                     std::string(12, '\0');
  EXPECT_EQ(DeclaredPictureSize(jpeg), wxSize(600, 300));
  for (const std::string& nonsense :
       {std::string(), std::string("hello, world, not a picture"), PngHeader(0, 10), PngHeader(10, 0),
        PngHeader(0x80000000u, 1), std::string("\x89PNG\r\n\x1a\n", 8)})
    EXPECT_FALSE(DeclaredPictureSize(nonsense).has_value()) << nonsense.size();
}

TEST(PictureTooLarge, WideOrManyPixelsAreRefusedWithTheFigures) {
  EXPECT_TRUE(PictureTooLarge(wxSize(1920, 30000)).empty());
  EXPECT_TRUE(PictureTooLarge(wxSize(kEditorWidthLimit, 6000)).empty());
  EXPECT_NE(PictureTooLarge(wxSize(kEditorWidthLimit + 1, 10)).Find("wide"), wxNOT_FOUND);
  EXPECT_NE(PictureTooLarge(wxSize(20000, 20000)).Find("400 million"), wxNOT_FOUND);
}

TEST_F(PictureFiles, EachFileThatCannotBeShownSaysWhy) {
  wxImage good(64, 48);
  good.SetRGB(wxRect(0, 0, 64, 48), 10, 200, 120);
  ASSERT_TRUE(good.SaveFile(folder + "/good.png", wxBITMAP_TYPE_PNG));
  std::ifstream in((folder + "/good.png").ToStdString(), std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  wxMkdir(folder + "/folder.png");
  struct Case {
    wxString path;
    const char* reason;
  };
  const Case cases[] = {
      {folder + "/missing.png", "there is no such file"},
      {folder + "/folder.png", "it is a folder"},
      {Write("empty.png", ""), "it is damaged"},
      {Write("cut.png", png.substr(0, png.size() / 2)), "it is damaged"},
      {Write("text.png", "not a picture at all\n"), "it is damaged"},
      // A few bytes that declare a picture of 8 billion pixels.
      {Write("bomb.png", PngHeader(30000, 300000) + std::string(100, '\0')), "million pixels"},
      {"", "no file was named"},
  };
  for (const Case& c : cases) {
    const PictureRead read = ReadPictureFile(c.path);
    EXPECT_FALSE(read.picture.IsOk()) << c.path;
    EXPECT_NE(read.problem.Find(c.reason), wxNOT_FOUND) << c.path << ": " << read.problem;
  }
  const PictureRead read = ReadPictureFile(folder + "/good.png");
  ASSERT_TRUE(read.picture.IsOk()) << read.problem;
  EXPECT_EQ(read.picture.GetSize(), wxSize(64, 48));
  EXPECT_EQ(read.picture.GetGreen(5, 5), 200);
}

TEST_F(PictureFiles, TransparencyOpensOverWhite) {
  wxImage clear(8, 8);
  clear.SetRGB(wxRect(0, 0, 8, 8), 0, 0, 0);
  clear.InitAlpha();
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) clear.SetAlpha(x, y, x < 4 ? 0 : 255);
  ASSERT_TRUE(clear.SaveFile(folder + "/clear.png", wxBITMAP_TYPE_PNG));
  const PictureRead read = ReadPictureFile(folder + "/clear.png");
  ASSERT_TRUE(read.picture.IsOk());
  EXPECT_FALSE(read.picture.HasAlpha());
  EXPECT_EQ(read.picture.GetRed(1, 1), 255);  // transparent: white
  EXPECT_EQ(read.picture.GetRed(6, 6), 0);    // opaque: as it was
}

}  // namespace
