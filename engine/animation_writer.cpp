/*
 * Turns a stream of timed BGRA pictures into an animated GIF or WebP that grows on disk one
 * segment at a time. Push copies each picture into a pooled frame and hands it to Take, which
 * drops repeats, merges pictures that come too close together and queues the rest until
 * WriteSegment encodes them. The duration of the file's last frame stays provisional: `last`
 * remembers where it lies, so Extend can rewrite it as time passes. Open comes first and Finish
 * closes the file; the first failure is latched and stops later pushes. Only the counters, the
 * failure flag and the error text are guarded for other threads.
 */
#include "engine/animation_writer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/gif_file.h"
#include "engine/packet_boundary_output.h"
#include "engine/webp_file.h"
#include "platform/file_sync.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
}

namespace {

// Four bytes a pixel, so that PixelAt can compare a whole pixel as one 32-bit value.
constexpr AVPixelFormat kPictureFormat = AV_PIX_FMT_BGRA;
// Rows are padded to this, so step through them by linesize and not by width * 4: 100 pixels take
// 400 bytes but start 448 apart.
constexpr int kPictureAlign = 64;
// GIF stores its sides in 16 bits; a lossy WebP picture has 14 bits for each.
constexpr int kGifLargestSide = 65535;
constexpr int kWebpLargestSide = 16383;
// Pixels of a segment that decide whether an earlier palette still fits it.
constexpr double kPaletteSamples = 8192;
// How much worse (mean squared error) an earlier palette may show them than
// the segment's own: a palette kept saves a local table on every frame and
// keeps more pixels as they were (measured: 3-5% smaller files, the same
// SSIM, on the scrolling gradient take).
constexpr double kPaletteSlack = 1.3;

// av_strerror fills in a generic text even for a code it does not know, so its result needs no
// check.
std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, text, sizeof text);
  return text;
}

// A default Rect is empty and stands for "nothing changed".
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
};

// The smallest rectangle around both. An empty one is left out, or its corner at 0,0 would stretch
// the result. {10,10,5,5} with {20,0,4,8} gives {10,0,14,15}.
Rect Union(const Rect& a, const Rect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  const int left = std::min(a.left, b.left), top = std::min(a.top, b.top);
  const int right = std::max(a.left + a.width, b.left + b.width);
  const int bottom = std::max(a.top + a.height, b.top + b.height);
  return {left, top, right - left, bottom - top};
}

// memcpy reads the pixel without asking for an aligned address. On a little-endian machine the
// alpha byte ends up on top, which is why a mask of 0xFFFFFF leaves the colour alone.
uint32_t PixelAt(const uint8_t* row, int x) {
  uint32_t value;
  std::memcpy(&value, row + 4 * static_cast<ptrdiff_t>(x), 4);
  return value;
}

// Where `after` differs from `before` (opaque BGRA pictures of one size).
Rect ChangedRect(const AVFrame* before, const AVFrame* after) {
  const int width = after->width, height = after->height;
  const size_t rowBytes = size_t(width) * 4;
  int top = -1, bottom = -1, left = width, right = -1;
  for (int y = 0; y < height; ++y) {
    const uint8_t* a = before->data[0] + static_cast<ptrdiff_t>(y) * before->linesize[0];
    const uint8_t* b = after->data[0] + static_cast<ptrdiff_t>(y) * after->linesize[0];
    // Equal rows are passed over quickly. The comparison takes in the alpha bytes too, so both
    // pictures must have gone through CopyOpaque.
    if (std::memcmp(a, b, rowBytes) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    // Each row is searched only outside the bounds found so far. After a row that changed in
    // 40..60, a row that changed in 30..50 moves left to 30, and its search from the right edge
    // stops at 61 without a find.
    for (int x = 0; x < left; ++x) {
      if (PixelAt(a, x) != PixelAt(b, x)) {
        left = x;
        break;
      }
    }
    for (int x = width - 1; x > right; --x) {
      if (PixelAt(a, x) != PixelAt(b, x)) {
        right = x;
        break;
      }
    }
  }
  if (top < 0) return {};
  // right and bottom are the last changed column and row, hence the + 1.
  return {left, top, right - left + 1, bottom - top + 1};
}

// The fourth byte of the source may hold anything. Setting it to 0xFF makes later comparisons
// depend on colour only. The offset is signed, so a negative stride walks up through a picture
// stored bottom row first.
void CopyOpaque(const uint8_t* bgrx, ptrdiff_t stride, AVFrame* to) {
  const size_t rowBytes = size_t(to->width) * 4;
  for (int y = 0; y < to->height; ++y) {
    uint8_t* d = to->data[0] + static_cast<ptrdiff_t>(y) * to->linesize[0];
    std::memcpy(d, bgrx + y * stride, rowBytes);
    for (size_t i = 3; i < rowBytes; i += 4) d[i] = 0xFF;
  }
}

// Adds the time from its making to its end to `total` (microseconds).
class StopWatch {
 public:
  explicit StopWatch(std::atomic<int64_t>& total)
      : total(total), started(std::chrono::steady_clock::now()) {}
  // Runs on every way out of the timed function, so failed calls count as well.
  ~StopWatch() {
    total += std::chrono::duration_cast<std::chrono::microseconds>(
                 std::chrono::steady_clock::now() - started)
                 .count();
  }

 private:
  std::atomic<int64_t>& total;
  std::chrono::steady_clock::time_point started;
};

// Lowest byte first whatever the machine's own order: 0x00012345 becomes 45 23 01 00.
void PutLe32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A picture and when it starts, in the file's units of time.
struct Pending {
  FramePtr picture;
  // The area that differs from the picture before it; it grows when a later picture is merged into
  // this one.
  Rect changed;
  int64_t start = 0;
};

// A frame encoded but for its duration, which the frame after it decides.
struct EncodedFrame {
  std::vector<uint8_t> bytes;
  // Counted from the start of `bytes`. The file offset is known only when the frame is appended.
  size_t durationAt = 0;
  int64_t start = 0;
};

// The file's last frame, whose duration grows until another frame follows.
struct LastFrame {
  bool valid = false;
  int64_t durationAt = 0;  // file offset of its duration field
  int64_t start = 0;
  int64_t duration = 0;
};

}  // namespace

