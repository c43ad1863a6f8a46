// The annotation tools, one class each behind one interface. Tools ask, the
// editor acts: a tool is handed the mark in progress and a small context
// with each input, and answers with what it asks of the editor (show the
// mark again, keep it, drop it, send it the keys). It never knows whether
// the editor is the full-screen overlay or the editor window; the editor
// (annotation_editor.h) keeps the marks and carries the requests out.
#pragma once

#include "capture/annotation_list.h"

#include <wx/dc.h>
#include <wx/image.h>

#include <functional>

// What a mark is drawn with, from the pickers.
struct ToolStyle {
  wxColour colour;
  int size = 2;
};

// What a tool is handed with a press: the look of the new mark and the
// number a numbered step shows.
struct ToolContext {
  ToolStyle style;
  int nextStepNumber = 1;
};

// What a tool asks of the editor after an input.
enum class ToolRequest {
  Nothing,   // the input meant nothing to the tool
  Redraw,    // the mark in progress changed: show it again
  Commit,    // the mark is finished: keep it (one undo step)
  Discard,   // the mark is finished but not worth keeping
  TakeKeys,  // the keys go to the mark from now on, until it commits
};

// What drawing one mark may need besides the device context.
struct PaintContext {
  // The picture under `rect` (picture pixels) as drawn so far: marks that
  // hide what lies below, such as pixelate, start from it.
  std::function<wxImage(const wxRect&)> pictureUnder;
  bool caretVisible = false;  // the text being typed shows its caret
};

class AnnotationTool {
 public:
  virtual ~AnnotationTool() = default;
  virtual AnnotationKind Kind() const = 0;
  // A press at `at` starts `mark`. By default the drag of one shape begins.
  virtual ToolRequest Press(Annotation& mark, wxPoint at, const ToolContext& context) const;
  // The pointer moved to `at` while the button is held.
  virtual ToolRequest Drag(Annotation& mark, wxPoint at) const;
  // The button was let go at `at`. By default the mark is finished.
  virtual ToolRequest Release(Annotation& mark, wxPoint at) const;
  // A key while the tool takes the keys: the toolkit's key code and the
  // character the keyboard layout made of it (0 for none).
  virtual ToolRequest Key(Annotation&, int /*keyCode*/, wxUniChar /*produced*/) const {
    return ToolRequest::Nothing;
  }
  // Whether a finished mark is worth keeping (an empty text is not).
  virtual bool Keeps(const Annotation&) const { return true; }
  virtual void Paint(wxDC& dc, const Annotation& mark, const PaintContext& context) const = 0;

 protected:
  // The mark a press at `at` starts: the tool's kind and the context's look.
  Annotation Begin(wxPoint at, const ToolContext& context) const;
};

// The tool of every kind; tools hold no state, so one of each serves all.
const AnnotationTool& ToolOf(AnnotationKind kind);

// Draws the marks in order (the earliest at the bottom).
void PaintAnnotations(wxDC& dc, const std::vector<Annotation>& marks, const PaintContext& context);

// Pixelate's blocks are this many pixels square.
inline constexpr int kPixelBlock = 10;
// Replaces every `block` x `block` square of `image` (starting at its top
// left corner; those at the right and bottom edges may be smaller) by the
// mean colour of the square, so that no detail inside survives.
void PixelateImage(wxImage& image, int block);
