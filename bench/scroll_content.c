/* Screen content for the recording benchmarks whose every picture is known:
 * a window that scrolls a tall picture at a steady rate, as a terminal
 * scrolling a log or a browser scrolling a page do, with the step number in
 * a strip at its top left corner (bench/scroll_page.h).
 *   scroll_content <page.ppm> <step-ms> <pixels-a-second> <quantum> [x y width height]
 * The window covers the whole screen unless a rectangle is given; the
 * picture is as wide as the window, and its last window's height of rows
 * repeat its first. Each step is drawn while the server is grabbed, so that
 * a screen grab sees either the whole step before or the whole step after,
 * never half of each. The pointer is hidden over the window. Prints "shown"
 * once the first step is on the screen, and when ended (SIGTERM, SIGINT)
 * "steps=<drawn> per_second=<rate> skipped=<steps never drawn>" on standard
 * error: a busy X server shows fewer pictures than the steps. */
#include "scroll_page.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <time.h>

static volatile sig_atomic_t stopping;
static void Stop(int sig) { (void)sig, stopping = 1; }

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static void SleepUntil(double when) {
  struct timespec t;
  t.tv_sec = (time_t)when;
  t.tv_nsec = (long)((when - t.tv_sec) * 1e9);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, NULL) != 0 && !stopping) {
  }
}

/* The picture in a pixmap of the server's, so that a step is one copy there. */
static Pixmap UploadPage(Display* d, Window win, GC gc, const struct Page* page) {
  const int s = DefaultScreen(d);
  Pixmap pixmap = XCreatePixmap(d, win, page->width, page->height, DefaultDepth(d, s));
  const int band = 256;
  uint32_t* pixels = malloc((size_t)page->width * band * 4);
  if (!pixels) return None;
  XImage* image = XCreateImage(d, DefaultVisual(d, s), DefaultDepth(d, s), ZPixmap, 0,
                               (char*)pixels, page->width, band, 32, 0);
  for (int top = 0; top < page->height; top += band) {
    const int rows = page->height - top < band ? page->height - top : band;
    const unsigned char* rgb = page->rgb + (size_t)top * page->width * 3;
    for (size_t i = 0; i < (size_t)page->width * rows; ++i)
      pixels[i] = (uint32_t)rgb[i * 3] << 16 | (uint32_t)rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2];
    XPutImage(d, pixmap, gc, image, 0, 0, 0, top, page->width, rows);
  }
  XDestroyImage(image); /* frees pixels */
  XSync(d, False);
  return pixmap;
}

static void DrawStep(Display* d, Window win, GC gc, GC white, GC black, Pixmap pixmap,
                     const struct ScrollMotion* m, int w, int h, long long n) {
  XRectangle on[2 * kMarkBits], off[2 * kMarkBits];
  int ons = 0, offs = 0;
  for (int row = 0; row < 2; ++row) {
    for (int bit = 0; bit < kMarkBits; ++bit) {
      XRectangle r = {(short)(bit * kMarkBlock), (short)(row * kMarkBlock), kMarkBlock, kMarkBlock};
      if (mark_white((unsigned)n, row, bit))
        on[ons++] = r;
      else
        off[offs++] = r;
    }
  }
  XGrabServer(d);
  XCopyArea(d, pixmap, win, gc, 0, (int)scroll_offset(m, n), w, h, 0, 0);
  XFillRectangles(d, win, white, on, ons);
  XFillRectangles(d, win, black, off, offs);
  XUngrabServer(d);
  XSync(d, False);
}

int main(int argc, char** argv) {
  struct ScrollMotion motion;
  struct Page page;
  if (argc < 5 || !parse_motion(&motion, argv[2], argv[3], argv[4])) {
    fprintf(stderr,
            "usage: scroll_content <page.ppm> <step-ms> <pixels-a-second> <quantum> [x y w h]\n");
    return 2;
  }
  if (!read_page(argv[1], &page)) {
    fprintf(stderr, "scroll_content: cannot read %s\n", argv[1]);
    return 1;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) return 1;
  const int s = DefaultScreen(d);
  Visual* visual = DefaultVisual(d, s);
  if (DefaultDepth(d, s) != 24 || visual->red_mask != 0xff0000 || visual->blue_mask != 0xff) {
    fprintf(stderr, "scroll_content: the screen is not 24-bit RGB\n");
    return 1;
  }
  int x = 0, y = 0, w = DisplayWidth(d, s), h = DisplayHeight(d, s);
  if (argc > 8) x = atoi(argv[5]), y = atoi(argv[6]), w = atoi(argv[7]), h = atoi(argv[8]);
  if (page.width != w || page.height <= h || w < MARK_WIDTH || h <= MARK_HEIGHT) {
    fprintf(stderr, "scroll_content: a %dx%d picture does not fit a %dx%d window\n", page.width,
            page.height, w, h);
    return 1;
  }
  motion.period = page.height - h;

  XSetWindowAttributes a;
  memset(&a, 0, sizeof a);
  a.override_redirect = True;
  a.background_pixel = BlackPixel(d, s);
  Window win = XCreateWindow(d, RootWindow(d, s), x, y, w, h, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  /* An empty pointer: a recorder that draws the pointer draws nothing here. */
  Pixmap empty = XCreatePixmap(d, win, 1, 1, 1);
  XColor none;
  memset(&none, 0, sizeof none);
  XDefineCursor(d, win, XCreatePixmapCursor(d, empty, empty, &none, &none, 0, 0));
  GC gc = XCreateGC(d, win, 0, NULL);
  GC white = XCreateGC(d, win, 0, NULL), black = XCreateGC(d, win, 0, NULL);
  XSetForeground(d, white, 0xffffff);
  XSetForeground(d, black, 0);
  Pixmap pixmap = UploadPage(d, win, gc, &page);
  free(page.rgb);
  if (pixmap == None) return 1;
  XMapRaised(d, win);
  XWarpPointer(d, None, win, 0, 0, 0, 0, w / 2, h / 2);

  signal(SIGTERM, Stop);
  signal(SIGINT, Stop);
  const double step = motion.step_ms / 1000.0, start = Now();
  long long last = -1, drawn = 0, skipped = 0;
  while (!stopping) {
    const double now = Now();
    const long long n = (long long)((now - start) / step);
    if (n != last) {
      if (last >= 0) skipped += n - last - 1;
      DrawStep(d, win, gc, white, black, pixmap, &motion, w, h, n);
      if (last < 0) {
        printf("shown\n");
        fflush(stdout);
      }
      last = n;
      ++drawn;
    }
    SleepUntil(start + (n + 1) * step);
  }
  const double elapsed = Now() - start;
  fprintf(stderr, "steps=%lld per_second=%.1f skipped=%lld\n", drawn,
          elapsed > 0 ? drawn / elapsed : 0, skipped);
  XCloseDisplay(d);
  return 0;
}
