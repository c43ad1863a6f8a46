// The five drawing tools of the annotation toolbar, one class each behind
// one interface; the overlay picks one by the toolbar's button identifier
// and lets it paint the shape or text in progress or being committed.
#pragma once

#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <memory>

enum AnnotationToolId { ToolNone = -1, ToolClear = 0, ToolLine = 1, ToolRectangle = 2, ToolEllipse = 3,
                        ToolArrow = 4, ToolText = 5 };

// What a tool draws: the dragged shape, or the typed text and its caret.
struct AnnotationPaint {
  wxRect shape;          // start point and signed size of the drag
  wxPoint textOrigin;
  wxString text;
  int fontSize = 12;     // points, also the caret's height in pixels
  bool textVisible = false;
  bool caretVisible = false;
};

class AnnotationTool {
 public:
  virtual ~AnnotationTool() = default;
  // Text tools take clicks and keys; the others are dragged.
  virtual bool TakesText() const { return false; }
  // Draws with the pen and text colour already set on `dc`.
  virtual void Paint(wxDC& dc, const AnnotationPaint& paint) const = 0;
};

// The tool of a toolbar identifier 1 to 5; nothing for any other value.
std::unique_ptr<AnnotationTool> MakeAnnotationTool(int id);
