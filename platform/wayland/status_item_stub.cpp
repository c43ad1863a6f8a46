/*
 * Provides no status item: Create ignores its arguments and returns null.
 */
#include "platform/status_item.h"

namespace platform {
std::unique_ptr<StatusItem> StatusItem::Create(const std::string&, std::function<void(int)>) {
  return nullptr;
}
}  // namespace platform
