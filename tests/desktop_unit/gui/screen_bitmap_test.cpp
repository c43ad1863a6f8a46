// Bitmaps made straight in the toolkit's drawing format hold the picture's
// own pixels: read back whole, cut out (as a snapshot is) and drawn on (as
// annotations are), no channel swapped, no row shifted.
#include "platform/screen_bitmap.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <vector>

namespace {

// An odd width, so that a row-length mistake shows; every pixel different.
const int kW = 37, kH = 11;

std::vector<uint8_t> Pattern() {
  std::vector<uint8_t> rgb(kW * kH * 3);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = &rgb[(y * kW + x) * 3];
      p[0] = static_cast<uint8_t>(x * 7), p[1] = static_cast<uint8_t>(y * 23),
      p[2] = static_cast<uint8_t>(x * 3 + y * 5 + 1);
    }
  return rgb;
}

void ExpectSamePixels(const wxImage& image, const std::vector<uint8_t>& rgb, wxRect area,
                      const char* what) {
  ASSERT_EQ(image.GetWidth(), area.width) << what;
  ASSERT_EQ(image.GetHeight(), area.height) << what;
  int wrong = 0;
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) {
      const uint8_t* p = &rgb[((y + area.y) * kW + x + area.x) * 3];
      if (image.GetRed(x, y) != p[0] || image.GetGreen(x, y) != p[1] || image.GetBlue(x, y) != p[2])
        ++wrong;
    }
  EXPECT_EQ(wrong, 0) << what;
}

TEST(ScreenBitmap, HoldsThePicturesPixels) {
  std::vector<uint8_t> rgb = Pattern();
  wxBitmap bitmap = platform::BitmapFromRgb(rgb.data(), kW, kH);
  ASSERT_TRUE(bitmap.IsOk());
  EXPECT_EQ(bitmap.GetSize(), wxSize(kW, kH));
  ExpectSamePixels(bitmap.ConvertToImage(), rgb, wxRect(0, 0, kW, kH), "whole");
  const wxRect cut(5, 3, 20, 6);
  ExpectSamePixels(bitmap.GetSubBitmap(cut).ConvertToImage(), rgb, cut, "cut out");
}

TEST(ScreenBitmap, DrawingOnItKeepsTheRest) {
  std::vector<uint8_t> rgb = Pattern();
  wxBitmap bitmap = platform::BitmapFromRgb(rgb.data(), kW, kH);
  ASSERT_TRUE(bitmap.IsOk());
  {
    wxMemoryDC dc(bitmap);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(250, 10, 130)));
    dc.DrawRectangle(0, 0, 4, 4);
  }
  wxImage image = bitmap.ConvertToImage();
  EXPECT_EQ(image.GetRed(1, 1), 250);
  EXPECT_EQ(image.GetGreen(1, 1), 10);
  EXPECT_EQ(image.GetBlue(1, 1), 130);
  ExpectSamePixels(image.GetSubImage(wxRect(4, 4, kW - 4, kH - 4)), rgb,
                   wxRect(4, 4, kW - 4, kH - 4), "untouched part");
}

}  // namespace
