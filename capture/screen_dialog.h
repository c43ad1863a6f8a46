// The full-screen selection overlay: it freezes the screen, shows it dimmed,
// and lets the user choose the whole screen, a dragged rectangle or a window.
// Snapshots are then marked up and sent out from here; recordings hand the
// chosen rectangle (and window) to the tray object.
#pragma once

#include "capture/annotation_tools.h"
#include "platform/screen.h"

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class MyFrame;
class nwToolbar;
class nwColorSniffDialog;
class nwFontSniffDialog;

class NWScreenDialog : public wxDialog {
 public:
  // Grabs and dims the screen at once; the caller sets the mode and shows it.
  explicit NWScreenDialog(MyFrame* parent);
  ~NWScreenDialog() override;

  void SetMode(int mode);
  // Ends the modal loop (code 4), or hides the overlay when it is not modal.
  void CloseOverlay();
  // A toolbar button (0 clear, 1-5 tools, 6 painter, 7 copy, 8 save, 9 close).
  void OnToolCommand(int id);
  void CopyToClipboard();
  void SaveSnapshot(bool openInPainter);
  void RestoreWorkingBitmap();
  void PlaceToolbar();

  int GetMode() const { return mode; }
  wxRect GetSelection() const { return selection; }
  bool IsChosen() const { return chosen; }
  const std::vector<uint8_t>& GetDimPixels() const { return dimPixels; }
  int GetPaintCount() const { return paintCount; }

 private:
  void GrabScreen();
  void BuildChildren();
  void ForwardKeysOf(wxWindow* window);

  void OnKeyDown(wxKeyEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnMouse(wxMouseEvent& event);
  void OnPlacementTimer(wxTimerEvent& event);
  void OnCaretTimer(wxTimerEvent& event);

  void HandleRegionDrag(const wxMouseEvent& event, wxPoint at);
  void HandleWindowTracking(const wxMouseEvent& event);
  void HandleMoving(const wxMouseEvent& event, wxPoint at);
  void HandleToolMouse(const wxMouseEvent& event, wxPoint at);
  void PickWindowUnderPointer();
  void SetPickedWindow(platform::WindowId window, const platform::Rect& frame);
  void HandOverRecording(bool withWindow);
  void ChooseTool(int id);

  void Compose(wxDC& target);
  void DrawSelectionFrame(wxDC& dc);
  void DrawAnnotation(wxDC& dc);
  wxBitmap& BrightBitmap();
  wxBitmap OutputPicture();
  bool WriteSnapshotFile(const wxBitmap& picture, const wxString& path);

  int ScreenW() const;
  int ScreenH() const;

  int mode = 1;
  wxRect selection;
  wxPoint moveAnchor;
  bool moving = false;
  bool selecting = false;
  bool chosen = false;
  wxPoint textOrigin;
  std::vector<uint8_t> brightPixels;  // RGB, top row first, no padding
  std::vector<uint8_t> dimPixels;
  wxImage dimImage, brightImage;
  wxBitmap workingBitmap;
  wxBitmap scratchBitmap;     // what one composition draws on and throws away
  wxBitmap brightBitmap;      // made when the bright picture is first drawn
  bool commitPending = false;
  bool annotating = false;
  bool shapeInProgress = false;
  bool annotated = false;
  int tool = ToolNone;
  std::unique_ptr<AnnotationTool> toolObject;
  wxRect shape;
  platform::WindowId pickedWindow = 0;
  wxTimer placementTimer;
  wxTimer caretTimer;
  bool textEntryActive = false;
  wxString text;
  bool caretVisible = false;

  // The window that draws, takes the pointer and holds the keyboard focus:
  // a top-level window with no focusable child gets no key presses.
  wxWindow* canvas = nullptr;
  nwToolbar* toolbar = nullptr;
  nwColorSniffDialog* colourPicker = nullptr;
  nwFontSniffDialog* fontPicker = nullptr;
  // Where the canvas really starts on the screen; picture pixel p is shown
  // at canvas pixel p - clientOrigin.
  wxPoint clientOrigin;
  platform::ScreenConnection* screen = nullptr;  // shared by all overlays
  std::unique_ptr<platform::TopLevelWindowWatch> windowWatch;  // made at the first pick
  int paintCount = 0;

  wxDECLARE_EVENT_TABLE();
};

// The open overlay, or null.
extern NWScreenDialog* liveScreenDialog;

// The overlay protocol of the tray commands: pause 20 ms so that the tray
// menu has left the screen, run `afterPause`, show an overlay in `mode`
// modally and destroy it. Does nothing while another overlay is open.
void RunScreenOverlay(int mode, const std::function<void()>& afterPause = {});
