/*
 * Runs libavfilter graphs that make one palette for a run of pictures and map the pictures onto
 * it, and measures how well a palette fits given samples. MakePalette and MapToPalette each build
 * a FilterRun of their own, whose filters are added, linked and configured before the first
 * picture goes in. Feed hands pictures over, Close ends a stream and Drain collects what reached
 * the sink. The chained conditions stop at the first failure, so `problem` keeps the text of that
 * one.
 */
#include "engine/palette_filters.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/error.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Frees the graph with its filters, so the raw AVFilterContext pointers that FilterRun hands out
// must not be used after it is gone.
struct FilterGraphDeleter {
  void operator()(AVFilterGraph* p) const { avfilter_graph_free(&p); }
};
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;

std::string LibraryText(const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, text, sizeof text);
  return std::string(what) + ": " + text;
}

// A graph of sources, one filter and a sink; the filters belong to the graph.
class FilterRun {
 public:
  FilterRun() : graph(avfilter_graph_alloc()) {
    // One picture at a time, on the caller's thread: the writer is already
    // a thread of its own.
    if (graph) graph->nb_threads = 1;
  }

  // A source of pictures like `like` (size and format). Null on failure.
  AVFilterContext* AddSource(const char* name, const AVFrame* like, std::string& problem) {
    // The source must know its pictures before the graph is configured. A 640x480 BGRA picture
    // gives "video_size=640x480:pix_fmt=bgra:time_base=1/1000:pixel_aspect=1/1". The stamps fed
    // later merely count pictures, so the time base sets their order and not a real duration.
    char args[160];
    snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%s:time_base=1/1000:pixel_aspect=1/1",
             like->width, like->height,
             av_get_pix_fmt_name(static_cast<AVPixelFormat>(like->format)));
    return Add("buffer", name, args, problem);
  }
  AVFilterContext* Add(const char* filter, const char* name, const char* args,
                       std::string& problem) {
    const AVFilter* f = avfilter_get_by_name(filter);
    if (!graph || !f) {
      problem = std::string("the filter ") + filter + " is missing from libavfilter";
      return nullptr;
    }
    AVFilterContext* context = nullptr;
    int result = avfilter_graph_create_filter(&context, f, name, args, nullptr, graph.get());
    if (result < 0) {
      problem = LibraryText(filter, result);
      return nullptr;
    }
    return context;
  }
  // The output pad is fixed at 0 because each filter linked here has one output. `pad` picks the
  // input, which matters for paletteuse: 0 takes the pictures, 1 the palette.
  bool Link(AVFilterContext* from, AVFilterContext* to, unsigned pad, std::string& problem) {
    int result = avfilter_link(from, 0, to, pad);
    if (result < 0) problem = LibraryText("avfilter_link", result);
    return result >= 0;
  }
  bool Configure(std::string& problem) {
    int result = avfilter_graph_config(graph.get(), nullptr);
    if (result < 0) problem = LibraryText("avfilter_graph_config", result);
    return result >= 0;
  }

 private:
  FilterGraphPtr graph;
};

// Hands `picture` to a source with the stamp `pts`, keeping the caller's
// reference.
bool Feed(AVFilterContext* source, const AVFrame* picture, int64_t pts, std::string& problem) {
  // The clone shares the pixels but has its own fields, so the stamp set below does not touch the
  // caller's frame. With flags 0 the source takes over the clone's reference, and `ref` then frees
  // an empty frame.
  FramePtr ref(av_frame_clone(picture));
  if (!ref) {
    problem = "out of memory";
    return false;
  }
  ref->pts = pts;
  int result = av_buffersrc_add_frame_flags(source, ref.get(), 0);
  if (result < 0) problem = LibraryText("av_buffersrc_add_frame", result);
  return result >= 0;
}

// `pts` is the stamp at which the stream ends, one past the last picture's. The push flag makes
// the graph act on the end at once.
bool Close(AVFilterContext* source, int64_t pts, std::string& problem) {
  int result = av_buffersrc_close(source, pts, AV_BUFFERSRC_FLAG_PUSH);
  if (result < 0) problem = LibraryText("av_buffersrc_close", result);
  return result >= 0;
}

// Takes what the sink has ready into `out`. False on an error (the end of
// the stream is none).
bool Drain(AVFilterContext* sink, std::vector<FramePtr>& out, std::string& problem) {
  for (;;) {
    FramePtr frame(av_frame_alloc());
    if (!frame) {
      problem = "out of memory";
      return false;
    }
    int result = av_buffersink_get_frame(sink, frame.get());
    // EAGAIN means the graph needs more input first, so both codes are a normal stop. Frames are
    // appended to `out`, which lets a caller drain after every picture and gather the results in
    // order.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) {
      problem = LibraryText("av_buffersink_get_frame", result);
      return false;
    }
    out.push_back(std::move(frame));
  }
}

}  // namespace

