// The monitors as Windows arranges them. The program is aware of each
// monitor's own scale (its manifest says so), so the toolkit, the grabs and
// the monitors all count the same device pixels: the factor is 1.
#include "platform/desktop_layout.h"

#include "platform/win32/text.h"

namespace platform {
namespace {

BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT area, LPARAM list) {
  reinterpret_cast<std::vector<Monitor>*>(list)->push_back(
      Monitor{Rect{area->left, area->top, area->right - area->left, area->bottom - area->top}});
  return TRUE;
}

}  // namespace

std::optional<DesktopLayout> ToolkitDesktopLayout() {
  std::vector<Monitor> monitors;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  DesktopLayout layout(std::move(monitors), 1);
  if (layout.Area().width <= 0 || layout.Area().height <= 0) return std::nullopt;
  return layout;
}

DesktopLayout CurrentDesktopLayout() {
  if (std::optional<DesktopLayout> layout = ToolkitDesktopLayout()) return *layout;
  return DesktopLayout(
      Rect{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
           GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)});
}

}  // namespace platform
