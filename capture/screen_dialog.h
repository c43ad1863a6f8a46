// The full-screen selection overlay: it freezes the screen, shows it dimmed,
// and lets the user choose the whole screen, a dragged rectangle or a window.
// Snapshots are then adjusted, marked up and sent out from here; recordings
// hand the chosen rectangle (and window) to whoever opened the overlay.
//
// The overlay is one host of the annotation editor (annotation_editor.h):
// marks are objects drawn over the frozen picture on every paint and
// flattened into a picture only for output, so that they can be undone and
// redone.
#pragma once

#include "capture/annotation_editor.h"
#include "capture/dim_picture.h"
#include "capture/selection_box.h"
#include "capture/snapshot_name.h"
#include "capture/tool_palette.h"
#include "platform/desktop_layout.h"
#include "platform/screen.h"

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/region.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A recording source chosen in the overlay: the overlay (to parent the start
// dialog), the region, and the picked window (0 for a region).
using RecordingSourceChosen =
    std::function<void(wxWindow* overlay, const platform::Rect& region, platform::WindowId window)>;
class wxMemoryDC;

// What the overlay is doing with its selection; exactly one at a time. While
// it is Chosen, the editor may be drawing or typing a mark.
enum class OverlayState {
  Choosing,  // nothing chosen yet: a region is dragged or a window tracked
  Chosen,    // a selection is fixed; tools and outputs wait for the user
  Moving,    // the selection is dragged by its inside
  Resizing,  // the selection is dragged by a handle
};

class NWScreenDialog : public wxDialog, private EditorHost {
 public:
  // Grabs and dims the screen at once; the caller sets the mode and shows it.
  // In the record modes `onChosen` receives the chosen source. `picture`,
  // when given, is the screen already grabbed (the desktop's whole area in
  // device pixels), taken over instead of a grab.
  explicit NWScreenDialog(wxWindow* parent, RecordingSourceChosen onChosen = {},
                          platform::Picture* picture = nullptr);
  ~NWScreenDialog() override;

  void SetMode(int mode);
  // Ends the modal loop (code 4), or hides the overlay when it is not modal.
  void CloseOverlay();
  void OnToolCommand(ToolbarButton button) { editor.Button(button); }
  // The snapshot outputs (capture/snapshot_output.h); the overlay closes
  // once the picture has left, and stays open when it could not.
  void CopyToClipboard();
  // Copy Text (capture/text_copy.h): the selection's text to the clipboard.
  void CopyText();
  void SaveSnapshot(bool openInPainter);
  void RestoreWorkingBitmap();
  void PlaceToolbar();

  int GetMode() const { return mode; }
  wxRect GetSelection() const { return box.Rect(); }
  bool IsChosen() const { return state != OverlayState::Choosing; }
  // The dimmed screen as packed RGB, made when first asked for.
  const std::vector<uint8_t>& GetDimPixels() const;
  int GetPaintCount() const { return paintCount; }

 private:
  void GrabScreen(platform::Picture* picture);
  void PlaceOverDesktop();
  void BuildChildren();

  // EditorHost.
  void Carry(EditorRequest request) override;
  ToolStyle StyleFor(AnnotationKind kind) const override;

  void OnKeyDown(wxKeyEvent& event);
  void OnChar(wxKeyEvent& event);
  bool HandleNudge(const wxKeyEvent& event);
  void OnPaint(wxPaintEvent& event);
  wxRegion UncoveredCanvas() const;
  void OnEraseBackground(wxEraseEvent&) {}
  void OnMouse(wxMouseEvent& event);
  void OnPlacementTimer(wxTimerEvent& event);
  void OnCaretTimer(wxTimerEvent& event);

  void HandleRegionDrag(const wxMouseEvent& event, wxPoint at);
  void HandleWindowTracking(const wxMouseEvent& event);
  void HandleRegionOrWindow(const wxMouseEvent& event, wxPoint at);
  void HandleChosenPress(wxPoint at);
  void HandleAdjusting(const wxMouseEvent& event, wxPoint at);
  void PickWindowUnderPointer();
  void SetPickedWindow(platform::WindowId window, const platform::Rect& frame);
  void HandOverRecording(bool withWindow);
  void EndReadingText();
  void BackToChoosing();
  void SelectionChanged();
  // Whether the chosen selection may be moved and resized (the region and
  // window snapshots; the whole screen is the whole screen).
  bool CanAdjust() const;

  void Compose(wxDC& target);
  void DrawSelectionFrame(wxDC& dc);
  void DrawHandlesAndLabel(wxDC& dc);
  wxBitmap& BrightBitmap();
  const std::vector<uint8_t>& BrightPixels() const;
  const wxImage& BrightImage();
  // The snapshot as it leaves the overlay: the marks flattened over the
  // bright picture, cut to the selection.
  wxImage OutputPicture();
  // What that picture shows, in the desktop's device pixels.
  platform::Rect OutputRegion() const;

  // The overlay works in picture pixels: device pixels counted from the
  // desktop area's top-left corner. These convert from and to the toolkit's
  // screen coordinates and the desktop's device pixels.
  int PictureW() const { return layout.Area().width; }
  int PictureH() const { return layout.Area().height; }
  wxPoint PictureAt(wxPoint toolkitScreen) const;
  wxRect PictureRect(const platform::Rect& desktop) const;
  platform::Rect DesktopRect(const wxRect& picture) const;
  // A picture rectangle in the overlay's client coordinates (toolkit pixels).
  wxRect ClientRect(const wxRect& picture) const;
  // The monitor holding most of the selection, or the pointer's before one.
  wxRect SelectionMonitor() const;
  wxRect PointerMonitor() const;
  // Lengths the eye should see the same on a scaled desktop.
  int Scaled(int length) const { return length * layout.Scale(); }
  void DrawPicture(wxDC& target, const wxBitmap& picture) const;

  int mode = 1;
  OverlayState state = OverlayState::Choosing;
  const platform::DesktopLayout layout;
  SelectionBox box;
  // Where the region drag started, while one runs.
  std::optional<wxPoint> regionDragFrom;
  platform::Picture brightGrab;  // the screen as grabbed
  // Packed-RGB copies (top row first, no padding), made when first asked for.
  mutable std::vector<uint8_t> brightPixels, dimPixels;
  wxImage brightImage;  // over brightPixels
  wxBitmap dimBitmap;
  BackgroundDim dimming;   // into dimBitmap, until the first paint
  wxBitmap workingBitmap;  // what lies under everything: the dimmed (or bright) screen
  wxBitmap scratchBitmap;  // what one composition draws on and throws away
  wxBitmap brightBitmap;   // made when the bright picture is first drawn
  AnnotationEditor editor{*this};
  platform::WindowId pickedWindow = 0;
  wxTimer placementTimer;
  wxTimer caretTimer;
  RecordingSourceChosen onChosen;

  // The window that draws, takes the pointer and holds the keyboard focus:
  // a top-level window with no focusable child gets no key presses.
  wxWindow* canvas = nullptr;
  std::unique_ptr<ToolPalette> palette;
  // The picture pixel at the canvas's top-left corner, where the canvas
  // really starts on the screen.
  wxPoint canvasOrigin;
  platform::ScreenConnection* screen = nullptr;                // shared by all overlays
  std::unique_ptr<platform::TopLevelWindowWatch> windowWatch;  // made at the first pick
  int paintCount = 0;
  int placementTries = 0;
  // While Copy Text reads the selection; `alive` tells the reading whether
  // the overlay that asked for it is still open.
  bool readingText = false;
  std::shared_ptr<const int> alive = std::make_shared<const int>(0);

  wxDECLARE_EVENT_TABLE();
};

// Whether an overlay is open (one at a time).
bool OverlayIsOpen();
// Runs `work` on the user-interface thread once no overlay is open (at
// once when none is): a window opened while an overlay's own loop ends
// stays under it, unseen and modal, on Windows.
void WhenNoOverlay(std::function<void()> work);

// The overlay protocol of the tray commands: pause 20 ms so that the tray
// menu has left the screen, run `afterPause`, show an overlay in `mode`
// modally and destroy it. Does nothing while another overlay is open.
// `onChosen` and `picture`: as for the overlay.
void RunScreenOverlay(wxWindow* parent, int mode, const std::function<void()>& afterPause = {},
                      RecordingSourceChosen onChosen = {}, platform::Picture* picture = nullptr);
