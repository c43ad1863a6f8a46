// Short takes made with libavcodec for the trim's tests and benchmark, in any
// of the profiles' containers with that container's own codecs (as the
// recording's writer picks them): every picture carries its number as a row
// of black and white blocks (which survive any encoder), over a colour
// gradient that moves; the sound is silence with beeps at given times. Key
// frames come where the take says.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ffmpeg_ptr.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace testsupport {

// Makes short test recordings and gives the means to check them after decoding. A take's
// description drives a writer that sets up the container and its encoders, then walks through the
// pictures, encoding the sound due before each one and then the picture itself. Painting and
// reading a picture's number are two halves of one code, as are putting and getting a sample, so a
// change to one side needs the same change to the other. Streams and encoders must be set up
// before the header is written, and the encoders emptied before the trailer.
struct TakeSpec {
  double seconds = 6;
  int width = 320;
  int height = 240;
  int rate = 25;
  // Pictures that must be key frames; the encoders make no others (as far
  // as each lets itself be told: libtheora keeps its own rhythm, `gop`).
  std::vector<int> keyFrames = {0, 18, 48, 78, 108, 138};
  // Holds only for encoders that AddVideo does not give a long interval of its own; libx264, for
  // one, ignores it.
  int gop = 30;
  int64_t bitRate = 1000000;
  bool sound = true;
  std::vector<double> beeps = {2.0, 3.0, 4.0};  // seconds; each lasts 0.1 s
  bool fragmented = false;                      // MP4 and MOV: fragments, as while recording
  const char* preset = "veryfast";              // libx264's
  const char* videoEncoder = nullptr;           // another than the container's own
  // CAVLC: picture parameter sets that a CABAC encoder's cannot stand in for.
  const char* x264Params = "scenecut=0:cabac=0";
};

// Sixteen blocks tell apart the numbers 0 to 65535; in a picture 320 wide each block is 20 pixels
// wide.
constexpr int kCodeBits = 16;
constexpr int kSampleRate = 48000;
constexpr double kBeepSeconds = 0.1;
constexpr double kBeepHertz = 1000;

// The end is left out: a beep at 2.0 covers 2.0 up to, but not including, 2.1 s, about 4800
// samples.
inline bool IsBeep(const TakeSpec& spec, double t) {
  for (double b : spec.beeps) {
    if (t >= b && t < b + kBeepSeconds) return true;
  }
  return false;
}

// The picture's number as blocks across its top quarter, over a moving
// diagonal gradient, in 4:2:0.
inline void PaintPicture(AVFrame* frame, int number) {
  const int w = frame->width, h = frame->height;
  // The gradient's brightness runs from 64 to 191 and shifts by 6 a picture, so neighbouring
  // pictures differ outside the blocks too.
  for (int y = 0; y < h; ++y) {
    uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
    for (int x = 0; x < w; ++x) row[x] = static_cast<uint8_t>(64 + ((x + y + 6 * number) & 127));
  }
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* u = frame->data[1] + static_cast<ptrdiff_t>(y) * frame->linesize[1];
    uint8_t* v = frame->data[2] + static_cast<ptrdiff_t>(y) * frame->linesize[2];
    for (int x = 0; x < w / 2; ++x) {
      u[x] = static_cast<uint8_t>(96 + ((x + 2 * number) & 63));
      v[x] = static_cast<uint8_t>(96 + ((y + 3 * number) & 63));
    }
  }
  // The blocks go over the gradient, so they must be painted last. The lowest bit is leftmost: in
  // a 320x240 picture, number 5 (bits 0 and 2) gives white at x 0-19 and 40-59, in the top 60
  // rows.
  const int blockWidth = w / kCodeBits, blockHeight = h / 4;
  for (int bit = 0; bit < kCodeBits; ++bit) {
    const uint8_t value = (number >> bit & 1) ? 235 : 16;
    for (int y = 0; y < blockHeight; ++y) {
      uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
      std::fill(row + bit * blockWidth, row + (bit + 1) * blockWidth, value);
    }
    // Neutral colour under the blocks, at half size both ways as 4:2:0 has it, leaves them plain
    // black or white.
    for (int y = 0; y < blockHeight / 2; ++y) {
      std::fill(
          frame->data[1] + static_cast<ptrdiff_t>(y) * frame->linesize[1] + bit * blockWidth / 2,
          frame->data[1] + static_cast<ptrdiff_t>(y) * frame->linesize[1] +
              (bit + 1) * blockWidth / 2,
          uint8_t{128});
      std::fill(
          frame->data[2] + static_cast<ptrdiff_t>(y) * frame->linesize[2] + bit * blockWidth / 2,
          frame->data[2] + static_cast<ptrdiff_t>(y) * frame->linesize[2] +
              (bit + 1) * blockWidth / 2,
          uint8_t{128});
    }
  }
}

