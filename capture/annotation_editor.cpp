#include "capture/annotation_editor.h"

#include "capture/capture_geometry.h"

#include <wx/dcmemory.h>

#include <algorithm>

// ---- input ----

bool AnnotationEditor::Press(wxPoint at) {
  if (state == State::Typing) {
    // A press elsewhere ends the text; it does not start another.
    FinishText();
    return true;
  }
  if (!tool || state != State::Idle) return tool.has_value();
  ToolContext context;
  context.style = host.StyleFor(*tool);
  context.nextStepNumber = marks.NextStepNumber();
  const ToolRequest request = ToolOf(*tool).Press(draft, at, context);
  if (request == ToolRequest::Redraw) state = State::Drawing;
  Apply(request);
  return true;
}

void AnnotationEditor::Drag(wxPoint at) {
  if (state == State::Drawing) Apply(ToolOf(draft.kind).Drag(draft, at));
}

void AnnotationEditor::Release(wxPoint at) {
  if (state == State::Drawing) Apply(ToolOf(draft.kind).Release(draft, at));
}

void AnnotationEditor::Apply(ToolRequest request) {
  switch (request) {
    case ToolRequest::Nothing:
      return;
    case ToolRequest::Redraw:
      break;
    case ToolRequest::Commit:
      Keep();
      break;
    case ToolRequest::Discard:
      if (state == State::Typing) host.Carry(EditorRequest::StopCaret);
      state = State::Idle;
      break;
    case ToolRequest::TakeKeys:
      state = State::Typing;
      caretVisible = true;
      host.Carry(EditorRequest::StartCaret);
      break;
  }
  host.Carry(EditorRequest::Redraw);
}

void AnnotationEditor::Keep() {
  if (state == State::Typing) {
    host.Carry(EditorRequest::StopCaret);
    TakeTextStyle();
  }
  state = State::Idle;
  marks.Add(draft);
}

// A text takes the font picker's look as it is when it is drawn and when it
// is finished: the picker may change while the text is typed.
void AnnotationEditor::TakeTextStyle() {
  const ToolStyle style = host.StyleFor(AnnotationKind::Text);
  draft.colour = style.colour;
  draft.size = style.size;
}

void AnnotationEditor::FinishText() {
  if (state != State::Typing) return;
  if (ToolOf(draft.kind).Keeps(draft)) {
    Keep();
  } else {
    host.Carry(EditorRequest::StopCaret);
    state = State::Idle;
  }
  host.Carry(EditorRequest::Redraw);
}

bool AnnotationEditor::KeyDown(int keyCode, bool ctrl, bool shift, bool alt) {
  if (ctrl && !alt) {
    // The outputs and undo take the text as typed so far.
    FinishText();
    switch (keyCode) {
      case 'Z':
        shift ? Redo() : Undo();
        return true;
      case 'Y':
        Redo();
        return true;
      case 'C':
        host.Carry(EditorRequest::Copy);
        return true;
      case 'S':
        host.Carry(EditorRequest::Save);
        return true;
      default:
        return false;
    }
  }
  if (state == State::Typing) {
    // Keys that type nothing themselves; the character event that follows
    // the others carries what the layout made of them.
    if (keyCode == WXK_RETURN || keyCode == WXK_NUMPAD_ENTER || keyCode == WXK_BACK) {
      Apply(ToolOf(draft.kind).Key(draft, keyCode, 0));
      return true;
    }
    return false;
  }
  if (alt || shift || state != State::Idle) return false;
  if (std::optional<AnnotationKind> kind = ToolOfShortcut(keyCode)) {
    ChooseTool(*kind);
    return true;
  }
  if (std::optional<ToolbarButton> button = ButtonOfShortcut(keyCode)) {
    Button(*button);
    return true;
  }
  return false;
}

bool AnnotationEditor::OnChar(int keyCode, wxUniChar produced) {
  if (state != State::Typing) return false;
  Apply(ToolOf(draft.kind).Key(draft, keyCode, produced));
  return true;
}

// ---- commands ----

void AnnotationEditor::Button(ToolbarButton button) {
  if (std::optional<AnnotationKind> kind = ToolOfButton(button)) return ChooseTool(*kind);
  switch (button) {
    case ToolbarButton::Clear:
      return Clear();
    case ToolbarButton::Painter:
      FinishText();
      return host.Carry(EditorRequest::SaveForPainter);
    case ToolbarButton::Copy:
      FinishText();
      return host.Carry(EditorRequest::Copy);
    case ToolbarButton::CopyText:
      FinishText();
      return host.Carry(EditorRequest::CopyText);
    case ToolbarButton::Save:
      FinishText();
      return host.Carry(EditorRequest::Save);
    case ToolbarButton::Close:
      return host.Carry(EditorRequest::Close);
    default:
      return;
  }
}

