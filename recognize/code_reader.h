// QR codes and bar codes in a screen picture, read with zbar; and which of
// their texts are web links.
#pragma once

#include <string>
#include <vector>

#include "platform/screen.h"

namespace recognize {

struct FoundCode {
  std::string kind;  // the symbology as zbar names it: "QR-Code", "EAN-13", "CODE-128" ...
  std::string text;  // the decoded content (UTF-8 where the code says so)
};

struct CodeSearch {
  bool failed = false;
  std::string message;           // when failed, for the user
  std::vector<FoundCode> codes;  // every code found, each text once, top to bottom as zbar reports
};

// Light codes on a dark ground (a dark theme's QR code) are found too.
// Thread-safe: every call has its own scanner.
CodeSearch FindCodes(const platform::Picture& picture);

// An http or https address that a browser may be asked to open: the scheme
// (any case), "://", a host, and no blank or control character anywhere.
bool IsWebLink(const std::string& text);

}  // namespace recognize