// The number a decoded picture (any 8-bit planar YUV) carries; -1 when a
// block is neither black nor white.
inline int ReadPictureNumber(const AVFrame* frame) {
  const int blockWidth = frame->width / kCodeBits, blockHeight = frame->height / 4;
  int number = 0;
  for (int bit = 0; bit < kCodeBits; ++bit) {
    int64_t sum = 0, count = 0;
    // Only the middle half of a block each way is averaged, so edges smeared by the encoder do not
    // count. At 320x240 that is rows 15-44 and 10 pixels across, 300 samples a block.
    for (int y = blockHeight / 4; y < blockHeight * 3 / 4; ++y) {
      const uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
      for (int x = bit * blockWidth + blockWidth / 4; x < bit * blockWidth + blockWidth * 3 / 4;
           ++x) {
        sum += row[x];
        ++count;
      }
    }
    const int64_t mean = count ? sum / count : 0;
    // Painted blocks are 16 or 235, so there is wide room for coding loss: up to 60 is black, from
    // 190 on is white, and one doubtful block rejects the whole number.
    if (mean > 60 && mean < 190) return -1;
    if (mean >= 190) number |= 1 << bit;
  }
  return number;
}

// Sample `i` of channel `c` of `frame` set to `value` (-1 .. 1).
inline void PutSample(AVFrame* frame, int c, int i, double value) {
  const auto format = static_cast<AVSampleFormat>(frame->format);
  const int channels = frame->ch_layout.nb_channels;
  const bool planar = av_sample_fmt_is_planar(format);
  // Planar sound has one plane a channel, indexed by sample; packed sound has all channels in turn
  // in plane 0. In packed stereo, sample 10 of channel 1 is at 10 * 2 + 1 = 21.
  const int at = planar ? i : i * channels + c;
  uint8_t* plane = frame->extended_data[planar ? c : 0];
  // Folding planar formats into their packed twins lets one case serve both, since the plane and
  // index are already chosen.
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_FLT:
      reinterpret_cast<float*>(plane)[at] = static_cast<float>(value);
      break;
    case AV_SAMPLE_FMT_S16:
      // Scaled by 32767, not 32768, so that a value of 1 still fits in 16 bits.
      reinterpret_cast<int16_t*>(plane)[at] = static_cast<int16_t>(value * 32767);
      break;
    case AV_SAMPLE_FMT_S32:
      reinterpret_cast<int32_t*>(plane)[at] = static_cast<int32_t>(value * 2147483647.0);
      break;
    case AV_SAMPLE_FMT_DBL:
      reinterpret_cast<double*>(plane)[at] = value;
      break;
    default:
      break;
  }
}

// Sample `i` of channel `c` of a decoded frame, -1 .. 1.
inline double GetSample(const AVFrame* frame, int c, int i) {
  const auto format = static_cast<AVSampleFormat>(frame->format);
  const int channels = frame->ch_layout.nb_channels;
  const bool planar = av_sample_fmt_is_planar(format);
  const int at = planar ? i : i * channels + c;
  const uint8_t* plane = frame->extended_data[planar ? c : 0];
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_FLT:
      return reinterpret_cast<const float*>(plane)[at];
    case AV_SAMPLE_FMT_S16:
      // Divided by 32768 so that the lowest value, -32768, gives exactly -1; a 1 stored by
      // PutSample comes back as about 0.99997.
      return reinterpret_cast<const int16_t*>(plane)[at] / 32768.0;
    case AV_SAMPLE_FMT_S32:
      return reinterpret_cast<const int32_t*>(plane)[at] / 2147483648.0;
    case AV_SAMPLE_FMT_DBL:
      return reinterpret_cast<const double*>(plane)[at];
    default:
      return 0;
  }
}

