#include "capture/annotation_tools.h"

#include "capture/capture_geometry.h"

#include <wx/font.h>
#include <wx/pen.h>

namespace {

// The drag's end point is the last pixel the pointer reached, one short of
// the size, so a click without movement reaches up and to the left.
wxPoint DragEnd(const wxRect& s) { return wxPoint(s.x + s.width - 1, s.y + s.height - 1); }

class LineTool : public AnnotationTool {
 public:
  void Paint(wxDC& dc, const AnnotationPaint& p) const override {
    dc.DrawLine(p.shape.GetPosition(), DragEnd(p.shape));
  }
};

class RectangleTool : public AnnotationTool {
 public:
  void Paint(wxDC& dc, const AnnotationPaint& p) const override {
    wxRect r = NormaliseRect(p.shape);
    dc.DrawRectangle(r);
  }
};

class EllipseTool : public AnnotationTool {
 public:
  void Paint(wxDC& dc, const AnnotationPaint& p) const override {
    wxRect r = NormaliseRect(p.shape);
    dc.DrawEllipse(r);
  }
};

class ArrowTool : public AnnotationTool {
 public:
  void Paint(wxDC& dc, const AnnotationPaint& p) const override {
    wxPoint from = p.shape.GetPosition(), to = DragEnd(p.shape);
    dc.DrawLine(from, to);
    std::pair<wxPoint, wxPoint> head = ArrowHead(from.x, from.y, to.x, to.y);
    dc.DrawLine(to, head.first);
    dc.DrawLine(to, head.second);
  }
};

class TextTool : public AnnotationTool {
 public:
  bool TakesText() const override { return true; }
  void Paint(wxDC& dc, const AnnotationPaint& p) const override {
    if (!p.textVisible) return;
    // A size the font cannot take (0 or below, from a size text that is not
    // a number) draws at the picker's initial size.
    int points = p.fontSize > 0 ? p.fontSize : 12;
    dc.SetFont(wxFont(wxFontInfo(points).Family(wxFONTFAMILY_SWISS)));
    dc.SetBackgroundMode(wxTRANSPARENT);
    int textWidth = 0;
    if (!p.text.empty()) {
      dc.DrawText(p.text, p.textOrigin);
      textWidth = dc.GetTextExtent(p.text).x;
    }
    if (p.caretVisible) {
      dc.SetPen(wxPen(*wxBLACK, 2, wxPENSTYLE_SOLID));
      int x = p.textOrigin.x + textWidth + 2;
      dc.DrawLine(x, p.textOrigin.y + 2, x, p.textOrigin.y + p.fontSize + 6);
    }
  }
};

}  // namespace

std::unique_ptr<AnnotationTool> MakeAnnotationTool(int id) {
  switch (id) {
    case ToolLine: return std::make_unique<LineTool>();
    case ToolRectangle: return std::make_unique<RectangleTool>();
    case ToolEllipse: return std::make_unique<EllipseTool>();
    case ToolArrow: return std::make_unique<ArrowTool>();
    case ToolText: return std::make_unique<TextTool>();
    default: return nullptr;
  }
}
