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

// Private encoder options that keep a 1920x1080 picture within real time on
// a small machine (name, value); the defaults of libx264 and libvpx-vp9 are
// made for offline work.
std::vector<std::pair<std::string, std::string>> EncoderSpeedOptions(const AVCodec* codec);

// Everything about a video stream that follows from its codec, container and
// the settings, before the codec is opened.
struct VideoChoice {
  AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
  Size size{0, 0};
  AVRational tickDuration{1, 25};  // one tick of the clock
  AVRational timeBase{1, 25};      // the codec's, nearest to tickDuration
  int gopSize = 12;
  int maxBFrames = -1;  // -1: the codec's default
  int mbDecision = -1;  // -1: the codec's default
  bool globalHeader = false;
  std::vector<std::pair<std::string, std::string>> privateOptions;
};
VideoChoice ChooseVideo(const AVCodec* codec, const AVOutputFormat* format,
                        const EncoderSettings& settings);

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
