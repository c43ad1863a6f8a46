// The three ways a snapshot leaves the overlay: the clipboard, a bitmap file
// in the snapshot folder, and such a file opened in the paint program.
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
#include <wx/log.h>

wxBitmap NWScreenDialog::OutputPicture() {
  if (mode == CaptureScreen) return workingBitmap.GetSubBitmap(wxRect(wxPoint(0, 0), workingBitmap.GetSize()));
  wxRect r = ClampToScreen(selection, workingBitmap.GetWidth(), workingBitmap.GetHeight());
  if (r.IsEmpty()) return wxNullBitmap;
  return workingBitmap.GetSubBitmap(r);
}

void NWScreenDialog::CopyToClipboard() {
  if (!chosen || !workingBitmap.IsOk()) return;
  if (!wxTheClipboard->Open()) return;  // busy: the user may try again
  wxBitmap picture = OutputPicture();
  // The clipboard owns the data object and offers it (as image/png among
  // others) for as long as the program runs.
  if (picture.IsOk()) wxTheClipboard->SetData(new wxBitmapDataObject(picture));
  wxTheClipboard->Close();
  CloseOverlay();
}

bool NWScreenDialog::WriteSnapshotFile(const wxBitmap& picture, const wxString& path) {
  wxLogNull quiet;  // the failure is told once, below, not by the toolkit's log too
  return picture.ConvertToImage().SaveFile(path, wxBITMAP_TYPE_BMP);
}

void NWScreenDialog::SaveSnapshot(bool openInPainter) {
  if (!chosen || !workingBitmap.IsOk()) return;
  wxBitmap picture = OutputPicture();
  NWAppPref* prefs = NWAppPref::GetInstance();
  const wxString path = SnapshotFileName(prefs->GetSnapshotFolder(), MakeTimestamp(), platform::FileExists);
  if (!picture.IsOk()) return;
  if (!WriteSnapshotFile(picture, path)) {
    // The overlay stays open so that the user can copy the picture instead.
    ShowMessageBox(wxString::Format(::GetLabel("The snapshot could not be saved as %s."), path), this);
    return;
  }
  CloseOverlay();
  if (openInPainter) {
    wxString painter = prefs->GetText("Painter", kPreferencesSection, prefs->GetDefaultPainter(), true);
    // The overlay has closed: the message stands on its own.
    ReportIfNotStarted(platform::StartProgramOnFile(painter, path));
  }
}
