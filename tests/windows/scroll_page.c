/* A Windows window of known, scrollable content for the scrolling capture's
 * test under Wine: a fixed header band, a tall page of coloured blocks under
 * it and a fixed footer band, drawn from one picture made at the start, so
 * that every run and every window shows the same pixels. The wheel scrolls
 * the page by --notch rows a notch.
 *
 *   scroll_page.exe --title T --x X --y Y [--width W] [--view H] [--page H]
 *                   [--notch ROWS] [--reference]
 *
 * --reference shows the whole page (header + page + footer tall), for a
 * picture to compare a capture with. Built by the test with the cross
 * compiler: x86_64-w64-mingw32-gcc -mwindows scroll_page.c -lgdi32. */
#include <windows.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static int width = 400, view = 200, page = 600, header = 30, footer = 20, notch = 40;
static int reference = 0, offset = 0;
static uint32_t* pixels; /* header, page, footer: width x (header + page + footer) */
static BITMAPINFO info;

static uint32_t Hash(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352d;
  v ^= v >> 15;
  v *= 0x846ca68b;
  v ^= v >> 16;
  return v;
}

/* Blocks of 20x20 in colours of their own, a line between every two rows of
 * them; the bands are stripes no page row has. */
static uint32_t PagePixel(int x, int y) {
  if (y % 40 == 39) return 0x202020;
  return Hash((uint32_t)(y / 20) * 977u + (uint32_t)(x / 20)) & 0xffffff;
}

static void MakePicture(void) {
  const int total = header + page + footer;
  pixels = malloc(sizeof(uint32_t) * (size_t)width * (size_t)total);
  for (int y = 0; y < total; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t p;
      if (y < header)
        p = (x / 8 + y / 8) % 2 ? 0x3050a0 : 0xe0e0f0;
      else if (y >= header + page)
        p = (x / 6) % 2 ? 0xa05030 : 0xf0e0d0;
      else
        p = PagePixel(x, y - header);
      pixels[(size_t)y * (size_t)width + (size_t)x] = p;
    }
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -total; /* top-down */
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
}

static void Rows(HDC dc, int to, int from, int count) {
  SetDIBitsToDevice(dc, 0, to, (DWORD)width, (DWORD)count, 0, 0, 0, (UINT)count,
                    pixels + (size_t)from * (size_t)width, &info, DIB_RGB_COLORS);
}

static void Paint(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  const int shown = reference ? page : view;
  Rows(dc, 0, 0, header);
  Rows(dc, header, header + offset, shown);
  Rows(dc, header + shown, header + page, footer);
  EndPaint(w, &ps);
}

static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_PAINT:
      Paint(w);
      return 0;
    case WM_MOUSEWHEEL: {
      const int notches = -GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
      int next = offset + notches * notch;
      if (next < 0) next = 0;
      if (next > page - view) next = page - view;
      if (!reference && next != offset) {
        offset = next;
        InvalidateRect(w, NULL, FALSE);
      }
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(w, message, wp, lp);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  (void)previous;
  (void)commandLine;
  int x = 40, y = 40;
  const char* title = "scroll page";
  for (int i = 1; i + 1 < __argc || (i < __argc && !strcmp(__argv[i], "--reference")); ++i) {
    const char* a = __argv[i];
    if (!strcmp(a, "--reference")) { reference = 1; continue; }
    const char* v = __argv[++i];
    if (!strcmp(a, "--title")) title = v;
    else if (!strcmp(a, "--x")) x = atoi(v);
    else if (!strcmp(a, "--y")) y = atoi(v);
    else if (!strcmp(a, "--width")) width = atoi(v);
    else if (!strcmp(a, "--view")) view = atoi(v);
    else if (!strcmp(a, "--page")) page = atoi(v);
    else if (!strcmp(a, "--notch")) notch = atoi(v);
  }
  MakePicture();
  WNDCLASSW c = {0};
  c.lpfnWndProc = Proc;
  c.hInstance = instance;
  c.hCursor = LoadCursor(NULL, IDC_ARROW);
  c.lpszClassName = L"LumivexScrollPage";
  RegisterClassW(&c);
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  RECT r = {0, 0, width, header + (reference ? page : view) + footer};
  AdjustWindowRect(&r, style, FALSE);
  HWND w = CreateWindowA("LumivexScrollPage", title, style, x, y, r.right - r.left,
                         r.bottom - r.top, NULL, NULL, instance, NULL);
  ShowWindow(w, show ? show : SW_SHOW);
  UpdateWindow(w);
  MSG m;
  while (GetMessageW(&m, NULL, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}
