#include "capture/screen_dialog.h"

#include "capture/capture_geometry.h"
#include "capture/dim_picture.h"
#include "capture/snapshot_output.h"
#include "capture/text_copy.h"
#include "capture/toolbar.h"
#include "engine/recording_source.h"
#include "platform/log.h"
#include "platform/gui/screen_bitmap.h"
#include "settings/app_pref.h"
#include "ui/message_box.h"

#include <wx/app.h>
#include <wx/brush.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/pen.h>
#include <wx/utils.h>

namespace {
// The open overlay, or null.
NWScreenDialog* liveScreenDialog = nullptr;

const int kPlacementTimerId = 100;
const int kCaretTimerId = 101;
const int kPlacementPeriodMs = 200;
const int kCaretPeriodMs = 400;
const int kOverlayClosed = 4;
const int kNudgeStep = 1;
const int kShiftNudgeStep = 10;
const wxColour kFrameRed(255, 0, 0);

bool IsRegionMode(int mode) {
  return mode == CaptureRegion || mode == RecordRegion || mode == CaptureText;
}
bool IsWindowMode(int mode) { return mode == CaptureWindow || mode == RecordWindow; }
// A press that moves less than this far is a click (on a window), not a drag.
const int kClickSlack = 4;

// One display connection serves every overlay (user-interface thread only):
// opening it and setting up its shared-memory image costs far more than the
// grab itself, so the start-up pass pays for it once.
platform::ScreenConnection* OverlayScreen() {
  static std::unique_ptr<platform::ScreenConnection> connection =
      platform::ScreenConnection::Open();
  return connection.get();
}

// Screen-sized memory handed from one overlay to the next: written again, it
// costs far less than fresh memory faulted in on every capture.
struct SpareMemory {
  platform::Picture grab;
  wxBitmap dim, bright, scratch;
};
SpareMemory& Spare() {
  static SpareMemory* spare = new SpareMemory;  // outlives the toolkit: never destroyed
  return *spare;
}
}  // namespace

wxBEGIN_EVENT_TABLE(NWScreenDialog, wxDialog)
  EVT_KEY_DOWN(NWScreenDialog::OnKeyDown)
  EVT_ERASE_BACKGROUND(NWScreenDialog::OnEraseBackground)
  EVT_TIMER(kPlacementTimerId, NWScreenDialog::OnPlacementTimer)
  EVT_TIMER(kCaretTimerId, NWScreenDialog::OnCaretTimer)
wxEND_EVENT_TABLE()

NWScreenDialog::NWScreenDialog(wxWindow* parent, RecordingSourceChosen onChosen,
                               platform::Picture* picture)
    // No border and no caption: the window manager then leaves the window
    // exactly where it is put, over the whole screen.
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxPoint(0, 0), wxDefaultSize,
               wxSTAY_ON_TOP | wxBORDER_NONE, "dialog"),
      layout(platform::CurrentDesktopLayout()),
      box(layout.Area().width, layout.Area().height, layout.Scale()),
      placementTimer(this, kPlacementTimerId),
      caretTimer(this, kCaretTimerId),
      onChosen(std::move(onChosen)) {
  liveScreenDialog = this;
  // Over every monitor: the toolkit's rectangle of the whole desktop.
  const platform::Rect all = layout.ToToolkit(layout.Area());
  SetSize(all.left, all.top, all.width, all.height);
  // A window manager may place a window wider than one monitor by its own
  // rules when it maps it (openbox puts it on a monitor of its choice); it
  // is put back as soon as it is on the screen.
  Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
    event.Skip();
    if (platform::Capabilities().placeWindows) CallAfter([this] { PlaceOverDesktop(); });
  });
  GrabScreen(picture);
  // Dimmed from the grab straight into the drawing format, in one pass, on
  // other threads while the overlay is built and shown; the first paint waits.
  platform::BitmapPixels pixels;
  dimBitmap = platform::BitmapToFill(Spare().dim, brightGrab.width, brightGrab.height, pixels);
  if (dimBitmap.IsOk()) {
    dimming.Start(brightGrab.pixels.data(), brightGrab.stride, pixels.data, pixels.stride,
                  brightGrab.width, brightGrab.height);
  } else {
    wxImage image(brightGrab.width, brightGrab.height, false);
    std::copy(GetDimPixels().begin(), GetDimPixels().end(), image.GetData());
    dimBitmap = wxBitmap(image);
  }
  RestoreWorkingBitmap();
  BuildChildren();
}

