/*
 * Shows one picture per window and lets marks be drawn on it, then copies it, saves it or reads
 * its text. Mouse and key events on the canvas are turned into picture pixels or commands for
 * `editor`, whose requests come back through Carry(). The picture itself stays unchanged: the
 * outputs and the zoomed view flatten the marks onto a copy. `zoom` is in toolkit units per
 * picture pixel, so 1:1 is 1 / scale. The marks' revision tells both whether the zoomed bitmap is
 * out of date and whether closing must ask.
 */
#include "capture/editor_window.h"

#include "capture/picture_input.h"
#include "capture/snapshot_output.h"
#include "capture/text_copy.h"
#include "platform/desktop_layout.h"
#include "platform/window_focus.h"
#include "ui/message_box.h"
#include "ui/monitor_place.h"
#include "ui/theme_manager.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
const int kCaretTimerId = 1;
const int kCaretPeriodMs = 400;
// The canvas scrolls in steps of this many units, and Scroll() and GetViewStart() count in steps,
// so pixel offsets are divided by it first.
const int kScrollStep = 20;
const int kZoomFitId = 100;
const int kZoomActualId = 101;
// Share of the monitor a new window may take.
const double kMonitorShare = 0.85;
const wxColour kBackdrop(96, 96, 96);

std::vector<NWEditorFrame*>& OpenEditors() {
  static std::vector<NWEditorFrame*> open;
  return open;
}
}  // namespace

// The window destroys itself in OnClose(), so the returned pointer must not be deleted and is no
// good after the close.
NWEditorFrame* NWEditorFrame::Open(wxWindow* parent, EditorPicture source) {
  auto* frame = new NWEditorFrame(parent, std::move(source));
  frame->Show();
  frame->Raise();
  platform::RequestWindowActivation(frame->GetHandle());
  frame->canvas->SetFocus();
  return frame;
}

bool NWEditorFrame::CloseAll() {
  // A copy: each window leaves the list as it closes.
  const std::vector<NWEditorFrame*> open = OpenEditors();
  // Close(false) lets OnClose() ask and refuse. The first refusal ends the loop; windows closed
  // before it stay closed.
  for (NWEditorFrame* frame : open)
    if (!frame->Close(false)) return false;
  return true;
}

// A window just closed may still be counted: it leaves the list in its destructor, which Destroy()
// normally puts off until the program is idle.
int NWEditorFrame::OpenCount() { return static_cast<int>(OpenEditors().size()); }

NWEditorFrame::NWEditorFrame(wxWindow* parent, EditorPicture source)
    : wxFrame(parent, wxID_ANY, wxString::Format(::GetLabel("Editor - %s"), source.name),
              wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "frame"),
      picture(std::move(source.picture)),
      name(source.name),
      caretTimer(this, kCaretTimerId),
      keptNowhere(source.keptNowhere) {
  OpenEditors().push_back(this);
  // Creates the canvas and the status bar, so it must run before Say() and ShowSizeAndZoom().
  BuildLayout();
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { editor.CaretTick(); }, kCaretTimerId);
  Bind(wxEVT_CLOSE_WINDOW, &NWEditorFrame::OnClose, this);
  Say(source.note);
  ShowSizeAndZoom();
}