// The dot must belong to the file name: "a.gif/clip" has a separator after its last dot and gives
// nothing, while "Clip.GIF" gives Gif. The cast to unsigned char keeps tolower defined for UTF-8
// bytes above 0x7F.
std::optional<AnimationFormat> AnimationFormatOf(const std::string& utf8Path) {
  const size_t dot = utf8Path.find_last_of('.');
  if (dot == std::string::npos || utf8Path.find_first_of("/\\", dot) != std::string::npos)
    return std::nullopt;
  std::string ext = utf8Path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "gif") return AnimationFormat::Gif;
  if (ext == "webp") return AnimationFormat::WebP;
  return std::nullopt;
}

struct AnimationWriter::Impl {
  AnimationSettings settings;
  bool open = false;
  std::atomic<bool> failed{false};
  // Mutable so that LastError, which is const, can lock it.
  mutable std::mutex errorMutex;
  std::string error;  // under errorMutex

  // CommittedSize() read just before an Append is the offset at which the new bytes will start;
  // the duration offsets rest on this.
  PacketBoundaryOutput file;
  std::unique_ptr<platform::FileSync> fileSync;
  const AVCodec* webpEncoder = nullptr;
  // Units of the file's durations: hundredths (GIF) or thousandths (WebP)
  // of a second. Browsers show shorter frames than the shortest here at a
  // tenth of a second, so frames closer than that are merged.
  int unitsPerSecond = 100;
  // Two hundredths for GIF; Open sets 20 thousandths for WebP, the same 20 ms.
  int64_t shortestFrame = 2;
  int64_t longestFrame = kGifMaxDelay;

  BufferPoolPtr pool;
  size_t pictureBytes = 0;
  FramePtr latest;        // the last distinct picture pushed
  FramePtr base;          // the picture the last written segment ended on
  int64_t baseStart = 0;  // when it started
  // Distinct pictures waiting to be encoded, with starts at least shortestFrame apart.
  std::vector<Pending> segment;
  int64_t segmentBeginMicros = 0;
  // Counts the pictures held in `segment`. A merge swaps one picture for another and leaves it as
  // it is.
  size_t segmentBytes = 0;
  int64_t lastPts = 0;
  bool anyPicture = false;
  LastFrame last;
  // Take lets a second go by between two such updates, so a still screen does not rewrite the file
  // for every picture.
  int64_t lastExtended = 0;  // when the last frame's duration was last brought up to date
  bool headerWritten = false;
  GifColors globalColors;
  int globalTransparent = -1;
  // Empty until the first frame is encoded; after that one 0xRRGGBB value per pixel, row by row
  // without padding.
  std::vector<uint32_t> shown;  // GIF: the colour each pixel shows in the file so far
  FramePtr globalPalette;       // GIF: the palettes of the global colour table and of the
  FramePtr lastPalette;         // last segment, as MakePalette made them
  // Palette indices of the frame being encoded, kept between frames to reuse the memory.
  std::vector<uint8_t> scratch;
  GifColors localColors;

  // Atomic so that another thread can read the progress while pictures are being written.
  std::atomic<int64_t> pushed{0}, frames{0}, segments{0}, fileBytes{0}, encodeMicros{0};

  bool Fail(const std::string& text);
  bool FailWrite(int code) {
    return Fail("Error while writing the movie file (" + ErrorText(code) + ")");
  }
  bool Open(const std::string& path);
  FramePtr NewPicture();
  bool Take(FramePtr picture, int64_t pts);
  // Starts are rounded from the absolute time and durations are their differences, so rounding
  // does not add up. At 30 pictures a second in a GIF, pictures 1, 2 and 3 start at 3, 7 and 10,
  // and last 3, 4 and 3.
  int64_t Units(int64_t pts) const {
    return av_rescale_q_rnd(pts, settings.timeBase, AVRational{1, unitsPerSecond},
                            AV_ROUND_NEAR_INF);
  }
  bool WriteSegment(int64_t now);
  bool WriteGifSegment(int64_t now);
  const AVFrame* ChoosePalette(FramePtr& made);
  bool EncodeGifFrame(const Pending& p, const AVFrame* before, const AVFrame* mapped,
                      const GifColors& colors, int transparent, bool global, EncodedFrame& out);
  bool WriteWebpSegment(int64_t now);
  bool Extend(int64_t until);
  bool SetLastDuration(int64_t duration);
  bool AppendHoldFrame(int64_t start, int64_t duration);
  bool Append(const std::vector<uint8_t>& bytes);
  bool Rewrite(int64_t at, const uint8_t* data, int size);
  bool Finish(int64_t endPts);
};