void AnnotationEditor::ChooseTool(AnnotationKind kind) {
  FinishText();
  pickedAgain = tool == kind;
  tool = kind;
  host.Carry(EditorRequest::ToolChanged);
}

void AnnotationEditor::Undo() {
  FinishText();
  if (state == State::Idle && marks.Undo()) host.Carry(EditorRequest::Redraw);
}

void AnnotationEditor::Redo() {
  FinishText();
  if (state == State::Idle && marks.Redo()) host.Carry(EditorRequest::Redraw);
}

// Clear takes every mark away as one step that undo brings back; a text
// being typed goes with them.
void AnnotationEditor::Clear() {
  if (state == State::Typing) host.Carry(EditorRequest::StopCaret);
  state = State::Idle;
  tool.reset();
  pickedAgain = false;
  host.Carry(EditorRequest::ToolChanged);
  if (!marks.Clear()) host.Carry(EditorRequest::NothingToClear);
  host.Carry(EditorRequest::Redraw);
}

void AnnotationEditor::CaretTick() {
  if (state != State::Typing) return;
  caretVisible = !caretVisible;
  host.Carry(EditorRequest::Redraw);
}

// ---- drawing ----

void AnnotationEditor::Paint(wxMemoryDC& dc, wxBitmap& bitmap, wxPoint origin, bool withDraft) {
  if (withDraft && state == State::Typing) TakeTextStyle();
  PaintMarks(dc, bitmap, origin, marks.Items(), withDraft ? Draft() : nullptr,
             state == State::Typing && caretVisible);
}

void PaintMarks(wxMemoryDC& dc, wxBitmap& bitmap, wxPoint origin,
                const std::vector<Annotation>& marks, const Annotation* draft,
                bool caretVisible) {
  dc.SetDeviceOrigin(-origin.x, -origin.y);
  PaintContext context;
  // Marks that hide what is under them read it back from the bitmap as drawn
  // so far; the device context lets go of the bitmap for that moment.
  context.pictureUnder = [&dc, &bitmap, origin](const wxRect& r) {
    const wxRect inBitmap(r.GetPosition() - origin, r.GetSize());
    const wxRect inside = inBitmap.Intersect(wxRect(bitmap.GetSize()));
    if (inside.IsEmpty()) return wxImage();
    dc.SelectObject(wxNullBitmap);
    wxImage image = bitmap.GetSubBitmap(inside).ConvertToImage();
    dc.SelectObject(bitmap);
    dc.SetDeviceOrigin(-origin.x, -origin.y);
    if (inside != inBitmap) {
      // The part off the picture stays as it is: pixelate only what exists.
      wxImage whole(r.width, r.height);
      whole.Paste(image, inside.x - inBitmap.x, inside.y - inBitmap.y);
      return whole;
    }
    return image;
  };
  PaintAnnotations(dc, marks, context);
  if (draft) {
    context.caretVisible = caretVisible;
    ToolOf(draft->kind).Paint(dc, *draft, context);
  }
  dc.SetDeviceOrigin(0, 0);
}

namespace {
// Bands of a tall picture drawn at a time: each is a bitmap of its own.
const int kBandRows = 4096;

}  // namespace

wxRect MarksReachingInto(wxRect area, const std::vector<Annotation>& marks, const wxRect& bounds) {
  for (bool grown = true; grown;) {
    grown = false;
    for (const Annotation& m : marks) {
      if (m.kind != AnnotationKind::Pixelate) continue;
      const wxRect r = NormaliseRect(m.shape).Intersect(bounds);
      if (r.IsEmpty() || !r.Intersects(area) || area.Contains(r)) continue;
      area.Union(r);
      grown = true;
    }
  }
  return area;
}

wxImage FlattenMarks(const wxImage& picture, const std::vector<Annotation>& marks, wxRect area) {
  const wxRect bounds(0, 0, picture.GetWidth(), picture.GetHeight());
  area.Intersect(bounds);
  if (!picture.IsOk() || area.IsEmpty()) return wxImage();
  if (marks.empty()) return picture.GetSubImage(area);
  wxImage out(area.width, area.height, false);
  for (int top = area.y; top < area.GetBottom() + 1; top += kBandRows) {
    const wxRect band(area.x, top, area.width, std::min(kBandRows, area.GetBottom() + 1 - top));
    const wxRect drawn = MarksReachingInto(band, marks, bounds);
    wxBitmap bitmap(picture.GetSubImage(drawn));
    if (!bitmap.IsOk()) return wxImage();
    {
      wxMemoryDC dc(bitmap);
      PaintMarks(dc, bitmap, drawn.GetPosition(), marks);
    }
    const wxImage flat = bitmap.ConvertToImage();
    out.Paste(flat.GetSubImage(wxRect(band.GetPosition() - drawn.GetPosition(), band.GetSize())),
              0, band.y - area.y);
  }
  return out;
}
