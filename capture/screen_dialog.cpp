#include "capture/screen_dialog.h"

#include "app/main_frame.h"
#include "capture/capture_geometry.h"
#include "capture/dim_picture.h"
#include "capture/pickers.h"
#include "capture/text_entry.h"
#include "capture/toolbar.h"
#include "engine/recording_source.h"
#include "platform/screen_bitmap.h"
#include "tray/tray_icon.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/pen.h>
#include <wx/settings.h>
#include <wx/utils.h>

NWScreenDialog* liveScreenDialog = nullptr;

namespace {
const int kPlacementTimerId = 100;
const int kCaretTimerId = 101;
const int kPlacementPeriodMs = 200;
const int kCaretPeriodMs = 400;
const int kOverlayClosed = 4;
const int kColourPickerStep = 25;  // picker offset per button when buttons are 25 px wide

bool IsRegionMode(int mode) { return mode == CaptureRegion || mode == RecordRegion; }
bool IsWindowMode(int mode) { return mode == CaptureWindow || mode == RecordWindow; }

// One display connection serves every overlay (user-interface thread only):
// opening it and setting up its shared-memory image costs far more than the
// grab itself, so the start-up pass pays for it once.
platform::ScreenConnection* OverlayScreen() {
  static std::unique_ptr<platform::ScreenConnection> connection = platform::ScreenConnection::Open();
  return connection.get();
}
}  // namespace

wxBEGIN_EVENT_TABLE(NWScreenDialog, wxDialog)
  EVT_KEY_DOWN(NWScreenDialog::OnKeyDown)
  EVT_ERASE_BACKGROUND(NWScreenDialog::OnEraseBackground)
  EVT_TIMER(kPlacementTimerId, NWScreenDialog::OnPlacementTimer)
  EVT_TIMER(kCaretTimerId, NWScreenDialog::OnCaretTimer)
wxEND_EVENT_TABLE()

NWScreenDialog::NWScreenDialog(MyFrame* parent)
    // No border and no caption: the window manager then leaves the window
    // exactly where it is put, over the whole screen.
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxPoint(0, 0), wxDefaultSize, wxSTAY_ON_TOP | wxBORDER_NONE,
               "dialog"),
      placementTimer(this, kPlacementTimerId),
      caretTimer(this, kCaretTimerId) {
  liveScreenDialog = this;
  SetSize(0, 0, ScreenW(), ScreenH());
  GrabScreen();
  dimPixels.resize(brightPixels.size());
  DimPicture(brightPixels.data(), dimPixels.data(), brightPixels.size() / 3);
  brightImage = wxImage(ScreenW(), ScreenH(), brightPixels.data(), true);
  dimImage = wxImage(ScreenW(), ScreenH(), dimPixels.data(), true);
  RestoreWorkingBitmap();
  BuildChildren();
}

NWScreenDialog::~NWScreenDialog() {
  placementTimer.Stop();
  caretTimer.Stop();
  if (liveScreenDialog == this) liveScreenDialog = nullptr;
}

int NWScreenDialog::ScreenW() const { return wxSystemSettings::GetMetric(wxSYS_SCREEN_X); }
int NWScreenDialog::ScreenH() const { return wxSystemSettings::GetMetric(wxSYS_SCREEN_Y); }

void NWScreenDialog::GrabScreen() {
  const int w = ScreenW(), h = ScreenH();
  brightPixels.assign(static_cast<size_t>(w) * h * 3, 0);
  screen = OverlayScreen();
  platform::Picture picture;
  if (!screen || !screen->Grab(platform::Rect{0, 0, w, h}, picture)) return;  // stays black
  const int rows = std::min(h, picture.height), columns = std::min(w, picture.width);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* src = picture.Row(y);
    uint8_t* dst = brightPixels.data() + static_cast<size_t>(y) * w * 3;
    for (int x = 0; x < columns; ++x, src += 4, dst += 3) dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
  }
}

