/*
 * Turns pointer and key input into marks and draws them, with one tool object for each
 * AnnotationKind. The caller gets the tool from ToolOf, owns the draft Annotation that Press,
 * Drag, Release and Key change, and acts on the ToolRequest they return. The tools hold no state
 * of their own: what a drag or typing has gathered is in the draft. The base class serves marks
 * dragged out as a shape; text, strokes and steps replace what differs.
 */
#include "capture/annotation_tools.h"

#include "capture/capture_geometry.h"
#include "capture/text_entry.h"

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/font.h>
#include <wx/pen.h>

#include <algorithm>
#include <memory>

namespace {

// The drag's end point is the last pixel the pointer reached, one short of
// the size, so a click without movement reaches up and to the left.
wxPoint DragEnd(const wxRect& s) { return wxPoint(s.x + s.width - 1, s.y + s.height - 1); }

// The device context keeps its pen and brush from the mark before, so an outline sets both before
// it draws.
void OutlinePen(wxDC& dc, const Annotation& a) {
  dc.SetPen(wxPen(a.colour, a.size, wxPENSTYLE_SOLID));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
}

class LineTool : public AnnotationTool {
 public:
  AnnotationKind Kind() const override { return AnnotationKind::Line; }
  void Paint(wxDC& dc, const Annotation& a, const PaintContext&) const override {
    OutlinePen(dc, a);
    // Pressed at (10, 10) and dragged to (30, 20), the shape is 20 by 10 and the line's end point
    // is (29, 19).
    dc.DrawLine(a.shape.GetPosition(), DragEnd(a.shape));
  }
};

class RectangleTool : public AnnotationTool {
 public:
  AnnotationKind Kind() const override { return AnnotationKind::Rectangle; }
  void Paint(wxDC& dc, const Annotation& a, const PaintContext&) const override {
    OutlinePen(dc, a);
    dc.DrawRectangle(NormaliseRect(a.shape));
  }
};

class EllipseTool : public AnnotationTool {
 public:
  AnnotationKind Kind() const override { return AnnotationKind::Ellipse; }
  void Paint(wxDC& dc, const Annotation& a, const PaintContext&) const override {
    OutlinePen(dc, a);
    dc.DrawEllipse(NormaliseRect(a.shape));
  }
};

class ArrowTool : public AnnotationTool {
 public:
  AnnotationKind Kind() const override { return AnnotationKind::Arrow; }
  void Paint(wxDC& dc, const Annotation& a, const PaintContext&) const override {
    OutlinePen(dc, a);
    wxPoint from = a.shape.GetPosition(), to = DragEnd(a.shape);
    dc.DrawLine(from, to);
    std::pair<wxPoint, wxPoint> head = ArrowHead(from.x, from.y, to.x, to.y);
    dc.DrawLine(to, head.first);
    dc.DrawLine(to, head.second);
  }
};

class TextTool : public AnnotationTool {
 public:
  AnnotationKind Kind() const override { return AnnotationKind::Text; }
  // A press places the text; the keys type it until Enter (or a press
  // elsewhere, which the editor sees to).
  ToolRequest Press(Annotation& a, wxPoint at, const ToolContext& context) const override {
    a = Begin(at, context);
    return ToolRequest::TakeKeys;
  }
  ToolRequest Drag(Annotation&, wxPoint) const override { return ToolRequest::Nothing; }
  // The base Release would answer Discard here, because the text is still empty when the button
  // that placed it comes up.
  ToolRequest Release(Annotation&, wxPoint) const override { return ToolRequest::Nothing; }
  // ApplyTextKey edits the draft's text in place. Committing an empty text becomes Discard, so no
  // invisible mark or undo step is left behind.
  ToolRequest Key(Annotation& a, int keyCode, wxUniChar produced) const override {
    switch (ApplyTextKey(a.text, keyCode, produced)) {
      case TextKeyResult::Commit:
        return Keeps(a) ? ToolRequest::Commit : ToolRequest::Discard;
      case TextKeyResult::Changed:
        return ToolRequest::Redraw;
      case TextKeyResult::Ignored:
        break;
    }
    return ToolRequest::Nothing;
  }
  bool Keeps(const Annotation& a) const override { return !a.text.empty(); }
  void Paint(wxDC& dc, const Annotation& a, const PaintContext& context) const override {
    // A size the font cannot take (0 or below, from a size text that is not
    // a number) draws at the picker's initial size.
    const int points = a.size > 0 ? a.size : 12;
    const wxPoint origin = a.shape.GetPosition();
    dc.SetFont(wxFont(wxFontInfo(points).Family(wxFONTFAMILY_SWISS)));
    dc.SetBackgroundMode(wxTRANSPARENT);
    dc.SetTextForeground(a.colour);
    int textWidth = 0;
    if (!a.text.empty()) {
      dc.DrawText(a.text, origin);
      textWidth = dc.GetTextExtent(a.text).x;
    }
    // With no text yet the caret stands 2 pixels right of the origin. Its height follows the font:
    // at 12 points it runs from 2 to 18 pixels below the origin.
    if (context.caretVisible) {
      dc.SetPen(wxPen(*wxBLACK, 2, wxPENSTYLE_SOLID));
      int x = origin.x + textWidth + 2;
      dc.DrawLine(x, origin.y + 2, x, origin.y + points + 6);
    }
  }
};

// Every pointer position of the drag joins the stroke, drawn as one path
// with round ends and joins.
class StrokeTool : public AnnotationTool {
 public:
  ToolRequest Press(Annotation& a, wxPoint at, const ToolContext& context) const override {
    a = Begin(at, context);
    a.path = {at};
    return ToolRequest::Redraw;
  }
  ToolRequest Drag(Annotation& a, wxPoint at) const override {
    if (!a.path.empty() && a.path.back() == at) return ToolRequest::Nothing;
    a.path.push_back(at);
    return ToolRequest::Redraw;
  }

