/*
 * Turns stored preferences into the requests for the engine and the desktop, and writes back what
 * a take yields. Where the desktop must be asked, ReadShareRequest builds the question and
 * TakeSharedScreen turns the answer into the cast for the engine. The Keep functions change the
 * preferences in memory only; a new share token is also saved to disk at once.
 */
#include "session/take_preferences.h"

#include "platform/log.h"
#include "settings/app_pref.h"
#include "settings/take_timing.h"

namespace {
std::string PrefText(NWAppPref& prefs, const char* key) { return prefs.GetPref(key).ToStdString(); }
}  // namespace

RecordingRequest ReadRecordingRequest(NWAppPref& prefs, const RecordingSource& source) {
  RecordingRequest request;
  request.source = source;
  RecordingPrefs& output = request.output;
  output.resolution = PrefText(prefs, "Resolution");
  output.framerate = PrefText(prefs, "Framerate");
  output.bitrate = PrefText(prefs, "Bitrate");
  output.audioOutput = prefs.GetPrefInteger("AudioOutput");
  output.audioBitrate = PrefText(prefs, "AudioBitrate");
  output.sample = PrefText(prefs, "Sample");
  output.channels = PrefText(prefs, "Channels");
  request.extension = prefs.GetPref("ProfileExtension");
  // Without "Output the audio" nothing is heard, whatever the source.
  request.sound.source = output.audioOutput != 0 ? ParseSoundSource(PrefText(prefs, "AudioSource"))
                                                 : SoundSource::None;
  request.sound.microphone = std::string(prefs.GetPref("AudioDevice").utf8_str());
  request.drawCursor = prefs.GetPrefInteger("MouseOutput") > 0;
  request.movieFolder = prefs.GetMovieFolder();
  request.stamp = MakeTimestamp();
  // Text that does not parse as a length becomes 0.
  request.lengthLimit = ParseTakeLength(prefs.GetPref("StopAfter")).value_or(0);
  return request;
}

platform::ScreenCastRequest ReadShareRequest(NWAppPref& prefs, bool window) {
  platform::ScreenCastRequest request;
  request.window = window;
  request.cursorVisible = prefs.GetPrefInteger("MouseOutput") > 0;
  // A window request carries no token, so the kept permission serves monitors only.
  if (!window) request.restoreToken = PrefText(prefs, "ScreenShareToken");
  return request;
}

std::unique_ptr<platform::ScreenCast> TakeSharedScreen(NWAppPref& prefs,
                                                       platform::ScreenCastStart& started,
                                                       bool window, RecordingStart& result) {
  // An answer without a token leaves the stored one alone, and an unchanged token costs no write
  // to disk. If saving fails, the new token still serves until the program ends.
  if (!window && !started.restoreToken.empty() &&
      prefs.GetPref("ScreenShareToken") != wxString::FromUTF8(started.restoreToken)) {
    prefs.SetPref("ScreenShareToken", wxString::FromUTF8(started.restoreToken));
    if (!prefs.SavePreferences())
      platform::LogLine("The screen-share permission was not saved: " +
                        std::string(prefs.SaveFailureReason().utf8_str()));
  }
  // Only the message is set: the status stays as it was, so this is a warning and the take can go
  // on.
  if (started.cast && started.monitorInsteadOfWindow)
    result.message =
        "The desktop shared the whole screen instead of a window: the screen is recorded.";
  if (!started.cast) {
    result.status = -1;
    result.message = started.cancelled ? wxString("The screen was not shared: nothing is recorded.")
                                       : wxString::Format("The screen cannot be recorded: %s.",
                                                          wxString::FromUTF8(started.error));
  }
  // Moves the cast out of the caller's `started`, which holds none afterwards; the result is null
  // when nothing was shared.
  return std::move(started.cast);
}

void KeepStartedMovie(NWAppPref& prefs, const RecordingStart& started) {
  prefs.SetPref("CurrentMovie", started.moviePath);
}

// Whole seconds are kept: 3725 gives 1 hour, (3725 - 3600) / 60 = 2 minutes and 3725 % 60 = 5
// seconds, stored as "01:02:05".
void KeepTakeLength(NWAppPref& prefs, const RecordingFigures& figures) {
  // The movie's length, not the time since the start: that also holds the
  // stop's wait for an encoder that fell behind.
  prefs.SetPref("Duration", FormatDuration(static_cast<long>(figures.seconds)));
}
