/* Fills the screen with moving content for the recording benchmark: a
 * window whose stripes and block move every <period> ms. Arguments:
 * [period-ms [x y width height]]; 40 ms and the whole screen when absent. */
#include <X11/Xlib.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  int period = argc > 1 ? atoi(argv[1]) : 40;
  if (period <= 0) period = 40;
  Display* d = XOpenDisplay(NULL);
  if (!d) return 1;
  int s = DefaultScreen(d);
  int x = 0, y = 0, w = DisplayWidth(d, s), h = DisplayHeight(d, s);
  if (argc > 5) {
    x = atoi(argv[2]), y = atoi(argv[3]), w = atoi(argv[4]), h = atoi(argv[5]);
    if (w <= 0 || h <= 0) return 2;
  }
  XSetWindowAttributes a = {0};
  a.override_redirect = True;
  a.background_pixel = BlackPixel(d, s);
  Window win = XCreateWindow(d, RootWindow(d, s), x, y, w, h, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(d, win);
  GC gc = XCreateGC(d, win, 0, NULL);
  for (unsigned long frame = 0;; ++frame) {
    for (int i = 0; i < 16; ++i) {
      XSetForeground(d, gc, (unsigned long)((i * 0x101010 + frame * 0x030507) & 0xffffff));
      XFillRectangle(d, win, gc, 0, i * h / 16, w, h / 16 + 1);
    }
    XSetForeground(d, gc, 0xffffff);
    XFillRectangle(d, win, gc, (int)(frame * 17 % (unsigned long)w), h / 3, 160, 160);
    XSync(d, False);
    usleep(period * 1000);
  }
}