 protected:
  static void Stroke(wxDC& dc, const Annotation& a, const wxColour& colour) {
    if (a.path.empty()) return;
    wxPen pen(colour, a.size, wxPENSTYLE_SOLID);
    pen.SetCap(wxCAP_ROUND);
    pen.SetJoin(wxJOIN_ROUND);
    dc.SetPen(pen);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // One path, stroked once: where a translucent stroke crosses itself it
    // is no darker than elsewhere.
    std::vector<wxPoint> points = a.path;
    // A click without movement leaves one point, but a line needs two, so the point is repeated to
    // give the stroke a segment.
    if (points.size() == 1) points.push_back(points.front());
    dc.DrawLines(static_cast<int>(points.size()), points.data());
  }
};

// A wide marker stroke that lets the picture show through.
class HighlighterTool : public StrokeTool {
 public:
  static constexpr int kWidth = 16;
  static constexpr unsigned char kAlpha = 96;

  AnnotationKind Kind() const override { return AnnotationKind::Highlighter; }
  ToolRequest Press(Annotation& a, wxPoint at, const ToolContext& context) const override {
    StrokeTool::Press(a, at, context);
    // The base Press replaces the whole draft, with the picker's size in it, so the fixed width
    // must be set afterwards.
    a.size = kWidth;
    return ToolRequest::Redraw;
  }
  void Paint(wxDC& dc, const Annotation& a, const PaintContext&) const override {
    Stroke(dc, a, wxColour(a.colour.Red(), a.colour.Green(), a.colour.Blue(), kAlpha));
  }
};

// Freehand drawing: a solid stroke of the picker's colour at the pen's width.
class PenTool : public StrokeTool {
 public:
  AnnotationKind Kind() const override { return AnnotationKind::Pen; }
  void Paint(wxDC& dc, const Annotation& a, const PaintContext&) const override {
    Stroke(dc, a, a.colour);
  }
};

class PixelateTool : public AnnotationTool {
 public:
  AnnotationKind Kind() const override { return AnnotationKind::Pixelate; }
  // A click, or a drag straight along one axis, covers no area, so Release discards it. Sizes may
  // be negative, hence the test against 0.
  bool Keeps(const Annotation& a) const override {
    return a.shape.width != 0 && a.shape.height != 0;
  }
  void Paint(wxDC& dc, const Annotation& a, const PaintContext& context) const override {
    wxRect r = NormaliseRect(a.shape);
    if (r.IsEmpty() || !context.pictureUnder) return;
    // The picture is read back with the earlier marks already on it, so they are pixelated too,
    // while later marks stay sharp on top.
    wxImage under = context.pictureUnder(r);
    if (!under.IsOk()) return;
    PixelateImage(under, kPixelBlock);
    dc.DrawBitmap(wxBitmap(under), r.GetPosition());
  }
};

// A filled circle with the step's number in it.
class StepTool : public AnnotationTool {
 public:
  static constexpr int kRadius = 13;