NWEditorFrame::~NWEditorFrame() {
  caretTimer.Stop();
  // The toolkit counts busy pointers for the whole program, so a window that goes while its text
  // is being read has to end its own.
  EndReadingText();
  std::vector<NWEditorFrame*>& open = OpenEditors();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

void NWEditorFrame::BuildLayout() {
  panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  palette = std::make_unique<ToolPalette>(panel,
                                          [this](ToolbarButton button) { editor.Button(button); });
  nwToolbar* toolbar = palette->Toolbar();
  toolbar->Show();
  auto* fit = new wxButton(panel, kZoomFitId, ::GetLabel("Zoom to Fit"), wxDefaultPosition,
                           wxDefaultSize, 0, wxDefaultValidator, "button");
  auto* actual = new wxButton(panel, kZoomActualId, ::GetLabel("1:1"), wxDefaultPosition,
                              wxDefaultSize, wxBU_EXACTFIT, wxDefaultValidator, "button");
  fit->SetToolTip(::GetLabel("Zoom to Fit") + " (Ctrl+0)");
  actual->SetToolTip(::GetLabel("Actual size") + " (Ctrl+1)");
  fit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    ZoomToFit();
    canvas->SetFocus();
  });
  actual->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    ZoomActualSize();
    canvas->SetFocus();
  });

  canvas = new wxScrolledCanvas(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxHSCROLL | wxVSCROLL | wxWANTS_CHARS | wxBORDER_SUNKEN,
                                "panel");
  canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
  canvas->SetScrollRate(kScrollStep, kScrollStep);
  canvas->Bind(wxEVT_PAINT, &NWEditorFrame::OnPaint, this);
  for (const wxEventTypeTag<wxMouseEvent>& type :
       {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION, wxEVT_LEFT_DCLICK})
    canvas->Bind(type, &NWEditorFrame::OnMouse, this);
  canvas->Bind(wxEVT_MOUSE_CAPTURE_LOST, &NWEditorFrame::OnCaptureLost, this);
  canvas->Bind(wxEVT_KEY_DOWN, &NWEditorFrame::OnKeyDown, this);
  canvas->Bind(wxEVT_CHAR, &NWEditorFrame::OnChar, this);
  canvas->Bind(wxEVT_SIZE, &NWEditorFrame::OnSize, this);
  palette->ForwardKeys([this](wxKeyEvent& e) { OnKeyDown(e); },
                       [this](wxKeyEvent& e) { OnChar(e); });
  for (wxWindow* button : {static_cast<wxWindow*>(fit), static_cast<wxWindow*>(actual)})
    button->Bind(wxEVT_KEY_DOWN, &NWEditorFrame::OnKeyDown, this);

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(toolbar, wxSizerFlags().CentreVertical());
  top->AddSpacer(FromDIP(10));
  top->Add(fit, wxSizerFlags().CentreVertical());
  top->AddSpacer(FromDIP(5));
  top->Add(actual, wxSizerFlags().CentreVertical());
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(top, wxSizerFlags().Border(wxALL, FromDIP(5)));
  column->Add(canvas, wxSizerFlags(1).Expand());
  panel->SetSizer(column);
  CreateStatusBar(2, wxSTB_DEFAULT_STYLE, wxID_ANY, "statusBar");
  const int widths[2] = {-1, FromDIP(220)};
  GetStatusBar()->SetStatusWidths(2, widths);

  // As large as the picture at 1:1 (and wide enough for the toolbar), as
  // far as the pointer's monitor leaves room.
  const platform::DesktopLayout layout = platform::CurrentDesktopLayout();
  const wxRect monitor = ToolkitRect(layout, PointerMonitor(layout));
  const wxSize chrome = column->GetMinSize() + wxSize(0, GetStatusBar()->GetSize().y);
  const double scale = GetContentScaleFactor() > 0 ? GetContentScaleFactor() : 1.0;
  // Picture pixels become toolkit units: at a scale of 2 a picture 1600 wide asks for 800 + 24
  // units, unless the toolbar row needs more.
  const wxSize wanted(std::max(chrome.x, static_cast<int>(picture.GetWidth() / scale) + 24),
                      chrome.y + static_cast<int>(picture.GetHeight() / scale) + 24);
  SetClientSize(std::min(wanted.x, static_cast<int>(monitor.width * kMonitorShare)),
                std::min(wanted.y, static_cast<int>(monitor.height * kMonitorShare)));
  SetMinClientSize(wxSize(std::min(chrome.x, monitor.width), chrome.y + 100));
  Move(CentredOnPointerMonitor(GetSize()));
  palette->SetPickerBounds(wxRect(), false);
  zoom = 1.0 / scale;
  UpdateVirtualSize();
}

void NWEditorFrame::Say(const wxString& text) { SetStatusText(text, 0); }

void NWEditorFrame::ShowSizeAndZoom() {
  // A zoom of 0.5 at a scale of 2 shows one picture pixel per screen pixel and so reads 100%.
  const double scale = GetContentScaleFactor() > 0 ? GetContentScaleFactor() : 1.0;
  SetStatusText(wxString::Format("%d x %d px   %d%%", picture.GetWidth(), picture.GetHeight(),
                                 static_cast<int>(std::lround(zoom * scale * 100))),
                1);
}

