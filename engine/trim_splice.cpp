/*
 * Decodes a stretch of a stream and encodes it again with the same codec, so that the result can
 * be joined to packets copied from that stream. Open must succeed first, and refuses a stream
 * whose decoder could not read both kinds of pictures. Each Decode call then carries its packet's
 * pictures straight on through TakeFrames, EncodeFrame and TakePackets, while shownAt gathers the
 * showing times and encoded the packets. Finish comes last and once: it drains both codecs and
 * turns picture numbers back into times. UpdateParameters belongs after Open, which completes the
 * configuration it writes.
 */
#include "engine/trim_splice.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {

// av_strerror writes a generic text even for a code it does not know, so its result needs no
// check.
std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, text, sizeof text);
  return text;
}

// Codecs whose key frames carry all the headers a decoder needs (or that
// need none): pictures of a second encoder decode after the stream's own.
bool HeadersInBand(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
    case AV_CODEC_ID_FLV1:
    case AV_CODEC_ID_H263:
    case AV_CODEC_ID_H263P:
    case AV_CODEC_ID_VP8:
    case AV_CODEC_ID_VP9:
    case AV_CODEC_ID_MSMPEG4V3:
      return true;
    default:
      return false;
  }
}

bool Supports(const AVCodec* codec, AVPixelFormat format) {
  // A codec without a list declares no limit, so its format is left for avcodec_open2 to judge.
  if (!codec->pix_fmts) return true;
  for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) {
    if (*f == format) return true;
  }
  return false;
}

// The three headers of a Theora stream's extradata, in either of FFmpeg's
// layouts: Xiph lacing, or each header behind its 16-bit length.
std::vector<avc::Bytes> XiphHeaders(const uint8_t* data, int size) {
  std::vector<avc::Bytes> headers;
  // An empty result stands for unreadable headers throughout; MatchesTheoraSetup takes it as no
  // match.
  if (!data || size < 3) return headers;
  // Lacing starts with the number of headers less one. In the other layout this byte is the high
  // half of the first length, where 2 would mean a header of 512 bytes or more, far above an
  // identification header's size.
  if (data[0] == 2) {
    int at = 1;
    std::vector<int> lengths;
    for (int h = 0; h < 2; ++h) {
      int length = 0;
      while (at < size && data[at] == 255) length += data[at++];
      // A byte of 255 means that the length goes on, and the first smaller byte ends it: 255, 255,
      // 10 gives 520. Data that stops before that last byte is refused.
      if (at >= size) return {};
      lengths.push_back(length + data[at++]);
    }
    // Only the first two lengths are stored; the third header has what remains. Lengths too large
    // for the data make this negative, which the loop below refuses.
    lengths.push_back(size - at - lengths[0] - lengths[1]);
    for (int length : lengths) {
      if (length < 0 || at + length > size) return {};
      headers.emplace_back(data + at, data + at + length);
      at += length;
    }
    return headers;
  }
  for (int at = 0, h = 0; h < 3; ++h) {
    if (at + 2 > size) return {};
    const int length = data[at] << 8 | data[at + 1];
    at += 2;
    if (at + length > size) return {};
    headers.emplace_back(data + at, data + at + length);
    at += length;
  }
  return headers;
}

}  // namespace

// Takes the average rate first, then the stream's base rate. Unset rates (0/0) and rates above
// 1000, such as a 90000/1 that is really a clock, are passed over.
AVRational StreamFrameRate(const AVStream* stream) {
  for (AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate}) {
    if (rate.num > 0 && rate.den > 0 && av_q2d(rate) <= 1000) return rate;
  }
  return AVRational{25, 1};
}

