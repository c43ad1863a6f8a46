#include "engine/frame_converter.h"

#include <algorithm>
#include <cstdlib>

#include <libyuv/convert_from_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale_argb.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// A size rounded down to even when `even`, never below 1 (2 when even).
int EvenSize(int value, bool even) { return even ? std::max(value & ~1, 2) : std::max(value, 1); }
// The offset that centres `inner` in `outer`, even when `even`.
int CentredOffset(int outer, int inner, bool even) {
  // An odd offset moves up or left by one: 480 less 358 leaves 122, half of that is 61, the even
  // result is 60, and the bars are 60 and 62.
  int offset = (outer - inner) / 2;
  return even ? offset & ~1 : offset;
}

// Sets every byte of a width x height plane outside `inside` to `value`.
void FillOutside(uint8_t* plane, int linesize, int width, int height, const platform::Rect& inside,
                 uint8_t value) {
  // The side strips cover only the rows of `inside`, so the four never overlap. Where `inside`
  // touches an edge the strip is empty and skipped.
  auto fill = [value](uint8_t* at, int stride, int w, int h) {
    if (w > 0 && h > 0) libyuv::SetPlane(at, stride, w, h, value);
  };
  fill(plane, linesize, width, inside.top);
  fill(plane + static_cast<ptrdiff_t>(inside.bottom()) * linesize, linesize, width,
       height - inside.bottom());
  uint8_t* rows = plane + static_cast<ptrdiff_t>(inside.top) * linesize;
  fill(rows, linesize, inside.left, inside.height);
  fill(rows + inside.right(), linesize, width - inside.right(), inside.height);
}

}  // namespace

platform::Rect FitInside(int sourceWidth, int sourceHeight, int frameWidth, int frameHeight) {
  platform::Rect whole{0, 0, frameWidth, frameHeight};
  if (sourceWidth <= 0 || sourceHeight <= 0 || frameWidth <= 0 || frameHeight <= 0) return whole;
  const bool evenW = frameWidth % 2 == 0, evenH = frameHeight % 2 == 0;
  // Cross products compare the proportions without a division, in 64 bits so that large sizes do
  // not overflow. For 1920x1080 in 640x480, across is 921600 and down 691200: the source is wider,
  // its height becomes 360 and its top 60.
  int64_t across = int64_t(sourceWidth) * frameHeight, down = int64_t(sourceHeight) * frameWidth;
  platform::Rect inner = whole;
  if (across > down) {  // wider than the frame: bars above and below
    int height = static_cast<int>((down * 2 + sourceWidth) / (2 * int64_t(sourceWidth)));
    if (frameHeight - height > 1) {
      inner.height = EvenSize(height, evenH);
      inner.top = CentredOffset(frameHeight, inner.height, evenH);
    }
  } else if (across < down) {  // taller: bars left and right
    int width = static_cast<int>((across * 2 + sourceHeight) / (2 * int64_t(sourceHeight)));
    // A 1367x769 source in a 1366x768 frame comes out 1365 wide, one short, so it is stretched
    // over the whole frame instead of getting a one-pixel bar.
    if (frameWidth - width > 1) {
      inner.width = EvenSize(width, evenW);
      inner.left = CentredOffset(frameWidth, inner.width, evenW);
    }
  }
  return inner;
}

// The source sides must not be 0; Convert checks that. A corner left of the source gives a
// negative result: 10 pixels outside, scaled from 1920 to 640, is -3, and DrawCursor clips what
// falls outside.
void MapCursorToFrame(int cornerX, int cornerY, const platform::Rect& source, int frameWidth,
                      int frameHeight, int* x, int* y) {
  *x = static_cast<int>(static_cast<int64_t>(cornerX - source.left) * frameWidth / source.width);
  *y = static_cast<int>(static_cast<int64_t>(cornerY - source.top) * frameHeight / source.height);
}

void DrawCursor(const platform::CursorImage& cursor, int x, int y, uint8_t* bgrx, int width,
                int height, int stride) {
  for (int row = 0; row < cursor.height; ++row) {
    int fy = y + row;
    if (fy < 0 || fy >= height) continue;
    uint8_t* line = bgrx + static_cast<size_t>(fy) * stride;
    for (int col = 0; col < cursor.width; ++col) {
      int fx = x + col;
      if (fx < 0 || fx >= width) continue;
      const size_t at = static_cast<size_t>(row) * cursor.width + col;
      uint8_t* d = line + static_cast<size_t>(fx) * 4;
      // A Windows mask cursor's inverting pixels (the text I-beam) turn
      // what lies under them into its opposite, as on the screen.
      if (at < cursor.inverts.size() && cursor.inverts[at]) {
        for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(255 - d[k]);
        continue;
      }
      uint32_t p = cursor.argb[at];
      unsigned a = p >> 24;
      if (a == 0) continue;
      const unsigned c[3] = {p & 0xff, (p >> 8) & 0xff, (p >> 16) & 0xff};  // B, G, R
      // X gives the cursor with premultiplied alpha.
      for (int k = 0; k < 3; ++k)
        d[k] = static_cast<uint8_t>(std::min(255u, c[k] + (d[k] * (255 - a) + 127) / 255));
    }
  }
}

