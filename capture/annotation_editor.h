// Marking a picture up, wherever the picture is: the overlay over the frozen
// screen and the editor window are hosts of one AnnotationEditor. The editor
// keeps the marks (with their undo history), the tool picked and the mark in
// progress; it hands the tools their input and carries out what they ask.
// What only a host can do (paint, blink a caret, show a picker, send the
// picture out, close) the editor asks of it in turn. Pointer positions are
// picture pixels: the host converts from its window and zoom.
// User-interface thread.
#pragma once

#include "capture/annotation_list.h"
#include "capture/annotation_tools.h"
#include "capture/toolbar.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <optional>

class wxMemoryDC;

// What the editor asks of its host.
enum class EditorRequest {
  Redraw,          // the marks or the mark in progress changed: paint again
  StartCaret,      // a text is typed: blink its caret (CaretTick) until StopCaret
  StopCaret,       // the text was finished or dropped
  ToolChanged,     // a tool was picked, picked again, or dropped (Tool(), ToolPickedAgain())
  Copy,            // the picture, marks flattened in, to the clipboard
  CopyText,        // ... its text (or codes) to the clipboard
  Save,            // ... saved as a snapshot file
  SaveForPainter,  // ... saved and opened in the paint program
  Close,           // the user is done with the picture
  NothingToClear,  // Clear found no mark to take away
};

class EditorHost {
 public:
  virtual ~EditorHost() = default;
  virtual void Carry(EditorRequest request) = 0;
  // The look of a new mark of `kind` (the pickers' colour and size), in
  // picture pixels.
  virtual ToolStyle StyleFor(AnnotationKind kind) const = 0;
};

class AnnotationEditor {
 public:
  explicit AnnotationEditor(EditorHost& host) : host(host) {}
  AnnotationEditor(const AnnotationEditor&) = delete;
  AnnotationEditor& operator=(const AnnotationEditor&) = delete;

  const AnnotationList& Marks() const { return marks; }
  std::optional<AnnotationKind> Tool() const { return tool; }
  // The last ToolChanged picked the tool that was picked already: its
  // picker is shown or hidden.
  bool ToolPickedAgain() const { return pickedAgain; }
  bool Drawing() const { return state == State::Drawing; }
  bool Typing() const { return state == State::Typing; }
  bool Idle() const { return state == State::Idle; }
  // The caret's blink phase of the text being typed.
  bool CaretShown() const { return caretVisible; }

  // A press where a tool may draw: true when the editor took it (a tool is
  // picked, or the press ended the text being typed).
  bool Press(wxPoint at);
  void Drag(wxPoint at);
  void Release(wxPoint at);

  // A key-down the host did not keep for itself (Escape, its own keys):
  // true when it was the editor's (the outputs, undo and redo, the tools'
  // letters, the text being typed). `OnChar` takes what the keyboard layout
  // made of the keys that type.
  bool KeyDown(int keyCode, bool ctrl, bool shift, bool alt);
  bool OnChar(int keyCode, wxUniChar produced);

  // A toolbar button.
  void Button(ToolbarButton button);
  void ChooseTool(AnnotationKind kind);
  // The text being typed, if any, becomes a mark (an empty one is dropped).
  void FinishText();
  void Undo();
  void Redo();
  // Takes every mark away (one undo step) and drops the tool.
  void Clear();
  // The caret timer's tick.
  void CaretTick();

  // Draws the marks, and the mark in progress when `withDraft`, on `dc`,
  // which draws on `bitmap`: the picture from `origin` (picture pixels) on.
  void Paint(wxMemoryDC& dc, wxBitmap& bitmap, wxPoint origin, bool withDraft);
  // The mark in progress, while one is drawn or typed.
  const Annotation* Draft() const { return state == State::Idle ? nullptr : &draft; }

 private:
  enum class State { Idle, Drawing, Typing };
  void Apply(ToolRequest request);
  void Keep();
  void TakeTextStyle();

  EditorHost& host;
  AnnotationList marks;
  std::optional<AnnotationKind> tool;
  bool pickedAgain = false;
  State state = State::Idle;
  Annotation draft;
  bool caretVisible = false;
};

// Draws `marks` (then `draft`, when given, with its caret when
// `caretVisible`) on `dc`, which draws on `bitmap`: the picture from
// `origin` on. Marks that hide what lies below read it back from the bitmap.
void PaintMarks(wxMemoryDC& dc, wxBitmap& bitmap, wxPoint origin,
                const std::vector<Annotation>& marks, const Annotation* draft = nullptr,
                bool caretVisible = false);

// `area` grown, within `bounds`, until every pixelate mark that reaches
// into it lies in it whole: such a mark reads every pixel under it, so a
// part of the picture is drawn exactly only with all of them.
wxRect MarksReachingInto(wxRect area, const std::vector<Annotation>& marks, const wxRect& bounds);

// `picture` with `marks` drawn in, cut to `area` (clipped to the picture):
// what leaves the editor. A tall picture is drawn in bands, each as large as
// the marks that read what lies below them need.
wxImage FlattenMarks(const wxImage& picture, const std::vector<Annotation>& marks, wxRect area);
