// A screen the desktop shares, for the session's tests: it only has to exist.
#pragma once

#include "platform/screen_cast.h"

#include <memory>

class FakeScreenCast : public platform::ScreenCast {
 public:
  int Width() const override { return 1920; }
  int Height() const override { return 1080; }
  std::unique_ptr<platform::ScreenConnection> OpenConnection() override { return nullptr; }
  bool Ended() const override { return false; }
};
