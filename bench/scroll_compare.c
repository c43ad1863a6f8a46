/* Reads a recording of bench/scroll_content back, frame by frame, and tells
 * which step of the content every frame shows (the strip of step numbers at
 * the window's corner, bench/scroll_page.h):
 *   ffmpeg -i MOVIE -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt rgb24 - |
 *     scroll_compare [--references] <page.ppm> <step-ms> <pixels-a-second> <quantum>
 *                    <screen-WxH> <frame-WxH> [x y width height]
 * (x y width height: the content window on the screen, the whole screen when
 * absent). Prints on standard error
 *   "frames=N unreadable=U distinct=D repeated=R backwards=B first_step=F last_step=L"
 * repeated: frames that show the same step as the frame before them (a
 * picture the recorder wrote again); backwards: frames that show an older
 * step than the one before (out of order).
 * With --references (the frame as large as the screen), writes for every
 * frame the window as the content drew it at the step the frame shows, as
 * rgb24 on standard output: the lossless reference, aligned picture by
 * picture with the decoded movie, for ffmpeg's ssim filter. A frame whose
 * strip does not read gets the reference of the frame before (the first,
 * of the first that reads), which the comparison then counts against it.
 *   scroll_compare --strip-height   prints the strip's height in pixels. */
#include "scroll_page.h"

enum { kUnreadable = -1 };

static int ParseSize(const char* text, int* w, int* h) {
  return sscanf(text, "%dx%d", w, h) == 2 && *w > 0 && *h > 0;
}

/* Mean of the green samples in a rectangle of an rgb24 frame. */
static double Mean(const unsigned char* frame, int stride, int x0, int y0, int x1, int y1) {
  double sum = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n) sum += frame[(size_t)y * stride + x * 3 + 1];
  return n ? sum / n : 0;
}

/* The step in the strip, or kUnreadable. `sx`, `sy`: frame pixels per screen
 * pixel; (wx, wy): the window's corner on the screen. */
static long long ReadStep(const unsigned char* frame, int fw, double sx, double sy, int wx, int wy) {
  long long n = 0;
  for (int bit = 0; bit < kMarkBits; ++bit) {
    double level[2];
    for (int row = 0; row < 2; ++row) {
      /* The middle half of the block: away from its edges, which a codec blurs. */
      const double left = wx + bit * kMarkBlock + kMarkBlock / 4.0;
      const double top = wy + row * kMarkBlock + kMarkBlock / 4.0;
      level[row] = Mean(frame, fw * 3, (int)(left * sx), (int)(top * sy),
                        (int)((left + kMarkBlock / 2.0) * sx), (int)((top + kMarkBlock / 2.0) * sy));
    }
    const double contrast = level[0] - level[1];
    if (contrast > -96 && contrast < 96) return kUnreadable;
    if (contrast > 0) n |= 1LL << bit;
  }
  return n;
}

/* The window's rows as step n shows them; the strip is the frame's own. */
static void WriteReference(const struct Page* page, const struct ScrollMotion* m, long long n,
                           int rows) {
  const size_t row_bytes = (size_t)page->width * 3;
  fwrite(page->rgb + (size_t)scroll_offset(m, n) * row_bytes, 1, (size_t)rows * row_bytes, stdout);
}

static int CompareSteps(const void* a, const void* b) {
  const long long x = *(const long long*)a, y = *(const long long*)b;
  return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--strip-height") == 0) {
    printf("%d\n", MARK_HEIGHT);
    return 0;
  }
  const int references = argc > 1 && strcmp(argv[1], "--references") == 0;
  argv += references, argc -= references;
  struct ScrollMotion motion;
  struct Page page;
  int sw, sh, fw, fh;
  if (argc < 7 || !parse_motion(&motion, argv[2], argv[3], argv[4]) ||
      !ParseSize(argv[5], &sw, &sh) || !ParseSize(argv[6], &fw, &fh)) {
    fprintf(stderr,
            "usage: scroll_compare [--references] <page.ppm> <step-ms> <pixels-a-second> <quantum> "
            "<screen-WxH> <frame-WxH> [x y width height]\n");
    return 2;
  }
  if (!read_page(argv[1], &page)) {
    fprintf(stderr, "scroll_compare: cannot read %s\n", argv[1]);
    return 1;
  }
  int wx = 0, wy = 0, ww = sw, wh = sh;
  if (argc > 10) wx = atoi(argv[7]), wy = atoi(argv[8]), ww = atoi(argv[9]), wh = atoi(argv[10]);
  if (page.width != ww || page.height <= wh || wx < 0 || wy < 0 || wx + ww > sw || wy + wh > sh) {
    fprintf(stderr, "scroll_compare: the window does not fit the screen or the picture\n");
    return 1;
  }
  if (references && (fw != sw || fh != sh)) {
    fprintf(stderr, "scroll_compare: --references needs frames of the screen's size\n");
    return 1;
  }
  motion.period = page.height - wh;
  const double sx = (double)fw / sw, sy = (double)fh / sh;
  const size_t frame_bytes = (size_t)fw * fh * 3;
  unsigned char* frame = malloc(frame_bytes);
  size_t capacity = 1024, count = 0;
  long long* steps = malloc(capacity * sizeof *steps);
  long long frames = 0, unreadable = 0, repeated = 0, backwards = 0, previous = kUnreadable;
  if (!frame || !steps) return 1;

  long long unread_before_first = 0;
  while (fread(frame, 1, frame_bytes, stdin) == frame_bytes) {
    ++frames;
    const long long n = ReadStep(frame, fw, sx, sy, wx, wy);
    if (n == kUnreadable) {
      ++unreadable;
      if (!references) continue;
      if (previous == kUnreadable) {
        ++unread_before_first;
      } else {
        WriteReference(&page, &motion, previous, wh);
      }
      continue;
    }
    if (previous != kUnreadable && n == previous) ++repeated;
    if (previous != kUnreadable && n < previous) ++backwards;
    if (references)
      for (long long i = previous == kUnreadable ? unread_before_first + 1 : 1; i > 0; --i)
        WriteReference(&page, &motion, n, wh);
    previous = n;
    if (count == capacity) {
      capacity *= 2;
      steps = realloc(steps, capacity * sizeof *steps);
      if (!steps) return 1;
    }
    steps[count++] = n;
  }
  fflush(stdout);
  qsort(steps, count, sizeof *steps, CompareSteps);
  long long distinct = 0;
  for (size_t i = 0; i < count; ++i) distinct += i == 0 || steps[i] != steps[i - 1];
  fprintf(stderr,
          "frames=%lld unreadable=%lld distinct=%lld repeated=%lld backwards=%lld "
          "first_step=%lld last_step=%lld\n",
          frames, unreadable, distinct, repeated, backwards, count ? steps[0] : -1,
          count ? steps[count - 1] : -1);
  return 0;
}
