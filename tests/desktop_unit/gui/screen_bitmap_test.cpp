// Bitmaps made straight in the toolkit's drawing format hold the picture's
// own pixels: read back whole, cut out (as a snapshot is) and drawn on (as
// annotations are), no channel swapped, no row shifted.
#include "platform/gui/screen_bitmap.h"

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

// The grab's layout (B, G, R, X bytes, padded rows) is the drawing format:
// copied over, the bitmap reads back as the picture's colours.
TEST(ScreenBitmap, GrabLayoutGivesThePicturesColours) {
  std::vector<uint8_t> rgb = Pattern();
  const size_t stride = kW * 4 + 8;
  std::vector<uint8_t> bgrx(stride * kH, 0x77);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint8_t* p = &rgb[(y * kW + x) * 3];
      uint8_t* q = &bgrx[y * stride + x * 4];
      q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = 0;
    }
  wxBitmap none;
  wxBitmap bitmap = platform::BitmapFromBgrx(none, bgrx.data(), stride, kW, kH);
  ASSERT_TRUE(bitmap.IsOk());
  ExpectSamePixels(bitmap.ConvertToImage(), rgb, wxRect(0, 0, kW, kH), "from the grab's layout");
}

// A bitmap handed back is written again when it is of the size asked for and
// nobody else holds it; one still held elsewhere keeps its picture.
TEST(ScreenBitmap, ReusesOnlyAnUnsharedBitmapOfTheSameSize) {
  std::vector<uint8_t> rgb = Pattern(), other(rgb.size());
  for (size_t i = 0; i < rgb.size(); ++i) other[i] = static_cast<uint8_t>(255 - rgb[i]);
  auto fillWith = [](const std::vector<uint8_t>& picture) {
    return [&picture](uint8_t* data, size_t stride) {
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const uint8_t* p = &picture[(y * kW + x) * 3];
          reinterpret_cast<uint32_t*>(data + y * stride)[x] =
              0xff000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        }
    };
  };

  wxBitmap spare = platform::BitmapFromRgb(rgb.data(), kW, kH);
  const wxObjectRefData* memory = spare.GetRefData();
  wxBitmap reused = platform::BitmapFilledBy(spare, kW, kH, fillWith(other));
  EXPECT_FALSE(spare.IsOk());
  EXPECT_EQ(reused.GetRefData(), memory);
  ExpectSamePixels(reused.ConvertToImage(), other, wxRect(0, 0, kW, kH), "reused");

  wxBitmap held = reused;
  wxBitmap fresh = platform::BitmapFilledBy(reused, kW, kH, fillWith(rgb));
  EXPECT_NE(fresh.GetRefData(), memory);
  ExpectSamePixels(held.ConvertToImage(), other, wxRect(0, 0, kW, kH), "held elsewhere");
  ExpectSamePixels(fresh.ConvertToImage(), rgb, wxRect(0, 0, kW, kH), "fresh");

  wxBitmap small = platform::BitmapFilledBy(fresh, kW - 1, kH, [](uint8_t*, size_t) {});
  EXPECT_EQ(small.GetSize(), wxSize(kW - 1, kH));
}

}  // namespace
