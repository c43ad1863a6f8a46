// Screen pictures on Windows. A recording's grabs (GrabInPlace) come from
// the desktop duplication (desktop_duplication.cpp) where it can be had,
// its pointer given apart; else, and for snapshots (Grab), BitBlt of the
// screen's device context into a top-down 32-bit DIB section kept while the
// grabbed size stays the same, the cursor as DrawIconEx draws it. Only
// snapshots ask BitBlt for layered windows (CAPTUREBLT: menus, tooltips):
// in a recording it makes the pointer blink on many drivers and over
// remote desktop. Top-level windows from EnumWindows as DWM shows them.
// Desktop coordinates are the virtual screen's, which start left of or
// above 0,0 when a monitor sits there. Which way a recording grabs, and
// why, goes to the log.
#include "platform/screen.h"

#include "platform/log.h"
#include "platform/win32/cursor_pixel.h"
#include "platform/win32/desktop_duplication.h"
#include "platform/win32/take_timing.h"
#include "platform/win32/text.h"

#include <dwmapi.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace platform {

bool InitThreads() { return true; }

SessionCapabilities Capabilities() {
  SessionCapabilities can;
  can.listWindows = true;
  can.placeWindows = true;
  can.grabDirectly = true;
  can.globalHotKeys = true;
  // An icon of our own in the notification area (the toolkit's stays blank
  // under Wine).
  can.statusItem = true;
  can.paintCoversChildren = true;
  return can;
}