// exchange gives back the old value, so only the first failure stores its text and later ones that
// follow from it cannot hide the cause. Returning false lets callers write `return Fail(...)`.
bool AnimationWriter::Impl::Fail(const std::string& text) {
  if (!failed.exchange(true)) {
    std::lock_guard<std::mutex> lock(errorMutex);
    error = text;
  }
  return false;
}

// Settings and codecs are checked before the file is opened, so a refused setting leaves no file
// behind. `open` is set last: Push and Finish take a writer that got only part of the way as
// closed.
bool AnimationWriter::Impl::Open(const std::string& path) {
  const AnimationSettings& s = settings;
  const bool gif = s.format == AnimationFormat::Gif;
  const int largest = gif ? kGifLargestSide : kWebpLargestSide;
  if (s.width <= 0 || s.height <= 0 || s.width > largest || s.height > largest) {
    return Fail("Frame size " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                " is not supported (at most " + std::to_string(largest) + "x" +
                std::to_string(largest) + ")");
  }
  if (s.timeBase.num <= 0 || s.timeBase.den <= 0) return Fail("The frame rate is not supported");
  if (gif) {
    // Looked up here so that a missing filter shows at opening and not when the first segment is
    // due.
    for (const char* name : {"buffer", "buffersink", "palettegen", "paletteuse"}) {
      if (!avfilter_get_by_name(name))
        return Fail(std::string("This build cannot make GIF palettes (libavfilter lacks ") + name +
                    ")");
    }
  } else {
    webpEncoder = avcodec_find_encoder_by_name("libwebp_anim");
    if (!webpEncoder) return Fail("This build has no WebP encoder (libwebp_anim)");
    unitsPerSecond = 1000;
    shortestFrame = 20;
    longestFrame = kWebpMaxDuration;
  }
  const int bytes = av_image_get_buffer_size(kPictureFormat, s.width, s.height, kPictureAlign);
  if (bytes < 0) return Fail("Frame size is not supported");
  pictureBytes = static_cast<size_t>(bytes);
  // Buffers go back to the pool when the last frame that refers to them is freed, which spares an
  // allocation per picture.
  pool.reset(av_buffer_pool_init(bytes, av_buffer_alloc));
  if (!pool) return Fail("Memory error");
  int result = file.Open(path);
  if (result < 0) return Fail("Could not open '" + path + "' (" + ErrorText(result) + ")");
  fileSync = std::make_unique<platform::FileSync>(path);
  open = true;
  return true;
}

// The frame owns its pooled buffer through buf[0]; av_image_fill_arrays only points data and
// linesize into it. The pixels are whatever the last user left, so the caller must overwrite them
// all. Gives null when memory runs out.
FramePtr AnimationWriter::Impl::NewPicture() {
  FramePtr frame(av_frame_alloc());
  if (!frame) return nullptr;
  frame->format = kPictureFormat;
  frame->width = settings.width;
  frame->height = settings.height;
  frame->buf[0] = av_buffer_pool_get(pool.get());
  if (!frame->buf[0] ||
      av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data, kPictureFormat,
                           settings.width, settings.height, kPictureAlign) < 0)
    return nullptr;
  return frame;
}

// Takes ownership of `picture`. A due segment is written first, with the new picture's time as its
// end, and only then is the new picture queued.
bool AnimationWriter::Impl::Take(FramePtr picture, int64_t pts) {
  const Rect whole{0, 0, settings.width, settings.height};
  const Rect changed = latest ? ChangedRect(latest.get(), picture.get()) : whole;
  lastPts = pts;
  anyPicture = true;
  ++pushed;
  const int64_t now = Units(pts);
  const int64_t micros = av_rescale_q(pts, settings.timeBase, AVRational{1, 1000000});
  // A repeat can end a segment by time but not by size, as it adds no bytes. With 1920x1080
  // pictures of 8,294,400 bytes and a limit of 64,000,000, seven fit and the eighth has the
  // segment written first.
  if (!segment.empty() &&
      (micros - segmentBeginMicros >= settings.segmentMicros ||
       (!changed.Empty() && segmentBytes + pictureBytes > settings.maxSegmentBytes))) {
    if (!WriteSegment(now)) return false;
  } else if (segment.empty() && last.valid && now - lastExtended >= unitsPerSecond) {
    // A still screen: the file's last frame is kept as long as it has
    // been shown, so that a kill does not shorten it.
    if (!Extend(now)) return false;
  }
  // A repeat needs no frame of its own: lastPts has already moved on, and the frame before it will
  // last longer.
  if (changed.Empty()) return true;
  // Must come before `picture` is moved into the segment below.
  latest = CloneFrame(picture.get());
  if (!latest) return Fail("Memory error");
  int64_t start = now;
  if (!segment.empty()) {
    Pending& back = segment.back();
    // The newer picture takes the older one's place but keeps its start. With GIF starts of 100
    // and 101, one frame at 100 shows the second picture. The areas are joined because the frame
    // is now compared with the picture before both.
    if (now - back.start < shortestFrame) {
      back.picture = std::move(picture);
      back.changed = Union(back.changed, changed);
      return true;
    }
  } else if (last.valid) {
    // The last frame is already in the file and can no longer be merged, so the new one waits its
    // turn: after a GIF frame at 100, a picture at 101 starts at 102.
    start = std::max(start, last.start + shortestFrame);
  }
  if (segment.empty()) segmentBeginMicros = micros;
  segment.push_back({std::move(picture), changed, start});
  segmentBytes += pictureBytes;
  return true;
}

