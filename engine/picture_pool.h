// Pictures of one format and size, recycled: a take allocates a handful of
// picture buffers, not one per frame. A picture handed out keeps its buffer
// until the last reference to it goes, on whatever thread that is.
#pragma once

#include "engine/ffmpeg_ptr.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

class PicturePool {
 public:
  PicturePool() = default;
  PicturePool(const PicturePool&) = delete;
  PicturePool& operator=(const PicturePool&) = delete;

  // The thread that sets the take up, before any picture is asked for.
  // False without memory or for a size the format cannot have.
  bool Prepare(AVPixelFormat format, int width, int height);
  // Any thread, one at a time (the pool has its own lock): a picture of the
  // pool's format and size, contents undefined; null without memory.
  FramePtr NewPicture() const;

 private:
  static constexpr int kAlign = 64;
  BufferPoolPtr pool;
  AVPixelFormat format = AV_PIX_FMT_NONE;
  int width = 0, height = 0;
};
