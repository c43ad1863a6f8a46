// The status item of Wayland sessions: a StatusNotifierItem through the
// Ayatana indicator library, chosen by the session dispatch
// (platform/linux/session_linux.cpp).
#pragma once

#include "platform/status_item.h"

namespace platform {
std::unique_ptr<StatusItem> OpenAyatanaStatusItem(const std::string& id,
                                                  std::function<void(int)> onCommand);
}  // namespace platform