// `segment` must not be empty, since its last picture is read below. `now` is how far the last
// frame is known to have been on screen.
bool AnimationWriter::Impl::WriteSegment(int64_t now) {
  const bool written =
      settings.format == AnimationFormat::Gif ? WriteGifSegment(now) : WriteWebpSegment(now);
  if (!written) return false;
  // Only after encoding: both encoders still need the old base as the picture the segment's first
  // one is compared with.
  base = std::move(segment.back().picture);
  baseStart = segment.back().start;
  segment.clear();
  segmentBytes = 0;
  ++segments;
  lastExtended = now;
  // errno is read straight after Sync, before another call can change it.
  if (fileSync && !fileSync->Sync()) return FailWrite(AVERROR(errno));
  return true;
}

// avio_write returns nothing, so an error can only be seen in the result of Commit. After it,
// CommittedSize() takes in the new bytes.
bool AnimationWriter::Impl::Append(const std::vector<uint8_t>& bytes) {
  avio_write(file.Context(), bytes.data(), static_cast<int>(bytes.size()));
  int result = file.Commit();
  if (result < 0) return FailWrite(result);
  fileBytes = file.CommittedSize();
  return true;
}

// Rewrites bytes the file already holds (a duration, WebP's RIFF size) and
// goes back to its end.
bool AnimationWriter::Impl::Rewrite(int64_t at, const uint8_t* data, int size) {
  // The end is remembered because appending goes on from the current position. The rewritten bytes
  // must lie wholly inside the file, which keeps its size.
  AVIOContext* io = file.Context();
  const int64_t end = avio_tell(io);
  int64_t moved = avio_seek(io, at, SEEK_SET);
  if (moved < 0) return FailWrite(static_cast<int>(moved));
  avio_write(io, data, size);
  moved = avio_seek(io, end, SEEK_SET);  // writes the bytes out
  if (moved < 0) return FailWrite(static_cast<int>(moved));
  int result = file.Commit();
  if (result < 0) return FailWrite(result);
  return true;
}

// Needs a valid `last`. A duration that is already in the file costs no write. The value is laid
// out in three little-endian bytes and GIF takes the first two: 300 is 2C 01 00, written as 2C 01.
bool AnimationWriter::Impl::SetLastDuration(int64_t duration) {
  duration = std::clamp(duration, shortestFrame, longestFrame);
  if (duration == last.duration) return true;
  uint8_t bytes[3];
  WriteLe24(bytes, static_cast<int>(duration));
  const int size = settings.format == AnimationFormat::Gif ? 2 : 3;
  if (!Rewrite(last.durationAt, bytes, size)) return false;
  last.duration = duration;
  return true;
}

// A GIF frame lasts at most 655 s: a longer still picture goes on with a
// frame of one transparent pixel.
bool AnimationWriter::Impl::AppendHoldFrame(int64_t start, int64_t duration) {
  const uint8_t pixel = 0;
  const GifColors colors{0, 0};
  GifFrame hold;
  hold.width = hold.height = 1;
  hold.indices = &pixel;
  hold.stride = 1;
  hold.delay = static_cast<int>(duration);
  hold.transparentIndex = 0;
  hold.localColors = &colors;
  std::vector<uint8_t> bytes;
  const size_t durationAt = AppendGifFrame(hold, bytes);
  const int64_t at = file.CommittedSize();
  if (!Append(bytes)) return false;
  last = {true, at + static_cast<int64_t>(durationAt), start, duration};
  ++frames;
  return true;
}

// Makes the last frame last until `until`. With L for longestFrame, a GIF frame at 0 and an end at
// 2.5 L, the frame gets L, a hold frame at L gets L and another at 2 L gets the remaining half.
// WebP has no hold frames and its duration is clamped.
bool AnimationWriter::Impl::Extend(int64_t until) {
  if (!last.valid) return true;
  while (settings.format == AnimationFormat::Gif && until - last.start > longestFrame) {
    const int64_t holdStart = last.start + longestFrame;
    if (!SetLastDuration(longestFrame) ||
        !AppendHoldFrame(holdStart, std::min(until - holdStart, longestFrame)))
      return false;
  }
  if (!SetLastDuration(until - last.start)) return false;
  lastExtended = until;
  return true;
}

