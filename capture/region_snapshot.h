// Capture Last Region: the region of the last drag, taken again without the
// overlay, and the stored form of that region.
#pragma once

#include "platform/screen.h"

#include <wx/bitmap.h>
#include <wx/string.h>

#include <optional>

// The region as the preference "LastRegion" keeps it: "left,top,width,height"
// in the desktop's device pixels.
wxString RegionText(const platform::Rect& region);
// Nothing for a text of another form or an empty rectangle.
std::optional<platform::Rect> ParseRegionText(const wxString& text);

// The part of `desktop`, a picture of the desktop's `area`, that `region`
// covers; an invalid bitmap when they do not meet.
wxBitmap CutRegion(const platform::Picture& desktop, const platform::Rect& area,
                   const platform::Rect& region);
// `region` grabbed from the screen now, where the program reads the screen
// itself (not where the desktop hands out its pictures); the part on no
// monitor is left out. An invalid bitmap when nothing could be grabbed.
wxBitmap GrabRegion(const platform::Rect& region);