namespace {

Rect VirtualScreen() {
  return Rect{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
              GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

Rect Clip(const Rect& r, const Rect& bounds) {
  const int left = std::max(r.left, bounds.left), top = std::max(r.top, bounds.top);
  const int right = std::min(r.right(), bounds.right());
  const int bottom = std::min(r.bottom(), bounds.bottom());
  return Rect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// A top-down 32-bit DIB section selected into a memory DC of its own.
class DibSection {
 public:
  explicit DibSection(HDC screen) : dc(CreateCompatibleDC(screen)) {}
  ~DibSection() {
    Release();
    if (dc) DeleteDC(dc);
  }
  DibSection(const DibSection&) = delete;
  DibSection& operator=(const DibSection&) = delete;

  // Keeps the section while the size stays; false when none can be made.
  bool OfSize(int w, int h) {
    if (bitmap && w == width && h == height) return true;
    Release();
    if (!dc || w <= 0 || h <= 0) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* data = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &data, nullptr, 0);
    if (!bitmap) return false;
    old = SelectObject(dc, bitmap);
    bits = static_cast<uint8_t*>(data);
    width = w, height = h;
    return true;
  }

  HDC Dc() const { return dc; }
  uint8_t* Bits() const { return bits; }
  int Stride() const { return width * 4; }
  int Width() const { return width; }
  int Height() const { return height; }

 private:
  void Release() {
    if (!bitmap) return;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    bitmap = nullptr;
    bits = nullptr;
    width = height = 0;
  }

  HDC dc;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint8_t* bits = nullptr;
  int width = 0, height = 0;
};

// The cursor's picture as DrawIconEx draws it over black and over white:
// where both agree the pixel is opaque, where they differ by everything it
// is transparent, and in between its alpha is what the difference leaves.
// This covers colour, monochrome (mask) and alpha cursors alike. A mask
// cursor's inverting pixels (white over black, black over white) cannot be
// a colour: they are marked to invert the picture under them.
bool CursorPixels(HCURSOR cursor, DibSection& onBlack, DibSection& onWhite, CursorImage& out) {
  const int width = out.width, height = out.height;
  out.argb.clear();
  out.inverts.clear();
  if (!onBlack.OfSize(width, height) || !onWhite.OfSize(width, height)) return false;
  const RECT all{0, 0, width, height};
  FillRect(onBlack.Dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  FillRect(onWhite.Dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (!DrawIconEx(onBlack.Dc(), 0, 0, cursor, width, height, 0, nullptr, DI_NORMAL) ||
      !DrawIconEx(onWhite.Dc(), 0, 0, cursor, width, height, 0, nullptr, DI_NORMAL))
    return false;
  GdiFlush();
  out.argb.resize(static_cast<size_t>(width) * height);
  std::vector<uint8_t> inverts(out.argb.size(), 0);
  bool anyInverts = false;
  for (int y = 0; y < height; ++y) {
    const uint32_t* black =
        reinterpret_cast<const uint32_t*>(onBlack.Bits() + y * onBlack.Stride());
    const uint32_t* white =
        reinterpret_cast<const uint32_t*>(onWhite.Bits() + y * onWhite.Stride());
    for (int x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(y) * width + x;
      bool inverting = false;
      out.argb[at] = win32::CursorPixel(black[x], white[x], &inverting);
      inverts[at] = inverting ? 1 : 0;
      anyInverts = anyInverts || inverting;
    }
  }
  if (anyInverts) out.inverts = std::move(inverts);
  return true;
}

std::optional<Rect> FrameOf(HWND window) {
  RECT r;
  if (FAILED(DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &r, sizeof r)) &&
      !GetWindowRect(window, &r))
    return std::nullopt;
  return Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

bool Cloaked(HWND window) {
  DWORD cloaked = 0;
  return SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof cloaked)) &&
         cloaked != 0;
}

std::string TitleOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return std::string();
  std::wstring title(static_cast<size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, title.data(), length + 1);
  return win32::Utf8(title.c_str(), copied);
}

BOOL CALLBACK AddWindow(HWND window, LPARAM list) {
  // Windows never shown are many (every program's hidden helpers) and no
  // picker wants them.
  if (!IsWindowVisible(window)) return TRUE;
  std::optional<Rect> frame = FrameOf(window);
  if (!frame) return TRUE;
  TopLevelWindow w;
  w.id = reinterpret_cast<WindowId>(window);
  w.frame = *frame;
  // Cloaked: on another virtual desktop, or a suspended store app: DWM
  // keeps it off the screen although it counts as visible.
  w.visible = !Cloaked(window) && !IsIconic(window) && frame->width > 0 && frame->height > 0;
  w.title = TitleOf(window);
  reinterpret_cast<std::vector<TopLevelWindow>*>(list)->push_back(std::move(w));
  return TRUE;
}

std::vector<TopLevelWindow> ListTopLevelWindows() {
  std::vector<TopLevelWindow> windows;
  EnumWindows(AddWindow, reinterpret_cast<LPARAM>(&windows));  // topmost first
  return windows;
}

// Lists again only after the system reported a window created, destroyed,
// shown, hidden, moved, resized or restacked. The reports come as messages
// to the thread that made the watch, so a watch kept on a thread without a
// message loop sees none and lists every time.
class WindowWatch : public TopLevelWindowWatch {
 public:
  WindowWatch() {
    current = this;
    hook = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_OBJECT_LOCATIONCHANGE, nullptr,
                           &WindowWatch::OnEvent, 0, 0,
                           WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    ownThread = GetCurrentThreadId();
  }
  ~WindowWatch() override {
    if (hook) UnhookWinEvent(hook);
    if (current == this) current = nullptr;
  }

  const std::vector<TopLevelWindow>& Windows() override {
    // Our own windows are not reported (they would report every repaint of
    // the picker); the picker's own windows change only with its own doing.
    if (changed || !hook || GetCurrentThreadId() != ownThread) {
      changed = false;
      windows = ListTopLevelWindows();
    }
    return windows;
  }

 private:
  static void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child,
                               DWORD, DWORD) {
    if (!current || object != OBJID_WINDOW || child != CHILDID_SELF || !window) return;
    if (GetAncestor(window, GA_ROOT) != window) return;  // child windows do not count
    switch (event) {
      case EVENT_OBJECT_CREATE:
      case EVENT_OBJECT_DESTROY:
      case EVENT_OBJECT_SHOW:
      case EVENT_OBJECT_HIDE:
      case EVENT_OBJECT_REORDER:
      case EVENT_OBJECT_LOCATIONCHANGE:
      case EVENT_OBJECT_CLOAKED:
      case EVENT_OBJECT_UNCLOAKED:
      case EVENT_OBJECT_NAMECHANGE:
      case EVENT_SYSTEM_FOREGROUND:
      case EVENT_SYSTEM_MINIMIZESTART:
      case EVENT_SYSTEM_MINIMIZEEND:
      case EVENT_SYSTEM_MOVESIZEEND:
        current->changed = true;
        break;
      default:
        break;
    }
  }

  static thread_local WindowWatch* current;
  HWINEVENTHOOK hook = nullptr;
  DWORD ownThread = 0;
  bool changed = true;
  std::vector<TopLevelWindow> windows;
};

thread_local WindowWatch* WindowWatch::current = nullptr;

class WindowsScreen : public ScreenConnection {
 public:
  explicit WindowsScreen(HDC screenDc)
      : screen(screenDc),
        grab(screenDc),
        cursorOnBlack(screenDc),
        cursorOnWhite(screenDc),
        desktop(VirtualScreen()) {}
  ~WindowsScreen() override { ReleaseDC(nullptr, screen); }

