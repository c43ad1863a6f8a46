/*
 * Numbers snapshot names past taken ones, and maps stored text to a format and its extension.
 */
#include "capture/snapshot_name.h"

#include "platform/desktop.h"

wxString SnapshotFileName(const wxString& folder, const wxString& timestamp,
                          const std::function<bool(const wxString&)>& exists,
                          const wxString& extension) {
  const wxString stem = platform::JoinPath(folder, "Snapshot - " + timestamp);
  wxString name = stem + "." + extension;
  // Numbering starts at (2) and stops at (9999), which is returned even if taken.
  for (int n = 2; exists(name) && n < 10000; ++n)
    name = wxString::Format("%s (%d).%s", stem, n, extension);
  return name;
}

SnapshotFormat SnapshotFormatOf(const wxString& stored) {
  // Any other text, empty included, falls back to Bmp.
  return stored.CmpNoCase("png") == 0 ? SnapshotFormat::Png : SnapshotFormat::Bmp;
}

wxString SnapshotExtension(SnapshotFormat format) {
  return format == SnapshotFormat::Png ? "png" : "bmp";
}
