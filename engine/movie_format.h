// The format choice of a movie: which container a file name gets, and the
// pixel format, frame size, time base, sample rate, sample format, channel
// layout, encoder and muxer options each codec and container take. Plain
// functions of FFmpeg's descriptions (AVCodec, AVOutputFormat): nothing is
// opened, so each choice is tested on its own.
//
// Threads: any; none of these keeps state or takes a lock.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/encoder_settings.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace movie_format {

// The sound as it is captured: 44100 Hz, interleaved stereo 16-bit.
constexpr int kCaptureRate = 44100;
constexpr int kCaptureChannels = 2;

// How much of a recording a kill or a power cut may cost: MP4 fragments,
// Matroska clusters and Ogg pages span at most this.
constexpr int64_t kCrashSafeUnitMs = 500;

// How much earlier than its picture an encoder may stamp its first packet
// (B-pictures make it decode before it is shown), in microseconds.
constexpr int64_t kLongestEncoderDelayUs = 500000;

struct Size {
  int width;
  int height;
};

// The container for `path`'s extension; with `fellBack` set, the "mpeg"
// container that stands in when no container claims the extension. Null only
// when FFmpeg has neither.
const AVOutputFormat* ContainerFor(const std::string& path, bool* fellBack);

// The codec's own pixel format nearest to 4:2:0: 4:2:0 itself when the codec
// takes it (libx264 and VP9 would otherwise keep full chroma from RGB input),
// else the least lossy format that the converter can produce.
AVPixelFormat ChoosePixelFormat(const AVCodec* codec);

// The frame size the codec takes nearest to `asked`: H.263's five picture
// formats, and whole multiples of the chroma subsampling elsewhere.
Size AdjustFrameSize(AVCodecID codec, AVPixelFormat format, Size asked);

// The time base the codec can take nearest to the asked one. MPEG-1 and
// MPEG-2 players know only the eight rates of the standard.
AVRational ChooseTimeBase(const AVCodec* codec, AVRational asked);

// The stream's sample rate: the codec's nearest to `wanted` (Opus: 48000 Hz
// only; FLV can signal only 44100, 22050 and 11025 Hz).
int ChooseSampleRate(const AVCodec* codec, const AVOutputFormat* format, int wanted);

// The codec's channel layout nearest to `wanted` channels into `layout`.
void ChooseChannelLayout(const AVCodec* codec, int wanted, AVChannelLayout* layout);

// Planar float where the codec takes it, else its first sample format.
AVSampleFormat ChooseSampleFormat(const AVCodec* codec);

// Sample frames per encoder frame: the codec's own frame size, or 1024 for a
// codec that takes any length.
int AudioFrameSize(const AVCodec* codec, int contextFrameSize);

// Private encoder options for live capture (name, value): within real time
// on a small machine and nothing held back (no look-ahead, no B-pictures
// waiting for the pictures after them); the defaults of libx264 and
// libvpx-vp9 are made for offline work.
std::vector<std::pair<std::string, std::string>> EncoderSpeedOptions(const AVCodec* codec);

// x264's presets for live capture, from the one a take starts with to the
// fastest; a writer that falls behind steps along them (StepPreset).
inline constexpr const char* kX264Presets[] = {"veryfast", "superfast", "ultrafast"};
// The options of x264 preset `preset` (an index into kX264Presets) that keep
// the stream's headers (SPS, PPS) the same whatever the preset, so that a
// take can change presets at a key frame and stay one stream.
std::vector<std::pair<std::string, std::string>> X264PresetOptions(int preset);

// The x264 preset a take starts with: the slowest whose work one encoder
// thread can be expected to keep up with (so many pixels a second a
// thread); a writer that still falls behind steps on from there.
inline constexpr double kX264VeryfastPixelsPerThread = 100e6;
int StartingX264Preset(Size size, double framesPerSecond, int threads);

// Key frames: x264's own default interval (250 frames), at most 10 s apart,
// so that a player still finds one quickly; x264 adds one at a change of
// scene.
int KeyFrameInterval(int framesPerSecond);

