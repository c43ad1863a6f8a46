// Names of snapshot files.
#pragma once

#include <wx/string.h>

#include <functional>

// "<folder>/Snapshot - <timestamp>.bmp", or, when that file exists already,
// the first free "<folder>/Snapshot - <timestamp> (n).bmp" with n = 2, 3, ...
// so that a snapshot never replaces another.
wxString SnapshotFileName(const wxString& folder, const wxString& timestamp,
                          const std::function<bool(const wxString&)>& exists);
