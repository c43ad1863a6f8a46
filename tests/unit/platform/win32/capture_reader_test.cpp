// The WASAPI capture's packets made into the recording's sound, against a
// fake capture client: the formats the engine hands over (16-bit, or the
// float mix at the device's rate and channel count), the device's gaps
// filled with silence of their length, a failure passed on, and the exact
// zeros a microphone kept from the program delivers counted.
#include "platform/win32/capture_reader.h"

#include <audioclient.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

namespace {

using platform::win32::CaptureReader;
using platform::win32::StreamFormat;

struct Packet {
  std::vector<uint8_t> bytes;
  UINT32 frames = 0;
  DWORD flags = 0;
  UINT64 position = 0;
};

class FakeCaptureClient : public platform::win32::PacketSource {
 public:
  std::deque<Packet> packets;
  HRESULT failAfterPackets = S_OK;  // answered once the packets are taken
  int released = 0;

  HRESULT NextPacketSize(UINT32* frames) override {
    if (packets.empty()) {
      *frames = 0;
      return failAfterPackets;
    }
    *frames = packets.front().frames;
    return S_OK;
  }
  HRESULT GetBuffer(BYTE** data, UINT32* frames, DWORD* flags, UINT64* position) override {
    Packet& p = packets.front();
    *data = p.bytes.empty() ? nullptr : p.bytes.data();
    *frames = p.frames;
    *flags = p.flags;
    *position = p.position;
    return S_OK;
  }
  HRESULT ReleaseBuffer(UINT32 frames) override {
    EXPECT_EQ(frames, packets.front().frames);
    packets.pop_front();
    ++released;
    return S_OK;
  }
};

Packet Int16Packet(const std::vector<int16_t>& samples, int channels, UINT64 position,
                   DWORD flags = 0) {
  Packet p;
  p.bytes.resize(samples.size() * 2);
  std::memcpy(p.bytes.data(), samples.data(), p.bytes.size());
  p.frames = static_cast<UINT32>(samples.size() / channels);
  p.position = position;
  p.flags = flags;
  return p;
}

Packet FloatPacket(const std::vector<float>& samples, int channels, UINT64 position) {
  Packet p;
  p.bytes.resize(samples.size() * 4);
  std::memcpy(p.bytes.data(), samples.data(), p.bytes.size());
  p.frames = static_cast<UINT32>(samples.size() / channels);
  p.position = position;
  return p;
}

struct Collected {
  std::vector<int16_t> samples;
  std::vector<int> blocks;
  CaptureReader::Block Block() {
    return [this](const int16_t* s, int frames) {
      blocks.push_back(frames);
      samples.insert(samples.end(), s, s + frames * 2);
    };
  }
};

TEST(CaptureReader, SixteenBitStereoComesInBlocksOfTheirLength) {
  CaptureReader reader(StreamFormat{44100, 2, false}, 44100, 2, 3);
  FakeCaptureClient client;
  client.packets.push_back(Int16Packet({1, -1, 2, -2}, 2, 0));
  client.packets.push_back(Int16Packet({3, -3, 4, -4, 5, -5}, 2, 2));
  Collected out;
  ASSERT_EQ(reader.ReadAvailable(client, out.Block()), S_OK);
  EXPECT_EQ(client.released, 2);
  EXPECT_EQ(out.blocks, (std::vector<int>{3}));
  EXPECT_EQ(out.samples, (std::vector<int16_t>{1, -1, 2, -2, 3, -3}));
  // The rest waits for the next packet.
  client.packets.push_back(Int16Packet({6, -6}, 2, 5));
  ASSERT_EQ(reader.ReadAvailable(client, out.Block()), S_OK);
  EXPECT_EQ(out.samples, (std::vector<int16_t>{1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6}));
}

// The mix format, where 16-bit is refused: float, a mono microphone on both
// channels, or a wider device by its front left and right.
TEST(CaptureReader, TheFloatMixFormatIsConverted) {
  {
    CaptureReader reader(StreamFormat{44100, 1, true}, 44100, 2, 2);
    FakeCaptureClient client;
    client.packets.push_back(FloatPacket({0.5f, -1.5f}, 1, 0));
    Collected out;
    ASSERT_EQ(reader.ReadAvailable(client, out.Block()), S_OK);
    EXPECT_EQ(out.samples, (std::vector<int16_t>{16384, 16384, -32767, -32767}))
        << "mono on both channels, clipped at full scale";
  }
  {
    CaptureReader reader(StreamFormat{44100, 6, true}, 44100, 2, 1);
    FakeCaptureClient client;
    client.packets.push_back(FloatPacket({0.25f, -0.25f, 0.9f, 0.9f, 0.9f, 0.9f}, 6, 0));
    Collected out;
    ASSERT_EQ(reader.ReadAvailable(client, out.Block()), S_OK);
    EXPECT_EQ(out.samples, (std::vector<int16_t>{8192, -8192}));
  }
}

// 48000 Hz from the device, 44100 Hz in the recording: a second of sound
// stays a second, and a sine stays a sine.
TEST(CaptureReader, AnotherRateIsResampled) {
  CaptureReader reader(StreamFormat{48000, 2, true}, 44100, 2, 441);
  FakeCaptureClient client;
  for (int packet = 0; packet < 100; ++packet) {  // 100 packets of 10 ms
    std::vector<float> samples;
    for (int f = 0; f < 480; ++f) {
      const double t = (packet * 480 + f) / 48000.0;
      const float v = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000 * t));
      samples.push_back(v);
      samples.push_back(v);
    }
    client.packets.push_back(FloatPacket(samples, 2, packet * 480));
  }
  Collected out;
  ASSERT_EQ(reader.ReadAvailable(client, out.Block()), S_OK);
  const size_t frames = out.samples.size() / 2;
  EXPECT_NEAR(static_cast<double>(frames), 44100, 441) << "a second's frames";
  double worst = 0;
  for (size_t f = 10; f < frames; ++f) {
    const double expected = 0.5 * 32767 * std::sin(2 * M_PI * 1000 * f / 44100.0);
    worst = std::max(worst, std::abs(out.samples[f * 2] - expected));
  }
  EXPECT_LT(worst, 0.02 * 32767) << "the sine is not where its time says";
}

