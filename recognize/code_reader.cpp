/*
 * Finds the codes in a picture by turning it grey and handing the pixels to zbar, and judges
 * whether a text may be opened as a web address. A search that finds nothing is run once more on
 * the inverted picture, which catches light codes on dark. Both passes fill the same list; the
 * link check stands apart and works on the text alone.
 */
#include "recognize/code_reader.h"

#include <zbar.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "recognize/picture_preparation.h"

namespace recognize {

namespace {

// zbar's C functions, which its header puts in a namespace for C++.
using namespace zbar;

struct ScannerDeleter {
  void operator()(zbar_image_scanner_t* s) const { zbar_image_scanner_destroy(s); }
};
struct ImageDeleter {
  void operator()(zbar_image_t* i) const { zbar_image_destroy(i); }
};

// Scans one grey picture; false when zbar failed.
bool Scan(const GreyPicture& grey, std::vector<FoundCode>& found) {
  std::unique_ptr<zbar_image_scanner_t, ScannerDeleter> scanner(zbar_image_scanner_create());
  std::unique_ptr<zbar_image_t, ImageDeleter> image(zbar_image_create());
  if (!scanner || !image) return false;
  // Y800 is one grey byte per pixel in packed rows, the layout ToGrey gives, so the pixels need no
  // conversion.
  zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image.get(), grey.width, grey.height);
  // zbar only reads the pixels; they stay ours (no cleanup handler).
  zbar_image_set_data(image.get(), grey.pixels.data(), grey.pixels.size(), nullptr);
  if (zbar_scan_image(scanner.get(), image.get()) < 0) return false;
  for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image.get()); symbol;
       symbol = zbar_symbol_next(symbol)) {
    FoundCode code;
    code.kind = zbar_get_symbol_name(zbar_symbol_get_type(symbol));
    // Taken by length, so a zero byte inside the content does not cut it short.
    code.text.assign(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
    // Compared by text alone: when codes of two kinds hold the same text, the first one reported
    // stays.
    const bool seen = std::any_of(found.begin(), found.end(),
                                  [&](const FoundCode& f) { return f.text == code.text; });
    if (!seen) found.push_back(std::move(code));
  }
  return true;
}

}  // namespace

CodeSearch FindCodes(const platform::Picture& picture) {
  CodeSearch search;
  GreyPicture grey = ToGrey(picture);
  // A picture without area counts as one without codes, not as a failure.
  if (grey.pixels.empty()) return search;
  if (!Scan(grey, search.codes)) {
    search.failed = true;
    search.message = "The code reader failed on this picture.";
    return search;
  }
  if (search.codes.empty()) {
    Invert(grey);
    if (!Scan(grey, search.codes)) {
      search.failed = true;
      search.message = "The code reader failed on this picture.";
    }
  }
  return search;
}

bool IsWebLink(const std::string& text) {
  auto startsWith = [&](const char* prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
      if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
  };
  size_t rest;
  if (startsWith("https://")) {
    rest = 8;
  } else if (startsWith("http://")) {
    rest = 7;
  } else {
    return false;
  }
  // A host: the first character after "://" starts it (not a path, query,
  // fragment or user-information separator).
  if (rest >= text.size() || text[rest] == '/' || text[rest] == '?' || text[rest] == '#' ||
      text[rest] == '@' || text[rest] == ':') {
    return false;
  }
  // Bytes from 0x80 up pass, so UTF-8 text in an address is accepted.
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
}

}  // namespace recognize