// ---- the editor's requests ----

void NWEditorFrame::Carry(EditorRequest request) {
  switch (request) {
    case EditorRequest::Redraw:
      canvas->Refresh();
      break;
    case EditorRequest::StartCaret:
      caretTimer.Start(kCaretPeriodMs);
      break;
    case EditorRequest::StopCaret:
      caretTimer.Stop();
      break;
    case EditorRequest::ToolChanged:
      palette->ToolChanged(editor.Tool(), editor.ToolPickedAgain());
      canvas->SetFocus();
      break;
    case EditorRequest::Copy:
      Copy();
      break;
    case EditorRequest::CopyText:
      CopyText();
      break;
    case EditorRequest::Save:
      Save(false);
      break;
    case EditorRequest::SaveForPainter:
      Save(true);
      break;
    case EditorRequest::Close:
      Close();
      break;
    case EditorRequest::NothingToClear:
      break;
  }
}

ToolStyle NWEditorFrame::StyleFor(AnnotationKind kind) const {
  const double scale = GetContentScaleFactor() > 0 ? GetContentScaleFactor() : 1.0;
  // The palette gets a whole scale of at least 1: 1.25 gives 1 and 1.5 gives 2.
  return palette->StyleFor(kind, std::max(1, static_cast<int>(std::lround(scale))));
}

// ---- outputs ----

wxImage NWEditorFrame::OutputPicture() {
  // A text still being typed must be finished first, or it would be missing from the marks
  // flattened below.
  editor.FinishText();
  return FlattenMarks(picture, editor.Marks().Items(), wxRect(picture.GetSize()));
}

bool NWEditorFrame::Unsaved() const {
  // Work in progress counts as unsaved. After that, the marks must match those last copied or
  // saved, and a picture kept nowhere must have gone out once. CopyText() does not count, since
  // only the text leaves.
  if (!editor.Idle()) return true;
  if (editor.Marks().Revision() != sentRevision) return true;
  return keptNowhere && !sentOut;
}

void NWEditorFrame::Copy() {
  const wxImage out = OutputPicture();
  const ClipboardOutcome outcome = CopyPictureToClipboard(out);
  if (outcome != ClipboardOutcome::Copied) {
    Say(NotCopiedText(outcome, out));
    if (outcome == ClipboardOutcome::Refused) ShowMessageBox(NotCopiedText(outcome, out), this);
    return;
  }
  sentOut = true;
  // Read after OutputPicture(), which may have added the typed text, so that it stands for the
  // marks that went out.
  sentRevision = editor.Marks().Revision();
  Say(wxString::Format(::GetLabel("Copied to the clipboard (%d x %d pixels)."), out.GetWidth(),
                       out.GetHeight()));
}

// The text of the picture as it leaves (marks flattened, so that a
// pixelated secret stays secret), read off this thread with a busy pointer;
// the window stays for the other outputs either way.
void NWEditorFrame::CopyText() {
  // A second request is dropped while one runs, which also keeps the begin and end of the busy
  // pointer in pairs.
  if (readingText) return;
  const wxImage out = OutputPicture();
  if (!out.IsOk()) return;
  readingText = true;
  wxBeginBusyCursor();
  CopyTextOf(out, alive, [this](TextCopyOutcome outcome, const wxString& why) {
    EndReadingText();
    if (outcome == TextCopyOutcome::Copied) return;
    Say(why);
    ShowMessageBox(why, this);
  });
}

void NWEditorFrame::EndReadingText() {
  // Both the callback and the destructor come here; the flag lets only the first end the pointer.
  if (!readingText) return;
  readingText = false;
  wxEndBusyCursor();
}

void NWEditorFrame::Save(bool forPainter) {
  const wxImage out = OutputPicture();
  wxString path;
  if (!SaveSnapshotPicture(out, this, path)) {
    Say(::GetLabel("Not saved."));
    return;
  }
  sentOut = true;
  sentRevision = editor.Marks().Revision();
  Say(wxString::Format(::GetLabel("Saved as %s"), path));
  ReportSnapshot({0, {}, path});  // the notification of where it went
  if (forPainter) OpenSnapshotInPainter(path, this);
}

