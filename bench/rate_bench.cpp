// The video rate of the codecs the delivered profiles use, over a minute of
// mixed screen content, and the quality of their constant-quality mode:
//   rate_bench [--size WxH] [--rate N] [--seconds N] [--bitrate B] [--only EXT,...]
//              [--keep DIR]
// The content (tests/support/ui_scene.h's desktop) goes through phases: a
// document that scrolls, a still screen with a blinking cursor, a picture in
// motion over a third of the screen, every pixel changing, then scrolling
// again. Each container is recorded twice through the movie writer (paced by
// its writer thread, nothing repeated): at the bit rate given, whose rate
// over the whole take is printed with its deviation (target: within 10 %),
// and at "Constant quality", whose rate and quality are printed (SSIM of the
// luma, the mean of the R, G, B SSIMs and their PSNR, every tenth frame
// against the source picture). No desktop needed.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/ffmpeg_ptr.h"
#include "engine/movie_writer.h"
#include "tests/support/ui_scene.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using testsupport::UiScene;

struct Content {
  UiScene scene;
  int rate;
  int ticks;
  // Phases as shares of the take.
  void Draw(int t, std::vector<uint8_t>& pixels) const {
    const double at = double(t) / ticks;
    const int scrolledBefore = int(0.25 * ticks) * 3;
    const int still = int(0.40 * ticks);
    if (at < 0.25) {
      scene.DrawScrolled(t, t * 3, pixels);
    } else if (at < 0.40) {
      scene.DrawScrolled(t, scrolledBefore, pixels);  // still; the cursor blinks
    } else if (at < 0.70) {
      scene.DrawScrolled(t, scrolledBefore + (t - still), pixels);
      Motion(t, pixels);
    } else if (at < 0.80) {
      scene.DrawScrolled(t, scrolledBefore + (t - still), pixels, (t * 7) % 360);
    } else {
      scene.DrawScrolled(t, scrolledBefore + (t - still) * 3, pixels);
    }
  }
  // A moving picture (a video played in a window): a third of the screen.
  void Motion(int t, std::vector<uint8_t>& pixels) const {
    const int w = scene.Width() / 2, h = scene.Height() * 2 / 3;
    const int left = scene.Width() / 3, top = scene.Height() / 6;
    uint32_t noise = 2166136261u ^ uint32_t(t);
    for (int y = 0; y < h; ++y) {
      uint8_t* row = pixels.data() + (size_t(top + y) * scene.Width() + left) * 4;
      for (int x = 0; x < w; ++x) {
        noise = noise * 1664525u + 1013904223u;
        const double v = 0.5 + 0.25 * std::sin((x + 3 * t) / 23.0) + 0.25 * std::cos((y - 2 * t) / 17.0);
        row[4 * x + 0] = uint8_t(std::min(255.0, 200 * v + (noise >> 28)));
        row[4 * x + 1] = uint8_t(std::min(255.0, 120 + 100 * std::sin((x + y + 5 * t) / 40.0)));
        row[4 * x + 2] = uint8_t(std::min(255.0, 255 * (1 - v) + (noise >> 29)));
      }
    }
  }
};

// What a take cost and came out as.
struct Result {
  bool ok = false;
  double seconds = 0;    // the movie's
  double videoBits = 0;  // of the video stream's packets
  double encodeSeconds = 0;
  int repeated = 0;
  double ssimY = 0, ssimRgb = 0, psnr = 0;
  std::string error;
};

