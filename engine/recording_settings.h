#pragma once

#include <string>

#include "engine/encoder_settings.h"

// The raw preference texts that decide how a recording is encoded, as stored;
// the defaults are the ones a missing preference reads as.
struct RecordingPrefs {
  std::string resolution = "Source";
  std::string framerate = "25";
  std::string bitrate = "200000";
  int audioOutput = 1;
  std::string audioBitrate = "64000";
  std::string sample = "44100";
  std::string channels = "2";
};

// The frame rates a recording accepts. Above 60 the grabber cannot keep up
// and frames are dropped; the dialogs refuse other values, and a stored
// value above the range is read as its top.
inline constexpr int kMinFrameRate = 1;
inline constexpr int kMaxFrameRate = 60;

// True for an optional "+" or "-" followed by decimal digits only; the empty
// text counts as a number (and reads as 0).
bool IsNumberText(const std::string& text);

// Reads a base-10 number from the start of the text, skipping leading white
// space and stopping at the first non-digit; 0 when there is none. Saturates
// at the limits of int rather than overflowing.
int ReadDecimal(const std::string& text);

// A preference that must be a positive number: fallback unless it is one.
int ParsePositiveNumber(const std::string& text, int fallback);

struct FrameSize {
  int width;
  int height;
};

// "WxH": width before the first "x", height after the last "x"; 640x480
// when there is no "x" or either side is not positive.
FrameSize ParseResolution(const std::string& text);

// The "Resolution" value that records at the source's own size.
inline constexpr const char* kSourceResolution = "Source";
// True for "Source" in any letter case, blanks around it ignored.
bool IsSourceResolution(const std::string& text);

// Only the first character of the "Channels" text counts.
int ParseChannels(const std::string& text);

// The "Framerate" text as a frame rate: 25 unless it is a positive number,
// at most kMaxFrameRate.
int ParseFrameRate(const std::string& text);

// The encoder settings of a recording; the frame size of the recording is
// sourceWidth x sourceHeight (equal to the output size asked for). A
// "Source" resolution takes `sourceSize` (640x480 when that is not positive).
EncoderSettings ParseRecordingSettings(const RecordingPrefs& prefs, FrameSize sourceSize = {0, 0});