NWScreenDialog::~NWScreenDialog() {
  EndReadingText();
  placementTimer.Stop();
  caretTimer.Stop();
  if (liveScreenDialog == this) liveScreenDialog = nullptr;
  dimming.Wait();
  SpareMemory& spare = Spare();
  workingBitmap = wxBitmap();
  spare.grab = std::move(brightGrab);
  spare.dim = dimBitmap, dimBitmap = wxBitmap();
  spare.bright = brightBitmap, brightBitmap = wxBitmap();
  spare.scratch = scratchBitmap, scratchBitmap = wxBitmap();
}

void NWScreenDialog::PlaceOverDesktop() {
  const platform::Rect all = layout.ToToolkit(layout.Area());
  // A few tries: a window manager that insists keeps its way.
  if (GetScreenPosition() == wxPoint(all.left, all.top) || placementTries >= 3) return;
  ++placementTries;
  Move(all.left, all.top);
}

wxPoint NWScreenDialog::PictureAt(wxPoint toolkitScreen) const {
  const platform::Point device = layout.ToDevice(platform::Point{toolkitScreen.x, toolkitScreen.y});
  return wxPoint(device.x - layout.Area().left, device.y - layout.Area().top);
}

wxRect NWScreenDialog::PictureRect(const platform::Rect& desktop) const {
  return wxRect(desktop.left - layout.Area().left, desktop.top - layout.Area().top, desktop.width,
                desktop.height);
}

platform::Rect NWScreenDialog::DesktopRect(const wxRect& picture) const {
  return platform::Rect{picture.x + layout.Area().left, picture.y + layout.Area().top,
                        picture.width, picture.height};
}

wxRect NWScreenDialog::ClientRect(const wxRect& picture) const {
  const platform::Rect r = layout.ToToolkit(DesktopRect(picture));
  const wxPoint client = canvas->GetScreenPosition();
  return wxRect(r.left - client.x, r.top - client.y, r.width, r.height);
}

wxRect NWScreenDialog::SelectionMonitor() const {
  if (box.Rect().IsEmpty()) return PointerMonitor();
  return PictureRect(layout.MonitorOf(DesktopRect(box.Rect())).area);
}

wxRect NWScreenDialog::PointerMonitor() const {
  const wxPoint pointer = wxGetMousePosition();
  return PictureRect(layout.MonitorAt(layout.ToDevice(platform::Point{pointer.x, pointer.y})).area);
}

void NWScreenDialog::DrawPicture(wxDC& target, const wxBitmap& picture) const {
  if (layout.Scale() == 1)
    target.DrawBitmap(picture, -canvasOrigin.x, -canvasOrigin.y);
  else
    platform::DrawBitmapAtDevicePixels(target, picture, -canvasOrigin.x, -canvasOrigin.y,
                                       layout.Scale());
}

// The screen is kept as grabbed; the packed-RGB copies are made only when
// asked for (snapshots, tests), not on the way to the first paint.
void NWScreenDialog::GrabScreen(platform::Picture* picture) {
  const int w = PictureW(), h = PictureH();
  screen = OverlayScreen();
  if (picture && picture->width == w && picture->height == h) {
    brightGrab = std::move(*picture);
    return;
  }
  brightGrab = std::move(Spare().grab);
  if (screen && screen->Grab(layout.Area(), brightGrab) && brightGrab.width == w &&
      brightGrab.height == h)
    return;
  brightGrab.width = w, brightGrab.height = h, brightGrab.stride = w * 4;  // black
  brightGrab.pixels.assign(static_cast<size_t>(brightGrab.stride) * h, 0);
}

