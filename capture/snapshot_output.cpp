#include "capture/snapshot_output.h"

#include "platform/desktop.h"
#include "platform/file_sync.h"
#include "ui/message_box.h"
#include "ui/theme_manager.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <string>

namespace {
std::function<void(const SnapshotTaken&)>& Listener() {
  static std::function<void(const SnapshotTaken&)> listener;
  return listener;
}
}  // namespace

void SetSnapshotListener(std::function<void(const SnapshotTaken&)> listener) {
  Listener() = std::move(listener);
}

void ReportSnapshot(const SnapshotTaken& taken) {
  if (Listener()) Listener()(taken);
}

bool CopyPictureToClipboard(const wxBitmap& picture) {
  if (!wxTheClipboard->Open()) return false;
  // The clipboard owns the data object and offers it for as long as the
  // program runs.
  if (picture.IsOk()) wxTheClipboard->SetData(new wxBitmapDataObject(picture));
  wxTheClipboard->Close();
  return true;
}

bool WriteSnapshotFile(const wxBitmap& picture, SnapshotFormat format, const wxString& folder,
                       const wxString& timestamp, wxString& path, wxString& problem) {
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

wxString SnapshotNotSavedText(const wxString& path, const wxString& problem) {
  wxString text = wxString::Format(::GetLabel("The snapshot could not be saved as %s."), path);
  // The system's reason goes before the closing full stop, as in the
  // program's other reports of what failed.
  if (text.EndsWith(".")) text.RemoveLast();
  return text + ": " + problem + ".";
}

void OpenInPainter(const wxString& painter, const wxString& path, wxWindow* parent) {
  ReportIfNotStarted(platform::StartProgramOnFile(painter, path), parent);
}