class TakeWriter {
 public:
  // "" when the take is written, else what failed.
  std::string Write(const std::string& path, const TakeSpec& spec) {
    // The helpers read the take's description from this member, so it must be set before they run.
    this->spec = spec;
    AVFormatContext* context = nullptr;
    // With no format or name given, libavformat picks the container from the ending of `path`.
    if (avformat_alloc_output_context2(&context, nullptr, nullptr, path.c_str()) < 0)
      return "no container for " + path;
    out.reset(context);
    std::string problem = AddVideo();
    // Without sound `audio` stays null, and that is what the later steps test.
    if (problem.empty() && spec.sound && context->oformat->audio_codec != AV_CODEC_ID_NONE)
      problem = AddAudio();
    if (!problem.empty()) return problem;
    if (avio_open(&context->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return "cannot open " + path;
    AVDictionary* options = nullptr;
    // A muxer that does not know this option leaves it in the dictionary, which is freed below, so
    // it does no harm in other containers.
    if (spec.fragmented) av_dict_set(&options, "movflags", "frag_keyframe+empty_moov", 0);
    const int header = avformat_write_header(context, &options);
    av_dict_free(&options);
    if (header < 0) return "cannot write the header";
    // Six seconds at 25 pictures a second make 150 pictures, numbered 0 to 149.
    const int pictures = static_cast<int>(std::lround(spec.seconds * spec.rate));
    int64_t samples = 0;
    const auto allSamples = static_cast<int64_t>(spec.seconds * kSampleRate);
    // One pass more than there are pictures: the last one only writes the sound that remains.
    for (int n = 0; n <= pictures; ++n) {
      // The sound up to this picture's time, then the picture.
      // Whole encoder frames (MP2 takes no other), the last one shorter.
      const int64_t until =
          n == pictures ? allSamples : static_cast<int64_t>(n) * kSampleRate / spec.rate;
      // Whole frames may run past the picture's time: picture 1 at 25 a second needs 1920 samples,
      // and frames of 1024 give 2048. Of 288000 samples the last such frame gets 256.
      while (audio && samples < until) {
        const int64_t count = std::min<int64_t>(allSamples - samples, audioFrameSize);
        problem = EncodeSound(samples, count);
        if (!problem.empty()) return problem;
        samples += count;
      }
      if (n == pictures) break;
      problem = EncodePicture(n);
      if (!problem.empty()) return problem;
    }
    // A null frame tells the encoder that no more will come, so it hands over the packets it still
    // holds back; they must be in the file before the trailer.
    if (Drain(video.get(), nullptr, videoStream) < 0) return "cannot drain the video encoder";
    if (audio && Drain(audio.get(), nullptr, audioStream) < 0)
      return "cannot drain the audio encoder";
    if (av_write_trailer(context) < 0) return "cannot write the trailer";
    return "";
  }

 private:
  std::string AddVideo() {
    const AVCodec* codec = spec.videoEncoder ? avcodec_find_encoder_by_name(spec.videoEncoder)
                                             : avcodec_find_encoder(out->oformat->video_codec);
    if (!codec) return "no video encoder";
    videoStream = avformat_new_stream(out.get(), nullptr);
    video.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = video.get();
    c->width = spec.width;
    c->height = spec.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one picture, so a picture's number serves as its time stamp.
    c->time_base = AVRational{1, spec.rate};
    c->framerate = AVRational{spec.rate, 1};
    c->bit_rate = spec.bitRate;
    c->gop_size = spec.gop;
    c->sample_aspect_ratio = AVRational{1, 1};
    if (codec->id == AV_CODEC_ID_MPEG1VIDEO) c->max_b_frames = 2;  // open groups of pictures
    if (std::string(codec->name) == "libx264") {
      av_opt_set(c->priv_data, "preset", spec.preset, 0);
      av_opt_set(c->priv_data, "x264-params", spec.x264Params, 0);
      // Longer than the usual take, so that key frames come from `keyFrames` alone; past 1000
      // pictures (40 s at 25 a second) the encoder would add its own.
      c->gop_size = 1000;
    }
    if (std::string(codec->name) == "libvpx-vp9") {
      av_opt_set(c->priv_data, "deadline", "realtime", 0);
      av_opt_set_int(c->priv_data, "cpu-used", 8, 0);
      // No looking ahead, so the encoder need not hold pictures back.
      av_opt_set_int(c->priv_data, "lag-in-frames", 0, 0);
      c->gop_size = 1000;
    }
    if (codec->id == AV_CODEC_ID_MPEG4 || codec->id == AV_CODEC_ID_FLV1 ||
        codec->id == AV_CODEC_ID_MPEG1VIDEO)
      c->gop_size = 1000;
    // Such containers keep the codec's headers apart from the packets; the flag must be set before
    // the encoder is opened.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    c->thread_count = 0;
    if (avcodec_open2(c, codec, nullptr) < 0) return std::string("cannot open ") + codec->name;
    // Copied only after opening, when the encoder has filled in its headers.
    avcodec_parameters_from_context(videoStream->codecpar, c);
    videoStream->time_base = c->time_base;
    picture.reset(av_frame_alloc());
    picture->format = c->pix_fmt;
    picture->width = c->width;
    picture->height = c->height;
    if (av_frame_get_buffer(picture.get(), 0) < 0) return "no picture";
    return "";
  }

  std::string AddAudio() {
    const AVCodec* codec = avcodec_find_encoder(out->oformat->audio_codec);
    if (!codec) return "no audio encoder";
    audioStream = avformat_new_stream(out.get(), nullptr);
    audio.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = audio.get();
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
      // Planar float is taken when the encoder offers it, otherwise the first format it lists.
      if (*f == AV_SAMPLE_FMT_FLTP) c->sample_fmt = *f;
    }
    c->sample_rate = kSampleRate;
    av_channel_layout_default(&c->ch_layout, 2);
    c->bit_rate = 128000;
    c->time_base = AVRational{1, kSampleRate};
    if (out->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0) return std::string("cannot open ") + codec->name;
    avcodec_parameters_from_context(audioStream->codecpar, c);
    audioStream->time_base = c->time_base;
    // Encoders that take frames of any length report 0 here; 1024 is then used. The size is known
    // only once the encoder is open.
    audioFrameSize = c->frame_size > 0 ? c->frame_size : 1024;
    return "";
  }

  std::string EncodePicture(int n) {
    // The encoder may still hold the last picture's buffer; this gives the frame one of its own
    // before it is painted over.
    if (av_frame_make_writable(picture.get()) < 0) return "picture not writable";
    PaintPicture(picture.get(), n);
    picture->pts = n;
    const bool key =
        std::find(spec.keyFrames.begin(), spec.keyFrames.end(), n) != spec.keyFrames.end();
    // The frame is reused, so the type must be set back for ordinary pictures, or those after a
    // key frame would be forced as well.
    picture->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    return Drain(video.get(), picture.get(), videoStream) < 0 ? "cannot encode a picture" : "";
  }

  std::string EncodeSound(int64_t from, int64_t count) {
    FramePtr frame(av_frame_alloc());
    frame->format = audio->sample_fmt;
    av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout);
    frame->sample_rate = kSampleRate;
    frame->nb_samples = static_cast<int>(count);
    if (av_frame_get_buffer(frame.get(), 0) < 0) return "no sound frame";
    for (int i = 0; i < frame->nb_samples; ++i) {
      // Time counts from the start of the take, not of the frame, so a beep's wave runs on
      // unbroken from one frame to the next.
      const double t = static_cast<double>(from + i) / kSampleRate;
      const double value = IsBeep(spec, t) ? 0.5 * std::sin(2 * M_PI * kBeepHertz * t) : 0.0;
      for (int c = 0; c < frame->ch_layout.nb_channels; ++c) PutSample(frame.get(), c, i, value);
    }
    frame->pts = from;
    return Drain(audio.get(), frame.get(), audioStream) < 0 ? "cannot encode sound" : "";
  }

