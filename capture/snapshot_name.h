// Names of snapshot files.
#pragma once

#include <wx/string.h>

#include <functional>

// "<folder>/Snapshot - <timestamp>.<extension>", or, when that file exists
// already, the first free "<folder>/Snapshot - <timestamp> (n).<extension>"
// with n = 2, 3, ... so that a snapshot never replaces another.
wxString SnapshotFileName(const wxString& folder, const wxString& timestamp,
                          const std::function<bool(const wxString&)>& exists,
                          const wxString& extension = "bmp");

// The file format of saved snapshots as the preference kSnapshotFormatKey
// stores it: "png" (in any case) chooses PNG files; any other text, or
// none, keeps the bitmap files of old.
enum class SnapshotFormat { Bmp, Png };
SnapshotFormat SnapshotFormatOf(const wxString& stored);
wxString SnapshotExtension(SnapshotFormat format);
