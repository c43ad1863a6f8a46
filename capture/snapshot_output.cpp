/*
 * Offers a finished picture to the clipboard, or encodes it and writes it under a free name, and
 * starts the paint program on a saved file. SaveSnapshotPicture is the path from preferences to
 * disk: it settles the format, WriteSnapshotFile encodes and writes, and a failure comes back as
 * text that is logged and shown. No function here calls ReportSnapshot, so telling the listener is
 * left to the caller. That listener is the only state kept between calls.
 */
#include "capture/snapshot_output.h"

#include "platform/desktop.h"
#include "platform/file_sync.h"
#include "platform/log.h"
#include "settings/app_pref.h"
#include "ui/message_box.h"
#include "ui/theme_manager.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <string>

namespace {
// Made on the first call, so a listener can be set however early; there is no lock, as all use is
// on one thread.
std::function<void(const SnapshotTaken&)>& Listener() {
  static std::function<void(const SnapshotTaken&)> listener;
  return listener;
}
}  // namespace

void SetSnapshotListener(std::function<void(const SnapshotTaken&)> listener) {
  Listener() = std::move(listener);
}

void ReportSnapshot(const SnapshotTaken& taken) {
  // Calling an empty std::function throws, hence the test.
  if (Listener()) Listener()(taken);
}

ClipboardOutcome CopyPictureToClipboard(const wxImage& picture) {
  if (!wxTheClipboard->Open()) return ClipboardOutcome::Busy;
  bool taken = true;
  if (picture.IsOk()) {
    const wxBitmap bitmap(picture);
    // The clipboard owns the data object and offers it for as long as the
    // program runs.
    taken = bitmap.IsOk() && wxTheClipboard->SetData(new wxBitmapDataObject(bitmap));
  }
  // Every successful Open needs its Close, also after a refused picture; otherwise the program
  // keeps holding the clipboard.
  wxTheClipboard->Close();
  return taken ? ClipboardOutcome::Copied : ClipboardOutcome::Refused;
}

wxString NotCopiedText(ClipboardOutcome outcome, const wxImage& picture) {
  if (outcome == ClipboardOutcome::Busy)
    return ::GetLabel("The clipboard is busy: the picture was not copied. Try again.");
  return wxString::Format(
      ::GetLabel("The desktop's clipboard did not take the picture (%d x %d pixels): save it "
                 "instead."),
      picture.GetWidth(), picture.GetHeight());
}

SnapshotFormat SnapshotFormatFor(const wxImage& picture, SnapshotFormat preferred) {
  // One long side is enough: 800 x 16385 becomes PNG even when bitmap is preferred, while 800 x
  // 16384 keeps the preference.
  if (picture.GetWidth() > kBitmapFileSideLimit || picture.GetHeight() > kBitmapFileSideLimit)
    return SnapshotFormat::Png;
  return preferred;
}

bool SaveSnapshotPicture(const wxImage& picture, wxWindow* parent, wxString& path) {
  NWAppPref* prefs = NWAppPref::GetInstance();
  // The paint program is handed the format the user picked, as a save is.
  const SnapshotFormat format =
      SnapshotFormatFor(picture, SnapshotFormatOf(prefs->GetPref(kSnapshotFormatKey)));
  const wxString timestamp = MakeTimestamp();
  wxString problem;
  if (WriteSnapshotFile(picture, format, prefs->GetSnapshotFolder(), timestamp, path, problem))
    return true;
  const wxString text = SnapshotNotSavedText(path, problem);
  // Also in the log, for a failure the user reports later.
  platform::LogLine(std::string(text.utf8_str()), platform::LogEcho::ToStderr);
  ShowMessageBox(text, parent);
  return false;
}

void OpenSnapshotInPainter(const wxString& path, wxWindow* parent) {
  NWAppPref* prefs = NWAppPref::GetInstance();
  OpenInPainter(prefs->GetText("Painter", kPreferencesSection, prefs->GetDefaultPainter(), true),
                path, parent);
}

bool WriteSnapshotFile(const wxImage& picture, SnapshotFormat format, const wxString& folder,
                       const wxString& timestamp, wxString& path, wxString& problem) {
  auto taken = [](const wxString& name) { return platform::NameTaken(name.utf8_str().data()); };
  auto nextName = [&] {
    // Each call looks again for a free name and leaves it in the caller's `path`, which therefore
    // ends as the last name tried.
    path = SnapshotFileName(folder, timestamp, taken, SnapshotExtension(format));
    return std::string(path.utf8_str());
  };
  // Names the file before encoding, so that `path` is set for the failure message even when the
  // picture cannot be encoded.
  nextName();
  wxMemoryOutputStream encoded;
  {
    wxLogNull quiet;  // the failure is told once, by the caller, not by the toolkit's log too
    const wxBitmapType type = format == SnapshotFormat::Png ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_BMP;
    // The picture is encoded in memory first: a failure here leaves no file behind.
    if (!picture.IsOk() || !picture.SaveFile(encoded, type)) {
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

wxString SnapshotNotSavedText(const wxString& path, const wxString& problem) {
  wxString text = wxString::Format(::GetLabel("The snapshot could not be saved as %s."), path);
  // The system's reason goes before the closing full stop, as in the
  // program's other reports of what failed.
  if (text.EndsWith(".")) text.RemoveLast();
  // With the reason "disk full" the text ends "saved as a.png: disk full."
  return text + ": " + problem + ".";
}

void OpenInPainter(const wxString& painter, const wxString& path, wxWindow* parent) {
  ReportIfNotStarted(platform::StartProgramOnFile(painter, path), parent);
}