  // Sends one frame (null to finish) and writes out each packet that is then ready, which may be
  // none or several. Gives 0 or a negative libavcodec or libavformat error.
  int Drain(AVCodecContext* codec, AVFrame* frame, AVStream* stream) {
    int result = avcodec_send_frame(codec, frame);
    if (result < 0) return result;
    PacketPtr packet(av_packet_alloc());
    while ((result = avcodec_receive_packet(codec, packet.get())) >= 0) {
      // Without it, MP4's edit list ends where the last picture begins.
      if (packet->duration <= 0 && codec->codec_type == AVMEDIA_TYPE_VIDEO) packet->duration = 1;
      // The muxer may have changed the stream's time base when the header was written: with
      // 1/1000, picture 25 at 1/25 becomes 1000. A missing duration is filled in first because it
      // counts in the encoder's ticks.
      av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // This takes over the packet's data and leaves the packet blank, so the loop can use it
      // again.
      result = av_interleaved_write_frame(out.get(), packet.get());
      if (result < 0) return result;
    }
    // Needing more input, or having nothing left after the null frame, is the normal end of the
    // loop.
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF ? 0 : result;
  }

  TakeSpec spec;
  OutputContextPtr out;
  CodecContextPtr video;
  CodecContextPtr audio;
  // Both streams belong to `out` and go with it, so they are not freed separately.
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  FramePtr picture;
  int audioFrameSize = 1024;
};

// Each take gets a fresh writer, so no encoder or stream is carried over from an earlier one.
inline std::string MakeTake(const std::string& path, const TakeSpec& spec = TakeSpec()) {
  return TakeWriter().Write(path, spec);
}

}  // namespace testsupport
