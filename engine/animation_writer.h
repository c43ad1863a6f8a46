// Animated GIF and WebP files of a recording, with the colours of the take
// itself and a file that is always whole up to its last second.
//
// The take goes by in segments of about a second: the segment's distinct
// pictures are kept, then encoded together and appended to the file as
// whole frames. GIF: a palette made from the segment's own colours
// (libavfilter's palettegen, changed pixels weighing most) and the pictures
// mapped onto it with a light ordered dither (paletteuse, remapping only the
// rectangle that changed); the first segment's palette is the file's global
// colour table, later segments bring theirs as local tables shrunk to the
// colours each frame uses. WebP: the segment through FFmpeg's libwebp_anim
// encoder, started from the picture the last segment ended on, so that its
// frames are sub-frames of the file's last one.
//
// A picture equal to the one before is not written: the frame before lasts
// longer instead. Each frame draws only the rectangle that changed, and
// within it leaves the pixels that did not change transparent, so still
// areas keep what was drawn there (no palette shimmer between segments).
//
// A kill loses at most the segment being gathered (and the one being
// encoded): the file grows only by whole frames (PacketBoundaryOutput), the
// last frame's duration is rewritten in place as the take goes on, and a
// GIF without its trailer byte (written at Finish) still opens; WebP's RIFF
// size is rewritten after every frame.
//
// Threads: one at a time (the movie writer's writer thread); the counters
// may be read from any thread, but not while Open runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/ffmpeg_ptr.h"
#include "engine/palette_filters.h"

enum class AnimationFormat { Gif, WebP };

// The format a file name asks for by its extension (".gif", ".webp", in any
// case); none for every other name.
std::optional<AnimationFormat> AnimationFormatOf(const std::string& utf8Path);

struct AnimationSettings {
  AnimationFormat format = AnimationFormat::Gif;
  int width = 0, height = 0;  // of every picture pushed
  // Unit of the stamps handed to Push and Finish (the writer's tick).
  AVRational timeBase{1, 25};
  // Length of a segment: what a kill may lose.
  int64_t segmentMicros = 1000000;
  // Picture bytes a segment may hold; beyond it the segment is written
  // early (large pictures at a high rate).
  size_t maxSegmentBytes = size_t(128) << 20;
  PaletteDither dither;
  // WebP: libwebp's lossy quality (0-100) and effort (0 fast - 6 small).
  float webpQuality = 75;
  int webpEffort = 2;
};

class AnimationWriter {
 public:
  AnimationWriter();
  ~AnimationWriter();
  AnimationWriter(const AnimationWriter&) = delete;
  AnimationWriter& operator=(const AnimationWriter&) = delete;

  // Creates (or empties) the file. False with LastError() said: a size the
  // format cannot hold, a missing encoder or filter, a file that cannot be
  // created.
  bool Open(const std::string& utf8Path, const AnimationSettings& settings);

  // One picture per tick, shown from `pts` (in the time base of the
  // settings) on: B, G, R, X bytes (X ignored), the settings' size, rows
  // `stride` bytes apart. A stamp that does not advance is ignored. False
  // once writing has failed (LastError() says why); the file then ends at
  // its last whole frame.
  bool Push(const uint8_t* bgrx, ptrdiff_t stride, int64_t pts);
  // The same from a picture in AV_PIX_FMT_BGR0 or AV_PIX_FMT_BGRA of the
  // settings' size (the movie writer's converted frame).
  bool Push(const AVFrame* picture, int64_t pts);

  // Writes what is gathered so far instead of waiting for the segment's
  // end: for a pause or a stalled clock, when no picture comes to push the
  // segment out. The last frame lasts until one tick after the last
  // picture for now, and longer once the take goes on. False once writing
  // has failed.
  bool Flush();

  // Writes what is still gathered, the last frame lasting until `endPts`
  // (the end of the take; at least one tick after the last picture), the
  // GIF trailer, and closes the file. False when writing failed at any time
  // (LastError()); the file is then closed as it was cut. A writer that
  // is not open returns true.
  bool Finish(int64_t endPts);

  bool IsOpen() const;
  bool HasFailed() const;
  std::string LastError() const;

  // For the open file, or the last one finished.
  int64_t PushedPictures() const;  // stamps that advanced
  int64_t WrittenFrames() const;   // frames the file holds
  int64_t WrittenSegments() const;
  int64_t FileBytes() const;
  double EncodeSeconds() const;  // spent in Push and Finish

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};
