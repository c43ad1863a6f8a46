/*
 * Asks the window manager to activate a widget's window by sending one client message to the root
 * window of the widget's own display.
 */
#include "platform/x11/session_x11.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace platform {

bool X11RequestWindowActivation(WXWidget widget) {
  if (!widget) return false;
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(widget));
  if (!window) return false;
  GdkDisplay* display = gdk_window_get_display(window);
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);

  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.display = xdisplay;
  request.xclient.window = GDK_WINDOW_XID(window);
  request.xclient.message_type = XInternAtom(xdisplay, "_NET_ACTIVE_WINDOW", False);
  request.xclient.format = 32;
  request.xclient.data.l[0] = 2;  // source: pager (a request on the user's behalf)
  request.xclient.data.l[1] = CurrentTime;
  request.xclient.data.l[2] = 0;

  // A window destroyed meanwhile must not reach Xlib's fatal default handler.
  gdk_x11_display_error_trap_push(display);
  // The root window with both substructure masks is where a window manager listens for such
  // requests.
  Status sent = XSendEvent(xdisplay, DefaultRootWindow(xdisplay), False,
                           SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XFlush(xdisplay);
  // Popping waits for the server, so a late X error is counted here; true still says only that the
  // request went out.
  const bool failed = gdk_x11_display_error_trap_pop(display) != 0;
  return sent != 0 && !failed;
}

}  // namespace platform