const std::vector<uint8_t>& NWScreenDialog::BrightPixels() const {
  if (brightPixels.empty()) {
    const int w = brightGrab.width, h = brightGrab.height;
    brightPixels.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
      const uint8_t* src = brightGrab.Row(y);
      uint8_t* dst = brightPixels.data() + static_cast<size_t>(y) * w * 3;
      for (int x = 0; x < w; ++x, src += 4, dst += 3)
        dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
    }
  }
  return brightPixels;
}

const std::vector<uint8_t>& NWScreenDialog::GetDimPixels() const {
  if (dimPixels.empty()) {
    const std::vector<uint8_t>& bright = BrightPixels();
    dimPixels.resize(bright.size());
    DimPicture(bright.data(), dimPixels.data(), bright.size() / 3);
  }
  return dimPixels;
}

const wxImage& NWScreenDialog::BrightImage() {
  if (!brightImage.IsOk()) {
    BrightPixels();
    brightImage = wxImage(brightGrab.width, brightGrab.height, brightPixels.data(), true);
  }
  return brightImage;
}

void NWScreenDialog::BuildChildren() {
  canvas = new wxWindow(this, wxID_ANY, wxPoint(0, 0), GetClientSize(),
                        wxWANTS_CHARS | wxBORDER_NONE, "panel");
  canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
  canvas->Bind(wxEVT_PAINT, &NWScreenDialog::OnPaint, this);
  canvas->Bind(wxEVT_KEY_DOWN, &NWScreenDialog::OnKeyDown, this);
  canvas->Bind(wxEVT_CHAR, &NWScreenDialog::OnChar, this);
  for (const wxEventTypeTag<wxMouseEvent>& type :
       {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
        wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
        wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
    canvas->Bind(type, &NWScreenDialog::OnMouse, this);

  palette = std::make_unique<ToolPalette>(
      this, [this](ToolbarButton button) { OnToolCommand(button); });
  // Keys typed while a picker or the toolbar has the focus still reach the
  // overlay (Escape, shortcuts, text entry).
  palette->ForwardKeys([this](wxKeyEvent& e) { OnKeyDown(e); },
                       [this](wxKeyEvent& e) { OnChar(e); });
  canvas->SetFocus();
}

void NWScreenDialog::SetMode(int newMode) {
  mode = newMode;
  // The models load while the user drags.
  if (mode == CaptureText) PrepareTextCopy();
  if (mode != CaptureScreen && mode != StartupPass) return;
  state = OverlayState::Chosen;
  // The whole screen is the monitor the pointer is on.
  box.Set(PointerMonitor());
  canvas->Refresh();
  placementTimer.Start(kPlacementPeriodMs);
}

void NWScreenDialog::CloseOverlay() {
  placementTimer.Stop();
  caretTimer.Stop();
  if (IsModal())
    EndModal(kOverlayClosed);
  else
    Hide();
}

// Builds the picture under everything: the dimmed screen, or the bright one
// when the whole screen is the snapshot.
void NWScreenDialog::RestoreWorkingBitmap() {
  workingBitmap = mode == CaptureScreen ? BrightBitmap() : dimBitmap;
}

// Made straight in the toolkit's drawing format: a bitmap made from an image
// would be converted again, into fresh memory, on the first paint.
wxBitmap& NWScreenDialog::BrightBitmap() {
  if (!brightBitmap.IsOk())
    brightBitmap = platform::BitmapFromBgrx(Spare().bright, brightGrab.pixels.data(),
                                            brightGrab.stride, brightGrab.width, brightGrab.height);
  if (!brightBitmap.IsOk()) brightBitmap = wxBitmap(BrightImage());
  return brightBitmap;
}

bool NWScreenDialog::CanAdjust() const { return mode == CaptureRegion || mode == CaptureWindow; }

void NWScreenDialog::PlaceToolbar() {
  // Placed in picture pixels on the selection's monitor, then moved in the
  // toolkit's.
  const wxRect monitor = SelectionMonitor();
  nwToolbar* toolbar = palette->Toolbar();
  const wxSize size(Scaled(toolbar->GetSize().x), Scaled(toolbar->GetSize().y));
  const wxPoint at = mode == CaptureScreen ? ToolbarAtScreenCorner(monitor, size)
                                           : ToolbarNearSelection(box.Rect(), size, monitor);
  toolbar->Move(ClientRect(wxRect(at, size)).GetPosition());
  toolbar->Show();
  toolbar->Raise();
  // Pickers open on the toolbar's side away from the selection.
  const bool toolbarAbove = mode != CaptureScreen && at.y + size.y <= box.Rect().y;
  palette->SetPickerBounds(ClientRect(monitor), toolbarAbove);
  // An open picker follows the toolbar it hangs from.
  palette->FollowToolbar(editor.Tool());
}

// ---- keyboard and timers ----

void NWScreenDialog::OnKeyDown(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_ESCAPE) {
    CloseOverlay();
    return;
  }
  // The font size box keeps its own keys, apart from Escape above and the
  // keys of a text being typed.
  if (!editor.Typing())
    for (wxWindow* w = wxWindow::FindFocus(); w && w != this; w = w->GetParent())
      if (dynamic_cast<wxComboBox*>(w)) {
        event.Skip();
        return;
      }
  if (state == OverlayState::Choosing) {
    // Ctrl combinations do nothing before a selection is chosen.
    if (!event.ControlDown() || event.AltDown()) event.Skip();
    return;
  }
  if (mode == StartupPass) return event.Skip();
  // The arrows nudge the selection while no mark is in progress; the rest
  // goes to the editor (outputs, undo, the tools' letters, typing).
  if (state == OverlayState::Chosen && editor.Idle() && !event.ControlDown() && HandleNudge(event))
    return;
  if (state == OverlayState::Chosen || event.ControlDown()) {
    if (editor.KeyDown(key, event.ControlDown(), event.ShiftDown(),
                       event.AltDown() || event.MetaDown()))
      return;
  }
  event.Skip();
}

bool NWScreenDialog::HandleNudge(const wxKeyEvent& event) {
  if (!CanAdjust() || event.AltDown() || event.MetaDown()) return false;
  const int step = event.ShiftDown() ? kShiftNudgeStep : kNudgeStep;
  int dx = 0, dy = 0;
  switch (event.GetKeyCode()) {
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
      dx = -step;
      break;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
      dx = step;
      break;
    case WXK_UP:
    case WXK_NUMPAD_UP:
      dy = -step;
      break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
      dy = step;
      break;
    default:
      return false;
  }
  box.Nudge(dx, dy);
  SelectionChanged();
  return true;
}

void NWScreenDialog::OnChar(wxKeyEvent& event) {
  if (!editor.OnChar(event.GetKeyCode(), event.GetUnicodeKey())) event.Skip();
}

void NWScreenDialog::OnPlacementTimer(wxTimerEvent&) {
  if (mode == CaptureScreen) {
    PlaceToolbar();
    placementTimer.Stop();
  } else if (mode == StartupPass) {
    placementTimer.Stop();
    if (IsModal())
      EndModal(wxID_OK);
    else
      Hide();
  }
}

void NWScreenDialog::OnCaretTimer(wxTimerEvent&) { editor.CaretTick(); }

// ---- pointer ----

void NWScreenDialog::OnMouse(wxMouseEvent& event) {
  const wxPoint at = PictureAt(event.GetPosition() + canvas->GetScreenPosition());
  // The pointer shows that the selection is being read, and waits.
  if (readingText) return;
  if (event.LeftDClick()) {
    CopyToClipboard();
    return;
  }
  if (event.LeftDown() && !canvas->HasFocus()) canvas->SetFocus();
  switch (state) {
    case OverlayState::Choosing:
      if (IsRegionMode(mode))
        HandleRegionDrag(event, at);
      else if (IsWindowMode(mode))
        HandleWindowTracking(event);
      else if (mode == CaptureScrolling)
        HandleRegionOrWindow(event, at);
      break;
    case OverlayState::Chosen:
      if (!editor.Idle()) {
        if (event.Dragging())
          editor.Drag(at);
        else if (event.LeftUp())
          editor.Release(at);
        else if (event.LeftDown())
          editor.Press(at);  // ends the text being typed
      } else if (event.LeftDown()) {
        HandleChosenPress(at);
      } else if (event.Moving() && CanAdjust()) {
        // The pointer shows what a press would take hold of.
        static const wxStockCursor kCursors[] = {
            wxCURSOR_ARROW,    wxCURSOR_SIZING,  wxCURSOR_SIZEWE,   wxCURSOR_SIZEWE,
            wxCURSOR_SIZENS,   wxCURSOR_SIZENS,  wxCURSOR_SIZENWSE, wxCURSOR_SIZENESW,
            wxCURSOR_SIZENESW, wxCURSOR_SIZENWSE};
        SelectionGrip grip = box.GripAt(at);
        if (editor.Tool() && grip == SelectionGrip::Inside) grip = SelectionGrip::None;
        canvas->SetCursor(wxCursor(kCursors[static_cast<int>(grip)]));
      }
      break;
    case OverlayState::Moving:
    case OverlayState::Resizing:
      HandleAdjusting(event, at);
      break;
  }
}

void NWScreenDialog::HandleRegionDrag(const wxMouseEvent& event, wxPoint at) {
  if (event.LeftDown()) {
    regionDragFrom = at;
    box.Set(wxRect(at.x, at.y, 0, 0));
    canvas->Refresh();
  } else if (event.Dragging() && regionDragFrom) {
    box.Set(NormaliseRect(wxRect(regionDragFrom->x, regionDragFrom->y, at.x - regionDragFrom->x,
                                 at.y - regionDragFrom->y)));
    canvas->Refresh();
  } else if (event.LeftUp() && regionDragFrom) {
    // A release without a press on the overlay (the button was already down
    // when it opened) chooses nothing.
    box.Set(ClampToScreen(NormaliseRect(wxRect(regionDragFrom->x, regionDragFrom->y,
                                               at.x - regionDragFrom->x, at.y - regionDragFrom->y)),
                          PictureW(), PictureH()));
    regionDragFrom.reset();
    state = OverlayState::Chosen;
    canvas->Refresh();
    if (mode == RecordRegion) {
      HandOverRecording(false);
    } else if (mode == CaptureText) {
      CopyText();
    } else {
      PlaceToolbar();
      canvas->SetFocus();
    }
  }
}

// The scrolling capture takes either: the window under the pointer is shown
// as the pointer moves and taken by a click; a drag takes a region instead
// (the part of a window that scrolls, without its toolbars).
void NWScreenDialog::HandleRegionOrWindow(const wxMouseEvent& event, wxPoint at) {
  const bool windows = platform::Capabilities().listWindows;
  if (event.Moving() && windows && !regionDragFrom) {
    PickWindowUnderPointer();
    canvas->Refresh();
  } else if (event.LeftDown()) {
    regionDragFrom = at;
  } else if (event.Dragging() && regionDragFrom) {
    const wxRect dragged = NormaliseRect(
        wxRect(regionDragFrom->x, regionDragFrom->y, at.x - regionDragFrom->x, at.y - regionDragFrom->y));
    if (dragged.width < kClickSlack && dragged.height < kClickSlack && pickedWindow) return;
    pickedWindow = 0;
    box.Set(dragged);
    canvas->Refresh();
  } else if (event.LeftUp() && regionDragFrom) {
    const wxRect dragged = NormaliseRect(
        wxRect(regionDragFrom->x, regionDragFrom->y, at.x - regionDragFrom->x, at.y - regionDragFrom->y));
    regionDragFrom.reset();
    // A click without a window under it chooses nothing.
    if (!pickedWindow && (dragged.width < kClickSlack || dragged.height < kClickSlack)) {
      box.Set(wxRect());
      canvas->Refresh();
      return;
    }
    if (!pickedWindow) box.Set(ClampToScreen(dragged, PictureW(), PictureH()));
    state = OverlayState::Chosen;
    canvas->Refresh();
    HandOverRecording(pickedWindow != 0);
  }
}

void NWScreenDialog::HandleWindowTracking(const wxMouseEvent& event) {
  if (event.Moving()) {
    PickWindowUnderPointer();
    canvas->Refresh();
  } else if (event.LeftDown()) {
    state = OverlayState::Chosen;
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
  const wxPoint pointer = wxGetMousePosition();
  const platform::Point device = layout.ToDevice(platform::Point{pointer.x, pointer.y});
  const platform::Rect& desktop = layout.Area();
  std::optional<platform::TopLevelWindow> match =
      PickWindowAt(windowWatch->Windows(), wxPoint(device.x, device.y),
                   wxRect(desktop.left, desktop.top, desktop.width, desktop.height));
  if (match) SetPickedWindow(match->id, match->frame);
}

void NWScreenDialog::SetPickedWindow(platform::WindowId window, const platform::Rect& frame) {
  pickedWindow = window;
  const wxRect inPicture = PictureRect(frame);
  box.Set(
      SelectionOfWindow(platform::Rect{inPicture.x, inPicture.y, inPicture.width, inPicture.height},
                        PictureW(), PictureH()));
  canvas->Refresh();
}

void NWScreenDialog::HandOverRecording(bool withWindow) {
  CloseOverlay();
  if (!onChosen) return;
  const wxRect selection = box.Rect();
  onChosen(this, DesktopRect(selection), withWindow ? pickedWindow : 0);
}

// A press on a chosen selection: its handles resize it whatever the tool;
// otherwise the tool starts a mark, and without a tool the inside moves it.
void NWScreenDialog::HandleChosenPress(wxPoint at) {
  const SelectionGrip grip = CanAdjust() ? box.GripAt(at) : SelectionGrip::None;
  if (grip != SelectionGrip::None && grip != SelectionGrip::Inside) {
    box.BeginDrag(grip, at);
    state = OverlayState::Resizing;
    return;
  }
  if (editor.Press(at)) return;
  if (grip == SelectionGrip::Inside) {
    box.BeginDrag(grip, at);
    state = OverlayState::Moving;
  }
}

void NWScreenDialog::HandleAdjusting(const wxMouseEvent& event, wxPoint at) {
  if (event.Dragging()) {
    box.DragTo(at);
    SelectionChanged();
  } else if (event.LeftUp()) {
    state = OverlayState::Chosen;
    canvas->Refresh();
  }
}

void NWScreenDialog::SelectionChanged() {
  canvas->Refresh();
  PlaceToolbar();
}

// ---- the editor's requests ----

void NWScreenDialog::Carry(EditorRequest request) {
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
      canvas->SetCursor(wxNullCursor);
      canvas->SetFocus();
      break;
    case EditorRequest::Copy:
      CopyToClipboard();
      break;
    case EditorRequest::CopyText:
      CopyText();
      break;
    case EditorRequest::Save:
      SaveSnapshot(false);
      break;
    case EditorRequest::SaveForPainter:
      SaveSnapshot(true);
      break;
    case EditorRequest::Close:
      CloseOverlay();
      break;
    case EditorRequest::NothingToClear:
      // With no marks left to take away, Clear lets the user choose another
      // region or window.
      if (CanAdjust()) BackToChoosing();
      break;
  }
}

ToolStyle NWScreenDialog::StyleFor(AnnotationKind kind) const {
  return palette->StyleFor(kind, layout.Scale());
}

void NWScreenDialog::BackToChoosing() {
  state = OverlayState::Choosing;
  regionDragFrom.reset();
  box.Set(wxRect());
  pickedWindow = 0;
  palette->Toolbar()->Hide();
  canvas->SetCursor(wxNullCursor);
}

// ---- composition ----

// The toolbar and an open picker are children of the overlay lying over the
// canvas. Where a window's painting covers its siblings (Windows: the
// toolkit never asks it to clip them), the canvas leaves their places alone.
wxRegion NWScreenDialog::UncoveredCanvas() const {
  wxRegion region(wxRect(canvas->GetClientSize()));
  for (const wxWindow* child : GetChildren()) {
    if (child == canvas || child->IsTopLevel() || !child->IsShown()) continue;
    region.Subtract(wxRect(canvas->ScreenToClient(child->GetScreenPosition()), child->GetSize()));
  }
  return region;
}

void NWScreenDialog::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(canvas);
  if (platform::Capabilities().paintCoversChildren) dc.SetDeviceClippingRegion(UncoveredCanvas());
  canvasOrigin = PictureAt(canvas->GetScreenPosition());
  Compose(dc);
  ++paintCount;
}