FramePtr MakePalette(const std::vector<const AVFrame*>& pictures, std::string& problem) {
  if (pictures.empty()) {
    problem = "no pictures to make a palette of";
    return nullptr;
  }
  FilterRun run;
  AVFilterContext* source = run.AddSource("pictures", pictures.front(), problem);
  AVFilterContext* gen =
      source ? run.Add("palettegen", "palette", "stats_mode=diff", problem) : nullptr;
  AVFilterContext* sink = gen ? run.Add("buffersink", "out", nullptr, problem) : nullptr;
  if (!sink || !run.Link(source, gen, 0, problem) || !run.Link(gen, sink, 0, problem) ||
      !run.Configure(problem))
    return nullptr;
  std::vector<FramePtr> out;
  int64_t pts = 0;
  for (const AVFrame* picture : pictures) {
    if (!Feed(source, picture, pts++, problem) || !Drain(sink, out, problem)) return nullptr;
  }
  // palettegen gives its palette only when its input ends, so this last drain is the one that
  // finds it.
  if (!Close(source, pts, problem) || !Drain(sink, out, problem)) return nullptr;
  if (out.empty()) {
    problem = "palettegen gave no palette";
    return nullptr;
  }
  return std::move(out.back());
}

// Each sample is compared with every opaque entry and its smallest squared distance is averaged.
// Sample 0x102030 against 0x132034 differs by 3 in red and 4 in blue, giving 9 + 16 = 25; with a
// second sample that matches exactly, the result is 12.5. Without samples or opaque colours it is
// 0, the same as for a perfect fit.
double PaletteError(const std::vector<uint32_t>& samples, const AVFrame* palette) {
  std::vector<uint32_t> colours;
  for (int y = 0; y < palette->height; ++y) {
    const auto* row =
        reinterpret_cast<const uint32_t*>(palette->data[0] + y * palette->linesize[0]);
    for (int x = 0; x < palette->width; ++x) {
      // Leaves out the transparent entry, which would otherwise count as a colour near some
      // samples.
      if (row[x] >> 24 >= 128) colours.push_back(row[x]);
    }
  }
  if (samples.empty() || colours.empty()) return 0;
  auto channel = [](uint32_t c, int shift) { return int(c >> shift & 0xFF); };
  double total = 0;
  for (uint32_t s : samples) {
    int best = INT32_MAX;
    for (uint32_t c : colours) {
      const int r = channel(s, 16) - channel(c, 16), g = channel(s, 8) - channel(c, 8),
                b = channel(s, 0) - channel(c, 0);
      best = std::min(best, r * r + g * g + b * b);
    }
    total += best;
  }
  return total / double(samples.size());
}

// Returns all the mapped pictures or none. An empty run or a null palette also gives an empty
// result, but with `problem` left untouched.
std::vector<FramePtr> MapToPalette(const std::vector<const AVFrame*>& pictures,
                                   const AVFrame* palette, const PaletteDither& dither,
                                   std::string& problem) {
  std::vector<FramePtr> out;
  if (pictures.empty() || !palette) return out;
  char args[128];
  snprintf(args, sizeof args, "dither=%s:bayer_scale=%d:diff_mode=rectangle", dither.mode.c_str(),
           dither.bayerScale);
  FilterRun run;
  AVFilterContext* source = run.AddSource("pictures", pictures.front(), problem);
  AVFilterContext* colours = source ? run.AddSource("palette", palette, problem) : nullptr;
  AVFilterContext* use = colours ? run.Add("paletteuse", "map", args, problem) : nullptr;
  AVFilterContext* sink = use ? run.Add("buffersink", "out", nullptr, problem) : nullptr;
  if (!sink || !run.Link(source, use, 0, problem) || !run.Link(colours, use, 1, problem) ||
      !run.Link(use, sink, 0, problem) || !run.Configure(problem))
    return out;
  // The palette stands for the whole run: it comes first and its stream
  // ends, so that paletteuse keeps it for every picture.
  if (!Feed(colours, palette, 0, problem) || !Close(colours, 1, problem)) return out;
  int64_t pts = 0;
  for (const AVFrame* picture : pictures) {
    if (!Feed(source, picture, pts++, problem) || !Drain(sink, out, problem)) {
      out.clear();
      return out;
    }
  }
  // Each output must stand for the input at the same index, so 9 pictures out of 10 count as a
  // failure too. That case has no library text, hence the message below.
  if (!Close(source, pts, problem) || !Drain(sink, out, problem) || out.size() != pictures.size()) {
    if (problem.empty()) problem = "paletteuse gave another number of pictures";
    out.clear();
  }
  return out;
}
