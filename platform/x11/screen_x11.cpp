// X11 screen access: MIT-SHM grabs of the root window (plain XGetImage when
// the extension is missing), the XFixes cursor, and window queries through
// XCB so that a vanished window yields an error reply instead of Xlib's
// default handler ending the process.
#include "platform/screen.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <xcb/xcb.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform {

bool InitThreads() { return XInitThreads() != 0; }

namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

template <typename T>
struct FreeDeleter {
  void operator()(T* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter<T>>;

// A shared-memory image of one size, attached to the connection.
class ShmImage {
 public:
  ShmImage(Display* display, int width, int height) : display(display) {
    int screen = DefaultScreen(display);
    image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                            ZPixmap, nullptr, &info, width, height);
    if (!image) return;
    info.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    if (info.shmid < 0) return;
    info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
    if (info.shmaddr == reinterpret_cast<char*>(-1)) {
      info.shmaddr = image->data = nullptr;
      return;
    }
    info.readOnly = False;
    attached = XShmAttach(display, &info);
    XSync(display, False);
    // Marked for removal now; it goes away when the last user detaches.
    shmctl(info.shmid, IPC_RMID, nullptr);
  }
  ~ShmImage() {
    if (attached) XShmDetach(display, &info);
    if (info.shmaddr) shmdt(info.shmaddr);
    if (image) {
      image->data = nullptr;
      XDestroyImage(image);
    }
  }
  bool Ok() const { return attached && image; }
  XImage* Get() const { return image; }

 private:
  Display* display;
  XShmSegmentInfo info{};
  XImage* image = nullptr;
  bool attached = false;
};

void CopyImage(const XImage* image, int dx, int dy, Picture& out) {
  const int rowBytes = image->width * 4;
  for (int y = 0; y < image->height; ++y) {
    const char* src = image->data + static_cast<size_t>(y) * image->bytes_per_line;
    std::memcpy(out.Row(dy + y) + dx * 4, src, rowBytes);
  }
}

class X11Screen : public ScreenConnection {
 public:
  explicit X11Screen(DisplayPtr d) : display(std::move(d)) {
    Display* dpy = display.get();
    root = DefaultRootWindow(dpy);
    width = DisplayWidth(dpy, DefaultScreen(dpy));
    height = DisplayHeight(dpy, DefaultScreen(dpy));
    haveShm = XShmQueryExtension(dpy) && DefaultDepth(dpy, DefaultScreen(dpy)) >= 24;
    int eventBase, errorBase;
    haveFixes = XFixesQueryExtension(dpy, &eventBase, &errorBase);
    connection = XGetXCBConnection(dpy);
  }

  int ScreenWidth() const override { return width; }
  int ScreenHeight() const override { return height; }

  bool Grab(const Rect& area, Picture& out) override {
    if (area.width <= 0 || area.height <= 0) return false;
    out.width = area.width;
    out.height = area.height;
    out.stride = area.width * 4;
    out.pixels.resize(static_cast<size_t>(out.stride) * out.height);
    int left = std::max(area.left, 0), top = std::max(area.top, 0);
    int right = std::min(area.right(), width), bottom = std::min(area.bottom(), height);
    bool whole = left == area.left && top == area.top && right == area.right() && bottom == area.bottom();
    if (!whole) std::fill(out.pixels.begin(), out.pixels.end(), 0);
    if (right <= left || bottom <= top) return true;  // entirely off screen: black
    int w = right - left, h = bottom - top;
    if (haveShm && GrabShm(left, top, w, h, area, out)) return true;
    XImage* image = XGetImage(display.get(), root, left, top, w, h, AllPlanes, ZPixmap);
    if (!image) return false;
    bool ok = image->bits_per_pixel == 32;
    if (ok) CopyImage(image, left - area.left, top - area.top, out);
    XDestroyImage(image);
    return ok;
  }

  bool GrabInPlace(const Rect& area, PictureView& out) override {
    bool onScreen = area.left >= 0 && area.top >= 0 && area.right() <= width &&
                    area.bottom() <= height && area.width > 0 && area.height > 0;
    if (onScreen && haveShm && ShmOfSize(area.width, area.height) &&
        XShmGetImage(display.get(), root, shm->Get(), area.left, area.top, AllPlanes) &&
        shm->Get()->bits_per_pixel == 32) {
      XImage* image = shm->Get();
      out = {reinterpret_cast<uint8_t*>(image->data), area.width, area.height, image->bytes_per_line};
      return true;
    }
    if (!Grab(area, ownPicture)) return false;
    out = {ownPicture.pixels.data(), ownPicture.width, ownPicture.height, ownPicture.stride};
    return true;
  }

  std::optional<CursorImage> Cursor() override {
    if (!haveFixes) return std::nullopt;
    XFixesCursorImage* image = XFixesGetCursorImage(display.get());
    if (!image) return std::nullopt;
    CursorImage cursor;
    cursor.x = image->x - image->xhot;
    cursor.y = image->y - image->yhot;
    cursor.width = image->width;
    cursor.height = image->height;
    size_t count = static_cast<size_t>(image->width) * image->height;
    cursor.argb.resize(count);
    // The pixel array holds one unsigned long (8 bytes on 64-bit) per pixel.
    for (size_t i = 0; i < count; ++i) cursor.argb[i] = static_cast<uint32_t>(image->pixels[i]);
    XFree(image);
    return cursor;
  }