// The frame that shows `p` (mapped onto `colors` as `mapped`) over what the
// file shows so far (`shown`, updated): only pixels whose picture changed and
// whose colour differs from the one shown are drawn, the others are
// transparent, and the frame covers only the drawn ones. False when there is
// nothing to draw. Its duration is left at 0.
bool AnimationWriter::Impl::EncodeGifFrame(const Pending& p, const AVFrame* before,
                                           const AVFrame* mapped, const GifColors& colors,
                                           int transparent, bool global, EncodedFrame& out) {
  // With no picture before it the frame has to cover everything.
  const Rect r = before ? p.changed : Rect{0, 0, settings.width, settings.height};
  // Must be worked out before `shown` is filled below: its first zeros are not colours the file
  // shows, so the first frame has to draw every pixel. Without a transparent entry no pixel can be
  // left out either.
  const bool drawnBefore = !shown.empty() && transparent >= 0;
  if (shown.empty()) shown.assign(size_t(settings.width) * settings.height, 0);
  std::vector<uint8_t>& indices = scratch;
  indices.resize(size_t(r.width) * r.height);
  // The bounds start inside out; `right` staying at -1 means that no pixel was drawn.
  int left = r.width, right = -1, top = r.height, bottom = -1;
  bool anyTransparent = false;
  for (int y = 0; y < r.height; ++y) {
    const int row = r.top + y;
    const uint8_t* from =
        mapped->data[0] + static_cast<ptrdiff_t>(row) * mapped->linesize[0] + r.left;
    const uint8_t* is =
        p.picture->data[0] + static_cast<ptrdiff_t>(row) * p.picture->linesize[0] + 4 * r.left;
    const uint8_t* was =
        before ? before->data[0] + static_cast<ptrdiff_t>(row) * before->linesize[0] + 4 * r.left
               : nullptr;
    uint32_t* screen = shown.data() + size_t(row) * settings.width + r.left;
    uint8_t* to = indices.data() + size_t(y) * r.width;
    for (int x = 0; x < r.width; ++x) {
      const uint8_t index = from[x];
      // A pixel whose picture did not change keeps what is drawn there (no
      // shimmer where a new palette would map it a little differently).
      if (drawnBefore &&
          ((was && PixelAt(is, x) == PixelAt(was, x)) || screen[x] == colors[index])) {
        // `shown` needs no update, as this pixel keeps its colour. The second test also catches a
        // pixel that changed in the picture but maps to the colour already on screen.
        to[x] = static_cast<uint8_t>(transparent);
        anyTransparent = true;
        continue;
      }
      to[x] = index;
      screen[x] = colors[index];
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = y;
    }
  }
  // The caller leaves this frame out, and the one before it stays on screen longer.
  if (right < 0) return false;

  GifFrame frame;
  frame.left = r.left + left;
  frame.top = r.top + top;
  frame.width = right - left + 1;
  frame.height = bottom - top + 1;
  // Still the width of the whole area: the frame is a window into `indices`, whose rows lie that
  // far apart.
  frame.stride = r.width;
  // The drawn part only, in place.
  uint8_t* first = indices.data() + size_t(top) * r.width + left;
  frame.indices = first;
  frame.transparentIndex = anyTransparent ? transparent : -1;
  GifColors& local = localColors;
  if (!global) {
    // The frame's own table holds only the colours it uses.
    int map[256];
    // Old indices are numbered anew in the order they are met: 200, 7, 200 become 0, 1, 0 with a
    // table of colours 200 and 7.
    std::fill(std::begin(map), std::end(map), -1);
    local.clear();
    for (int y = 0; y < frame.height; ++y) {
      uint8_t* row = first + size_t(y) * r.width;
      for (int x = 0; x < frame.width; ++x) {
        uint8_t& index = row[x];
        if (map[index] < 0) {
          map[index] = static_cast<int>(local.size());
          local.push_back(colors[index]);
        }
        index = static_cast<uint8_t>(map[index]);
      }
    }
    // A GIF colour table has at least two entries.
    if (local.size() < 2) local.push_back(0);
    frame.localColors = &local;
    // The transparent pixels may all lie outside the drawn part. Then the entry was never given a
    // number, and the frame has no transparent colour.
    frame.transparentIndex = anyTransparent && map[transparent] >= 0 ? map[transparent] : -1;
  }
  frame.tableSize = frame.localColors ? static_cast<int>(local.size()) : 256;
  out.bytes.clear();
  out.durationAt = AppendGifFrame(frame, out.bytes);
  out.start = p.start;
  return true;
}

