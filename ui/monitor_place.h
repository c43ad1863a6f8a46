// Where the program's own windows appear on a desktop of several monitors:
// on the monitor the pointer is on (the one the user is looking at), in the
// toolkit's coordinates.
#pragma once

#include "platform/desktop_layout.h"

#include <wx/gdicmn.h>

// The monitor under the pointer, in device pixels.
platform::Rect PointerMonitor(const platform::DesktopLayout& layout);
// A device rectangle in the toolkit's coordinates.
wxRect ToolkitRect(const platform::DesktopLayout& layout, const platform::Rect& device);
// Top-left corner of a window of `size` (toolkit pixels) centred on the
// pointer's monitor, or on `device` when given (a recorded area), kept on
// the monitor that area is on.
wxPoint CentredOnPointerMonitor(const wxSize& size);
wxPoint CentredOn(const platform::Rect& device, const wxSize& size);
