// An animation read back as a player shows it (whole pictures and when each
// starts), and compared with the scene's pictures at every tick: for the
// animation tests and the benchmark. GIF through FFmpeg's demuxer and
// decoder; WebP in webp_decode.h.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ffmpeg_ptr.h"
#include "tests/support/ui_scene.h"

namespace testsupport {

// A picture as a player shows it: B, G, R, A bytes, rows width * 4 apart.
struct Shown {
  double start = 0;  // seconds
  std::vector<uint8_t> pixels;
};

struct Decoded {
  std::vector<Shown> frames;
  double end = 0;       // when the last frame ends
  std::string problem;  // the first error of the demuxer or decoder; empty when none
};

inline std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, text, sizeof text);
  return text;
}

// FFmpeg's messages at error level while a test decodes.
inline std::vector<std::string>*& DecodeMessages() {
  static std::vector<std::string>* messages = nullptr;
  return messages;
}

inline void CollectMessages(void*, int level, const char* format, va_list args) {
  if (level > AV_LOG_ERROR || !DecodeMessages()) return;
  char line[512];
  vsnprintf(line, sizeof line, format, args);
  DecodeMessages()->push_back(line);
}

// Every picture of the GIF at `path` through FFmpeg's demuxer and decoder.
inline Decoded DecodeGif(const std::string& path) {
  Decoded out;
  std::vector<std::string> messages;
  DecodeMessages() = &messages;
  av_log_set_callback(CollectMessages);
  AVFormatContext* raw = nullptr;
  const AVInputFormat* gif = av_find_input_format("gif");
  if (avformat_open_input(&raw, path.c_str(), gif, nullptr) < 0) {
    out.problem = "does not open";
  } else {
    InputContextPtr input(raw);
    AVStream* stream = raw->streams[0];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) out.problem = "no decoder";
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    const double unit = av_q2d(stream->time_base);
    int result = 0;
    while (out.problem.empty() && (result = av_read_frame(raw, packet.get())) >= 0) {
      const double start = packet->pts * unit, duration = packet->duration * unit;
      int sent = avcodec_send_packet(decoder.get(), packet.get());
      av_packet_unref(packet.get());
      if (sent < 0) {
        out.problem = "decoder refuses a packet: " + ErrorText(sent);
        break;
      }
      while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
        Shown shown;
        shown.start = start;
        const int w = frame->width, h = frame->height;
        shown.pixels.resize(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
          memcpy(shown.pixels.data() + size_t(y) * w * 4, frame->data[0] + y * frame->linesize[0],
                 size_t(w) * 4);
        out.frames.push_back(std::move(shown));
        out.end = start + duration;
        av_frame_unref(frame.get());
      }
    }
    if (out.problem.empty() && result != AVERROR_EOF)
      out.problem = "read error: " + ErrorText(result);
  }
  av_log_set_callback(av_log_default_callback);
  DecodeMessages() = nullptr;
  if (out.problem.empty() && !messages.empty()) out.problem = messages.front();
  return out;
}

// The frame a player shows at `seconds`.
inline const Shown* ShownAt(const Decoded& d, double seconds) {
  const Shown* shown = nullptr;
  for (const Shown& f : d.frames) {
    if (f.start <= seconds + 1e-6) shown = &f;
  }
  return shown;
}

// SSIM of what is shown at each tick against the scene's picture of that
// tick, from `first` to `last` (exclusive): the lowest and the mean.
struct Similarity {
  double lowest = 1, mean = 0;
  double psnr = 0;  // the mean over the ticks, dB
};

// `draw(tick, pixels)` gives the source picture of a tick (B, G, R, X).
template <typename Draw>
Similarity CompareTicks(const Decoded& d, int width, int height, int rate, int first, int last,
                        Draw draw) {
  Similarity s;
  std::vector<uint8_t> source;
  int count = 0;
  for (int t = first; t < last; ++t) {
    const Shown* shown = ShownAt(d, double(t) / rate);
    double ssim = 0;
    if (shown && shown->pixels.size() == size_t(width) * height * 4) {
      draw(t, source);
      ssim = Ssim(source.data(), width * 4, shown->pixels.data(), width * 4, width, height);
      s.psnr += Psnr(source.data(), width * 4, shown->pixels.data(), width * 4, width, height);
    }
    s.lowest = std::min(s.lowest, ssim);
    s.mean += ssim;
    ++count;
  }
  if (count) {
    s.mean /= count;
    s.psnr /= count;
  }
  if (getenv("LUMIVEX_SHOW_SIMILARITY"))
    fprintf(stderr, "ticks %d-%d: SSIM mean %.4f lowest %.4f, PSNR %.2f dB\n", first, last, s.mean,
            s.lowest, s.psnr);
  return s;
}

inline Similarity CompareTicks(const Decoded& d, const UiScene& scene, int rate, int first,
                               int last, int hue = 0) {
  return CompareTicks(d, scene.Width(), scene.Height(), rate, first, last,
                      [&](int t, std::vector<uint8_t>& pixels) { scene.Draw(t, pixels, hue); });
}

}  // namespace testsupport