Result Record(const Content& content, const std::string& path, const char* bitrate) {
  Result result;
  EncoderSettings s;
  s.sourceWidth = s.outputWidth = content.scene.Width();
  s.sourceHeight = s.outputHeight = content.scene.Height();
  s.frameRate = content.rate;
  s.audioEnabled = 0;
  s.constantQuality = std::strcmp(bitrate, "Constant quality") == 0;
  s.videoBitRate = s.constantQuality ? 0 : std::atoi(bitrate);
  MovieWriter writer;
  writer.SetEncoderSettings(s);
  if (writer.OpenOutput(path) != 0) {
    result.error = writer.LastError();
    return result;
  }
  std::vector<uint8_t> pixels;
  for (int t = 0; t < content.ticks; ++t) {
    content.Draw(t, pixels);
    // Paced by the writer thread: no picture waits behind others.
    while (writer.WrittenSeconds() < (t - 4) / double(content.rate))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    writer.ConvertFrame({pixels.data(), content.scene.Width(), content.scene.Height(),
                         content.scene.Stride(),
                         {0, 0, content.scene.Width(), content.scene.Height()}, nullptr});
    writer.WriteVideoFrame();
  }
  writer.CloseOutput();
  result.error = writer.LastError();
  result.encodeSeconds = writer.VideoEncodeSeconds();
  result.repeated = writer.RepeatedFrames();
  result.ok = result.error.empty();
  return result;
}

double LumaSsim(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width,
                int height) {
  auto luma = [](const uint8_t* p) { return 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2]; };
  const double c1 = 6.5025, c2 = 58.5225;
  double total = 0;
  int windows = 0;
  for (int y = 0; y + 8 <= height; y += 4) {
    for (int x = 0; x + 8 <= width; x += 4) {
      double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
      for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
          const size_t at = (size_t(y + j) * width + x + i) * 4;
          const double va = luma(&a[at]), vb = luma(&b[at]);
          sa += va;
          sb += vb;
          saa += va * va;
          sbb += vb * vb;
          sab += va * vb;
        }
      }
      const double n = 64, ma = sa / n, mb = sb / n;
      const double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
      total += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
      ++windows;
    }
  }
  return windows ? total / windows : 0;
}

// Reads the movie back: its video stream's size and length, and the quality
// of every tenth frame against the source.
void ReadBack(const Content& content, const std::string& path, Result& result, bool quality) {
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return;
  InputContextPtr ctx(raw);
  avformat_find_stream_info(raw, nullptr);
  const int index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return;
  AVStream* stream = raw->streams[index];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  CodecContextPtr decoder(avcodec_alloc_context3(codec));
  avcodec_parameters_to_context(decoder.get(), stream->codecpar);
  avcodec_open2(decoder.get(), codec, nullptr);
  const int w = content.scene.Width(), h = content.scene.Height();
  SwsPtr toBgr;
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  double first = 1e30, last = 0;
  int decoded = 0, compared = 0;
  int64_t firstShown = AV_NOPTS_VALUE;
  std::vector<uint8_t> source, shown(size_t(w) * h * 4);
  auto receive = [&] {
    while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
      // The tick a frame shows, by its time: Theora writes an unchanged
      // picture as an empty packet, which no decoder returns a frame for.
      int n = decoded++;
      const int64_t ts = frame->best_effort_timestamp;
      if (ts != AV_NOPTS_VALUE) {
        if (firstShown == AV_NOPTS_VALUE) firstShown = ts;
        n = int(std::lround((ts - firstShown) * av_q2d(stream->time_base) * content.rate));
      }
      if (!quality || n % 10 != 5 || frame->width != w || frame->height != h) continue;
      if (!toBgr)
        toBgr.reset(sws_getContext(w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_BGR0,
                                   SWS_POINT, nullptr, nullptr, nullptr));
      uint8_t* planes[1] = {shown.data()};
      int strides[1] = {w * 4};
      sws_scale(toBgr.get(), frame->data, frame->linesize, 0, h, planes, strides);
      content.Draw(n, source);
      result.ssimY += LumaSsim(source, shown, w, h);
      result.ssimRgb += testsupport::Ssim(source.data(), w * 4, shown.data(), w * 4, w, h);
      result.psnr += testsupport::Psnr(source.data(), w * 4, shown.data(), w * 4, w, h);
      ++compared;
    }
  };
  while (av_read_frame(raw, packet.get()) >= 0) {
    if (packet->stream_index == index) {
      result.videoBits += 8.0 * packet->size;
      const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      if (ts != AV_NOPTS_VALUE) {
        const double t = ts * av_q2d(stream->time_base);
        first = std::min(first, t);
        last = std::max(last, t + packet->duration * av_q2d(stream->time_base));
      }
      avcodec_send_packet(decoder.get(), packet.get());
      receive();
    }
    av_packet_unref(packet.get());
  }
  avcodec_send_packet(decoder.get(), nullptr);
  receive();
  result.seconds = last > first ? last - first : 0;
  if (compared) {
    result.ssimY /= compared;
    result.ssimRgb /= compared;
    result.psnr /= compared;
  }
}

