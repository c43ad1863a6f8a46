/* A window of known, scrollable content for the scrolling capture's tests:
 * a fixed header band, a tall page under it and a fixed footer band. The
 * wheel (buttons 4 and 5) and the keys Up, Down, Page_Up, Page_Down, Home
 * and End scroll the page; the page is the same in every run.
 *
 *   scroll_page [--title T] [--x X] [--y Y] [--width W] [--view H]
 *               [--page H] [--header H] [--footer H] [--kind text|picture]
 *               [--notch ROWS] [--smooth FRAMES] [--caret] [--animate]
 *               [--reference] [--keys-only]
 *
 * --view is the height of the page's part the window shows; --reference
 * shows the whole page (the window is header + page + footer tall), for a
 * picture to compare a capture with. --smooth spreads each scroll over
 * that many pictures, 16 ms apart; --caret blinks a text caret in the page
 * every 500 ms; --animate changes a 96x64 area of the page every 100 ms;
 * --keys-only leaves the wheel unanswered, as some programs do.
 * Prints "shown" once the window is on the screen and "offset N" whenever
 * the page moves. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

static int width = 600, view = 400, page = 3000, header = 40, footer = 24;
static int notch = 54, smooth = 1, caret = 0, animate = 0, reference = 0, picture = 0;
static int keysOnly = 0;
static int x0 = 40, y0 = 40;
static const char* title = "scroll page";

static Display* d;
static Window w;
static GC gc;
static Pixmap content, top, bottom;
static int offset = 0, target = 0, framesLeft = 0;
static int caretOn = 1;
static unsigned animation = 0;

static long long NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static unsigned long Rgb(unsigned r, unsigned g, unsigned b) {
  return ((r & 255) << 16) | ((g & 255) << 8) | (b & 255);
}

static uint32_t Hash(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352d;
  v ^= v >> 15;
  v *= 0x846ca68b;
  v ^= v >> 16;
  return v;
}

/* A picture no two rows of which are alike: soft gradients with blocks of
 * noise of several sizes, as a photograph has. */
static void DrawPicture(Pixmap p, int h) {
  XImage* img = XCreateImage(d, DefaultVisual(d, DefaultScreen(d)), DefaultDepth(d, DefaultScreen(d)),
                             ZPixmap, 0, malloc((size_t)width * 4 * 64), width, 64, 32, 0);
  for (int band = 0; band < h; band += 64) {
    for (int y = 0; y < 64; ++y) {
      int py = band + y;
      for (int x = 0; x < width; ++x) {
        uint32_t n1 = Hash((uint32_t)(x / 16) * 7919u + (uint32_t)(py / 16) * 104729u);
        uint32_t n2 = Hash((uint32_t)x * 31u + (uint32_t)py * 2654435761u);
        unsigned r = (unsigned)(x * 255 / width + (n1 & 63)) & 255;
        unsigned g = (unsigned)((py * 3) % 256 + ((n1 >> 8) & 31) + (n2 & 7)) & 255;
        unsigned b = (unsigned)(128 + ((py / 3 + x / 5) % 96) + ((n2 >> 8) & 15)) & 255;
        XPutPixel(img, x, y, Rgb(r, g, b));
      }
    }
    XPutImage(d, p, gc, img, 0, 0, 0, band, width, band + 64 <= h ? 64 : h - band);
  }
  XDestroyImage(img);
}

/* Numbered lines of text, with a coloured mark on every seventh line. */
static void DrawText(Pixmap p, int h) {
  XSetForeground(d, gc, Rgb(255, 255, 255));
  XFillRectangle(d, p, gc, 0, 0, (unsigned)width, (unsigned)h);
  char line[160];
  for (int n = 1, y = 16; y < h; ++n, y += 18) {
    snprintf(line, sizeof line, "%04d  The quick brown fox jumps over the lazy dog, line %d of the page.",
             n, n);
    XSetForeground(d, gc, Rgb(20, 20, 30));
    XDrawString(d, p, gc, 8, y, line, (int)strlen(line));
    if (n % 7 == 0) {
      XSetForeground(d, gc, Rgb((unsigned)(n * 37), (unsigned)(n * 91), (unsigned)(n * 53)));
      XFillRectangle(d, p, gc, width - 60 - (n % 5) * 20, y - 11, 40, 12);
    }
  }
}

static void DrawBand(Pixmap p, int h, unsigned long colour, const char* label) {
  XSetForeground(d, gc, colour);
  XFillRectangle(d, p, gc, 0, 0, (unsigned)width, (unsigned)h);
  XSetForeground(d, gc, Rgb(250, 250, 250));
  XDrawString(d, p, gc, 10, h / 2 + 4, label, (int)strlen(label));
  XSetForeground(d, gc, Rgb(200, 120, 40));
  XFillRectangle(d, p, gc, width - 80, h / 4, 60, (unsigned)(h / 2));
}

static void Paint(void) {
  XCopyArea(d, top, w, gc, 0, 0, (unsigned)width, (unsigned)header, 0, 0);
  XCopyArea(d, content, w, gc, 0, offset, (unsigned)width, (unsigned)view, 0, header);
  XCopyArea(d, bottom, w, gc, 0, 0, (unsigned)width, (unsigned)footer, 0, header + view);
  if (caret && caretOn) {
    int cy = header + 5 * 18 + 3 - offset;  /* after the text of line 5 */
    if (cy >= header && cy + 14 <= header + view) {
      XSetForeground(d, gc, Rgb(0, 0, 0));
      XFillRectangle(d, w, gc, 400, cy, 2, 14);
    }
  }
  if (animate) {
    int ay = header + 300 - offset;
    if (ay >= header && ay + 64 <= header + view) {
      XSetForeground(d, gc, Rgb(animation * 40, 255 - animation * 25, animation * 70));
      XFillRectangle(d, w, gc, 150, ay, 96, 64);
    }
  }
  XFlush(d);
}

