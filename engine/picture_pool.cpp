/*
 * Wraps buffers recycled by an FFmpeg buffer pool in frames. Prepare fixes the layout that
 * NewPicture gives each frame, so it must run first.
 */
#include "engine/picture_pool.h"

extern "C" {
#include <libavutil/imgutils.h>
}

bool PicturePool::Prepare(AVPixelFormat pictureFormat, int pictureWidth, int pictureHeight) {
  pool.reset();
  format = pictureFormat;
  width = pictureWidth;
  height = pictureHeight;
  const int bytes = av_image_get_buffer_size(format, width, height, kAlign);
  // A size the format cannot have gives a negative count, which leaves the pool null.
  if (bytes > 0) pool.reset(av_buffer_pool_init(size_t(bytes), av_buffer_allocz));
  return pool != nullptr;
}

FramePtr PicturePool::NewPicture() const {
  if (!pool) return nullptr;
  FramePtr frame(av_frame_alloc());
  if (!frame) return nullptr;
  frame->format = format;
  frame->width = width;
  frame->height = height;
  frame->buf[0] = av_buffer_pool_get(pool.get());
  if (!frame->buf[0] || av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data,
                                             format, width, height, kAlign) < 0)
    return nullptr;
  return frame;
}
