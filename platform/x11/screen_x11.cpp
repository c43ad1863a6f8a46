// X11 screen access: MIT-SHM grabs of the root window (plain XGetImage when
// the extension is missing), the XFixes cursor, and window queries through
// XCB so that a vanished window yields an error reply instead of Xlib's
// default handler ending the process.
#include "platform/x11/screen_x11.h"
#include "platform/screen.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/xcb.h>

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
    info.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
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
    bool whole =
        left == area.left && top == area.top && right == area.right() && bottom == area.bottom();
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
      out = {reinterpret_cast<uint8_t*>(image->data), area.width, area.height,
             image->bytes_per_line};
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
    return FrameRect(*geometry, *origin);
  }

  // Every window's requests go out together and their replies are read
  // afterwards, so the whole list costs a handful of round trips, not
  // several per window.
  std::vector<TopLevelWindow> TopLevelWindows() override {
    std::vector<xcb_window_t> clients = StackingList();
    // The list runs bottom to top; callers want the topmost first.
    std::reverse(clients.begin(), clients.end());
    std::vector<xcb_window_t> frames = FramesOf(clients);
    const Atoms& atom = InternedAtoms();
    struct Pending {
      xcb_get_geometry_cookie_t geometry;
      xcb_translate_coordinates_cookie_t origin;
      xcb_get_window_attributes_cookie_t attributes;
      xcb_get_property_cookie_t netName, name;
    };
    std::vector<Pending> pending(clients.size());
    for (size_t i = 0; i < clients.size(); ++i) {
      if (frames[i] == XCB_NONE) continue;
      Pending& p = pending[i];
      p.geometry = xcb_get_geometry(connection, frames[i]);
      p.origin = xcb_translate_coordinates(connection, frames[i], root, 0, 0);
      p.attributes = xcb_get_window_attributes(connection, frames[i]);
      p.netName =
          xcb_get_property(connection, 0, clients[i], atom.netWmName, atom.utf8String, 0, 1024);
      p.name =
          xcb_get_property(connection, 0, clients[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 1024);
    }
    std::vector<TopLevelWindow> result;
    result.reserve(clients.size());
    for (size_t i = 0; i < clients.size(); ++i) {
      if (frames[i] == XCB_NONE) continue;
      Pending& p = pending[i];
      // Every reply is taken, also after a failure, or it would stay queued.
      XcbReply<xcb_get_geometry_reply_t> geometry(Reply(xcb_get_geometry_reply, p.geometry));
      XcbReply<xcb_translate_coordinates_reply_t> origin(
          Reply(xcb_translate_coordinates_reply, p.origin));
      XcbReply<xcb_get_window_attributes_reply_t> attributes(
          Reply(xcb_get_window_attributes_reply, p.attributes));
      XcbReply<xcb_get_property_reply_t> netName(Reply(xcb_get_property_reply, p.netName));
      XcbReply<xcb_get_property_reply_t> name(Reply(xcb_get_property_reply, p.name));
      if (!geometry || !origin) continue;
      TopLevelWindow w;
      w.id = clients[i];
      w.frame = FrameRect(*geometry, *origin);
      w.visible = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      w.title = PropertyText(netName.get());
      if (w.title.empty()) w.title = PropertyText(name.get());
      result.push_back(std::move(w));
    }
    return result;
  }

  std::unique_ptr<TopLevelWindowWatch> WatchTopLevelWindows() override;

  // Whether the top-level windows may have changed since the last call.
  // Reads what the display has already sent, without a round trip.
  bool WindowsChanged() {
    bool changed = false;
    const Atoms& atom = InternedAtoms();
    Display* dpy = display.get();
    while (XPending(dpy) > 0) {
      XEvent event;
      XNextEvent(dpy, &event);
      if (event.type == PropertyNotify) {
        // Of the root's properties only the window lists matter (the active
        // window, for one, changes with every click).
        Atom name = event.xproperty.atom;
        if (name == atom.clientListStacking || name == atom.clientList) changed = true;
      } else {
        changed = true;
      }
    }
    return changed;
  }

  void SelectRootEvents(bool on) {
    XSelectInput(display.get(), root,
                 on ? SubstructureNotifyMask | PropertyChangeMask : NoEventMask);
    if (on) return;
    // Nothing selected any more: what is still queued is dropped.
    XSync(display.get(), True);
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

  // The frames of many clients at once, one round trip per level of nesting.
  // XCB_NONE for a client that is gone.
  std::vector<xcb_window_t> FramesOf(const std::vector<xcb_window_t>& clients) {
    std::vector<xcb_window_t> current = clients, frames(clients.size(), XCB_NONE);
    std::vector<size_t> open(clients.size());
    for (size_t i = 0; i < open.size(); ++i) open[i] = i;
    std::vector<xcb_query_tree_cookie_t> cookies;
    for (int depth = 0; depth < 16 && !open.empty(); ++depth) {
      cookies.clear();
      for (size_t i : open) cookies.push_back(xcb_query_tree(connection, current[i]));
      std::vector<size_t> deeper;
      for (size_t k = 0; k < open.size(); ++k) {
        size_t i = open[k];
        XcbReply<xcb_query_tree_reply_t> tree(Reply(xcb_query_tree_reply, cookies[k]));
        if (!tree) continue;
        if (tree->parent == root || tree->parent == XCB_NONE) {
          frames[i] = current[i];
        } else {
          current[i] = tree->parent;
          deeper.push_back(i);
        }
      }
      open.swap(deeper);
    }
    for (size_t i : open) frames[i] = current[i];
    return frames;
  }

  static Rect FrameRect(const xcb_get_geometry_reply_t& geometry,
                        const xcb_translate_coordinates_reply_t& origin) {
    int border = geometry.border_width;
    return Rect{origin.dst_x - border, origin.dst_y - border, geometry.width + 2 * border,
                geometry.height + 2 * border};
  }

  static std::string PropertyText(const xcb_get_property_reply_t* reply) {
    if (!reply || xcb_get_property_value_length(reply) <= 0) return std::string();
    return std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                       xcb_get_property_value_length(reply));
  }

  // A reply, or null when the request failed (the error is dropped).
  template <typename ReplyFn, typename Cookie>
  auto Reply(ReplyFn fn, Cookie cookie) -> decltype(fn(nullptr, cookie, nullptr)) {
    xcb_generic_error_t* error = nullptr;
    auto reply = fn(connection, cookie, &error);
    std::free(error);
    return reply;
  }

  struct Atoms {
    xcb_atom_t clientListStacking = XCB_NONE, clientList = XCB_NONE, netWmName = XCB_NONE,
               utf8String = XCB_NONE;
  };

  // Interned once per connection, all in one round trip.
  const Atoms& InternedAtoms() {
    if (atomsInterned) return atoms;
    const char* names[] = {"_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST", "_NET_WM_NAME",
                           "UTF8_STRING"};
    xcb_atom_t* slots[] = {&atoms.clientListStacking, &atoms.clientList, &atoms.netWmName,
                           &atoms.utf8String};
    xcb_intern_atom_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i)
      cookies[i] =
          xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    for (int i = 0; i < 4; ++i) {
      XcbReply<xcb_intern_atom_reply_t> reply(Reply(xcb_intern_atom_reply, cookies[i]));
      *slots[i] = reply ? reply->atom : XCB_NONE;
    }
    atomsInterned = true;
    return atoms;
  }

  std::vector<xcb_window_t> WindowListProperty(xcb_atom_t atom) {
    std::vector<xcb_window_t> list;
    if (atom == XCB_NONE) return list;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom, XCB_ATOM_WINDOW, 0, 4096),
        nullptr));
    if (!reply || reply->format != 32) return list;
    auto* ids = static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()));
    list.assign(ids, ids + xcb_get_property_value_length(reply.get()) / 4);
    return list;
  }

  std::vector<xcb_window_t> StackingList() {
    std::vector<xcb_window_t> list = WindowListProperty(InternedAtoms().clientListStacking);
    if (!list.empty()) return list;
    // No EWMH window manager: the root's children, bottom to top.
    XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree) return list;
    xcb_window_t* children = xcb_query_tree_children(tree.get());
    list.assign(children, children + xcb_query_tree_children_length(tree.get()));
    return list;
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
  Atoms atoms;
  bool atomsInterned = false;
};

class X11WindowWatch : public TopLevelWindowWatch {
 public:
  explicit X11WindowWatch(X11Screen& screen) : screen(screen) {
    // Selected before the first listing goes out, so that every change the
    // listing does not see yet is reported afterwards.
    screen.SelectRootEvents(true);
  }
  ~X11WindowWatch() override { screen.SelectRootEvents(false); }

  const std::vector<TopLevelWindow>& Windows() override {
    // Reading the events first: whatever they report is older than the list
    // made next.
    if (screen.WindowsChanged() || !listed) {
      windows = screen.TopLevelWindows();
      listed = true;
    }
    return windows;
  }

 private:
  X11Screen& screen;
  std::vector<TopLevelWindow> windows;
  bool listed = false;
};

std::unique_ptr<TopLevelWindowWatch> X11Screen::WatchTopLevelWindows() {
  return std::make_unique<X11WindowWatch>(*this);
}

}  // namespace

std::unique_ptr<ScreenConnection> OpenX11Screen() {
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) return nullptr;
  return std::make_unique<X11Screen>(std::move(display));
}

}  // namespace platform