  int ScreenWidth() const override { return desktop.width; }
  int ScreenHeight() const override { return desktop.height; }

  // A snapshot: GDI, with the layered windows (menus, tooltips) in it.
  bool Grab(const Rect& area, Picture& out) override {
    PictureView view;
    if (!GdiGrab(area, view, true)) return false;
    out.width = view.width;
    out.height = view.height;
    out.stride = view.width * 4;
    out.pixels.resize(static_cast<size_t>(out.stride) * out.height);
    for (int y = 0; y < view.height; ++y)
      std::memcpy(out.Row(y), view.pixels + static_cast<size_t>(y) * view.stride,
                  static_cast<size_t>(out.stride));
    return true;
  }

  // A recording's frame: the desktop duplication, else GDI without
  // CAPTUREBLT.
  bool GrabInPlace(const Rect& area, PictureView& out) override {
    if (area.width <= 0 || area.height <= 0) return false;
    // A recording's grabs: the fine timing for its frames until the
    // connection goes at the end of the take.
    if (!takeTiming) takeTiming = std::make_unique<win32::TakeTiming>();
    if (DuplicationGrab(area, out)) return true;
    pointerFromDuplication = false;
    return GdiGrab(area, out, false);
  }

  std::optional<CursorImage> Cursor() override {
    if (pointerFromDuplication && duplication) return duplication->Pointer();
    return GdiCursor();
  }

  std::optional<Rect> WindowRect(WindowId window) override {
    HWND handle = reinterpret_cast<HWND>(window);
    if (!window || !IsWindow(handle)) return std::nullopt;
    return FrameOf(handle);
  }

  std::vector<TopLevelWindow> TopLevelWindows() override { return ListTopLevelWindows(); }

  std::unique_ptr<TopLevelWindowWatch> WatchTopLevelWindows() override {
    return std::make_unique<WindowWatch>();
  }

 private:
  // `layered`: with CAPTUREBLT, which puts layered windows (menus,
  // tooltips, overlays) in the picture and makes the pointer blink.
  bool GdiGrab(const Rect& area, PictureView& out, bool layered) {
    if (area.width <= 0 || area.height <= 0 || !grab.OfSize(area.width, area.height)) return false;
    // Monitors come and go: the virtual screen is asked for every grab.
    desktop = VirtualScreen();
    const Rect inside = Clip(area, desktop);
    if (!(inside == area))
      std::memset(grab.Bits(), 0, static_cast<size_t>(grab.Stride()) * grab.Height());
    if (inside.width > 0 && inside.height > 0 &&
        !BitBlt(grab.Dc(), inside.left - area.left, inside.top - area.top, inside.width,
                inside.height, screen, inside.left, inside.top,
                SRCCOPY | (layered ? CAPTUREBLT : 0)))
      return false;
    GdiFlush();
    out = PictureView{grab.Bits(), area.width, area.height, grab.Stride()};
    return true;
  }

