// The editor: a normal, resizable window that shows one picture, scrolled,
// zoomed to fit or at 1:1, with the overlay's toolbar, keys, undo and redo
// and outputs (clipboard, snapshot file, paint program). It is the second
// host of the annotation editor (annotation_editor.h). A picture file, the
// clipboard's picture and a scrolling capture open here; each window stays
// until the user closes it, and one that holds what was saved nowhere asks
// before it closes. User-interface thread.
#pragma once

#include "capture/annotation_editor.h"
#include "capture/tool_palette.h"

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <memory>

class wxButton;


// What the editor is given.
struct EditorPicture {
  wxImage picture;  // opaque
  wxString name;    // for the title: a file's name, "Clipboard", ...
  // The picture exists nowhere else (a capture): closing without sending it
  // out asks first.
  bool keptNowhere = false;
  // Said in the status line when the window opens.
  wxString note;
};

class NWEditorFrame : public wxFrame, private EditorHost {
 public:
  // Opens a window on the picture and shows it; it deletes itself when
  // closed.
  static NWEditorFrame* Open(wxWindow* parent, EditorPicture picture);
  // Asks every open editor to close (each may ask the user); false when one
  // stays open.
  static bool CloseAll();
  // How many editors are open.
  static int OpenCount();

  ~NWEditorFrame() override;

  // Zoom: the picture's pixels at one screen pixel each, or the whole picture
  // in the window (never larger than 1:1).
  void ZoomActualSize();
  void ZoomToFit();
  double Zoom() const { return zoom; }
  const wxImage& Picture() const { return picture; }
  // The picture as it leaves the editor: the marks drawn in.
  wxImage OutputPicture();
  // The picture holds what was not sent out since it changed last.
  bool Unsaved() const;

 private:
  NWEditorFrame(wxWindow* parent, EditorPicture source);
  void BuildLayout();
  void Say(const wxString& text);
  void ShowSizeAndZoom();

  // EditorHost.
  void Carry(EditorRequest request) override;
  ToolStyle StyleFor(AnnotationKind kind) const override;

  void Copy();
  void CopyText();
  void EndReadingText();
  void Save(bool forPainter);

  void SetZoom(double newZoom, bool fit);
  double FitZoom() const;
  void UpdateVirtualSize();
  wxPoint ViewOrigin() const;
  wxPoint PictureAt(wxPoint client) const;
  const wxBitmap& ZoomedPicture();

  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  bool ScrollByKey(int key);
  void OnChar(wxKeyEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnClose(wxCloseEvent& event);

  wxImage picture;
  wxString name;
  AnnotationEditor editor{*this};
  std::unique_ptr<ToolPalette> palette;
  wxWindow* panel = nullptr;
  wxScrolledCanvas* canvas = nullptr;
  wxTimer caretTimer;
  double zoom = 1.0;
  bool fitting = false;
  // The marks' revision when the picture last left (saved or copied), and
  // whether it ever did: a capture kept nowhere asks before it closes.
  unsigned sentRevision = 0;
  bool sentOut = false;
  bool keptNowhere = false;
  // The picture with its marks at the zoom, for zooms other than 1:1.
  wxBitmap zoomed;
  unsigned zoomedRevision = 0;
  double zoomedAt = 0;
  // While Copy Text reads the picture; `alive` tells the reading whether
  // the window is still there when it ends.
  bool readingText = false;
  std::shared_ptr<const int> alive = std::make_shared<const int>(0);
};

// Opens a picture file in an editor; a file that cannot be shown is told at
// once, over `parent`. False when nothing opened.
bool EditPictureFile(wxWindow* parent, const wxString& path);
// Opens the clipboard's picture in an editor, or says that there is none.
bool EditClipboardPicture(wxWindow* parent);
