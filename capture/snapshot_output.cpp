// The three ways a snapshot leaves the overlay: the clipboard, a picture
// file (bitmap or PNG, as the preferences say) in the snapshot folder, and a
// bitmap file opened in the paint program.
#include "capture/snapshot_name.h"

#include "capture/capture_geometry.h"
#include "capture/screen_dialog.h"
#include "engine/recording_source.h"
#include "platform/desktop.h"
#include "settings/app_pref.h"
#include "ui/message_box.h"
#include "ui/theme_manager.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcmemory.h>
#include <wx/log.h>

// The marks are flattened here, and only here: over the bright picture,
// then cut to the selection (the whole screen in CaptureScreen).
wxBitmap NWScreenDialog::OutputPicture() {
  CommitText();
  wxBitmap flat(brightImage);
  if (!flat.IsOk()) return wxNullBitmap;
  {
    wxMemoryDC dc(flat);
    PaintMarks(dc, flat, false);
  }
  if (mode == CaptureScreen) return flat;
  wxRect r = ClampToScreen(box.Rect(), flat.GetWidth(), flat.GetHeight());
  if (r.IsEmpty()) return wxNullBitmap;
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

bool NWScreenDialog::WriteSnapshotFile(const wxBitmap& picture, const wxString& path, bool png) {
  wxLogNull quiet;  // the failure is told once, below, not by the toolkit's log too
  return picture.ConvertToImage().SaveFile(path, png ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_BMP);
}

void NWScreenDialog::SaveSnapshot(bool openInPainter) {
  if (!IsChosen()) return;
  wxBitmap picture = OutputPicture();
  NWAppPref* prefs = NWAppPref::GetInstance();
  // The paint program is always handed a bitmap file, as it always was.
  const SnapshotFormat format =
      openInPainter ? SnapshotFormat::Bmp : SnapshotFormatOf(prefs->GetPref(kSnapshotFormatKey));
  const wxString path = SnapshotFileName(prefs->GetSnapshotFolder(), MakeTimestamp(),
                                         platform::FileExists, SnapshotExtension(format));
  if (!picture.IsOk()) return;
  if (!WriteSnapshotFile(picture, path, format == SnapshotFormat::Png)) {
    // The overlay stays open so that the user can copy the picture instead.
    ShowMessageBox(wxString::Format(::GetLabel("The snapshot could not be saved as %s."), path),
                   this);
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
