#include <gtest/gtest.h>

#include "engine/sound_mix.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kTickFrames = 1764;  // one frame of a 25 fps movie
constexpr int kSourceBlock = 441;  // what the desktop's stream delivers at a time
constexpr double kPi = 3.14159265358979323846;
constexpr double kSettleSeconds = 10;

struct StoredSourceCase {
  const char* stored;
  SoundSource source;
};

class SoundSourceParsing : public ::testing::TestWithParam<StoredSourceCase> {};

TEST_P(SoundSourceParsing, GivesSource) {
  EXPECT_EQ(ParseSoundSource(GetParam().stored), GetParam().source);
}

INSTANTIATE_TEST_SUITE_P(Table, SoundSourceParsing,
                         ::testing::Values(StoredSourceCase{"Microphone", SoundSource::Microphone},
                                           StoredSourceCase{"Desktop", SoundSource::Desktop},
                                           StoredSourceCase{"Microphone and desktop",
                                                            SoundSource::MicrophoneAndDesktop},
                                           StoredSourceCase{"None", SoundSource::None},
                                           StoredSourceCase{"", SoundSource::Microphone},
                                           StoredSourceCase{"desktop", SoundSource::Microphone},
                                           StoredSourceCase{"Desktop ", SoundSource::Microphone},
                                           StoredSourceCase{"Speakers", SoundSource::Microphone}));

TEST(SoundSourceParsing, StoredTextReadsBack) {
  for (SoundSource s : {SoundSource::Microphone, SoundSource::Desktop,
                        SoundSource::MicrophoneAndDesktop, SoundSource::None})
    EXPECT_EQ(ParseSoundSource(StoredSoundSource(s)), s);
}

std::vector<float> Sine(size_t samples, double amplitude, double hz) {
  std::vector<float> v(samples);
  for (size_t i = 0; i < samples; ++i)
    v[i] = static_cast<float>(amplitude * std::sin(2 * kPi * hz * static_cast<double>(i) / kRate));
  return v;
}

std::vector<int16_t> ToInt16(const std::vector<float>& v) {
  std::vector<int16_t> out(v.size());
  for (size_t i = 0; i < v.size(); ++i)
    out[i] = static_cast<int16_t>(std::lround(std::clamp(v[i] * 32768.0f, -32768.0f, 32767.0f)));
  return out;
}

template <typename T>
double Rms(const std::vector<T>& v, double fullScale) {
  double sum = 0;
  for (T x : v) sum += (x / fullScale) * (x / fullScale);
  return std::sqrt(sum / static_cast<double>(v.size()));
}

TEST(SoundMix, TwoFullScaleSourcesDoNotClip) {
  const size_t n = kRate;
  std::vector<int16_t> microphone = ToInt16(Sine(n, 1.0, 440));
  std::vector<float> desktop = Sine(n, 1.0, 440);  // in phase: twice full scale
  std::vector<int16_t> out(n);
  MixSoftLimited(microphone.data(), 1.0f, desktop.data(), 1.0f, out.data(), n);
  const int peak = std::abs(*std::max_element(
      out.begin(), out.end(), [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); }));
  EXPECT_LT(peak, 32767) << "the sum reached full scale: it clips";
  // Still louder than either alone, and not pressed flat against full scale
  // (a hard clip keeps two thirds of this sum there).
  EXPECT_GT(Rms(out, 32768.0), Rms(microphone, 32768.0));
  const auto nearFullScale =
      std::count_if(out.begin(), out.end(), [](int16_t x) { return std::abs(x) > 0.97 * 32767; });
  EXPECT_LT(nearFullScale, static_cast<long>(n / 100));
}

TEST(SoundMix, EachKeepsItsLevelWhenTheOtherIsSilent) {
  const size_t n = kRate;
  const std::vector<float> tone = Sine(n, 0.5, 1000);  // -6 dBFS
  const std::vector<int16_t> toneInt = ToInt16(tone);
  const std::vector<int16_t> silentMicrophone(n, 0);
  const std::vector<float> silentDesktop(n, 0.0f);
  std::vector<int16_t> fromMicrophone(n), fromDesktop(n);
  MixSoftLimited(toneInt.data(), 1.0f, silentDesktop.data(), 1.0f, fromMicrophone.data(), n);
  MixSoftLimited(silentMicrophone.data(), 1.0f, tone.data(), 1.0f, fromDesktop.data(), n);
  for (size_t i = 0; i < n; ++i) {
    ASSERT_NEAR(fromMicrophone[i], toneInt[i], 1) << "microphone sample " << i;
    ASSERT_NEAR(fromDesktop[i], toneInt[i], 1) << "desktop sample " << i;
  }
  // A full-scale source alone loses less than 1 dB.
  const std::vector<int16_t> loud = ToInt16(Sine(n, 1.0, 1000));
  std::vector<int16_t> out(n);
  MixSoftLimited(loud.data(), 1.0f, silentDesktop.data(), 1.0f, out.data(), n);
  EXPECT_GT(20 * std::log10(Rms(out, 32768.0) / Rms(loud, 32768.0)), -1.0);
}