bool FrameConverter::Convert(const SourcePicture& source, AVFrame* frame) {
  if (!source.pixels || source.width <= 0 || source.height <= 0 || !frame || frame->width <= 0 ||
      frame->height <= 0)
    return false;
  // A picture within a pixel of the frame (an odd size that the codec takes
  // only even) keeps its pixels where they are, cut by the column or row the
  // frame lacks or beside a black one: scaled by a pixel, every pixel would
  // be blurred and the far edge moved.
  const bool asItIs =
      std::abs(source.width - frame->width) <= 1 && std::abs(source.height - frame->height) <= 1;
  const platform::Rect inner =
      asItIs ? platform::Rect{0, 0, std::min(source.width, frame->width),
                              std::min(source.height, frame->height)}
             : FitInside(source.width, source.height, frame->width, frame->height);

  // The picture at its size in the frame; the source itself when no scaling is needed.
  uint8_t* picture = source.pixels;
  int stride = source.stride;
  if (!asItIs && (inner.width != source.width || inner.height != source.height)) {
    stride = inner.width * 4;
    scaled.resize(static_cast<size_t>(stride) * inner.height);
    // Box averaging keeps text legible when shrinking.
    bool shrinking = inner.width < source.width || inner.height < source.height;
    if (libyuv::ARGBScale(source.pixels, source.stride, source.width, source.height, scaled.data(),
                          stride, inner.width, inner.height,
                          shrinking ? libyuv::kFilterBox : libyuv::kFilterBilinear) != 0)
      return false;
    picture = scaled.data();
  }

  // Drawn after the scaling: the cursor keeps its natural size in the movie.
  if (source.cursor && source.area.width > 0 && source.area.height > 0) {
    int x, y;
    MapCursorToFrame(source.cursor->x, source.cursor->y, source.area,
                     asItIs ? source.width : inner.width, asItIs ? source.height : inner.height, &x,
                     &y);
    DrawCursor(*source.cursor, x, y, picture, inner.width, inner.height, stride);
  }

  auto format = static_cast<AVPixelFormat>(frame->format);
  if (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P)
    return Fill420(picture, stride, inner, frame);
  return FillOther(picture, stride, inner, frame);
}

bool FrameConverter::Fill420(const uint8_t* bgrx, int stride, const platform::Rect& inner,
                             AVFrame* frame) {
  // YUVJ420P is full range, where black luma is 0; in the limited range of YUV420P it is 16.
  // Neutral chroma is 128 in both.
  const bool full = frame->format == AV_PIX_FMT_YUVJ420P;
  const int chromaW = (frame->width + 1) / 2, chromaH = (frame->height + 1) / 2;
  // The writer's frames come from a recycling pool, so the bars may still hold an older picture
  // and are painted on every call.
  if (inner.width != frame->width || inner.height != frame->height) {
    // Only the bars: the picture is written over the inside right after.
    const platform::Rect chroma{inner.left / 2, inner.top / 2, (inner.width + 1) / 2,
                                (inner.height + 1) / 2};
    FillOutside(frame->data[0], frame->linesize[0], frame->width, frame->height, inner,
                full ? 0 : 16);
    FillOutside(frame->data[1], frame->linesize[1], chromaW, chromaH, chroma, 128);
    FillOutside(frame->data[2], frame->linesize[2], chromaW, chromaH, chroma, 128);
  }
  // In even-sized frames FitInside gives even offsets, so half of each lands exactly on the chroma
  // sample of that luma corner.
  uint8_t* y = frame->data[0] + inner.top * frame->linesize[0] + inner.left;
  uint8_t* u = frame->data[1] + inner.top / 2 * frame->linesize[1] + inner.left / 2;
  uint8_t* v = frame->data[2] + inner.top / 2 * frame->linesize[2] + inner.left / 2;
  auto convert = full ? libyuv::ARGBToJ420 : libyuv::ARGBToI420;
  return convert(bgrx, stride, y, frame->linesize[0], u, frame->linesize[1], v, frame->linesize[2],
                 inner.width, inner.height) == 0;
}

bool FrameConverter::FillOther(const uint8_t* bgrx, int stride, const platform::Rect& inner,
                               AVFrame* frame) {
  if (inner.width != frame->width || inner.height != frame->height) {
    const int canvasStride = frame->width * 4;
    // The bars stay black while the picture keeps its place: only the inside
    // is copied.
    const size_t canvasBytes = static_cast<size_t>(canvasStride) * frame->height;
    // If the picture moved or shrank, its old edges would stay visible in the bars, so the whole
    // canvas is cleared first.
    if (canvas.size() != canvasBytes || !(canvasInside == inner)) canvas.assign(canvasBytes, 0);
    canvasInside = inner;
    libyuv::ARGBCopy(bgrx, stride, canvas.data() + inner.top * canvasStride + inner.left * 4,
                     canvasStride, inner.width, inner.height);
    bgrx = canvas.data();
    stride = canvasStride;
  }
  // The cached context is kept while the sizes stay; a new one replaces (and
  // frees) the old.
  context.reset(sws_getCachedContext(
      context.release(), frame->width, frame->height, AV_PIX_FMT_BGR0, frame->width, frame->height,
      static_cast<AVPixelFormat>(frame->format), SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!context) return false;
  const uint8_t* planes[4] = {bgrx, nullptr, nullptr, nullptr};
  const int strides[4] = {stride, 0, 0, 0};
  // Both sizes are the frame's, so swscale only changes the format; fewer rows returned than the
  // frame's height counts as failure.
  return sws_scale(context.get(), planes, strides, 0, frame->height, frame->data,
                   frame->linesize) == frame->height;
}