// Returns false with the reason in `why`; the object is then only partly set up and must not be
// given packets. `from` is borrowed, not copied: OpenAvc and MatchesTheoraSetup read it again
// through `stream`.
bool SpliceEncoder::Open(const AVStream* from, int pictures, int64_t bitRate, int bPictures,
                         std::string& why) {
  stream = from;
  const AVCodecParameters* par = stream->codecpar;
  const AVCodecID id = par->codec_id;
  const AVCodec* decoderCodec = avcodec_find_decoder(id);
  const AVCodec* encoderCodec = avcodec_find_encoder(id);
  if (!decoderCodec || !encoderCodec) {
    why = std::string("there is no ") + (decoderCodec ? "encoder" : "decoder") + " for " +
          avcodec_get_name(id) + " here";
    return false;
  }
  // H.264 and Theora pass here because each has its own check further on: OpenAvc and
  // MatchesTheoraSetup. Any other codec with its headers outside the pictures, such as HEVC, is
  // refused.
  if (id != AV_CODEC_ID_H264 && id != AV_CODEC_ID_THEORA && !HeadersInBand(id)) {
    why = std::string("pictures of a second encoder cannot be joined to ") + avcodec_get_name(id);
    return false;
  }
  encoderName = encoderCodec->name;
  const AVPixelFormat pixelFormat = static_cast<AVPixelFormat>(par->format);
  // The encoder is opened with the stream's own pixel format, since the joined pictures must look
  // alike to one decoder; there is no fallback to another format.
  if (!Supports(encoderCodec, pixelFormat)) {
    why = encoderName + " does not take the stream's pictures (" +
          (av_get_pix_fmt_name(pixelFormat) ? av_get_pix_fmt_name(pixelFormat) : "unknown") + ")";
    return false;
  }

  decoder.reset(avcodec_alloc_context3(decoderCodec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), par) < 0) {
    why = "cannot set up the decoder";
    return false;
  }
  decoder->pkt_timebase = stream->time_base;
  // Zero lets the library choose the number of threads. Pictures may then come out several packets
  // late, which is why Finish has to drain the decoder.
  decoder->thread_count = 0;
  int result = avcodec_open2(decoder.get(), decoderCodec, nullptr);
  if (result < 0) {
    why = "cannot open the decoder: " + ErrorText(result);
    return false;
  }

  const AVRational rate = StreamFrameRate(stream);
  // One picture's length in the stream's ticks: 25 pictures a second in a 1/90000 time base give
  // 3600. The floor of 1 keeps a coarse time base from giving a duration of zero.
  frameDuration = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), stream->time_base));
  encoder.reset(avcodec_alloc_context3(encoderCodec));
  if (!encoder) {
    why = "cannot set up the encoder";
    return false;
  }
  AVCodecContext* e = encoder.get();
  e->width = par->width;
  e->height = par->height;
  e->pix_fmt = pixelFormat;
  // The codec's own aspect ratio wins; the container's is used when the codec states none.
  e->sample_aspect_ratio =
      par->sample_aspect_ratio.num > 0 ? par->sample_aspect_ratio : stream->sample_aspect_ratio;
  e->color_range = par->color_range;
  e->color_primaries = par->color_primaries;
  e->color_trc = par->color_trc;
  e->colorspace = par->color_space;
  e->chroma_sample_location = par->chroma_location;
  e->field_order = par->field_order;
  // Pictures are numbered one tick apart; Finish gives them their own times.
  e->time_base = av_inv_q(rate);
  e->framerate = rate;
  e->bit_rate = bitRate;
  e->gop_size = pictures + 1;  // one key frame, at the cut
  e->thread_count = 0;
  if (id == AV_CODEC_ID_THEORA) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // A program stream stamps only some pictures; a reader works out the
  // others' times from the order of I-, P- and B-pictures, which the new
  // pictures must therefore keep.
  if (id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO)
    e->max_b_frames = std::min(bPictures, 4);
  if (encoderName == "libvpx-vp9" || encoderName == "libvpx") {
    // As the recording's encoder: the other deadlines take seconds a picture.
    av_opt_set(e->priv_data, "deadline", "realtime", 0);
    av_opt_set_int(e->priv_data, "cpu-used", 8, 0);
    av_opt_set_int(e->priv_data, "lag-in-frames", 0, 0);
    if (encoderName == "libvpx-vp9") av_opt_set_int(e->priv_data, "row-mt", 1, 0);
  }
  // OpenAvc opens the encoder itself, because its options depend on the parameter sets it finds;
  // the other codecs are opened just below.
  if (id == AV_CODEC_ID_H264 && !OpenAvc(why)) return false;
  if (id != AV_CODEC_ID_H264) {
    result = avcodec_open2(e, encoderCodec, nullptr);
    if (result < 0) {
      why = "cannot open " + encoderName + ": " + ErrorText(result);
      return false;
    }
  }
  // Only possible now: the encoder's headers are in its extradata once it is open.
  if (id == AV_CODEC_ID_THEORA && !MatchesTheoraSetup(why)) return false;
  decoded.reset(av_frame_alloc());
  converted.reset(av_frame_alloc());
  if (!decoded || !converted) {
    why = "out of memory";
    return false;
  }
  return true;
}

