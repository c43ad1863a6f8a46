/* The part of iconv's interface that zbar uses (see iconv-win32.c). */
#ifndef LUMIVEX_ICONV_WIN32_H
#define LUMIVEX_ICONV_WIN32_H
#include <stddef.h>
#include <stdint.h>
typedef void *iconv_t;
iconv_t iconv_open(const char *to, const char *from);
size_t iconv(iconv_t cd, char **in, size_t *inleft, char **out, size_t *outleft);
int iconv_close(iconv_t cd);
#endif
