// The exact trim's first group of pictures: the pictures from the cut to the
// next key frame, decoded from the movie and encoded again with the stream's
// own codec and parameters, so that the copied packets after them still
// decode (for H.264 the new pictures get parameter sets of their own, see
// avc_parameter_sets.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/avc_parameter_sets.h"
#include "engine/ffmpeg_ptr.h"

// The stream's pictures per second as the file gives them (25 when it
// gives none that makes sense).
AVRational StreamFrameRate(const AVStream* stream);

class SpliceEncoder {
 public:
  // Opens a decoder and an encoder for `stream`, for `pictures` pictures at
  // `bitRate`; `bPictures`: how many B-pictures in a row the stream has.
  // False with `why` when this codec cannot be spliced (or has no encoder
  // here): the caller then cuts at the key frame instead.
  bool Open(const AVStream* stream, int pictures, int64_t bitRate, int bPictures, std::string& why);

  // The codec parameters the output stream needs: the stream's, with the
  // second encoder's parameter sets added where the codec keeps them apart
  // from the pictures. Call once, after Open, before the header is written.
  int UpdateParameters(AVCodecParameters* parameters) const;

  // Decodes one packet (stamps in the stream's time base); pictures shown
  // in [from, until) are encoded again.
  int Decode(const AVPacket* packet, int64_t from, int64_t until);
  // Drains decoder and encoder: `packets` are then the new pictures in
  // decoding order, stamped in the stream's time base, the first a key
  // frame, their decoding times before `nextDts` (the first copied packet's;
  // AV_NOPTS_VALUE when nothing follows).
  int Finish(int64_t from, int64_t until, int64_t nextDts, std::vector<PacketPtr>& packets);

  const std::string& EncoderName() const { return encoderName; }

 private:
  int TakeFrames(int64_t from, int64_t until);
  int EncodeFrame(AVFrame* frame);
  int TakePackets();
  bool OpenAvc(std::string& why);
  bool MatchesTheoraSetup(std::string& why) const;

  const AVStream* stream = nullptr;
  CodecContextPtr decoder;
  CodecContextPtr encoder;
  SwsPtr converter;
  FramePtr decoded;
  FramePtr converted;
  std::vector<int64_t> shownAt;  // each encoded picture's original time
  std::vector<PacketPtr> encoded;
  int64_t frameDuration = 1;  // in the stream's time base
  std::string encoderName;

  // H.264 stored with lengths (MP4, Matroska): the configuration record with
  // the new sets, and the new pictures' units given lengths on the way out.
  bool lengthPrefixed = false;
  avc::Configuration configuration;
  int parameterSetId = -1;
};