// ---- zoom and scrolling ----

double NWEditorFrame::FitZoom() const {
  const wxSize room = canvas->GetClientSize();
  if (room.x < 1 || room.y < 1 || !picture.IsOk()) return zoom;
  const double scale = GetContentScaleFactor() > 0 ? GetContentScaleFactor() : 1.0;
  // The tighter side decides: a 2000 x 1000 picture in 1000 x 800 units gives min(0.5, 0.8) = 0.5.
  // The result is then capped at 1:1, so small pictures are not enlarged.
  const double fit = std::min(static_cast<double>(room.x) / picture.GetWidth(),
                              static_cast<double>(room.y) / picture.GetHeight());
  return std::min(fit, 1.0 / scale);
}

void NWEditorFrame::ZoomActualSize() {
  const double scale = GetContentScaleFactor() > 0 ? GetContentScaleFactor() : 1.0;
  SetZoom(1.0 / scale, false);
}

void NWEditorFrame::ZoomToFit() { SetZoom(FitZoom(), true); }

// The picture point in the middle of the window stays where it is.
void NWEditorFrame::SetZoom(double newZoom, bool fit) {
  // Stored before the early return, so that asking for 1:1 at that very zoom still stops the
  // window from refitting when resized.
  fitting = fit;
  if (newZoom <= 0 || newZoom == zoom) {
    ShowSizeAndZoom();
    return;
  }
  const wxSize room = canvas->GetClientSize();
  const wxPoint view = ViewOrigin();
  // Taken at the old zoom: with the view at 400 in a window 800 wide, the middle at zoom 1 is
  // picture column 800; at zoom 2 the view then starts at 1600 - 400 = 1200, or scroll step 60.
  const double cx = (view.x + room.x / 2.0) / zoom, cy = (view.y + room.y / 2.0) / zoom;
  zoom = newZoom;
  // The scroll range has to grow first, or Scroll() would stop at the old end.
  UpdateVirtualSize();
  const int x = static_cast<int>(cx * zoom - room.x / 2.0), y = static_cast<int>(cy * zoom - room.y / 2.0);
  canvas->Scroll(std::max(0, x) / kScrollStep, std::max(0, y) / kScrollStep);
  canvas->Refresh();
  ShowSizeAndZoom();
}

void NWEditorFrame::UpdateVirtualSize() {
  canvas->SetVirtualSize(static_cast<int>(std::ceil(picture.GetWidth() * zoom)),
                         static_cast<int>(std::ceil(picture.GetHeight() * zoom)));
}

wxPoint NWEditorFrame::ViewOrigin() const { return canvas->CalcUnscrolledPosition(wxPoint(0, 0)); }

wxPoint NWEditorFrame::PictureAt(wxPoint client) const {
  const wxPoint v = canvas->CalcUnscrolledPosition(client);
  // Floor, not a cast: just left of the picture -0.5 has to become -1, not column 0. The result
  // may lie outside the picture, as a captured drag can leave the canvas.
  return wxPoint(static_cast<int>(std::floor(v.x / zoom)), static_cast<int>(std::floor(v.y / zoom)));
}

void NWEditorFrame::OnSize(wxSizeEvent& event) {
  event.Skip();
  // Put off until the size event is through, as refitting changes the scroll range. A refit that
  // brings another size event ends when FitZoom() gives the same zoom again.
  if (fitting) CallAfter([this] { SetZoom(FitZoom(), true); });
}

// ---- painting ----

// Zoomed out, the whole picture with its marks, made once per change.
const wxBitmap& NWEditorFrame::ZoomedPicture() {
  // The picture is never replaced, so revision and zoom are enough to tell a stale bitmap. The
  // mark in progress is left out, so dragging does not scale the whole picture again.
  if (!zoomed.IsOk() || zoomedRevision != editor.Marks().Revision() || zoomedAt != zoom) {
    const wxImage flat = editor.Marks().Empty()
                             ? picture
                             : FlattenMarks(picture, editor.Marks().Items(), wxRect(picture.GetSize()));
    const int w = std::max(1, static_cast<int>(std::lround(picture.GetWidth() * zoom)));
    const int h = std::max(1, static_cast<int>(std::lround(picture.GetHeight() * zoom)));
    zoomed = wxBitmap(flat.Scale(w, h, wxIMAGE_QUALITY_HIGH));
    zoomedRevision = editor.Marks().Revision();
    zoomedAt = zoom;
  }
  return zoomed;
}