void NWScreenDialog::BuildChildren() {
  canvas = new wxWindow(this, wxID_ANY, wxPoint(0, 0), GetClientSize(), wxWANTS_CHARS | wxBORDER_NONE, "panel");
  canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
  canvas->Bind(wxEVT_PAINT, &NWScreenDialog::OnPaint, this);
  canvas->Bind(wxEVT_KEY_DOWN, &NWScreenDialog::OnKeyDown, this);
  for (const wxEventTypeTag<wxMouseEvent>& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                           wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
                           wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
    canvas->Bind(type, &NWScreenDialog::OnMouse, this);

  toolbar = new nwToolbar(this);
  tool = ToolNone;
  colourPicker = new nwColorSniffDialog(this);
  fontPicker = new nwFontSniffDialog(this);
  colourPicker->SetAnchor(toolbar);
  fontPicker->SetAnchor(toolbar);
  ForwardKeysOf(fontPicker);
  ForwardKeysOf(colourPicker);
  ForwardKeysOf(toolbar);
  canvas->SetFocus();
}

// Keys typed while a picker or the toolbar has the focus still reach the
// overlay (Escape, text entry); the others go on to the focused control.
void NWScreenDialog::ForwardKeysOf(wxWindow* window) {
  window->Bind(wxEVT_KEY_DOWN, &NWScreenDialog::OnKeyDown, this);
  for (wxWindow* child : window->GetChildren()) ForwardKeysOf(child);
}

void NWScreenDialog::SetMode(int newMode) {
  mode = newMode;
  if (mode != CaptureScreen && mode != StartupPass) return;
  chosen = true;
  selection = wxRect(wxPoint(0, 0), GetSize());
  commitPending = true;
  canvas->Refresh();
  placementTimer.Start(kPlacementPeriodMs);
}

void NWScreenDialog::CloseOverlay() {
  placementTimer.Stop();
  caretTimer.Stop();
  if (IsModal()) EndModal(kOverlayClosed);
  else Hide();
}

void NWScreenDialog::RestoreWorkingBitmap() {
  // Made straight in the toolkit's drawing format: a bitmap made from the
  // image would be converted again, into fresh memory, on the first paint.
  const wxImage& image = mode == CaptureScreen ? brightImage : dimImage;
  workingBitmap = platform::BitmapFromRgb(image.GetData(), image.GetWidth(), image.GetHeight());
  if (!workingBitmap.IsOk()) workingBitmap = wxBitmap(image);
}

wxBitmap& NWScreenDialog::BrightBitmap() {
  if (!brightBitmap.IsOk())
    brightBitmap = platform::BitmapFromRgb(brightImage.GetData(), brightImage.GetWidth(), brightImage.GetHeight());
  if (!brightBitmap.IsOk()) brightBitmap = wxBitmap(brightImage);
  return brightBitmap;
}

void NWScreenDialog::PlaceToolbar() {
  toolbar->Move(ToolbarUnderSelection(selection, toolbar->GetSize()) - clientOrigin);
  toolbar->Show();
  toolbar->Raise();
}

// ---- keyboard and timers ----

void NWScreenDialog::OnKeyDown(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE) {
    CloseOverlay();
    return;
  }
  if (!textEntryActive) {
    event.Skip();
    return;
  }
  switch (ApplyTextKey(text, event.GetKeyCode(), event.ShiftDown())) {
    case TextKeyResult::Commit:
      commitPending = true;
      caretTimer.Stop();
      canvas->Refresh();
      textEntryActive = false;
      break;
    case TextKeyResult::Changed:
      canvas->Refresh();
      break;
    case TextKeyResult::Ignored:
      break;
  }
}

void NWScreenDialog::OnPlacementTimer(wxTimerEvent&) {
  if (mode == CaptureScreen) {
    toolbar->Move(ToolbarAtScreenCorner(ScreenW(), ScreenH(), toolbar->GetSize()) - clientOrigin);
    toolbar->Show();
    toolbar->Raise();
    placementTimer.Stop();
  } else if (mode == StartupPass) {
    placementTimer.Stop();
    if (IsModal()) EndModal(wxID_OK);
    else Hide();
  }
}

void NWScreenDialog::OnCaretTimer(wxTimerEvent&) {
  caretVisible = !caretVisible;
  canvas->Refresh();
}

// ---- pointer ----

void NWScreenDialog::OnMouse(wxMouseEvent& event) {
  const wxPoint at = event.GetPosition() + clientOrigin;
  if (event.LeftDClick()) {
    CopyToClipboard();
    return;
  }
  if (event.LeftDown() && !canvas->HasFocus()) canvas->SetFocus();
  if (chosen) {
    if (annotating) HandleToolMouse(event, at);
    else if (mode == CaptureRegion || mode == CaptureWindow) HandleMoving(event, at);
    return;
  }
  if (IsRegionMode(mode)) HandleRegionDrag(event, at);
  else if (IsWindowMode(mode)) HandleWindowTracking(event);
}