// The palette the segment is shown with: the file's global one or the last
// segment's while they show the segment's changed pixels about as well as
// its own palette (no local colour tables, still colours stay the same),
// else its own.
const AVFrame* AnimationWriter::Impl::ChoosePalette(FramePtr& made) {
  // On return `made` is either untouched or has been moved into lastPalette. The pointer handed
  // back belongs to this object and not to the caller.
  std::vector<uint32_t> samples;
  size_t area = 0;
  for (size_t i = 0; i < segment.size(); ++i) {
    const Rect& r = i || base ? segment[i].changed : Rect{0, 0, settings.width, settings.height};
    area += size_t(r.width) * r.height;
  }
  // The step applies across and down, hence the square root. A full 1920x1080 change gives
  // 2,073,600 / 8192, about 253, so a step of 15 and 128 x 72 = 9216 samples.
  const int step = std::max(1, static_cast<int>(std::sqrt(double(area) / kPaletteSamples)));
  for (size_t i = 0; i < segment.size(); ++i) {
    const Rect& r = i || base ? segment[i].changed : Rect{0, 0, settings.width, settings.height};
    const AVFrame* picture = segment[i].picture.get();
    for (int y = r.top; y < r.top + r.height; y += step) {
      const uint8_t* row = picture->data[0] + static_cast<ptrdiff_t>(y) * picture->linesize[0];
      for (int x = r.left; x < r.left + r.width; x += step)
        samples.push_back(PixelAt(row, x) & 0xFFFFFF);
    }
  }
  // Measured before the loop, since it is the yardstick for both older palettes.
  const double own = PaletteError(samples, made.get());
  // The global palette is tried first, as it alone needs no table in each frame. An own error of
  // 10 accepts up to 14; the added 1.0 leaves some room when the own error is 0.
  for (FramePtr* candidate : {&globalPalette, &lastPalette}) {
    if (*candidate && PaletteError(samples, candidate->get()) <= own * kPaletteSlack + 1.0)
      return candidate->get();
  }
  lastPalette = std::move(made);
  if (!globalPalette) globalPalette = CloneFrame(lastPalette.get());
  return lastPalette.get();
}

// A failed palette leaves `mapped` empty, so both ways to fail end in the one Fail below with the
// text in `problem`.
bool AnimationWriter::Impl::WriteGifSegment(int64_t now) {
  std::vector<const AVFrame*> pictures;
  for (const Pending& p : segment) pictures.push_back(p.picture.get());
  std::string problem;
  FramePtr made = MakePalette(pictures, problem);
  const AVFrame* palette = made ? ChoosePalette(made) : nullptr;
  std::vector<FramePtr> mapped;
  if (palette) mapped = MapToPalette(pictures, palette, settings.dither, problem);
  if (mapped.empty()) return Fail("Error while making the GIF's colours (" + problem + ")");

  // In a paletted frame data[1] holds the 256 colours as 32-bit values with alpha on top.
  const auto* entries = reinterpret_cast<const uint32_t*>(mapped.front()->data[1]);
  GifColors colors(256);
  int transparent = -1;
  for (int i = 0; i < 256; ++i) {
    colors[i] = entries[i] & 0xFFFFFF;
    // The first entry that is less than half opaque serves as the transparent index; -1 means
    // there is none.
    if (transparent < 0 && entries[i] >> 24 < 128) transparent = i;
  }
  // Built now, because the first segment's palette becomes the global one, but written only once
  // there is a frame to follow it.
  std::vector<uint8_t> header;
  if (!headerWritten) {
    AppendGifHeader(settings.width, settings.height, colors, header);
    globalColors = colors;
    globalTransparent = transparent;
  }
  // The transparent index has to match too, as frames without a table of their own use the global
  // numbering.
  const bool global = colors == globalColors && transparent == globalTransparent;

  std::vector<EncodedFrame> encoded;
  EncodedFrame next;
  for (size_t i = 0; i < segment.size(); ++i) {
    // The segment's first picture is compared with the one the last segment ended on; `base` is
    // null only for the file's first segment.
    const AVFrame* before = i ? segment[i - 1].picture.get() : base.get();
    if (EncodeGifFrame(segment[i], before, mapped[i].get(), colors, transparent, global, next))
      encoded.push_back(std::move(next));
  }
  // A frame lasts until the next one that draws something.
  if (encoded.empty()) return true;
  // Before any new frame is appended, while `last` still points at the old one; hold frames have
  // to come ahead of the new frames as well.
  if (last.valid && !Extend(encoded.front().start)) return false;
  if (!headerWritten) {
    if (!Append(header)) return false;
    headerWritten = true;
  }
  for (size_t k = 0; k < encoded.size(); ++k) {
    EncodedFrame& f = encoded[k];
    // Runs to the next frame that draws. With starts at 10, 14 and 20, nothing drawn at 14 and
    // `now` at 25, the two frames last 10 and 5.
    const int64_t duration = k + 1 < encoded.size() ? encoded[k + 1].start - f.start
                                                    : std::max(shortestFrame, now - f.start);
    const int delay = static_cast<int>(std::min(duration, longestFrame));
    f.bytes[f.durationAt] = static_cast<uint8_t>(delay & 0xFF);
    f.bytes[f.durationAt + 1] = static_cast<uint8_t>(delay >> 8);
    const int64_t at = file.CommittedSize();
    if (!Append(f.bytes)) return false;
    last = {true, at + static_cast<int64_t>(f.durationAt), f.start, delay};
    ++frames;
  }
  return true;
}