void NWEditorFrame::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(canvas);
  dc.SetBackground(wxBrush(kBackdrop));
  dc.Clear();
  const wxPoint view = ViewOrigin();
  const wxSize room = canvas->GetClientSize();
  const wxRect bounds(picture.GetSize());
  const double scale = GetContentScaleFactor() > 0 ? GetContentScaleFactor() : 1.0;
  if (std::abs(zoom * scale - 1.0) < 1e-9) {
    // 1:1: the visible part is drawn with its marks at the picture's own
    // pixels, then shown one picture pixel to one screen pixel.
    const wxRect visible =
        wxRect(static_cast<int>(view.x / zoom), static_cast<int>(view.y / zoom),
               static_cast<int>(std::ceil(room.x / zoom)) + 1,
               static_cast<int>(std::ceil(room.y / zoom)) + 1)
            .Intersect(bounds);
    if (visible.IsEmpty()) return;
    std::vector<Annotation> all = editor.Marks().Items();
    if (const Annotation* draft = editor.Draft()) all.push_back(*draft);
    const wxRect area = MarksReachingInto(visible, all, bounds);
    wxBitmap part(picture.GetSubImage(area));
    if (!part.IsOk()) return;
    {
      // The inner scope ends the memory DC, since a bitmap should not be drawn while still
      // selected into one.
      wxMemoryDC memory(part);
      editor.Paint(memory, part, area.GetPosition(), true);
    }
    dc.SetUserScale(zoom, zoom);
    // Positions are in picture pixels, which the user scale turns back into units: a view at 100
    // units and zoom 0.5 starts at pixel 200.
    dc.DrawBitmap(part, static_cast<int>(std::lround(area.x - view.x / zoom)),
                  static_cast<int>(std::lround(area.y - view.y / zoom)));
    return;
  }
  // Zoomed: the picture with its marks made at the zoom once, and the mark
  // in progress drawn over it at the zoom.
  dc.DrawBitmap(ZoomedPicture(), -view.x, -view.y);
  if (const Annotation* draft = editor.Draft()) {
    dc.SetDeviceOrigin(-view.x, -view.y);
    dc.SetUserScale(zoom, zoom);
    PaintContext context;
    context.pictureUnder = [this](const wxRect& r) {
      // The rectangle may reach past the picture; the part outside stays black. With r.x = -4 the
      // inside is pasted 4 columns in.
      wxImage under(r.width, r.height);
      const wxImage inside = FlattenMarks(picture, editor.Marks().Items(), r);
      if (inside.IsOk()) under.Paste(inside, std::max(0, -r.x), std::max(0, -r.y));
      return under;
    };
    context.caretVisible = editor.Typing() && editor.CaretShown();
    ToolOf(draft->kind).Paint(dc, *draft, context);
  }
}

// ---- input ----

void NWEditorFrame::OnMouse(wxMouseEvent& event) {
  const wxPoint at = PictureAt(event.GetPosition());
  // The second press of a double-click arrives as its own event type, and would be lost if not
  // taken as a press.
  if (event.LeftDown() || event.LeftDClick()) {
    canvas->SetFocus();
    if (editor.Press(at) && editor.Drawing() && !canvas->HasCapture()) canvas->CaptureMouse();
  } else if (event.Dragging()) {
    editor.Drag(at);
  } else if (event.LeftUp()) {
    editor.Release(at);
    if (canvas->HasCapture()) canvas->ReleaseMouse();
  }
  event.Skip();
}

// The toolkit demands a handler for this once the mouse is captured. The capture is already gone,
// so there is nothing to release.
void NWEditorFrame::OnCaptureLost(wxMouseCaptureLostEvent&) {
  // The drag ends where the pointer was last seen.
  editor.Release(PictureAt(canvas->ScreenToClient(wxGetMousePosition())));
}

