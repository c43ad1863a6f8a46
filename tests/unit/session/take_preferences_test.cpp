// What a take reads from and leaves in the preferences.
#include "session/take_preferences.h"

#include "settings/app_pref.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/session/fake_screen_cast.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Converts to UTF-8 bytes, so that texts compare as plain strings and a failure prints them
// readably.
std::string Text(const wxString& text) { return std::string(text.utf8_str()); }

class TakePreferences : public ::testing::Test {
 protected:
  void SetUp() override {
    // The environment is redirected before the preferences are created, which keeps reading and
    // saving inside the temporary folder.
    env_.Set("HOME", dir_.str());
    env_.Set("XDG_CONFIG_HOME", dir_.str() + "/config");
    prefs_ = std::make_unique<NWAppPref>(Base());
    prefs_->SetPref("MoviePath", Base());
  }
  wxString Base() const { return wxString::FromUTF8(dir_.str().c_str()); }

  testsupport::TempDir dir_{"lv-take-prefs"};
  testsupport::ScopedEnv env_;
  // Declared after the folder and the environment and so destroyed before them: the preferences
  // never outlast the place they are stored in.
  std::unique_ptr<NWAppPref> prefs_;
};

TEST_F(TakePreferences, TheSoundFollowsTheSwitchTheSourceAndTheDevice) {
  // Each row gives the switch, the stored text and the source expected from both. An unknown text
  // falls back to the microphone, while the switch at 0 wins over whatever source is stored.
  const struct {
    int audioOutput;
    const char* audioSource;
    SoundSource heard;
  } cases[] = {
      {1, "Microphone", SoundSource::Microphone},
      {1, "Desktop", SoundSource::Desktop},
      {1, "Microphone and desktop", SoundSource::MicrophoneAndDesktop},
      {1, "misspelt", SoundSource::Microphone},
      {0, "Desktop", SoundSource::None},  // "Output the audio" off: nothing is heard
  };
  // The two escaped bytes are a letter outside ASCII in UTF-8. The device name must come back byte
  // for byte, and it is carried along even where the microphone is not heard.
  prefs_->SetPref("AudioDevice", wxString::FromUTF8("USB Mic \xC3\xA9"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.audioSource);
    prefs_->SetPrefInteger("AudioOutput", c.audioOutput);
    prefs_->SetPref("AudioSource", c.audioSource);
    const RecordingRequest request = ReadRecordingRequest(*prefs_, RecordingSource{});
    EXPECT_EQ(request.sound.source, c.heard);
    EXPECT_EQ(request.sound.microphone, "USB Mic \xC3\xA9");
    EXPECT_EQ(request.output.audioOutput, c.audioOutput);
  }
}

TEST_F(TakePreferences, TheRequestCarriesTheOutputTextsAsStored) {
  prefs_->SetPref("Resolution", "Source");
  prefs_->SetPref("Framerate", "abc");  // the engine reads it as 25
  prefs_->SetPref("Bitrate", "4000000");
  prefs_->SetPref("AudioBitrate", "128000");
  prefs_->SetPref("Sample", "48000");
  prefs_->SetPref("Channels", "1");
  prefs_->SetPref("ProfileExtension", "webm");
  RecordingSource source;
  source.captureMode = RecordRegion;
  source.rect = {1, 2, 300, 200};
  const RecordingRequest request = ReadRecordingRequest(*prefs_, source);
  EXPECT_EQ(request.output.resolution, "Source");
  // The text is handed on unchecked: reading the preferences neither corrects nor rejects a value
  // that is no number.
  EXPECT_EQ(request.output.framerate, "abc");
  EXPECT_EQ(request.output.bitrate, "4000000");
  EXPECT_EQ(request.output.audioBitrate, "128000");
  EXPECT_EQ(request.output.sample, "48000");
  EXPECT_EQ(request.output.channels, "1");
  EXPECT_EQ(Text(request.extension), "webm");
  EXPECT_EQ(request.source.rect, source.rect);
  EXPECT_EQ(request.lengthLimit, 0) << "no set length";
  EXPECT_TRUE(request.drawCursor);
  // Only the length of the stamp is fixed here; its text is printed if the check fails.
  EXPECT_EQ(request.stamp.length(), 15u) << Text(request.stamp);
}

TEST_F(TakePreferences, TheSharePermissionIsKeptAndSavedAtOnce) {
  platform::ScreenCastStart started;
  started.cast = std::make_unique<FakeScreenCast>();
  started.restoreToken = "token-1";
  RecordingStart result;
  EXPECT_TRUE(TakeSharedScreen(*prefs_, started, false, result));
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.message.empty());
  // On the disk already: a program killed now keeps it.
  NWAppPref reread(Base());
  // The second object on the same folder shares no memory with prefs_, so it can know the token
  // only from what was saved.
  EXPECT_EQ(Text(reread.GetPref("ScreenShareToken")), "token-1");
  EXPECT_EQ(ReadShareRequest(*prefs_, false).restoreToken, "token-1");
  // A window is asked for every time.
  EXPECT_EQ(ReadShareRequest(*prefs_, true).restoreToken, "");
  prefs_->SetPrefInteger("MouseOutput", 0);
  EXPECT_FALSE(ReadShareRequest(*prefs_, false).cursorVisible);
}

TEST_F(TakePreferences, WhatTheDesktopDidNotShareIsToldAsSuch) {
  platform::ScreenCastStart cancelled;
  cancelled.cancelled = true;
  RecordingStart result;
  EXPECT_FALSE(TakeSharedScreen(*prefs_, cancelled, false, result));
  // A false return goes with status -1 and a text to show. The caller has no screen to record then
  // and must not start the engine.
  EXPECT_EQ(result.status, -1);
  EXPECT_EQ(Text(result.message), "The screen was not shared: nothing is recorded.");

  platform::ScreenCastStart failed;
  failed.error = "no portal";
  // A fresh result for each case, so that the status or message of the case before cannot satisfy
  // the checks.
  result = RecordingStart{};
  EXPECT_FALSE(TakeSharedScreen(*prefs_, failed, false, result));
  // The desktop's own error text is set into the sentence, and a full stop is added after it.
  EXPECT_EQ(Text(result.message), "The screen cannot be recorded: no portal.");

  platform::ScreenCastStart monitor;
  monitor.cast = std::make_unique<FakeScreenCast>();
  monitor.monitorInsteadOfWindow = true;
  result = RecordingStart{};
  // Success with a message: the screen is recorded, but the user learns that it is not the window
  // asked for. Whether to go on is told by the return value and the status, not by an empty
  // message.
  EXPECT_TRUE(TakeSharedScreen(*prefs_, monitor, true, result));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(Text(result.message),
            "The desktop shared the whole screen instead of a window: the screen is recorded.");
}

}  // namespace