  // The duplication's picture of `area` in a buffer of our own (the caller
  // draws the pointer into it); false when there is no duplication now.
  // One that breaks gives way to GDI, and is opened again a little later
  // (the secure desktop passes, a mode change ends).
  bool DuplicationGrab(const Rect& area, PictureView& out) {
    if (!duplication && !OpenDuplication()) return false;
    std::string why;
    if (!duplication->Update(why)) {
      LogLine("Screen grabs: the desktop duplication stopped (" + why + "); GDI grabs it until it can be opened again");
      duplication.reset();
      retryDuplicationAt = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      return false;
    }
    desktop = VirtualScreen();
    const size_t stride = static_cast<size_t>(area.width) * 4;
    composed.resize(stride * area.height);
    win32::CopyFromOutputs(area, duplication->Pictures(), composed.data(), static_cast<int>(stride));
    out = PictureView{composed.data(), area.width, area.height, static_cast<int>(stride)};
    pointerFromDuplication = true;
    return true;
  }

  bool OpenDuplication() {
    if (duplicationRefused) return false;
    if (retryDuplicationAt && std::chrono::steady_clock::now() < *retryDuplicationAt) return false;
    const bool again = retryDuplicationAt.has_value();
    std::string why;
    // Wine has no desktop duplication; asking costs it a Direct3D device.
    if (win32::UnderWine())
      why = "Wine has none";
    else
      duplication = win32::DesktopDuplication::Open(why);
    if (!duplication) {
      if (!again) {
        // Nothing there to begin with: GDI for the whole take.
        duplicationRefused = true;
        LogLine("Screen grabs: GDI (no desktop duplication: " + why + ")");
      }
      retryDuplicationAt = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      return false;
    }
    LogLine("Screen grabs: the desktop duplication of " + std::to_string(duplication->OutputCount()) +
            (duplication->OutputCount() == 1 ? " monitor" : " monitors") +
            (again ? ", open again" : ""));
    retryDuplicationAt.reset();
    return true;
  }

  std::optional<CursorImage> GdiCursor() {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    if (!GetCursorInfo(&info) || !(info.flags & CURSOR_SHOWING) || !info.hCursor)
      return std::nullopt;
    if (info.hCursor != cachedHandle || cached.argb.empty()) {
      if (!Describe(info.hCursor)) return std::nullopt;
    }
    CursorImage cursor = cached;
    cursor.x = info.ptScreenPos.x - hotX;
    cursor.y = info.ptScreenPos.y - hotY;
    return cursor;
  }

 private:
  // The picture of a cursor handle, kept while the handle stays the same
  // (the pointer moves far more often than it changes shape).
  bool Describe(HCURSOR handle) {
    ICONINFO icon{};
    if (!GetIconInfo(handle, &icon)) return false;
    BITMAP mask{};
    GetObject(icon.hbmMask, sizeof mask, &mask);
    const int width = mask.bmWidth;
    // A mask cursor's mask holds the AND half above the XOR half.
    const int height = icon.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
    hotX = static_cast<int>(icon.xHotspot);
    hotY = static_cast<int>(icon.yHotspot);
    if (icon.hbmColor) DeleteObject(icon.hbmColor);
    if (icon.hbmMask) DeleteObject(icon.hbmMask);
    if (width <= 0 || height <= 0) return false;
    cached = CursorImage();
    cached.width = width;
    cached.height = height;
    const bool drawn = CursorPixels(handle, cursorOnBlack, cursorOnWhite, cached);
    cachedHandle = drawn ? handle : nullptr;
    return drawn;
  }

  HDC screen;
  DibSection grab;
  DibSection cursorOnBlack, cursorOnWhite;
  Rect desktop;
  HCURSOR cachedHandle = nullptr;
  CursorImage cached;
  int hotX = 0, hotY = 0;
  // A recording's grabs (the grabber's thread alone).
  std::unique_ptr<win32::DesktopDuplication> duplication;
  bool duplicationRefused = false;
  std::optional<std::chrono::steady_clock::time_point> retryDuplicationAt;
  bool pointerFromDuplication = false;
  std::vector<uint8_t> composed;
  std::unique_ptr<win32::TakeTiming> takeTiming;
};

}  // namespace

std::unique_ptr<ScreenConnection> ScreenConnection::Open() {
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  return std::make_unique<WindowsScreen>(screen);
}

}  // namespace platform