// H.264: the new pictures get parameter sets under an id the stream does
// not use, so that both kinds of pictures find their own.
bool SpliceEncoder::OpenAvc(std::string& why) {
  const AVCodecParameters* par = stream->codecpar;
  AVCodecContext* e = encoder.get();
  if (encoderName != "libx264") {
    why = "H.264's pictures are encoded again with libx264 only, and the encoder here is " +
          encoderName;
    return false;
  }
  // Decides the layout for the whole run. With a configuration record, units carry length prefixes
  // and the sets live in the record; otherwise units follow start codes and the sets travel in the
  // pictures.
  lengthPrefixed = avc::IsConfiguration(par->extradata, static_cast<size_t>(par->extradata_size));
  avc::Configuration existing;
  if (lengthPrefixed) {
    if (!avc::ParseConfiguration(par->extradata, static_cast<size_t>(par->extradata_size),
                                 configuration)) {
      why = "the stream's H.264 configuration cannot be read";
      return false;
    }
    existing = configuration;
    // Puts the new sets into the encoder's extradata instead of its packets, for the loop at the
    // end to collect.
    e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  } else {
    // Sets in the pictures themselves; the extradata (if any) names those in use.
    for (const avc::Bytes& unit :
         avc::AnnexBUnits(par->extradata, static_cast<size_t>(par->extradata_size))) {
      if (avc::UnitType(unit) == 7) existing.sps.push_back(unit);
      if (avc::UnitType(unit) == 8) existing.pps.push_back(unit);
    }
    if (existing.sps.empty()) existing.sps.push_back({0x67, 0, 0, 0, 0x80});  // id 0, x264's own
  }
  // `existing` must hold the stream's sets before this, or the new ones could take an id in use
  // and replace the sets that the copied pictures refer to.
  parameterSetId = avc::FreeParameterSetId(existing);
  if (parameterSetId < 0) {
    why = "the stream uses every parameter set id";
    return false;
  }
  if (par->profile != FF_PROFILE_UNKNOWN) e->profile = par->profile;
  if (par->level > 0) e->level = par->level;
  av_opt_set(e->priv_data, "preset", "veryfast", 0);
  av_opt_set(e->priv_data, "x264-params", ("sps-id=" + std::to_string(parameterSetId)).c_str(), 0);
  const int result = avcodec_open2(e, e->codec, nullptr);
  if (result < 0) {
    why = "cannot open libx264: " + ErrorText(result);
    return false;
  }
  if (!lengthPrefixed) return true;
  bool gotSps = false, gotPps = false;
  for (const avc::Bytes& unit :
       avc::AnnexBUnits(e->extradata, static_cast<size_t>(e->extradata_size))) {
    if (avc::ParameterSetId(unit) != parameterSetId) continue;
    if (avc::UnitType(unit) == 7) {
      configuration.sps.push_back(unit);
      // Byte 3 of a sequence parameter set is its level, after the unit header, the profile and
      // the constraint flags. The record must announce the higher of the two: 31 in the stream and
      // 40 here give 40.
      configuration.level = std::max(configuration.level, unit.size() > 3 ? unit[3] : uint8_t{0});
      gotSps = true;
    } else if (avc::UnitType(unit) == 8) {
      configuration.pps.push_back(unit);
      gotPps = true;
    }
  }
  // Both are needed: a picture names its picture parameter set, which names the sequence parameter
  // set, and the packets themselves carry neither.
  if (!gotSps || !gotPps) {
    why = "libx264 gave no parameter sets of the id asked for";
    return false;
  }
  return true;
}

