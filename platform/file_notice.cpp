/*
 * Turns markup characters into entities in a single pass, so the ampersands it adds are never
 * escaped again; other bytes pass unchanged.
 */
#include "platform/file_notice.h"

namespace platform {

std::string EscapeNoticeMarkup(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace platform
