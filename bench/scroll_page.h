/* What bench/scroll_content shows at every step and bench/scroll_compare
 * renders again from a recording: a tall picture (bench/make_scroll_pages.sh)
 * scrolled at a steady rate, and a strip of step numbers in the window's top
 * left corner.
 *
 * Step n (every `step_ms` ms from the content's start) shows the picture's
 * rows from scroll_offset(n) down, the window's height of them. The strip
 * holds n in 24 blocks of kMarkBlock pixels (bit i in block i: white for 1)
 * and, below them, the same blocks inverted, so that a damaged strip reads
 * as unreadable rather than as another step. */
#ifndef LUMIVEX_BENCH_SCROLL_PAGE_H
#define LUMIVEX_BENCH_SCROLL_PAGE_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kMarkBits = 24, kMarkBlock = 24 };
#define MARK_WIDTH (kMarkBits * kMarkBlock)
#define MARK_HEIGHT (2 * kMarkBlock)

struct ScrollMotion {
  int step_ms;   /* one step every step_ms ms */
  int speed;     /* pixels a second */
  int quantum;   /* the scroll moves by whole multiples of this (a line) */
  long period;   /* the picture's rows before its first screen comes again */
};

/* The first picture row shown at step n. */
static inline long scroll_offset(const struct ScrollMotion* m, long long n) {
  long long px = n * m->step_ms * m->speed / 1000;
  px = px / m->quantum * m->quantum;
  return (long)(px % m->period);
}

/* Reads the whole arguments as numbers; 0 when one is not a positive number. */
static inline int parse_motion(struct ScrollMotion* m, const char* step_ms, const char* speed,
                               const char* quantum) {
  m->step_ms = atoi(step_ms), m->speed = atoi(speed), m->quantum = atoi(quantum);
  return m->step_ms > 0 && m->speed > 0 && m->quantum > 0;
}

struct Page {
  int width, height;
  unsigned char* rgb; /* width * height * 3 */
};

/* A binary PPM of 8-bit samples; 0 when it cannot be read. */
static inline int read_page(const char* path, struct Page* page) {
  FILE* f = fopen(path, "rb");
  if (!f) return 0;
  int maxval = 0;
  if (fscanf(f, "P6 %d %d %d", &page->width, &page->height, &maxval) != 3 || maxval != 255 ||
      page->width <= 0 || page->height <= 0 || fgetc(f) == EOF) {
    fclose(f);
    return 0;
  }
  const size_t bytes = (size_t)page->width * page->height * 3;
  page->rgb = (unsigned char*)malloc(bytes);
  const int ok = page->rgb && fread(page->rgb, 1, bytes, f) == bytes;
  fclose(f);
  if (!ok) free(page->rgb);
  return ok;
}

/* Whether block `bit` of strip row `row` is white at step n. */
static inline int mark_white(unsigned n, int row, int bit) {
  return (int)((n >> bit) & 1u) != row;
}

#endif