// Theora's pictures decode only with the tables of the setup header the
// stream has: a second encoder must make the same one (libtheora's own
// defaults make it so).
bool SpliceEncoder::MatchesTheoraSetup(std::string& why) const {
  const AVCodecParameters* par = stream->codecpar;
  const std::vector<avc::Bytes> ours = XiphHeaders(par->extradata, par->extradata_size);
  const std::vector<avc::Bytes> theirs = XiphHeaders(encoder->extradata, encoder->extradata_size);
  // Only the third header, the setup, holds the decoding tables. The identification and comment
  // headers may differ without harm.
  if (ours.size() == 3 && theirs.size() == 3 && ours[2] == theirs[2]) return true;
  why = "Theora pictures of a second encoder need other tables than the stream's";
  return false;
}

// Replaces the extradata with the record that has both kinds of sets. Streams without length
// prefixes are left as they are.
int SpliceEncoder::UpdateParameters(AVCodecParameters* parameters) const {
  if (!lengthPrefixed) return 0;
  const avc::Bytes record = avc::WriteConfiguration(configuration);
  auto* data = static_cast<uint8_t*>(av_mallocz(record.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!data) return AVERROR(ENOMEM);
  std::memcpy(data, record.data(), record.size());
  // The old extradata goes only once the new buffer exists, so a failed allocation leaves
  // `parameters` intact.
  av_freep(&parameters->extradata);
  parameters->extradata = data;
  parameters->extradata_size = static_cast<int>(record.size());
  return 0;
}

// Packets come in decoding order, starting at a key frame. Pictures shown in [from, until) are
// encoded; the others are decoded only because later ones may refer to them.
int SpliceEncoder::Decode(const AVPacket* packet, int64_t from, int64_t until) {
  const int result = avcodec_send_packet(decoder.get(), packet);
  // A damaged packet costs its picture, not the trim.
  if (result < 0 && result != AVERROR_INVALIDDATA) return result;
  return TakeFrames(from, until);
}

int SpliceEncoder::TakeFrames(int64_t from, int64_t until) {
  int result;
  while ((result = avcodec_receive_frame(decoder.get(), decoded.get())) >= 0) {
    const int64_t shown = decoded->best_effort_timestamp;
    if (shown != AV_NOPTS_VALUE && shown >= from && shown < until) {
      // Must come before EncodeFrame, which takes the picture's number from the size of shownAt:
      // the first picture is 0.
      shownAt.push_back(shown);
      result = EncodeFrame(decoded.get());
    }
    av_frame_unref(decoded.get());
    if (result < 0) return result;
  }
  // Needing more input and being fully drained are the two normal ends of the loop.
  return result == AVERROR(EAGAIN) || result == AVERROR_EOF ? 0 : result;
}

int SpliceEncoder::EncodeFrame(AVFrame* frame) {
  AVCodecContext* e = encoder.get();
  AVFrame* input = frame;
  if (frame->format != e->pix_fmt || frame->width != e->width || frame->height != e->height) {
    // sws_getCachedContext reuses or frees the context it is given, so ownership is released to it
    // and the one it returns is taken back.
    converter.reset(sws_getCachedContext(
        converter.release(), frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
        e->width, e->height, e->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr));
    // The encoder may still hold the last converted picture, so each one gets a new buffer instead
    // of being written over.
    av_frame_unref(converted.get());
    converted->format = e->pix_fmt;
    converted->width = e->width;
    converted->height = e->height;
    int result = converter ? av_frame_get_buffer(converted.get(), 0) : AVERROR(EINVAL);
    if (result < 0) return result;
    sws_scale(converter.get(), frame->data, frame->linesize, 0, frame->height, converted->data,
              converted->linesize);
    input = converted.get();
  }
  // The decoder's picture types would force the encoder's: only the first
  // is forced, to a key frame.
  input->pts = static_cast<int64_t>(shownAt.size()) - 1;
  input->pict_type = shownAt.size() == 1 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  input->key_frame = shownAt.size() == 1;
  const int result = avcodec_send_frame(e, input);
  // Taking the packets after every picture keeps room in the encoder, so that the next send is not
  // turned away.
  return result < 0 ? result : TakePackets();
}

int SpliceEncoder::TakePackets() {
  for (;;) {
    PacketPtr packet(av_packet_alloc());
    if (!packet) return AVERROR(ENOMEM);
    const int result = avcodec_receive_packet(encoder.get(), packet.get());
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
    if (result < 0) return result;
    encoded.push_back(std::move(packet));
  }
}

// `nextDts` is the decoding time of the first copied packet, or AV_NOPTS_VALUE when there is no
// limit. The decoder is drained here, so no Decode may follow.
int SpliceEncoder::Finish(int64_t from, int64_t until, int64_t nextDts,
                          std::vector<PacketPtr>& packets) {
  int result = avcodec_send_packet(decoder.get(), nullptr);
  if (result >= 0) result = TakeFrames(from, until);
  if (result < 0) return result;
  // With no picture in the range the encoder never got a frame; it is not drained, and `packets`
  // comes back empty.
  if (!shownAt.empty()) {
    result = avcodec_send_frame(encoder.get(), nullptr);
    if (result >= 0) result = TakePackets();
    if (result < 0) return result;
  }
  // Each picture's own time back; decoding times are the showing times in
  // order, moved back as far as B-pictures need (never after the showing
  // time) and before the first copied packet's.
  std::vector<int64_t> times;
  for (PacketPtr& packet : encoded) {
    // The encoder's times are used as indexes into shownAt on the next line, so a number outside
    // it ends the run.
    if (packet->pts < 0 || packet->pts >= static_cast<int64_t>(shownAt.size())) return AVERROR_BUG;
    packet->pts = shownAt[static_cast<size_t>(packet->pts)];
    times.push_back(packet->pts);
  }
  std::sort(times.begin(), times.end());
  int64_t back = 0;
  // Packets shown at 0, 3, 1, 2 are matched with the sorted times 0, 1, 2, 3. The third and fourth
  // would be decoded 1 after they are shown, so back is 1 and the decoding times become -1, 0, 1,
  // 2.
  for (size_t i = 0; i < encoded.size(); ++i) back = std::max(back, times[i] - encoded[i]->pts);
  // In that example the last decoding time is 2. If nextDts is also 2, back grows by 1 and the
  // last becomes 1, just before the copied packet. One shift for all keeps their spacing.
  if (!encoded.empty() && nextDts != AV_NOPTS_VALUE && times.back() - back >= nextDts)
    back += times.back() - back - nextDts + 1;
  for (size_t i = 0; i < encoded.size(); ++i) {
    AVPacket* packet = encoded[i].get();
    packet->dts = times[i] - back;
    packet->duration = frameDuration;
    packet->pos = -1;
    // The encoder writes start codes, while the copied packets have length prefixes of
    // configuration.lengthSize bytes. The size can change, so the data goes into a new packet.
    if (lengthPrefixed) {
      const avc::Bytes data = avc::ToLengthPrefixed(packet->data, static_cast<size_t>(packet->size),
                                                    configuration.lengthSize);
      PacketPtr copy(av_packet_alloc());
      if (!copy || av_new_packet(copy.get(), static_cast<int>(data.size())) < 0)
        return AVERROR(ENOMEM);
      std::memcpy(copy->data, data.data(), data.size());
      // After av_new_packet, which resets the fields, and after the times above are set, so that
      // the copy keeps them along with the key frame flag.
      av_packet_copy_props(copy.get(), packet);
      encoded[i] = std::move(copy);
    }
  }
  packets = std::move(encoded);
  encoded.clear();
  return 0;
}
