/* Time from a program's start to its icon docked in the notification area:
 *   dock_time <class> <log> <command...>
 * Starts the command (an argument vector; its output into <log>) and waits
 * until a window of the class (WM_CLASS, either part, any letter case) that
 * carries _XEMBED_INFO, at most 32x32 pixels, is mapped inside another
 * window (the tray host reparents the icons it docks). Prints
 * "docked_ms=<ms> pid=<pid>" (docked_ms=- when that did not happen within
 * 30 s) and ends, leaving the program running. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

/* Windows vanish between an event and a question about them. */
static int IgnoreErrors(Display* d, XErrorEvent* e) { return (void)d, (void)e, 0; }

static int OfClass(Display* d, Window w, const char* wanted) {
  XClassHint hint = {NULL, NULL};
  if (!XGetClassHint(d, w, &hint)) return 0;
  const int match = (hint.res_name && strcasecmp(hint.res_name, wanted) == 0) ||
                    (hint.res_class && strcasecmp(hint.res_class, wanted) == 0);
  XFree(hint.res_name);
  XFree(hint.res_class);
  return match;
}

static int Embedded(Display* d, Window w) {
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = NULL;
  const Atom info = XInternAtom(d, "_XEMBED_INFO", False);
  if (XGetWindowProperty(d, w, info, 0, 2, False, AnyPropertyType, &type, &format, &items, &after,
                         &data) != Success)
    return 0;
  XFree(data);
  return type != None;
}

/* The icon, docked: ours, embedded, small, mapped inside another window. */
static int Docked(Display* d, Window w, const char* wanted) {
  XWindowAttributes a;
  Window root, parent, *children = NULL;
  unsigned count;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width > 32 || a.height > 32)
    return 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
  XFree(children);
  return parent != root && OfClass(d, w, wanted) && Embedded(d, w);
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: dock_time <class> <log> <command...>\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) return 1;
  XSetErrorHandler(IgnoreErrors);
  const Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);

  const double start = Now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int log = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (log >= 0) dup2(log, 1), dup2(log, 2), close(log);
    close(ConnectionNumber(d));
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  double docked = -1;
  while (docked < 0 && Now() - start < 30) {
    if (!XPending(d)) {
      struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, 100);
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    Window w = None;
    if (e.type == ReparentNotify && e.xreparent.parent != root) {
      /* Taken from the root into another window: follow it from now on, and
       * look at once in case it was mapped before the events were asked for. */
      w = e.xreparent.window;
      XSelectInput(d, w, StructureNotifyMask);
    } else if (e.type == MapNotify || e.type == ConfigureNotify) {
      w = e.type == MapNotify ? e.xmap.window : e.xconfigure.window;
    }
    if (w != None && Docked(d, w, argv[1])) docked = Now() - start;
  }
  if (docked >= 0)
    printf("docked_ms=%.1f pid=%d\n", docked * 1000, (int)pid);
  else
    printf("docked_ms=- pid=%d\n", (int)pid);
  return 0;
}
