// The annotation tools, one class each behind one interface. A tool turns
// pointer input into an annotation object (annotation_list.h) and draws
// such an object; the overlay keeps the objects and decides when to draw.
#pragma once

#include "capture/annotation_list.h"

#include <wx/dc.h>
#include <wx/image.h>

#include <functional>

// How a tool takes the pointer.
enum class ToolInput {
  Drag,    // press, drag, release: one shape
  Stroke,  // every pointer position of the drag joins the stroke
  Click,   // each press places one mark at once
  Typing,  // a press starts a text, keys type it
};

// What a mark is drawn with, from the pickers.
struct ToolStyle {
  wxColour colour;
  int size = 2;
};

// What drawing one mark may need besides the device context.
struct PaintContext {
  // The picture under `rect` as drawn so far (marks that hide what lies
  // below, such as pixelate, start from it).
  std::function<wxImage(const wxRect&)> pictureUnder;
  bool caretVisible = false;  // the text being typed shows its caret
};

class AnnotationTool {
 public:
  virtual ~AnnotationTool() = default;
  virtual AnnotationKind Kind() const = 0;
  virtual ToolInput Input() const { return ToolInput::Drag; }
  // The mark a press at `at` starts.
  virtual Annotation Start(wxPoint at, const ToolStyle& style) const;
  // The pointer moved to `at` while the button is held.
  virtual void Extend(Annotation& mark, wxPoint at) const;
  // Whether a finished mark is worth keeping (an empty text is not).
  virtual bool Keeps(const Annotation&) const { return true; }
  virtual void Paint(wxDC& dc, const Annotation& mark, const PaintContext& context) const = 0;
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
