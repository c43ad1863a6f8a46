/*
 * Works out window origins in toolkit coordinates from monitors known in device pixels. Each
 * placing function takes one fresh desktop layout, finds a monitor through it, converts with that
 * same layout, then centres and clamps the result.
 */
#include "ui/monitor_place.h"

#include "ui/record_info.h"

#include <wx/utils.h>

#include <algorithm>

platform::Rect PointerMonitor(const platform::DesktopLayout& layout) {
  // The pointer position comes in toolkit coordinates, so it is converted before the lookup in
  // device pixels.
  const wxPoint pointer = wxGetMousePosition();
  return layout.MonitorAt(layout.ToDevice(platform::Point{pointer.x, pointer.y})).area;
}

wxRect ToolkitRect(const platform::DesktopLayout& layout, const platform::Rect& device) {
  const platform::Rect r = layout.ToToolkit(device);
  return wxRect(r.left, r.top, r.width, r.height);
}

namespace {
wxPoint CentredInside(const wxRect& area, const wxRect& monitor, const wxSize& size) {
  // The clamp applies min before max. A window 400 wide with a centred x of 1700 on a monitor
  // spanning 0 to 1920 moves to 1520.
  wxPoint at = CentredOrigin(platform::Rect{area.x, area.y, area.width, area.height}, size);
  // A window larger than its monitor keeps its top-left corner on it.
  at.x = std::max(monitor.x, std::min(at.x, monitor.x + monitor.width - size.x));
  at.y = std::max(monitor.y, std::min(at.y, monitor.y + monitor.height - size.y));
  return at;
}
}  // namespace

wxPoint CentredOnPointerMonitor(const wxSize& size) {
  const platform::DesktopLayout layout = platform::CurrentDesktopLayout();
  const wxRect monitor = ToolkitRect(layout, PointerMonitor(layout));
  return CentredInside(monitor, monitor, size);
}

wxPoint CentredOn(const platform::Rect& device, const wxSize& size) {
  const platform::DesktopLayout layout = platform::CurrentDesktopLayout();
  const wxRect monitor = ToolkitRect(layout, layout.MonitorOf(device).area);
  return CentredInside(ToolkitRect(layout, device), monitor, size);
}