// The rate of a constant quality may reach this many bits per pixel of a
// frame (fast motion over the whole screen); 7.8 Mb/s at 1920x1080, 25 fps.
inline constexpr double kMaxBitsPerPixel = 0.15;
// What each codec aims at for screen content at a constant quality: text
// as sharp as the screen's (SSIM 0.998 and better against the screen).
inline constexpr int kX264ScreenCrf = 20;
inline constexpr int kVpxScreenCrf = 30;
inline constexpr int kMpegScreenQuantiser = 3;  // MPEG-1, MPEG-4, H.263, FLV, MS MPEG-4
inline constexpr int kTheoraScreenQuality = 8;  // of 10

// "7.8 Mb/s", "500 kb/s".
std::string FormatRate(int64_t bitsPerSecond);

// Encoder threads: as many as the frame's size gives work for (so many
// pixels a thread, by codec), leaving half the usable cores to the grabber,
// the conversion and the program (a third for x264 and libvpx, which need
// more), at most 8; one for a codec without threads.
int ChooseThreads(const AVCodec* codec, Size size, int usableCores);

// Everything about a video stream that follows from its codec, container and
// the settings, before the codec is opened.
struct VideoChoice {
  AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
  Size size{0, 0};
  AVRational tickDuration{1, 25};  // one tick of the clock
  AVRational timeBase{1, 25};      // the codec's, nearest to tickDuration
  int gopSize = 250;
  int maxBFrames = -1;  // -1: the codec's default
  int mbDecision = -1;  // -1: the codec's default
  bool globalHeader = false;
  // The rate: the average the user's bit rate asks for, or a constant
  // quality (CRF, CQ, a finest quantiser or a quality level, by codec)
  // whose rate is bounded by maxRate over bufferSize where the codec can.
  int64_t bitRate = 0;
  int64_t minRate = 0;
  int64_t maxRate = 0;
  int64_t bufferSize = 0;
  int qmin = -1;           // -1: the codec's default
  int globalQuality = -1;  // with AV_CODEC_FLAG_QSCALE; -1: none
  std::string rateText;    // for the log: "constant quality (CRF 20, at most 7.8 Mb/s)"
  int threads = 1;
  int preset = 0;  // x264: the index into kX264Presets
  std::vector<std::pair<std::string, std::string>> privateOptions;
};
// `usableCores`: the cores the program may run on (platform::UsableCores).
VideoChoice ChooseVideo(const AVCodec* codec, const AVOutputFormat* format,
                        const EncoderSettings& settings, int usableCores);

// The same for a sound stream; its channel layout comes from
// ChooseChannelLayout, straight into the codec's context.
struct AudioChoice {
  int sampleRate = 0;
  AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
  bool globalHeader = false;
};
AudioChoice ChooseAudio(const AVCodec* codec, const AVOutputFormat* format,
                        const EncoderSettings& settings);

// MP4, MOV and their kin: kept playable while unfinished by writing them in
// fragments, rewritten with one index at a clean stop (DefragmentMovie).
bool WritesFragments(const AVOutputFormat* format);

// Container options that keep an unfinished file playable: a file cut off
// by a kill or a power cut holds everything up to its last flush. MP4 and
// MOV write their index only at the end unless they are fragmented (their
// header then comes with the first fragment, with each stream's start);
// Matroska keeps a cluster and Ogg a page in memory until it is closed.
// Chosen by the options the muxer has, not by its name: one container has
// several muxers (".ogv" gets "ogv", ".3gp" "3gp"), and each has the options
// of its family. The caller frees the dictionary.
AVDictionary* CrashSafeMuxerOptions(const AVOutputFormat* format);

// An MPEG program stream's muxer keeps each stream's data back until a whole
// pack of it has come, so whatever it has written ends inside a frame of
// each stream; a strict player rejects such an end. Program streams may
// follow each other in one file (players read the next one's pack and system
// headers as they come): the writer ends one at every flush, which writes
// out all it holds, and starts the next.
bool IsProgramStream(const AVOutputFormat* format);

}  // namespace movie_format
