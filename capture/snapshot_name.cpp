#include "capture/snapshot_name.h"

#include "platform/desktop.h"

wxString SnapshotFileName(const wxString& folder, const wxString& timestamp,
                          const std::function<bool(const wxString&)>& exists) {
  const wxString stem = folder + platform::PathSeparator() + "Snapshot - " + timestamp;
  wxString name = stem + ".bmp";
  for (int n = 2; exists(name) && n < 10000; ++n) name = wxString::Format("%s (%d).bmp", stem, n);
  return name;
}
