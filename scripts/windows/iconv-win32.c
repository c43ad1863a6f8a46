/* iconv for zbar's QR text decoding on Windows, through the system's code
 * page conversions (mingw-w64 has no iconv of its own). Only what zbar asks
 * for: conversions to UTF-8 from the character sets a QR code may name, the
 * whole input at once. Invalid input fails with EILSEQ, which zbar relies on
 * to guess a code's character set. */
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "iconv.h"

static UINT code_page_of(const char *name) {
  static const struct { const char *name; UINT page; } pages[] = {
    {"UTF-8", CP_UTF8}, {"SJIS", 932}, {"BIG-5", 950}, {"CP437", 437},
    {"ISO8859-1", 28591}, {"ISO8859-2", 28592}, {"ISO8859-3", 28593},
    {"ISO8859-4", 28594}, {"ISO8859-5", 28595}, {"ISO8859-6", 28596},
    {"ISO8859-7", 28597}, {"ISO8859-8", 28598}, {"ISO8859-9", 28599},
    {"ISO8859-13", 28603}, {"ISO8859-15", 28605},
  };
  for (size_t i = 0; i < sizeof pages / sizeof pages[0]; i++)
    if (_stricmp(name, pages[i].name) == 0) return pages[i].page;
  return 0;
}

iconv_t iconv_open(const char *to, const char *from) {
  UINT page = code_page_of(from);
  if (_stricmp(to, "UTF-8") != 0 || page == 0) {
    errno = EINVAL;
    return (iconv_t)-1;
  }
  return (iconv_t)(uintptr_t)page;
}

int iconv_close(iconv_t cd) { return 0; }

size_t iconv(iconv_t cd, char **in, size_t *inleft, char **out, size_t *outleft) {
  if (in == NULL || *in == NULL || *inleft == 0) return 0;
  if (*inleft > INT_MAX || *outleft > INT_MAX) { errno = E2BIG; return (size_t)-1; }
  UINT page = (UINT)(uintptr_t)cd;
  /* Latin and DOS pages take every byte: the flag is refused for some. */
  DWORD strict = page == CP_UTF8 || page == 932 || page == 950 ? MB_ERR_INVALID_CHARS : 0;
  int wide = MultiByteToWideChar(page, strict, *in, (int)*inleft, NULL, 0);
  if (wide <= 0) { errno = EILSEQ; return (size_t)-1; }
  WCHAR *buf = malloc(sizeof(WCHAR) * (size_t)wide);
  if (buf == NULL) { errno = ENOMEM; return (size_t)-1; }
  MultiByteToWideChar(page, strict, *in, (int)*inleft, buf, wide);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, buf, wide, NULL, 0, NULL, NULL);
  if (bytes <= 0 || (size_t)bytes > *outleft) {
    free(buf);
    errno = bytes <= 0 ? EILSEQ : E2BIG;
    return (size_t)-1;
  }
  WideCharToMultiByte(CP_UTF8, 0, buf, wide, *out, bytes, NULL, NULL);
  free(buf);
  *in += *inleft;
  *inleft = 0;
  *out += bytes;
  *outleft -= (size_t)bytes;
  return 0;
}
