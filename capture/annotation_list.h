// The marks a user puts on a snapshot, as objects: the overlay draws them
// over the frozen picture on every paint and flattens them only into the
// picture it outputs. The list keeps its own history for undo and redo.
#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <vector>

enum class AnnotationKind { Line, Rectangle, Ellipse, Arrow, Text, Highlighter, Pixelate, Step, Pen };
inline constexpr int kAnnotationKindCount = static_cast<int>(AnnotationKind::Pen) + 1;

struct Annotation {
  AnnotationKind kind = AnnotationKind::Line;
  // Drag start and signed size (lines, shapes, pixelate); the text's
  // top-left corner or the step's centre in x, y with no size.
  wxRect shape;
  std::vector<wxPoint> path;  // a stroke (highlighter, pen), in pointer order
  wxColour colour;
  int size = 2;   // pen width in pixels; text size in points
  wxString text;  // typed text, or the step's number

  bool operator==(const Annotation& o) const {
    return kind == o.kind && shape == o.shape && path == o.path && colour == o.colour &&
           size == o.size && text == o.text;
  }
};

class AnnotationList {
 public:
  const std::vector<Annotation>& Items() const { return items; }
  bool Empty() const { return items.empty(); }

  // Each change below is one undo step and forgets what was undone.
  void Add(const Annotation& annotation);
  // Removes every mark; false (and no undo step) when there was none.
  bool Clear();

  // Take back or bring back the last change; false when there is none.
  bool Undo();
  bool Redo();
  bool CanUndo() const { return !past.empty(); }
  bool CanRedo() const { return !future.empty(); }

  // The number the next numbered step shows: one more than the highest
  // step on the picture, so that an undone step's number is used again.
  int NextStepNumber() const;

  // Moves on with every change, undo and redo: while it stays the same, so
  // do the marks.
  unsigned Revision() const { return revision; }

 private:
  void Remember();

  std::vector<Annotation> items;
  // Whole lists before each change: marks are few and small, and a copy
  // makes undoing a clear as simple as undoing an addition.
  std::vector<std::vector<Annotation>> past;
  std::vector<std::vector<Annotation>> future;
  unsigned revision = 0;
};