void NWScreenDialog::Compose(wxDC& target) {
  if (dimming.Wait()) platform::PixelsWritten(dimBitmap);
  const bool framed = IsRegionMode(mode) || IsWindowMode(mode) || mode == CaptureScrolling;
  const bool frame = framed && (state != OverlayState::Choosing || regionDragFrom || pickedWindow);
  const bool drawn = !editor.Marks().Empty() || !editor.Idle();
  if (!frame && !drawn) {
    DrawPicture(target, workingBitmap);
    return;
  }
  if (!scratchBitmap.IsOk() || scratchBitmap.GetSize() != workingBitmap.GetSize()) {
    wxBitmap& spare = Spare().scratch;
    scratchBitmap = spare.IsOk() && spare.GetSize() == workingBitmap.GetSize()
                        ? spare
                        : wxBitmap(workingBitmap.GetWidth(), workingBitmap.GetHeight(), 24);
    spare = wxBitmap();
  }
  {
    wxMemoryDC dc(scratchBitmap);
    dc.DrawBitmap(workingBitmap, 0, 0);
    if (frame) DrawSelectionFrame(dc);
    if (drawn) editor.Paint(dc, scratchBitmap, wxPoint(0, 0), true);
    if (frame) DrawHandlesAndLabel(dc);
  }
  DrawPicture(target, scratchBitmap);
}