  std::optional<Rect> WindowRect(WindowId window) override {
    if (window == 0) return std::nullopt;
    xcb_window_t frame = FrameOf(static_cast<xcb_window_t>(window));
    if (frame == XCB_NONE) return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, frame), &error));
    std::free(error);
    if (!geometry) return std::nullopt;
    error = nullptr;
    XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, frame, root, 0, 0), &error));
    std::free(error);
    if (!origin) return std::nullopt;
    int border = geometry->border_width;
    return Rect{origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
                geometry->height + 2 * border};
  }

  std::vector<TopLevelWindow> TopLevelWindows() override {
    std::vector<xcb_window_t> clients = StackingList();
    std::vector<TopLevelWindow> result;
    // The list runs bottom to top; callers want the topmost first.
    for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
      TopLevelWindow w;
      w.id = *it;
      std::optional<Rect> rect = WindowRect(*it);
      if (!rect) continue;
      w.frame = *rect;
      w.visible = IsMappedAndViewable(FrameOf(*it));
      w.title = Title(*it);
      result.push_back(w);
    }
    return result;
  }

 private:
  // A shared-memory image of the size, kept while the size stays the same.
  bool ShmOfSize(int w, int h) {
    if (shm && shmWidth == w && shmHeight == h) return true;
    shm = std::make_unique<ShmImage>(display.get(), w, h);
    shmWidth = w, shmHeight = h;
    if (shm->Ok()) return true;
    shm.reset();
    haveShm = false;
    return false;
  }

  bool GrabShm(int left, int top, int w, int h, const Rect& area, Picture& out) {
    if (!ShmOfSize(w, h)) return false;
    if (!XShmGetImage(display.get(), root, shm->Get(), left, top, AllPlanes)) return false;
    if (shm->Get()->bits_per_pixel != 32) return false;
    CopyImage(shm->Get(), left - area.left, top - area.top, out);
    return true;
  }

  // The window-manager frame of a client: its ancestor that is a child of the root.
  xcb_window_t FrameOf(xcb_window_t window) {
    xcb_window_t current = window;
    for (int depth = 0; depth < 16; ++depth) {
      xcb_generic_error_t* error = nullptr;
      XcbReply<xcb_query_tree_reply_t> tree(
          xcb_query_tree_reply(connection, xcb_query_tree(connection, current), &error));
      std::free(error);
      if (!tree) return XCB_NONE;
      if (tree->parent == root || tree->parent == XCB_NONE) return current;
      current = tree->parent;
    }
    return current;
  }

  bool IsMappedAndViewable(xcb_window_t window) {
    if (window == XCB_NONE) return false;
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), &error));
    std::free(error);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  }

  xcb_atom_t AtomNamed(const char* name) {
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
  }

  std::vector<xcb_window_t> WindowListProperty(const char* name) {
    std::vector<xcb_window_t> list;
    xcb_atom_t atom = AtomNamed(name);
    if (atom == XCB_NONE) return list;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom, XCB_ATOM_WINDOW, 0, 4096), nullptr));
    if (!reply || reply->format != 32) return list;
    auto* ids = static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()));
    list.assign(ids, ids + xcb_get_property_value_length(reply.get()) / 4);
    return list;
  }

  std::vector<xcb_window_t> StackingList() {
    std::vector<xcb_window_t> list = WindowListProperty("_NET_CLIENT_LIST_STACKING");
    if (!list.empty()) return list;
    // No EWMH window manager: the root's children, bottom to top.
    XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree) return list;
    xcb_window_t* children = xcb_query_tree_children(tree.get());
    list.assign(children, children + xcb_query_tree_children_length(tree.get()));
    return list;
  }

  std::string Title(xcb_window_t window) {
    xcb_atom_t utf8 = AtomNamed("UTF8_STRING");
    for (auto [name, type] : {std::pair<const char*, xcb_atom_t>{"_NET_WM_NAME", utf8},
                              std::pair<const char*, xcb_atom_t>{"WM_NAME", XCB_ATOM_STRING}}) {
      XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
          connection, xcb_get_property(connection, 0, window, AtomNamed(name), type, 0, 1024), nullptr));
      if (reply && xcb_get_property_value_length(reply.get()) > 0)
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
    }
    return std::string();
  }

  DisplayPtr display;
  xcb_connection_t* connection = nullptr;
  Window root = 0;
  int width = 0, height = 0;
  bool haveShm = false;
  bool haveFixes = false;
  std::unique_ptr<ShmImage> shm;
  int shmWidth = 0, shmHeight = 0;
  Picture ownPicture;  // GrabInPlace where shared memory cannot serve
};

}  // namespace

std::unique_ptr<ScreenConnection> ScreenConnection::Open() {
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) return nullptr;
  return std::make_unique<X11Screen>(std::move(display));
}

}  // namespace platform