// Each segment gets an encoder of its own, whose output is a complete animation in memory. Its
// frame chunks are cut out and appended to the file.
bool AnimationWriter::Impl::WriteWebpSegment(int64_t now) {
  CodecContextPtr encoder(avcodec_alloc_context3(webpEncoder));
  PacketPtr packet(av_packet_alloc());
  if (!encoder || !packet) return Fail("Memory error");
  encoder->width = settings.width;
  encoder->height = settings.height;
  encoder->pix_fmt = kPictureFormat;
  // Thousandths of a second, the same as unitsPerSecond for WebP, so starts serve as timestamps
  // unchanged.
  encoder->time_base = AVRational{1, 1000};
  encoder->compression_level = settings.webpEffort;
  av_opt_set_double(encoder->priv_data, "quality", settings.webpQuality, 0);
  int result = avcodec_open2(encoder.get(), webpEncoder, nullptr);
  if (result < 0) return Fail("could not open codec (libwebp_anim: " + ErrorText(result) + ")");

  std::vector<uint8_t> assembled;
  // EAGAIN means the encoder wants more input and AVERROR_EOF that it is done; neither is an error
  // here.
  auto receive = [&]() {
    for (;;) {
      int r = avcodec_receive_packet(encoder.get(), packet.get());
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
      if (r < 0) return r;
      assembled.insert(assembled.end(), packet->data, packet->data + packet->size);
      av_packet_unref(packet.get());
    }
  };
  // The segment starts from the picture the file shows last, so that its
  // first frame is drawn as a change of it; that first frame is left out.
  int64_t firstStamp = 0, stamp = INT64_MIN;
  // The clone shares the pixels but has its own pts, so the queued picture is not altered.
  // Timestamps must rise, so one that does not is set to the last plus one.
  auto send = [&](const AVFrame* picture, int64_t start) {
    FramePtr frame(av_frame_clone(picture));
    if (!frame) return AVERROR(ENOMEM);
    frame->pts = stamp == INT64_MIN ? start : std::max(start, stamp + 1);
    if (stamp == INT64_MIN) firstStamp = frame->pts;
    stamp = frame->pts;
    int r = avcodec_send_frame(encoder.get(), frame.get());
    return r < 0 ? r : receive();
  };
  const bool primed = base != nullptr;
  if (primed) result = send(base.get(), baseStart);
  for (size_t i = 0; i < segment.size() && result >= 0; ++i)
    result = send(segment[i].picture.get(), segment[i].start);
  // A null frame tells the encoder that the input is over; what it has held back comes out in the
  // receive after it.
  if (result >= 0) result = avcodec_send_frame(encoder.get(), nullptr);
  if (result >= 0) result = receive();
  if (result < 0)
    return Fail("Error while writing video frame (libwebp_anim: " + ErrorText(result) + ")");

  struct Frame {
    WebpChunk chunk;
    int64_t start;
  };
  std::vector<Frame> anmf;
  // The chunks carry durations but no starts, so these are added up: from 1000, durations of 40
  // and 60 give 1000, 1040 and 1100.
  int64_t start = firstStamp;
  for (const WebpChunk& c : ParseWebpChunks(assembled.data(), assembled.size())) {
    // Needs the 8 bytes of chunk header and the 16 of frame fields, because the duration is read
    // from them next.
    if (c.fourcc != "ANMF" || c.end - c.begin < 8 + 16) continue;
    anmf.push_back({c, start});
    start += ReadLe24(assembled.data() + c.begin + kAnmfDurationOffset);
  }
  if (anmf.empty()) return Fail("Error while writing video frame (libwebp_anim gave no frames)");
  const size_t firstKept = primed ? 1 : 0;
  if (firstKept >= anmf.size()) return true;  // nothing changed enough to show

  std::vector<uint8_t> bytes;
  if (!headerWritten) {
    AppendWebpHeader(settings.width, settings.height, bytes);
    headerWritten = true;
    if (!Append(bytes)) return false;
    bytes.clear();
  }
  // The old last frame ends where the first kept one starts; this has to happen before `last` is
  // replaced below.
  if (last.valid && !Extend(anmf[firstKept].start)) return false;
  for (size_t k = firstKept; k < anmf.size(); ++k) {
    const Frame& f = anmf[k];
    bytes.assign(assembled.begin() + static_cast<ptrdiff_t>(f.chunk.begin),
                 assembled.begin() + static_cast<ptrdiff_t>(f.chunk.end));
    int64_t duration = ReadLe24(bytes.data() + kAnmfDurationOffset);
    if (k + 1 == anmf.size()) {
      // The segment's last frame is disposed of by nothing: the next
      // segment draws over it.
      duration = std::clamp(now - f.start, shortestFrame, longestFrame);
      WriteLe24(bytes.data() + kAnmfDurationOffset, static_cast<int>(duration));
      // The flags are the last of the 16 frame bytes, and their lowest bit asks for the area to be
      // cleared afterwards. Only that bit is dropped: 0x03 becomes 0x02.
      bytes[8 + 15] &= static_cast<uint8_t>(~1u);
    }
    const int64_t at = file.CommittedSize();
    if (!Append(bytes)) return false;
    last = {true, at + static_cast<int64_t>(kAnmfDurationOffset), f.start, duration};
    ++frames;
    // Decoders read up to the RIFF size: it takes in every frame at once.
    uint8_t size[4];
    // The RIFF size leaves out its own tag and size field, 8 bytes in all: a file of 5008 bytes
    // says 5000.
    PutLe32(size, static_cast<uint32_t>(file.CommittedSize() - 8));
    if (!Rewrite(kWebpRiffSizeOffset, size, 4)) return false;
  }
  return true;
}