void NWScreenDialog::DrawSelectionFrame(wxDC& dc) {
  const wxRect r = box.Rect();
  // Just outside the selection, so that every selected pixel shows.
  const int s = Scaled(1);
  dc.SetPen(wxPen(kFrameRed, 2 * s, wxPENSTYLE_SOLID));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(r.x - s, r.y - s, r.width + 2 * s + 1, r.height + 2 * s + 1);
  wxRect bright = ClampToScreen(r, PictureW(), PictureH());
  if (!bright.IsEmpty()) {
    wxMemoryDC source(BrightBitmap());
    dc.Blit(bright.x, bright.y, bright.width, bright.height, &source, bright.x, bright.y);
  }
}

void NWScreenDialog::DrawHandlesAndLabel(wxDC& dc) {
  const wxRect r = box.Rect();
  if (CanAdjust() && state != OverlayState::Choosing) {
    dc.SetPen(wxPen(kFrameRed, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxWHITE_BRUSH);
    for (const wxRect& h : box.HandleRects()) dc.DrawRectangle(h);
  }
  dc.SetTextForeground(kFrameRed);
  dc.SetBackgroundMode(wxTRANSPARENT);
  // Drawn in device pixels: a scaled desktop needs a larger font to show it
  // at the size of the toolkit's own text.
  wxFont font = *wxNORMAL_FONT;
  font.SetFractionalPointSize(font.GetFractionalPointSize() * layout.Scale());
  dc.SetFont(font);
  // Above the selection; inside it when the top of the screen leaves no room.
  const bool above = r.y >= Scaled(20);
  const int labelY = above ? r.y - Scaled(20) : r.y + Scaled(6);
  dc.DrawText(wxString::Format("%dx%d", r.width, r.height), r.x - 1 + (above ? 0 : Scaled(8)),
              labelY);
}

// ---- output ----

// The marks are flattened here, and only here: over the bright picture,
// then cut to the selection (the pointer's monitor in CaptureScreen).
wxImage NWScreenDialog::OutputPicture() {
  editor.FinishText();
  const wxImage& bright = BrightImage();
  if (!bright.IsOk()) return wxImage();
  const wxRect r = ClampToScreen(box.Rect(), bright.GetWidth(), bright.GetHeight());
  if (r.IsEmpty()) return wxImage();
  return FlattenMarks(bright, editor.Marks().Items(), r);
}

void NWScreenDialog::CopyToClipboard() {
  if (!IsChosen()) return;
  const wxImage picture = OutputPicture();
  const ClipboardOutcome outcome = CopyPictureToClipboard(picture);
  // A busy clipboard keeps the overlay open, so that the user can try again.
  if (outcome == ClipboardOutcome::Busy) return;
  CloseOverlay();
  if (outcome == ClipboardOutcome::Refused) return ShowMessageBox(NotCopiedText(outcome, picture));
  ReportSnapshot({mode, OutputRegion(), wxString()});
}

// The text of the finished picture (marks flattened, so that a pixelated
// secret stays secret) is read off this thread; the overlay waits with a
// busy pointer and closes once the text is on the clipboard. With nothing
// copied the user is told why, over the overlay, which stays for the other
// outputs; Capture Text, which has no others, closes first.
void NWScreenDialog::CopyText() {
  if (!IsChosen() || readingText || mode == StartupPass) return;
  const wxBitmap picture = OutputPicture();
  if (!picture.IsOk()) return;
  readingText = true;
  wxBeginBusyCursor();
  canvas->SetCursor(wxCursor(wxCURSOR_WAIT));
  CopyTextOf(picture.ConvertToImage(), alive, [this](TextCopyOutcome outcome, const wxString& why) {
    EndReadingText();
    if (outcome == TextCopyOutcome::Copied) return CloseOverlay();
    if (mode != CaptureText) return ShowMessageBox(why, this);
    // Capture Text is done either way; the message stands on its own once
    // the overlay has gone.
    CloseOverlay();
    WhenNoOverlay([why] { ShowMessageBox(why); });
  });
}

void NWScreenDialog::EndReadingText() {
  if (!readingText) return;
  readingText = false;
  wxEndBusyCursor();
  if (canvas) canvas->SetCursor(wxNullCursor);
}

platform::Rect NWScreenDialog::OutputRegion() const {
  return DesktopRect(ClampToScreen(box.Rect(), PictureW(), PictureH()));
}

void NWScreenDialog::SaveSnapshot(bool openInPainter) {
  if (!IsChosen()) return;
  const wxImage picture = OutputPicture();
  if (!picture.IsOk()) return;
  wxString path;
  // A failure keeps the overlay open, so that the user can copy the picture
  // instead.
  if (!SaveSnapshotPicture(picture, this, path)) return;
  CloseOverlay();
  ReportSnapshot({mode, OutputRegion(), path});
  // The overlay has closed: the painter's message stands on its own.
  if (openInPainter) OpenSnapshotInPainter(path);
}

// ---- the overlay protocol ----

bool OverlayIsOpen() { return liveScreenDialog != nullptr; }

void WhenNoOverlay(std::function<void()> work) {
  if (!liveScreenDialog) return work();
  // Asked again a little later: the overlay is destroyed once its loop has
  // returned.
  auto* timer = new wxTimer;
  timer->Bind(wxEVT_TIMER, [timer, work](wxTimerEvent&) {
    wxTheApp->CallAfter([timer] { delete timer; });
    WhenNoOverlay(work);
  });
  timer->StartOnce(100);
}

void RunScreenOverlay(wxWindow* parent, int mode, const std::function<void()>& afterPause,
                      RecordingSourceChosen onChosen, platform::Picture* picture) {
  if (liveScreenDialog) return;
  wxMilliSleep(20);
  if (afterPause) afterPause();
  NWScreenDialog overlay(parent, std::move(onChosen), picture);
  overlay.SetMode(mode);
  // Where the program may not place its windows, a window as large as the
  // screen is framed and put where the compositor likes; a full-screen one
  // covers the screen exactly.
  if (!platform::Capabilities().placeWindows) overlay.ShowFullScreen(true);
  overlay.ShowModal();
}
