// An animated WebP read back with libwebp's own decoder (FFmpeg 5.1 decodes
// no animated WebP): whole canvases and when each starts.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include <webp/demux.h>

#include "tests/support/animation_decode.h"

namespace testsupport {

inline Decoded DecodeWebp(const std::string& path) {
  Decoded out;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_BGRA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) {
    out.problem = "does not open";
    return out;
  }
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  int previous = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    uint8_t* pixels = nullptr;
    int end = 0;  // when the frame ends, in milliseconds
    if (!WebPAnimDecoderGetNext(decoder, &pixels, &end)) {
      out.problem = "a frame does not decode";
      break;
    }
    Shown shown;
    shown.start = previous / 1000.0;
    shown.pixels.assign(pixels, pixels + size_t(info.canvas_width) * info.canvas_height * 4);
    out.frames.push_back(std::move(shown));
    previous = end;
  }
  out.end = previous / 1000.0;
  WebPAnimDecoderDelete(decoder);
  return out;
}

}  // namespace testsupport
