// What the animation writer's tests share: settings for a scene, and the
// scene's ticks pushed one picture a tick.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/animation_writer.h"
#include "tests/support/ui_scene.h"

namespace animtest {

inline AnimationSettings SceneSettings(const testsupport::UiScene& scene, int rate,
                                       AnimationFormat format = AnimationFormat::Gif) {
  AnimationSettings s;
  s.format = format;
  s.width = scene.Width();
  s.height = scene.Height();
  s.timeBase = AVRational{1, rate};
  return s;
}

// Pushes ticks [first, last) of the scene, with `hue` (see UiScene::Draw).
inline void PushTicks(AnimationWriter& writer, const testsupport::UiScene& scene, int first,
                      int last, int hue = 0) {
  std::vector<uint8_t> picture;
  for (int t = first; t < last; ++t) {
    scene.Draw(t, picture, hue);
    ASSERT_TRUE(writer.Push(picture.data(), scene.Stride(), t)) << writer.LastError();
  }
}

}  // namespace animtest
