// The three ways a snapshot leaves the overlay: the clipboard, a picture
// file (bitmap or PNG, as the preferences say) in the snapshot folder, and a
// bitmap file opened in the paint program.
#include "capture/snapshot_name.h"

#include "capture/capture_geometry.h"
#include "capture/screen_dialog.h"
#include "engine/recording_source.h"
#include "platform/desktop.h"
#include "platform/file_sync.h"
#include "platform/log.h"
#include "settings/app_pref.h"
#include "ui/message_box.h"
#include "ui/theme_manager.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcmemory.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <string>

// The marks are flattened here, and only here: over the bright picture,
// then cut to the selection (the pointer's monitor in CaptureScreen).
wxBitmap NWScreenDialog::OutputPicture() {
  CommitText();
  wxBitmap flat(BrightImage());
  if (!flat.IsOk()) return wxNullBitmap;
  {
    wxMemoryDC dc(flat);
    PaintMarks(dc, flat, false);
  }
  wxRect r = ClampToScreen(box.Rect(), flat.GetWidth(), flat.GetHeight());
  if (r.IsEmpty()) return wxNullBitmap;
  if (r == wxRect(flat.GetSize())) return flat;
  return flat.GetSubBitmap(r);
}

void NWScreenDialog::CopyToClipboard() {
  if (!IsChosen()) return;
  if (!wxTheClipboard->Open()) return;  // busy: the user may try again
  wxBitmap picture = OutputPicture();
  // The clipboard owns the data object and offers it (as image/png among
  // others) for as long as the program runs.
  if (picture.IsOk()) wxTheClipboard->SetData(new wxBitmapDataObject(picture));
  wxTheClipboard->Close();
  CloseOverlay();
}

bool NWScreenDialog::WriteSnapshotFile(const wxBitmap& picture, SnapshotFormat format,
                                       const wxString& timestamp, wxString& path,
                                       wxString& problem) {
  // The file appears under its name whole, so that a folder watcher never
  // reads half a picture; a name taken meanwhile (a snapshot saved in the
  // same second) moves it on to the next free name.
  const wxString folder = NWAppPref::GetInstance()->GetSnapshotFolder();
  auto taken = [](const wxString& name) { return platform::NameTaken(name.utf8_str().data()); };
  auto nextName = [&] {
    path = SnapshotFileName(folder, timestamp, taken, SnapshotExtension(format));
    return std::string(path.utf8_str());
  };
  nextName();
  wxMemoryOutputStream encoded;
  {
    wxLogNull quiet;  // the failure is told once, by the caller, not by the toolkit's log too
    const wxBitmapType type = format == SnapshotFormat::Png ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_BMP;
    if (!picture.ConvertToImage().SaveFile(encoded, type)) {
      problem = "the picture could not be put into the file format";
      return false;
    }
  }
  std::string bytes(encoded.GetLength(), '\0');
  encoded.CopyTo(bytes.data(), bytes.size());
  std::string written, why;
  if (platform::WriteNewFileAtomically(nextName, bytes.data(), bytes.size(), written, why))
    return true;
  problem = wxString::FromUTF8(why);
  return false;
}

void NWScreenDialog::SaveSnapshot(bool openInPainter) {
  if (!IsChosen()) return;
  wxBitmap picture = OutputPicture();
  NWAppPref* prefs = NWAppPref::GetInstance();
  // The paint program is always handed a bitmap file, as it always was.
  const SnapshotFormat format =
      openInPainter ? SnapshotFormat::Bmp : SnapshotFormatOf(prefs->GetPref(kSnapshotFormatKey));
  const wxString timestamp = MakeTimestamp();
  if (!picture.IsOk()) return;
  wxString path, problem;
  if (!WriteSnapshotFile(picture, format, timestamp, path, problem)) {
    wxString text = wxString::Format(::GetLabel("The snapshot could not be saved as %s."), path);
    // The system's reason goes before the closing full stop, as in the
    // program's other reports of what failed.
    if (text.EndsWith(".")) text.RemoveLast();
    text += ": " + problem + ".";
    // Also in the log, for a failure the user reports later.
    platform::LogLine(std::string(text.utf8_str()), platform::LogEcho::ToStderr);
    // The overlay stays open so that the user can copy the picture instead.
    ShowMessageBox(text, this);
    return;
  }
  CloseOverlay();
  if (openInPainter) {
    wxString painter =
        prefs->GetText("Painter", kPreferencesSection, prefs->GetDefaultPainter(), true);
    // The overlay has closed: the message stands on its own.
    ReportIfNotStarted(platform::StartProgramOnFile(painter, path));
  }
}