void NWScreenDialog::HandleRegionDrag(const wxMouseEvent& event, wxPoint at) {
  if (event.LeftDown()) {
    selection = wxRect(at.x, at.y, 0, 0);
    selecting = true;
    canvas->Refresh();
  } else if (event.Dragging()) {
    selection.width = at.x - selection.x;
    selection.height = at.y - selection.y;
    if (selecting) canvas->Refresh();
  } else if (event.LeftUp() && selecting) {
    // A release without a press on the overlay (the button was already down
    // when it opened) chooses nothing.
    selecting = false;
    chosen = true;
    commitPending = true;
    selection = ClampToScreen(NormaliseRect(selection), ScreenW(), ScreenH());
    canvas->Refresh();
    if (mode == RecordRegion) {
      HandOverRecording(false);
    } else {
      PlaceToolbar();
      canvas->SetFocus();
    }
  }
}

void NWScreenDialog::HandleWindowTracking(const wxMouseEvent& event) {
  if (event.Moving()) {
    selecting = true;
    PickWindowUnderPointer();
    canvas->Refresh();
  } else if (event.LeftDown()) {
    selecting = false;
    chosen = true;
    commitPending = true;
    canvas->Refresh();
    if (mode == RecordWindow) {
      HandOverRecording(true);
    } else {
      PlaceToolbar();
      canvas->SetFocus();
    }
  }
}

void NWScreenDialog::PickWindowUnderPointer() {
  if (!screen) return;
  // Kept while the overlay is open: listing the windows on every motion costs
  // round trips per window.
  if (!windowWatch) windowWatch = screen->WatchTopLevelWindows();
  std::optional<platform::TopLevelWindow> match =
      PickWindowAt(windowWatch->Windows(), wxGetMousePosition(), ScreenW(), ScreenH());
  if (match) SetPickedWindow(match->id, match->frame);
}

void NWScreenDialog::SetPickedWindow(platform::WindowId window, const platform::Rect& frame) {
  pickedWindow = window;
  selection = SelectionOfWindow(frame, ScreenW(), ScreenH());
  canvas->Refresh();
}

void NWScreenDialog::HandOverRecording(bool withWindow) {
  NWTaskBarIcon* tray = GetTrayObject();
  CloseOverlay();
  if (!tray) return;
  tray->SetSourceRect(selection.x, selection.y, selection.width, selection.height);
  if (withWindow) tray->SetSourceWindow(pickedWindow);
  tray->ShowStartDialog(this);
}

void NWScreenDialog::HandleMoving(const wxMouseEvent& event, wxPoint at) {
  if (event.LeftDown() && selection.Contains(at)) {
    moveAnchor = at;
    RestoreWorkingBitmap();
    moving = true;
  } else if (event.Dragging() && moving) {
    selection.x += at.x - moveAnchor.x;
    selection.y += at.y - moveAnchor.y;
    moveAnchor = at;
    canvas->Refresh();
    PlaceToolbar();
  } else if (event.LeftUp()) {
    moving = false;
    commitPending = true;
    canvas->Refresh();
  }
}

void NWScreenDialog::HandleToolMouse(const wxMouseEvent& event, wxPoint at) {
  if (!toolObject) return;
  if (toolObject->TakesText()) {
    if (!event.LeftDown()) return;
    if (textEntryActive) {
      commitPending = true;
      textEntryActive = false;
      caretTimer.Stop();
      canvas->Refresh();
    } else {
      textOrigin = at;
      text.clear();
      textEntryActive = true;
      shapeInProgress = true;
      caretTimer.Start(kCaretPeriodMs);
    }
    return;
  }
  if (event.LeftDown()) {
    shape = wxRect(at.x, at.y, 0, 0);
    shapeInProgress = true;
    canvas->Refresh();
  } else if (event.Dragging()) {
    shape.width = at.x - shape.x;
    shape.height = at.y - shape.y;
    if (shapeInProgress) canvas->Refresh();
  } else if (event.LeftUp() && shapeInProgress) {
    shapeInProgress = false;
    commitPending = true;
    annotated = true;
    canvas->Refresh();
  }
}

// ---- toolbar commands ----

void NWScreenDialog::OnToolCommand(int id) {
  switch (id) {
    case ToolClear:
      tool = ToolClear;
      toolObject.reset();
      RestoreWorkingBitmap();
      annotating = shapeInProgress = annotated = chosen = selecting = moving = false;
      textEntryActive = commitPending = false;
      caretTimer.Stop();
      text.clear();
      if (mode == CaptureScreen) {
        chosen = true;
        selection = wxRect(wxPoint(0, 0), GetSize());
        commitPending = true;
      }
      canvas->Refresh();
      if (mode != CaptureScreen) {
        toolbar->Hide();
        colourPicker->ShowAt(false, 0);
        fontPicker->ShowAt(false, 0);
      }
      canvas->SetFocus();
      break;
    case ToolLine:
    case ToolRectangle:
    case ToolEllipse:
    case ToolArrow:
    case ToolText:
      ChooseTool(id);
      break;
    case 6: SaveSnapshot(true); break;
    case 7: CopyToClipboard(); break;
    case 8: SaveSnapshot(false); break;
    case 9: CloseOverlay(); break;
    default: break;
  }
}