// A desktop stream `drift` fast (or slow, when negative) against the clock:
// blocks of kSourceBlock pushed as they come, `burst` of them at once (a
// sound server hands over what its sink rendered in one go), kTickFrames
// pulled per tick, in the order a real clock would see them.
struct DriftRun {
  double drift = 0;
  int burst = 1;
  double seconds = 0;
  double amplitude = 0;     // of a 1 kHz tone in the stream; 0 for silence
  double maxLagChange = 0;  // seconds, after the first full buffer
  std::vector<float> left;  // the left channel pulled (kept only with a tone)
  int64_t underruns = 0;
  int64_t overflows = 0;
};

void Simulate(DriftRun& run) {
  DriftResampler resampler(kRate, kChannels, 3 * kTickFrames, 4 * kRate);
  const double sourceRate = kRate * (1 + run.drift);
  std::vector<int16_t> block(static_cast<size_t>(kSourceBlock * run.burst * kChannels), 0);
  std::vector<float> out(kTickFrames * kChannels);
  int64_t pushed = 0;
  int64_t ticks = 0;
  bool haveLag = false;
  double firstLag = 0;
  const int64_t lastTick = static_cast<int64_t>(run.seconds * kRate / kTickFrames);
  while (ticks < lastTick) {
    const double tickTime = static_cast<double>(ticks + 1) * kTickFrames / kRate;
    const int burstFrames = kSourceBlock * run.burst;
    const double pushTime = static_cast<double>(pushed + burstFrames) / sourceRate;
    if (pushTime <= tickTime) {
      if (run.amplitude > 0) {
        for (int f = 0; f < burstFrames; ++f) {
          const double t = static_cast<double>(pushed + f) / kRate;  // the tone's own time
          const auto s = static_cast<int16_t>(
              std::lround(32768 * run.amplitude * std::sin(2 * kPi * 1000 * t)));
          block[f * kChannels] = block[f * kChannels + 1] = s;
        }
      }
      resampler.Push(block.data(), burstFrames);
      pushed += burstFrames;
      continue;
    }
    resampler.Pull(out.data(), kTickFrames);
    ++ticks;
    if (run.amplitude > 0)
      for (int f = 0; f < kTickFrames; ++f) run.left.push_back(out[f * kChannels]);
    // How far the sound read now lies behind the clock, in seconds; from
    // when the corrector has learnt the drift on (the stream's fixed delay,
    // set once, is not what drifts).
    if (tickTime < kSettleSeconds) continue;
    const double lag = tickTime - resampler.ConsumedFrames() / sourceRate;
    if (!haveLag) {
      firstLag = lag;
      haveLag = true;
    }
    run.maxLagChange = std::max(run.maxLagChange, std::fabs(lag - firstLag));
  }
  run.underruns = resampler.Underruns();
  run.overflows = resampler.Overflows();
}

struct DriftCase {
  double drift;
  int burst;
};

void PrintTo(const DriftCase& c, std::ostream* os) {
  *os << c.drift * 100 << "% drift, blocks in bursts of " << c.burst;
}

class DriftCorrection : public ::testing::TestWithParam<DriftCase> {};

TEST_P(DriftCorrection, StaysInStepForHalfAnHour) {
  DriftRun run;
  run.drift = GetParam().drift;
  run.burst = GetParam().burst;
  run.seconds = 30 * 60;
  Simulate(run);
  EXPECT_LT(run.maxLagChange, 0.040) << "the desktop sound drifted from the clock";
  EXPECT_EQ(run.underruns, 0);
  EXPECT_EQ(run.overflows, 0);
}

TEST_P(DriftCorrection, LeavesNoClicksAtBlockEdges) {
  const double amplitude = 0.5;
  DriftRun run;
  run.drift = GetParam().drift;
  run.burst = GetParam().burst;
  run.seconds = 60;
  run.amplitude = amplitude;
  Simulate(run);
  ASSERT_EQ(run.underruns, 0);
  // Skip the silence before the queue first filled.
  auto first = std::find_if(run.left.begin(), run.left.end(), [](float x) { return x != 0; });
  ASSERT_NE(first, run.left.end()) << "nothing came through";
  const size_t start = static_cast<size_t>(first - run.left.begin()) + 2;
  // A sine's second difference is at most amplitude * w^2; a lost, doubled or
  // misplaced frame shows as a step about 1 / w times larger.
  const double w = 2 * kPi * 1000 * (1 + DriftResampler::kMaxCorrection) / kRate;
  const double limit = 2 * amplitude * w * w;
  double worst = 0;
  size_t at = 0;
  for (size_t i = start; i < run.left.size(); ++i) {
    const double d2 = std::fabs(run.left[i] - 2 * run.left[i - 1] + run.left[i - 2]);
    if (d2 > worst) {
      worst = d2;
      at = i;
    }
  }
  EXPECT_LT(worst, limit) << "a click at output frame " << at << " (tick edge every " << kTickFrames
                          << ")";
}

INSTANTIATE_TEST_SUITE_P(FastAndSlow, DriftCorrection,
                         ::testing::Values(DriftCase{0.005, 1}, DriftCase{-0.005, 1},
                                           DriftCase{0.0, 1}, DriftCase{0.005, 8},
                                           DriftCase{-0.005, 8}));

}  // namespace