void NWEditorFrame::OnKeyDown(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_ESCAPE) {
    Close();
    return;
  }
  // The font size box keeps its own keys, but those of a text being typed.
  if (!editor.Typing())
    for (wxWindow* w = wxWindow::FindFocus(); w && w != this; w = w->GetParent())
      if (dynamic_cast<wxComboBox*>(w)) return event.Skip();
  // Ctrl with Alt is left out, since AltGr may be reported that way while typing a character.
  const bool ctrl = event.ControlDown() && !event.AltDown();
  if (ctrl && !event.ShiftDown() && (key == '0' || key == WXK_NUMPAD0)) return ZoomToFit();
  if (ctrl && !event.ShiftDown() && (key == '1' || key == WXK_NUMPAD1)) return ZoomActualSize();
  if (editor.KeyDown(key, event.ControlDown(), event.ShiftDown(),
                     event.AltDown() || event.MetaDown()))
    return;
  // A key that neither the editor nor the scrolling takes is skipped; without that the toolkit
  // would send no character event and OnChar() would see no typing.
  if (!editor.Typing() && ScrollByKey(key)) return;
  // The arrows scroll the picture too, as the toolkit does.
  event.Skip();
}

// Home and End go to the picture's top and bottom, the page keys a window's
// height up or down.
bool NWEditorFrame::ScrollByKey(int key) {
  int x = 0, y = 0;
  canvas->GetViewStart(&x, &y);
  // One step less than a full window, so a strip stays in sight: 600 units high gives 29 steps.
  const int page = std::max(1, canvas->GetClientSize().y / kScrollStep - 1);
  switch (key) {
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
      y = 0;
      break;
    case WXK_END:
    case WXK_NUMPAD_END:
      y = canvas->GetVirtualSize().y / kScrollStep + 1;
      break;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
      y -= page;
      break;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
      y += page;
      break;
    default:
      return false;
  }
  // Scroll() takes -1 as leave unchanged, so paging up from step 28 by 29 would not move at all
  // without the lower limit.
  canvas->Scroll(x, std::max(0, y));
  return true;
}

void NWEditorFrame::OnChar(wxKeyEvent& event) {
  if (!editor.OnChar(event.GetKeyCode(), event.GetUnicodeKey())) event.Skip();
}

void NWEditorFrame::OnClose(wxCloseEvent& event) {
  // A forced close cannot be vetoed, so it skips the question.
  if (event.CanVeto() && Unsaved()) {
    PointerMonitorMessageDialog ask(
        this,
        wxString::Format(::GetLabel("\"%s\" has not been saved. Close it all the same?"), name),
        "Message", wxYES_NO | wxNO_DEFAULT | wxCENTRE);
    if (ask.ShowModal() != wxID_YES) {
      event.Veto();
      return;
    }
  }
  // The window lives on until the toolkit deletes it, so the caret must stop ticking and the mouse
  // be let go now.
  caretTimer.Stop();
  if (canvas->HasCapture()) canvas->ReleaseMouse();
  Destroy();
}

// ---- opening ----

bool EditPictureFile(wxWindow* parent, const wxString& path) {
  PictureRead read = ReadPictureFile(path);
  if (!read.picture.IsOk()) {
    ShowMessageBox(PictureNotOpenedText(path, read.problem), parent);
    return false;
  }
  EditorPicture source;
  source.picture = std::move(read.picture);
  // The title shows the file name alone; the full path goes to the status bar.
  source.name = wxFileName(path).GetFullName();
  source.note = path;
  NWEditorFrame::Open(parent, std::move(source));
  return true;
}

bool EditClipboardPicture(wxWindow* parent) {
  PictureRead read = ReadClipboardPicture();
  if (!read.picture.IsOk()) {
    ShowMessageBox(PictureNotOpenedText(::GetLabel("from the clipboard"), read.problem), parent);
    return false;
  }
  EditorPicture source;
  source.picture = std::move(read.picture);
  source.name = ::GetLabel("Clipboard picture");
  NWEditorFrame::Open(parent, std::move(source));
  return true;
}
