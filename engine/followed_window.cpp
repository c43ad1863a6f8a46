/*
 * Holds the newest look at the window under a mutex and calls back only when it changes.
 */
#include "engine/followed_window.h"

void FollowedWindowReport::Reset(Changed onChange) {
  std::lock_guard<std::mutex> hold(lock);
  latest = FollowedWindow{};
  changed = std::move(onChange);
}

void FollowedWindowReport::Publish(const std::optional<platform::Rect>& rect) {
  {
    std::lock_guard<std::mutex> hold(lock);
    FollowedWindow now = latest;
    now.seen = true;
    now.gone = !rect;
    // A gone window keeps its last rect.
    if (rect) now.rect = *rect;
    if (latest.seen && now.gone == latest.gone && now.rect == latest.rect) return;
    latest = now;
  }
  // Outside the lock, so the callback can call Latest() without deadlocking.
  if (changed) changed();
}

FollowedWindow FollowedWindowReport::Latest() const {
  std::lock_guard<std::mutex> hold(lock);
  return latest;
}