// FFmpeg's errors only.
void ErrorsOnly(void*, int level, const char* format, va_list args) {
  if (level > AV_LOG_ERROR) return;
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  std::fputs(text, stderr);
}

}  // namespace

int main(int argc, char** argv) {
  int width = 1920, height = 1080, rate = 25, seconds = 60;
  std::string bitrate = "2000000", keep, only;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i], value = argv[i + 1];
    if (option == "--size") std::sscanf(value.c_str(), "%dx%d", &width, &height);
    if (option == "--rate") rate = std::atoi(value.c_str());
    if (option == "--seconds") seconds = std::atoi(value.c_str());
    if (option == "--bitrate") bitrate = value;
    if (option == "--only") only = "," + value + ",";
    if (option == "--keep") keep = value;
  }
  av_log_set_callback(ErrorsOnly);
  const Content content{UiScene(width, height, 3), rate, seconds * rate};
  const std::filesystem::path folder =
      keep.empty() ? std::filesystem::temp_directory_path() / "lumivex-rate-bench"
                   : std::filesystem::path(keep);
  std::filesystem::create_directories(folder);
  std::printf("%dx%d, %d fps, %d s of mixed content; the bit rate asked: %s b/s\n", width, height,
              rate, seconds, bitrate.c_str());
  std::printf("%-5s %-17s %9s %8s %8s %7s %7s %7s %6s %6s\n", "ext", "rate", "Mb/s", "off_%",
              "MB/min", "ssim_y", "ssim_c", "psnr", "enc_s", "rep");
  for (const char* ext : {"mp4", "mkv", "webm", "avi", "flv", "mpg", "ogv", "wmv"}) {
    if (!only.empty() && only.find("," + std::string(ext) + ",") == std::string::npos) continue;
    for (const std::string& asked : {bitrate, std::string("Constant quality")}) {
      const bool quality = asked == "Constant quality";
      const std::string path =
          (folder / (std::string("rate-") + (quality ? "cq" : "b") + "." + ext)).string();
      std::filesystem::remove(path);
      Result r = Record(content, path, asked.c_str());
      if (!r.ok) {
        std::printf("%-5s %-17s failed: %s\n", ext, asked.c_str(), r.error.c_str());
        continue;
      }
      ReadBack(content, path, r, quality);
      const double mbps = r.seconds > 0 ? r.videoBits / r.seconds / 1e6 : 0;
      const double off = quality ? 0 : 100.0 * (mbps * 1e6 / std::atof(bitrate.c_str()) - 1);
      char offText[16] = "-", ssimY[16] = "-", ssimC[16] = "-", psnr[16] = "-";
      if (!quality) std::snprintf(offText, sizeof offText, "%+.1f", off);
      if (quality) {
        std::snprintf(ssimY, sizeof ssimY, "%.4f", r.ssimY);
        std::snprintf(ssimC, sizeof ssimC, "%.4f", r.ssimRgb);
        std::snprintf(psnr, sizeof psnr, "%.2f", r.psnr);
      }
      std::printf("%-5s %-17s %9.3f %8s %8.2f %7s %7s %7s %6.1f %6d\n", ext, asked.c_str(), mbps,
                  offText, mbps * 60 / 8, ssimY, ssimC, psnr, r.encodeSeconds, r.repeated);
      std::fflush(stdout);
      if (keep.empty()) std::filesystem::remove(path);
    }
  }
  return 0;
}
