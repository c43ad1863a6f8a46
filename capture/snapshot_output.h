// The three ways a picture leaves an editor host (the overlay or the editor
// window): the clipboard, a picture file (bitmap or PNG) in the snapshot
// folder, and a file opened in the paint program. Each takes the finished
// picture: the marks flattened into it, cut to the selection. User-interface
// thread.
#pragma once

#include "capture/snapshot_name.h"
#include "platform/screen.h"

#include <wx/image.h>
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

enum class ClipboardOutcome {
  Copied,   // offered (as image/png among others) for as long as the program runs
  Busy,     // the clipboard could not be opened: the user may try again
  Refused,  // the desktop did not take the picture (too large for it)
};
// Puts `picture` on the clipboard; a picture that is not there puts nothing.
ClipboardOutcome CopyPictureToClipboard(const wxImage& picture);
// What the user is told of a picture the clipboard did not take.
wxString NotCopiedText(ClipboardOutcome outcome, const wxImage& picture);

// Bitmap files with a side longer than this are refused by many viewers and
// paint programs (and a page of 30,000 rows is some 170 MB as one): such a
// picture is saved as PNG whatever the preference says.
inline constexpr int kBitmapFileSideLimit = 16384;
SnapshotFormat SnapshotFormatFor(const wxImage& picture, SnapshotFormat preferred);

// Saves `picture` as a new snapshot in the snapshot folder, in the format
// the preferences name (for the paint program too), the way every host
// saves. False when it could not be written: the reason
// is in the log and told over `parent`, and `path` is the name it was to
// take.
bool SaveSnapshotPicture(const wxImage& picture, wxWindow* parent, wxString& path);
// Starts the paint program of the preferences on a saved snapshot.
void OpenSnapshotInPainter(const wxString& path, wxWindow* parent = nullptr);

// Writes `picture` as a new snapshot file in `folder`, named after
// `timestamp`. The file appears under its name whole, so that a folder
// watcher never reads half a picture; a name taken meanwhile (a snapshot
// saved in the same second) moves it on to the next free name. `path` is
// the name it took (or was to take), `problem` why it was not written.
bool WriteSnapshotFile(const wxImage& picture, SnapshotFormat format, const wxString& folder,
                       const wxString& timestamp, wxString& path, wxString& problem);

// What the user is told of a snapshot that could not be saved as `path`:
// the theme's sentence with the system's reason before its full stop.
wxString SnapshotNotSavedText(const wxString& path, const wxString& problem);

// Starts `painter` on the saved snapshot at `path`; a program that cannot
// be started is reported, over `parent` when given.
void OpenInPainter(const wxString& painter, const wxString& path, wxWindow* parent = nullptr);