  AnnotationKind Kind() const override { return AnnotationKind::Step; }
  // Each press places one step at once, numbered on from the others.
  ToolRequest Press(Annotation& a, wxPoint at, const ToolContext& context) const override {
    a = Begin(at, context);
    // Stored as text, which AnnotationList::NextStepNumber parses back to find the next number.
    a.text = wxString::Format("%d", context.nextStepNumber);
    return ToolRequest::Commit;
  }
  ToolRequest Drag(Annotation&, wxPoint) const override { return ToolRequest::Nothing; }
  ToolRequest Release(Annotation&, wxPoint) const override { return ToolRequest::Nothing; }
  void Paint(wxDC& dc, const Annotation& a, const PaintContext&) const override {
    const wxPoint centre = a.shape.GetPosition();
    dc.SetPen(wxPen(a.colour, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(a.colour));
    dc.DrawCircle(centre, kRadius);
    // White on a light colour would vanish: dark figures there.
    const int light =
        (a.colour.Red() * 299 + a.colour.Green() * 587 + a.colour.Blue() * 114) / 1000;
    // The weights add up to 1000, so light runs from 0 to 255: pure yellow gives 225 and gets
    // black figures, pure red gives 76 and gets white ones.
    dc.SetTextForeground(light > 160 ? *wxBLACK : *wxWHITE);
    dc.SetBackgroundMode(wxTRANSPARENT);
    // Two or more digits take the smaller size. The font must be set before the extent is
    // measured, or the centring below would be off.
    dc.SetFont(wxFont(wxFontInfo(a.text.length() > 1 ? 10 : 12).Family(wxFONTFAMILY_SWISS).Bold()));
    wxSize extent = dc.GetTextExtent(a.text);
    dc.DrawText(a.text, centre.x - extent.x / 2, centre.y - extent.y / 2);
  }
};

}  // namespace

// Starts from a fresh Annotation, so text and path left in the draft by the previous mark are
// gone.
Annotation AnnotationTool::Begin(wxPoint at, const ToolContext& context) const {
  Annotation a;
  a.kind = Kind();
  a.shape = wxRect(at.x, at.y, 0, 0);
  a.colour = context.style.colour;
  a.size = context.style.size;
  return a;
}

ToolRequest AnnotationTool::Press(Annotation& a, wxPoint at, const ToolContext& context) const {
  a = Begin(at, context);
  return ToolRequest::Redraw;
}

// The press point stays fixed and the size carries the sign: from x 50 to x 30 the width is -20.
ToolRequest AnnotationTool::Drag(Annotation& a, wxPoint at) const {
  a.shape.width = at.x - a.shape.x;
  a.shape.height = at.y - a.shape.y;
  return ToolRequest::Redraw;
}

// The release position is ignored: the mark stays as the last Drag left it.
ToolRequest AnnotationTool::Release(Annotation& a, wxPoint) const {
  return Keeps(a) ? ToolRequest::Commit : ToolRequest::Discard;
}

// The tools are built on the first call and shared from then on. A new kind needs an object and a
// case here, otherwise it is handled as a line.
const AnnotationTool& ToolOf(AnnotationKind kind) {
  static const LineTool line;
  static const RectangleTool rectangle;
  static const EllipseTool ellipse;
  static const ArrowTool arrow;
  static const TextTool text;
  static const HighlighterTool highlighter;
  static const PixelateTool pixelate;
  static const StepTool step;
  static const PenTool pen;
  switch (kind) {
    case AnnotationKind::Line:
      return line;
    case AnnotationKind::Rectangle:
      return rectangle;
    case AnnotationKind::Ellipse:
      return ellipse;
    case AnnotationKind::Arrow:
      return arrow;
    case AnnotationKind::Text:
      return text;
    case AnnotationKind::Highlighter:
      return highlighter;
    case AnnotationKind::Pixelate:
      return pixelate;
    case AnnotationKind::Step:
      return step;
    case AnnotationKind::Pen:
      return pen;
  }
  return line;
}

void PaintAnnotations(wxDC& dc, const std::vector<Annotation>& marks, const PaintContext& context) {
  // Finished texts must not show a caret; PaintMarks turns it on for the draft alone, which it
  // paints afterwards.
  PaintContext quiet = context;
  quiet.caretVisible = false;
  for (const Annotation& a : marks) ToolOf(a.kind).Paint(dc, a, quiet);
}

void PixelateImage(wxImage& image, int block) {
  const int w = image.GetWidth(), h = image.GetHeight();
  unsigned char* data = image.GetData();
  if (!data || block < 1) return;
  for (int by = 0; by < h; by += block) {
    for (int bx = 0; bx < w; bx += block) {
      // Blocks at the right and bottom edges are cut to the image: a width of 20 in blocks of 8
      // gives 8, 8 and 4.
      const int ex = std::min(bx + block, w), ey = std::min(by + block, h);
      long sum[3] = {0, 0, 0};
      for (int y = by; y < ey; ++y)
        for (int x = bx; x < ex; ++x)
          for (int c = 0; c < 3; ++c) sum[c] += data[(static_cast<size_t>(y) * w + x) * 3 + c];
      // The average is taken over the pixels really in the block. Adding n / 2 rounds it to
      // nearest: two values of 10 and 13 give 24 / 2 = 12, not 11.
      const long n = static_cast<long>(ex - bx) * (ey - by);
      for (int y = by; y < ey; ++y)
        for (int x = bx; x < ex; ++x)
          for (int c = 0; c < 3; ++c)
            data[(static_cast<size_t>(y) * w + x) * 3 + c] =
                static_cast<unsigned char>((sum[c] + n / 2) / n);
    }
  }
}