void NWScreenDialog::ChooseTool(int id) {
  nwSniffDialog* own = id == ToolText ? static_cast<nwSniffDialog*>(fontPicker) : colourPicker;
  nwSniffDialog* other = id == ToolText ? static_cast<nwSniffDialog*>(colourPicker) : fontPicker;
  // Pickers open under the button that chose the tool; with 25-pixel
  // buttons that is 25 pixels per identifier.
  int offset = toolbar->ButtonOffset(id);
  if (offset <= 0) offset = kColourPickerStep * id;
  if (tool != id) {
    tool = id;
    toolObject = MakeAnnotationTool(id);
    shape = wxRect();
    annotating = true;
    own->ShowAt(true, offset);
    other->ShowAt(false, 0);
  } else {
    own->ShowAt(!own->IsPickerShown(), own->IsPickerShown() ? 0 : offset);
  }
  canvas->SetFocus();
}

// ---- composition ----

void NWScreenDialog::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(canvas);
  clientOrigin = canvas->GetScreenPosition();
  Compose(dc);
  ++paintCount;
}

void NWScreenDialog::Compose(wxDC& target) {
  const bool frame = !annotated && !shapeInProgress && !textEntryActive && (selecting || commitPending || moving);
  const bool annotation = toolObject && (shapeInProgress || commitPending || textEntryActive);
  if (!frame && !annotation) {
    target.DrawBitmap(workingBitmap, -clientOrigin.x, -clientOrigin.y);
    commitPending = false;
    return;
  }
  wxBitmap* drawn = &workingBitmap;
  if (!commitPending) {
    if (!scratchBitmap.IsOk() || scratchBitmap.GetSize() != workingBitmap.GetSize())
      scratchBitmap = wxBitmap(workingBitmap.GetWidth(), workingBitmap.GetHeight(), 24);
    drawn = &scratchBitmap;
  }
  {
    wxMemoryDC dc(*drawn);
    if (drawn == &scratchBitmap) dc.DrawBitmap(workingBitmap, 0, 0);
    if (frame) DrawSelectionFrame(dc);
    if (annotation) DrawAnnotation(dc);
  }
  target.DrawBitmap(*drawn, -clientOrigin.x, -clientOrigin.y);
  commitPending = false;
}

void NWScreenDialog::DrawSelectionFrame(wxDC& dc) {
  wxRect r = NormaliseRect(selection);
  dc.SetPen(wxPen(wxColour(255, 0, 0), 2, wxPENSTYLE_SOLID));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(r.x - 1, r.y - 1, r.width + 3, r.height + 3);
  wxRect bright = ClampToScreen(r, ScreenW(), ScreenH());
  if (!bright.IsEmpty()) {
    wxMemoryDC source(BrightBitmap());
    dc.Blit(bright.x, bright.y, bright.width, bright.height, &source, bright.x, bright.y);
  }
  dc.SetTextForeground(wxColour(255, 0, 0));
  dc.SetBackgroundMode(wxTRANSPARENT);
  dc.SetFont(*wxNORMAL_FONT);
  dc.DrawText(wxString::Format("%dx%d", r.width, r.height), r.x - 1, r.y - 20);
}

void NWScreenDialog::DrawAnnotation(wxDC& dc) {
  dc.SetPen(wxPen(colourPicker->GetColour(), 2, wxPENSTYLE_SOLID));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetTextForeground(fontPicker->GetColour());
  AnnotationPaint paint;
  paint.shape = shape;
  paint.textOrigin = textOrigin;
  paint.text = text;
  paint.fontSize = fontPicker->GetFontSize();
  paint.textVisible = textEntryActive || commitPending;
  paint.caretVisible = !commitPending && caretVisible;
  toolObject->Paint(dc, paint);
}

// ---- the overlay protocol ----

void RunScreenOverlay(int mode, const std::function<void()>& afterPause) {
  if (liveScreenDialog) return;
  wxMilliSleep(20);
  if (afterPause) afterPause();
  NWScreenDialog overlay(GetMainFrame());
  overlay.SetMode(mode);
  overlay.ShowModal();
}
