/*
 * Turns stored preference texts into encoder settings without ever failing: text that can't be
 * used falls back to a default. ParseRecordingSettings drives the rest, field by field. Most
 * numbers go through ParsePositiveNumber, which checks the whole text before ReadDecimal converts
 * it, while ParseResolution calls ReadDecimal directly and so tolerates stray characters.
 */
#include "engine/recording_settings.h"

#include <cctype>
#include <climits>

bool IsNumberText(const std::string& text) {
  size_t start = 0;
  // A lone sign passes too; it reads as 0, so ParsePositiveNumber still falls back.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) start = 1;
  for (size_t i = start; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

int ReadDecimal(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Checked after every digit, so the long long itself can't overflow however long the text is.
    // "-2147483648" also leaves here, with INT_MIN as its exact value.
    if (value > INT_MAX) return negative ? INT_MIN : INT_MAX;
  }
  return static_cast<int>(negative ? -value : value);
}

int ParsePositiveNumber(const std::string& text, int fallback) {
  // ReadDecimal alone would take "25fps" as 25; this check makes it the fallback, as it does for "
  // 25" with its leading blank.
  if (!IsNumberText(text)) return fallback;
  int value = ReadDecimal(text);
  return value > 0 ? value : fallback;
}

FrameSize ParseResolution(const std::string& text) {
  const FrameSize fallback{640, 480};
  size_t first = text.find('x');
  if (first == std::string::npos) return fallback;
  size_t last = text.rfind('x');
  // Blanks around the "x" do no harm: "1920 x 1080" gives 1920 and 1080. With nothing after the
  // last "x" the height reads 0 and the fallback applies.
  int width = ReadDecimal(text.substr(0, first));
  int height = ReadDecimal(text.substr(last + 1));
  if (width <= 0 || height <= 0) return fallback;
  return {width, height};
}

namespace {

// `text` is `word` in any letter case, blanks around it ignored.
bool IsWord(const std::string& text, const std::string& word) {
  size_t first = text.find_first_not_of(" \t");
  size_t last = text.find_last_not_of(" \t");
  // Empty or all-blank text has no first character to cut from, so it matches no word.
  if (first == std::string::npos) return false;
  std::string given = text.substr(first, last - first + 1);
  if (given.size() != word.size()) return false;
  for (size_t i = 0; i < given.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(given[i])) !=
        std::tolower(static_cast<unsigned char>(word[i])))
      return false;
  }
  return true;
}

}  // namespace

bool IsSourceResolution(const std::string& text) { return IsWord(text, kSourceResolution); }

bool IsConstantQualityBitrate(const std::string& text) {
  return IsWord(text, kConstantQualityBitrate);
}

// "12" therefore reads as 1 channel, and empty text or "0" as 2.
int ParseChannels(const std::string& text) { return ParsePositiveNumber(text.substr(0, 1), 2); }

int ParseFrameRate(const std::string& text) {
  const int rate = ParsePositiveNumber(text, 25);
  return rate > kMaxFrameRate ? kMaxFrameRate : rate;
}

EncoderSettings ParseRecordingSettings(const RecordingPrefs& prefs, FrameSize sourceSize) {
  EncoderSettings settings;
  settings.videoEnabled = 1;
  FrameSize size = ParseResolution(prefs.resolution);
  // "Source" has no lower-case "x", so the size is still 640x480 here and stays so when the
  // source's size is unknown.
  if (IsSourceResolution(prefs.resolution) && sourceSize.width > 0 && sourceSize.height > 0)
    size = sourceSize;
  settings.sourceWidth = settings.outputWidth = size.width;
  settings.sourceHeight = settings.outputHeight = size.height;
  settings.frameRate = ParseFrameRate(prefs.framerate);
  settings.timeBaseNum = 1;
  settings.constantQuality = IsConstantQualityBitrate(prefs.bitrate);
  settings.videoBitRate = settings.constantQuality ? 0 : ParsePositiveNumber(prefs.bitrate, 200000);
  settings.audioEnabled = prefs.audioOutput;
  settings.audioBitRate = ParsePositiveNumber(prefs.audioBitrate, 64000);
  settings.sampleRate = ParsePositiveNumber(prefs.sample, 44100);
  settings.channels = ParseChannels(prefs.channels);
  return settings;
}
