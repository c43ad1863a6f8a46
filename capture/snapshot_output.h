// The three ways a snapshot leaves the overlay: the clipboard, a picture
// file (bitmap or PNG) in the snapshot folder, and a bitmap file opened in
// the paint program. Each takes the finished picture: the marks flattened
// into it, cut to the selection. User-interface thread.
#pragma once

#include "capture/snapshot_name.h"
#include "platform/screen.h"

#include <wx/bitmap.h>
#include <wx/string.h>

#include <functional>

class wxWindow;

// A snapshot that left the overlay (or Capture Last Region), for whoever
// listens: the tray says where a saved one went and keeps the region.
struct SnapshotTaken {
  int mode = 0;           // the capture mode it was taken in (CaptureRegion ...)
  platform::Rect region;  // what it shows, in the desktop's device pixels
  wxString path;          // the file it was saved as; empty: the clipboard
};
// One listener for the program; an empty function removes it.
void SetSnapshotListener(std::function<void(const SnapshotTaken&)> listener);
// Tells the listener, if any, on the user-interface thread.
void ReportSnapshot(const SnapshotTaken& taken);

// Puts `picture` on the clipboard, where it is offered (as image/png among
// others) for as long as the program runs. False when the clipboard is busy
// (the user may try again); a picture that is not there puts nothing.
bool CopyPictureToClipboard(const wxBitmap& picture);

// Writes `picture` as a new snapshot file in `folder`, named after
// `timestamp`. The file appears under its name whole, so that a folder
// watcher never reads half a picture; a name taken meanwhile (a snapshot
// saved in the same second) moves it on to the next free name. `path` is
// the name it took (or was to take), `problem` why it was not written.
bool WriteSnapshotFile(const wxBitmap& picture, SnapshotFormat format, const wxString& folder,
                       const wxString& timestamp, wxString& path, wxString& problem);

// What the user is told of a snapshot that could not be saved as `path`:
// the theme's sentence with the system's reason before its full stop.
wxString SnapshotNotSavedText(const wxString& path, const wxString& problem);

// Starts `painter` on the saved snapshot at `path`; a program that cannot
// be started is reported, over `parent` when given.
void OpenInPainter(const wxString& painter, const wxString& path, wxWindow* parent = nullptr);
