/*
 * Asks libavformat which container a file name gets, then libavcodec for encoders of its default
 * codecs.
 */
#include "engine/encoder_availability.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {
bool HasEncoder(AVCodecID codec) {
  // No codec counts as available, so a container without default audio passes; missing video is
  // refused before this.
  return codec == AV_CODEC_ID_NONE || avcodec_find_encoder(codec) != nullptr;
}
}  // namespace

bool CanEncodeMovie(const std::string& extension) {
  if (extension.empty()) return false;
  const std::string name = "movie." + extension;
  const AVOutputFormat* format = av_guess_format(nullptr, name.c_str(), nullptr);
  if (!format || format->video_codec == AV_CODEC_ID_NONE) return false;
  return HasEncoder(format->video_codec) && HasEncoder(format->audio_codec);
}