static void ScrollBy(int rows) {
  target += rows;
  if (target < 0) target = 0;
  if (target > page - view) target = page - view;
  framesLeft = smooth;
}

/* One picture of a scroll: all of it, or a share of what is left. */
static int Advance(void) {
  if (offset == target || framesLeft <= 0) return 0;
  int gap = target - offset;
  int move = framesLeft > 1 ? gap / framesLeft : gap;
  if (move == 0) move = gap > 0 ? 1 : -1;
  offset += move;
  --framesLeft;
  if (framesLeft == 0) offset = target;
  printf("offset %d\n", offset);
  fflush(stdout);
  return 1;
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : "0";
    if (!strcmp(a, "--title")) title = v, ++i;
    else if (!strcmp(a, "--x")) x0 = atoi(v), ++i;
    else if (!strcmp(a, "--y")) y0 = atoi(v), ++i;
    else if (!strcmp(a, "--width")) width = atoi(v), ++i;
    else if (!strcmp(a, "--view")) view = atoi(v), ++i;
    else if (!strcmp(a, "--page")) page = atoi(v), ++i;
    else if (!strcmp(a, "--header")) header = atoi(v), ++i;
    else if (!strcmp(a, "--footer")) footer = atoi(v), ++i;
    else if (!strcmp(a, "--kind")) picture = !strcmp(v, "picture"), ++i;
    else if (!strcmp(a, "--notch")) notch = atoi(v), ++i;
    else if (!strcmp(a, "--smooth")) smooth = atoi(v) > 0 ? atoi(v) : 1, ++i;
    else if (!strcmp(a, "--caret")) caret = 1;
    else if (!strcmp(a, "--animate")) animate = 1;
    else if (!strcmp(a, "--reference")) reference = 1;
    else if (!strcmp(a, "--keys-only")) keysOnly = 1;
    else {
      fprintf(stderr, "scroll_page: unknown option %s\n", a);
      return 2;
    }
  }
  if (reference || view > page) view = page;
  d = XOpenDisplay(NULL);
  if (!d) return 1;
  const int height = header + view + footer;
  w = XCreateSimpleWindow(d, DefaultRootWindow(d), x0, y0, (unsigned)width, (unsigned)height, 0, 0,
                          Rgb(255, 255, 255));
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = USPosition | PPosition | PMinSize | PMaxSize;
  hints->x = x0, hints->y = y0;
  hints->min_width = hints->max_width = width;
  hints->min_height = hints->max_height = height;
  XSetWMNormalHints(d, w, hints);
  XFree(hints);
  XStoreName(d, w, title);
  XClassHint cls = {"scroll_page", "ScrollPage"};
  XSetClassHint(d, w, &cls);
  Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, w, &deleteWindow, 1);
  gc = XCreateGC(d, w, 0, NULL);
  XFontStruct* font = XLoadQueryFont(d, "fixed");
  if (font) XSetFont(d, gc, font->fid);
  const int depth = DefaultDepth(d, DefaultScreen(d));
  content = XCreatePixmap(d, w, (unsigned)width, (unsigned)page, (unsigned)depth);
  top = XCreatePixmap(d, w, (unsigned)width, (unsigned)(header > 0 ? header : 1), (unsigned)depth);
  bottom = XCreatePixmap(d, w, (unsigned)width, (unsigned)(footer > 0 ? footer : 1), (unsigned)depth);
  if (picture)
    DrawPicture(content, page);
  else
    DrawText(content, page);
  DrawBand(top, header, Rgb(30, 60, 120), "HEADER - stays at the top");
  DrawBand(bottom, footer, Rgb(90, 90, 90), "FOOTER - stays at the bottom");
  XSelectInput(d, w, ExposureMask | ButtonPressMask | KeyPressMask | StructureNotifyMask);
  XMapWindow(d, w);
  XSync(d, False);

  int shown = 0;
  long long nextCaret = NowMs() + 500, nextAnimation = NowMs() + 100, nextFrame = 0;
  for (;;) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == Expose && e.xexpose.count == 0) {
        Paint();
        if (!shown) {
          shown = 1;
          printf("shown\n");
          fflush(stdout);
        }
      } else if (e.type == ButtonPress && !reference && !keysOnly) {
        if (e.xbutton.button == 4) ScrollBy(-notch);
        if (e.xbutton.button == 5) ScrollBy(notch);
      } else if (e.type == KeyPress && !reference) {
        KeySym key = XLookupKeysym(&e.xkey, 0);
        if (key == XK_Down) ScrollBy(notch);
        if (key == XK_Up) ScrollBy(-notch);
        if (key == XK_Next) ScrollBy(view * 9 / 10);
        if (key == XK_Prior) ScrollBy(-view * 9 / 10);
        if (key == XK_Home) ScrollBy(-page);
        if (key == XK_End) ScrollBy(page);
      } else if (e.type == ClientMessage && (Atom)e.xclient.data.l[0] == deleteWindow) {
        return 0;
      }
    }
    long long now = NowMs();
    if (offset != target && now >= nextFrame) {
      if (Advance()) Paint();
      nextFrame = now + 16;
    }
    if (caret && now >= nextCaret) {
      caretOn = !caretOn;
      nextCaret = now + 500;
      Paint();
    }
    if (animate && now >= nextAnimation) {
      animation = (animation + 1) % 7;
      nextAnimation = now + 100;
      Paint();
    }
    fd_set in;
    FD_ZERO(&in);
    FD_SET(ConnectionNumber(d), &in);
    struct timeval wait = {0, 8000};
    select(ConnectionNumber(d) + 1, &in, NULL, NULL, &wait);
  }
}
