// What leaves an editor: the marks drawn into the picture, cut to an area.
// A tall picture is drawn in bands; the result must be the same as drawing
// everything at once on one bitmap, also where a pixelated area (which reads
// what lies below it) crosses from one band into the next. (The edges of
// curves and strokes are smoothed a few levels differently on bitmaps that
// start elsewhere; nothing else may differ.)
#include "capture/annotation_editor.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <cstdint>
#include <cstdlib>

namespace {

// A picture no two rows of which are alike.
wxImage Stripes(int w, int h) {
  wxImage image(w, h, false);
  unsigned char* p = image.GetData();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x, p += 3) {
      const uint32_t v = static_cast<uint32_t>(x * 7 + y * 13) * 2654435761u;
      p[0] = static_cast<unsigned char>(v >> 24);
      p[1] = static_cast<unsigned char>(y);
      p[2] = static_cast<unsigned char>(x);
    }
  return image;
}

Annotation Mark(AnnotationKind kind, wxRect shape, wxColour colour = wxColour(255, 0, 0)) {
  Annotation a;
  a.kind = kind;
  a.shape = shape;
  a.colour = colour;
  a.size = 2;
  return a;
}

// Everything drawn on one bitmap of the whole picture, then cut.
wxImage DrawnAtOnce(const wxImage& picture, const std::vector<Annotation>& marks,
                    const wxRect& area) {
  wxBitmap bitmap(picture);
  {
    wxMemoryDC dc(bitmap);
    PaintMarks(dc, bitmap, wxPoint(0, 0), marks);
  }
  return bitmap.ConvertToImage().GetSubImage(area);
}

// Pixels of `a` that differ from `b` by more than `tolerance` in a channel;
// -1 when the sizes differ.
long PixelsThatDiffer(const wxImage& a, const wxImage& b, int tolerance = 0) {
  if (a.GetSize() != b.GetSize()) return -1;
  long differ = 0;
  const size_t n = static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3;
  for (size_t i = 0; i < n; i += 3)
    for (size_t c = i; c < i + 3; ++c)
      if (std::abs(a.GetData()[c] - b.GetData()[c]) > tolerance) {
        ++differ;
        break;
      }
  return differ;
}

long PixelsOf(const wxImage& image, wxColour colour) {
  long found = 0;
  const size_t n = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
  for (size_t i = 0; i < n; ++i)
    if (image.GetData()[3 * i] == colour.Red() && image.GetData()[3 * i + 1] == colour.Green() &&
        image.GetData()[3 * i + 2] == colour.Blue())
      ++found;
  return found;
}

TEST(FlattenMarks, ALineIsInThePictureInItsColourAtItsPlace) {
  wxImage picture(300, 200, false);
  picture.SetRGB(wxRect(0, 0, 300, 200), 90, 90, 90);
  const std::vector<Annotation> marks = {Mark(AnnotationKind::Line, wxRect(550, 300, 200, 1))};
  // The picture stands at (500, 260) of the screen the marks were drawn on.
  std::vector<Annotation> moved = marks;
  moved[0].shape.Offset(-500, -260);
  const wxImage flat = FlattenMarks(picture, moved, wxRect(0, 0, 300, 200));
  ASSERT_TRUE(flat.IsOk());
  EXPECT_GE(PixelsOf(flat, wxColour(255, 0, 0)), 300);
  EXPECT_EQ(flat.GetRed(100, 40), 255);
  EXPECT_EQ(flat.GetRed(100, 100), 90);
}

TEST(FlattenMarks, BandsOfATallPictureGiveWhatOneBitmapGives) {
  const wxImage tall = Stripes(240, 9000);
  // Pixelated areas across the first band's end (4096) and the second's, one
  // of them over another mark and one over the other pixelate, and marks of
  // every other kind here and there.
  std::vector<Annotation> marks = {
      Mark(AnnotationKind::Rectangle, wxRect(20, 4000, 120, 150)),
      Mark(AnnotationKind::Pixelate, wxRect(10, 4050, 200, 100)),
      Mark(AnnotationKind::Pixelate, wxRect(150, 8150, -100, 60)),
      Mark(AnnotationKind::Pixelate, wxRect(40, 8100, 60, 200)),
      Mark(AnnotationKind::Ellipse, wxRect(30, 100, 100, 8000), wxColour(0, 0, 255)),
      Mark(AnnotationKind::Arrow, wxRect(200, 8990, -180, -8900), wxColour(0, 255, 0)),
  };
  Annotation pen = Mark(AnnotationKind::Pen, wxRect());
  pen.path = {{5, 4090}, {60, 4100}, {90, 4080}, {200, 4110}};
  marks.push_back(pen);
  for (const wxRect& area : {wxRect(0, 0, 240, 9000), wxRect(15, 4070, 200, 4100)}) {
    const wxImage banded = FlattenMarks(tall, marks, area);
    ASSERT_TRUE(banded.IsOk());
    const wxImage atOnce = DrawnAtOnce(tall, marks, area);
    EXPECT_EQ(PixelsThatDiffer(banded, atOnce, 12), 0) << "area at y " << area.y;
    EXPECT_LT(PixelsThatDiffer(banded, atOnce), 200) << "area at y " << area.y;
  }
  EXPECT_GT(PixelsThatDiffer(FlattenMarks(tall, marks, wxRect(0, 0, 240, 9000)), tall), 20000);
}

TEST(FlattenMarks, WithoutMarksThePictureLeavesAsItIs) {
  const wxImage picture = Stripes(64, 48);
  EXPECT_EQ(PixelsThatDiffer(FlattenMarks(picture, {}, wxRect(0, 0, 64, 48)), picture), 0);
  // An area past the picture is cut to it.
  EXPECT_EQ(FlattenMarks(picture, {}, wxRect(40, 30, 100, 100)).GetSize(), wxSize(24, 18));
  EXPECT_FALSE(FlattenMarks(picture, {}, wxRect(70, 0, 10, 10)).IsOk());
}

}  // namespace