// After a failure nothing more is written, but the file is still closed and the pictures are let
// go.
bool AnimationWriter::Impl::Finish(int64_t endPts) {
  bool ok = !failed;
  if (ok && anyPicture) {
    // At least one tick past the last picture, so an end given too early cannot cut it off.
    const int64_t now = Units(std::max(endPts, lastPts + 1));
    if (!segment.empty())
      ok = WriteSegment(now);
    else
      ok = Extend(now);
    // Only after Extend or WriteSegment, which may still append frames; the trailer ends a GIF.
    if (ok && headerWritten && settings.format == AnimationFormat::Gif)
      ok = Append(std::vector<uint8_t>{kGifTrailer});
  }
  int closed = file.Close();
  if (closed < 0) ok = FailWrite(closed);
  fileSync.reset();
  segment.clear();
  latest.reset();
  base.reset();
  pool.reset();
  open = false;
  return ok && !failed;
}

AnimationWriter::AnimationWriter() : impl(new Impl) {}

AnimationWriter::~AnimationWriter() {
  // The result is lost here, so a caller who wants to know of a failure has to call Finish itself.
  if (impl->open) impl->Finish(impl->anyPicture ? impl->lastPts + 1 : 0);
}

bool AnimationWriter::Open(const std::string& utf8Path, const AnimationSettings& settings) {
  // A file still open is finished first, and its result is dropped. The new Impl starts with fresh
  // counters, palettes and error state, so no other thread may be reading this writer during Open.
  if (impl->open) Finish(impl->anyPicture ? impl->lastPts + 1 : 0);
  impl = std::make_unique<Impl>();
  impl->settings = settings;
  if (impl->Open(utf8Path)) return true;
  // Impl stays in place after a failed Open, so LastError can still tell why.
  impl->file.Close();
  return false;
}

bool AnimationWriter::Push(const uint8_t* bgrx, ptrdiff_t stride, int64_t pts) {
  Impl& w = *impl;
  if (!w.open || w.failed) return false;
  // A picture no later than the last one is left out without an error: of times 5, 5 and 4 only
  // the first is taken.
  if (w.anyPicture && pts <= w.lastPts) return true;
  StopWatch timed(w.encodeMicros);
  FramePtr picture = w.NewPicture();
  if (!picture) return w.Fail("Memory error");
  CopyOpaque(bgrx, stride, picture.get());
  return w.Take(std::move(picture), pts);
}

// Either format will do, as the alpha byte is overwritten in the copy. A null or unfitting picture
// fails the whole writer, not just this call.
bool AnimationWriter::Push(const AVFrame* picture, int64_t pts) {
  Impl& w = *impl;
  if (!w.open || w.failed) return false;
  if (!picture || (picture->format != AV_PIX_FMT_BGR0 && picture->format != AV_PIX_FMT_BGRA) ||
      picture->width != w.settings.width || picture->height != w.settings.height)
    return w.Fail("Error while writing video frame (a picture of another size or format)");
  return Push(picture->data[0], picture->linesize[0], pts);
}

// Writes the waiting pictures without closing the file. The last frame ends one tick after the
// last picture for now; later calls extend it.
bool AnimationWriter::Flush() {
  Impl& w = *impl;
  if (!w.open || w.failed) return false;
  if (w.segment.empty()) return true;
  StopWatch timed(w.encodeMicros);
  return w.WriteSegment(w.Units(w.lastPts + 1));
}

bool AnimationWriter::Finish(int64_t endPts) {
  Impl& w = *impl;
  // Finishing twice does no harm, but the second call returns true even if the first one failed;
  // HasFailed still knows.
  if (!w.open) return true;
  StopWatch timed(w.encodeMicros);
  return w.Finish(endPts);
}

// Stays true after a failed write until Finish has closed the file.
bool AnimationWriter::IsOpen() const { return impl->open; }

bool AnimationWriter::HasFailed() const { return impl->failed; }

std::string AnimationWriter::LastError() const {
  // The text is copied while the lock is held, so the caller's string is its own.
  std::lock_guard<std::mutex> lock(impl->errorMutex);
  return impl->error;
}

// Counts repeats too, but not pictures left out for their time.
int64_t AnimationWriter::PushedPictures() const { return impl->pushed; }

// Includes the GIF hold frames, so it can be higher than the number of distinct pictures.
int64_t AnimationWriter::WrittenFrames() const { return impl->frames; }

int64_t AnimationWriter::WrittenSegments() const { return impl->segments; }

// The size after the last append; rewriting a duration does not change it.
int64_t AnimationWriter::FileBytes() const { return impl->fileBytes; }

// Time spent in Push, Flush and Finish, including file writes and syncs.
double AnimationWriter::EncodeSeconds() const { return impl->encodeMicros / 1e6; }