// Frames the device lost (a discontinuity) are silence of their length,
// from the device's positions; a silent packet is zeros without reading it.
TEST(CaptureReader, GapsAreFilledWithSilenceOfTheirLength) {
  CaptureReader reader(StreamFormat{44100, 2, false}, 44100, 2, 1);
  FakeCaptureClient client;
  client.packets.push_back(Int16Packet({7, 7, 7, 7}, 2, 100));
  client.packets.push_back(
      Int16Packet({8, 8}, 2, 105, AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY));  // 3 lost
  Packet silent;
  silent.frames = 2;
  silent.position = 106;
  silent.flags = AUDCLNT_BUFFERFLAGS_SILENT;
  client.packets.push_back(silent);
  Collected out;
  ASSERT_EQ(reader.ReadAvailable(client, out.Block()), S_OK);
  EXPECT_EQ(out.samples,
            (std::vector<int16_t>{7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 8, 8, 0, 0, 0, 0}));
  EXPECT_EQ(reader.PaddedFrames(), 3);
  // A position that jumped by minutes is a new beginning, not minutes of silence.
  client.packets.push_back(
      Int16Packet({9, 9}, 2, 108 + 44100 * 120, AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY));
  ASSERT_EQ(reader.ReadAvailable(client, out.Block()), S_OK);
  EXPECT_EQ(reader.PaddedFrames(), 3);
}

TEST(CaptureReader, AFailurePassesOnWithWhatCameBefore) {
  CaptureReader reader(StreamFormat{44100, 2, false}, 44100, 2, 1);
  FakeCaptureClient client;
  client.packets.push_back(Int16Packet({1, 1}, 2, 0));
  client.failAfterPackets = AUDCLNT_E_DEVICE_INVALIDATED;
  Collected out;
  EXPECT_EQ(reader.ReadAvailable(client, out.Block()), AUDCLNT_E_DEVICE_INVALIDATED);
  EXPECT_EQ(out.samples, (std::vector<int16_t>{1, 1}));
}

// Exact zeros are counted as long as they last; any sound ends the count.
TEST(CaptureReader, ExactZerosAreCounted) {
  CaptureReader reader(StreamFormat{44100, 2, false}, 44100, 2, 100);
  FakeCaptureClient client;
  client.packets.push_back(Int16Packet(std::vector<int16_t>(2 * 441, 0), 2, 0));
  Packet silent;
  silent.frames = 441;
  silent.position = 441;
  silent.flags = AUDCLNT_BUFFERFLAGS_SILENT;
  client.packets.push_back(silent);
  Collected out;
  ASSERT_EQ(reader.ReadAvailable(client, out.Block()), S_OK);
  EXPECT_EQ(reader.ZeroFrames(), 882);
  client.packets.push_back(Int16Packet({0, 1}, 2, 882));
  ASSERT_EQ(reader.ReadAvailable(client, out.Block()), S_OK);
  EXPECT_EQ(reader.ZeroFrames(), 0);
}

}  // namespace
