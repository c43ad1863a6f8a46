/*
 * Checks how the output page's state is built from stored preferences and recording profiles,
 * changed, and written back. Loading picks a profile, fills the boxes from its defaults and then
 * lays the stored values over them; applying another profile changes only the state, and saving is
 * what reaches the preferences. The fixture gives each test its own temporary folder with a small
 * profile file and an empty preference store. Further tests cover the microphone list and the
 * checks on typed frame rates and resolutions, which need no stored data.
 */
#include "ui/output_settings.h"
#include "tests/support/temp_dir.h"

#include "settings/app_pref.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Two profiles: "Small" defines every setting, "Tiny" only the resolution.
const char* kProfiles = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
 <key>Common Video</key>
 <dict>
  <key>1</key>
  <dict>
   <key>Main</key><dict><key>name</key><string>Small</string><key>extension</key><string>mkv</string></dict>
   <key>Parameter</key>
   <dict>
    <key>Video</key>
    <dict>
     <key>s</key><dict><key>default</key><string>640x480</string>
      <key>options</key><array><string>320x240</string><string>640x480</string></array></dict>
     <key>r</key><dict><key>default</key><string>25</string><key>options</key><array><string>25</string></array></dict>
     <key>b</key><dict><key>default</key><string>900000</string><key>options</key><array><string>900000</string></array></dict>
     <key>aspect</key><dict><key>default</key><string>4:3</string><key>options</key><array><string>4:3</string></array></dict>
    </dict>
    <key>Audio</key>
    <dict>
     <key>acodec</key><dict><key>default</key><string>mp3</string><key>options</key><array><string>mp3</string></array></dict>
     <key>ab</key><dict><key>default</key><string>64000</string><key>options</key><array><string>64000</string></array></dict>
     <key>ar</key><dict><key>default</key><string>44100</string><key>options</key><array><string>44100</string></array></dict>
     <key>ac</key><dict><key>default</key><string>2</string><key>options</key><array><string>1</string><string>2</string></array></dict>
    </dict>
   </dict>
  </dict>
  <key>2</key>
  <dict>
   <key>Main</key><dict><key>name</key><string>Tiny</string><key>extension</key><string>webm</string></dict>
   <key>Parameter</key>
   <dict><key>Video</key><dict>
     <key>s</key><dict><key>default</key><string>160x120</string>
      <key>options</key><array><string>160x120</string></array></dict>
   </dict></dict>
  </dict>
 </dict>
</dict></plist>
)";

// Member order matters: dir_ is initialised from temp_, so temp_ must be declared first. Members
// are destroyed in reverse, so the preferences and the manager are gone before the temporary
// folder object is.
class OutputSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the manager is given its path.
    std::ofstream(dir_ / "profiles.cfg") << kProfiles;
    manager_ =
        std::make_unique<NWProfileManager>(wxString::FromUTF8((dir_ / "profiles.cfg").u8string()));
    prefs_ = std::make_unique<NWAppPref>(wxString::FromUTF8(dir_.u8string()));
  }

  // Null when the manager has no profiles to offer, as the test with a missing file shows.
  const NWProfileArray* Profiles() const { return OutputProfiles(manager_.get()); }
  void Store(const char* key, const char* value) {
    prefs_->SetText(key, value, kPreferencesSection, false);
  }
  // The fallback is a text no test stores, so getting it back means that no non-empty value is
  // there.
  wxString Stored(const char* key) {
    return prefs_->GetText(key, kPreferencesSection, "<absent>", false);
  }

  testsupport::TempDir temp_{"lv-output"};
  const fs::path dir_ = temp_.path();
  std::unique_ptr<NWProfileManager> manager_;
  std::unique_ptr<NWAppPref> prefs_;
};

wxArrayString Items(std::initializer_list<const char*> items) {
  wxArrayString list;
  for (const char* item : items) list.push_back(item);
  return list;
}

// Gathers the box texts in setting order, so that one comparison covers all the settings and a
// failure shows the whole row.
std::array<wxString, kOutputSettingCount> Texts(const OutputPageState& state) {
  std::array<wxString, kOutputSettingCount> texts;
  for (size_t i = 0; i < kOutputSettingCount; ++i) texts[i] = state.boxes[i].text;
  return texts;
}

TEST_F(OutputSettings, LoadAppliesStoredProfileThenStoredValues) {
  Store("ProfileName", "Small");
  Store("Resolution", "1000x500");  // not among the options: still shown
  Store("Sample", "");              // empty: the profile's default stays
  OutputPageState state = LoadOutputState(*prefs_, Profiles());

  EXPECT_EQ(state.profile.text, "Small");
  EXPECT_EQ(state.profile.options, Items({"Small", "Tiny"}));
  // Only the first text comes from the preferences; the other seven are the defaults of "Small".
  const std::array<wxString, kOutputSettingCount> expected = {"1000x500", "25",    "900000", "4:3",
                                                              "mp3",      "64000", "44100",  "2"};
  EXPECT_EQ(Texts(state), expected);
  // The stored 1000x500 is shown but not added to the choices, which remain the profile's two.
  EXPECT_EQ(state.boxes[0].options.size(), 2u);
  EXPECT_TRUE(state.drawCursor);
  EXPECT_TRUE(state.recordAudio);
}

TEST_F(OutputSettings, UnknownStoredProfileFallsBackToFirst) {
  Store("ProfileName", "Gone");
  // A stored value still applies when its profile is gone: "Small" supplies 900000, then 123
  // replaces it, while the resolution keeps the profile's 640x480.
  Store("Bitrate", "123");
  prefs_->SetInteger("MouseOutput", 0, kPreferencesSection);
  OutputPageState state = LoadOutputState(*prefs_, Profiles());
  EXPECT_EQ(state.profile.text, "Small");
  EXPECT_EQ(state.boxes[0].text, "640x480");
  EXPECT_EQ(state.boxes[2].text, "123");
  EXPECT_FALSE(state.drawCursor);
}

// A user who has chosen no profile starts with the one whose movies every
// player and site opens, unless this machine cannot write them; the frame
// size nobody set is the source's own.
TEST_F(OutputSettings, NewUserGetsTheWidelyPlayedProfileThisMachineEncodes) {
  // These profiles have no parameters, so none of them supplies a resolution. MP4 stands last, so
  // simply taking the first profile would not pass.
  std::ofstream(dir_ / "three.cfg")
      << "<plist version=\"1.0\"><dict><key>Common Video</key><dict>"
         "<key>1</key><dict><key>Main</key><dict><key>name</key><string>AVI</string>"
         "<key>extension</key><string>avi</string></dict></dict>"
         "<key>2</key><dict><key>Main</key><dict><key>name</key><string>GIF</string>"
         "<key>extension</key><string>gif</string></dict></dict>"
         "<key>3</key><dict><key>Main</key><dict><key>name</key><string>MP4</string>"
         "<key>extension</key><string>mp4</string></dict></dict>"
         "</dict></dict></plist>";
  NWProfileManager manager(wxString::FromUTF8((dir_ / "three.cfg").u8string()));
  const NWProfileArray* profiles = OutputProfiles(&manager);
  // With MP4 out of reach the first encodable profile in file order wins: "gif avi" gives AVI
  // although gif is named first. If nothing can be encoded, the first profile is taken anyway.
  const struct {
    const char* encodable;  // the extensions this machine can write, blank-separated
    const char* chosen;
  } cases[] = {{"avi gif mp4", "MP4"}, {"gif avi", "AVI"}, {"gif", "GIF"}, {"", "AVI"}};
  for (const auto& c : cases) {
    // The blanks at both ends let the search below match whole extensions only, the first and last
    // included: " avi gif mp4 " contains " mp4 ".
    const wxString encodable = wxString(" ") + c.encodable + " ";
    auto canEncode = [&](const wxString& ext) { return encodable.Contains(" " + ext + " "); };
    OutputPageState state = LoadOutputState(*prefs_, profiles, canEncode);
    EXPECT_EQ(state.profile.text, c.chosen) << c.encodable;
    EXPECT_EQ(state.boxes[kResolutionSetting].text, "Source") << c.encodable;
  }
  EXPECT_EQ(DefaultProfile(nullptr), nullptr);
  // The delivered profiles on this machine, as a new user finds them.
  NWProfileManager delivered(wxString::FromUTF8(LUMIVEX_SOURCE_DIR "/data/Profiles/profiles.cfg"));
  // No encoder check is passed here, so the function's own default decides, and the expected
  // profile depends on what the machine running the test can encode.
  OutputPageState fresh = LoadOutputState(*prefs_, OutputProfiles(&delivered));
  EXPECT_EQ(fresh.profile.text, "MP4 (H.264 + AAC)");
  EXPECT_EQ(fresh.boxes[kResolutionSetting].text, "Source");
  // A choice stored before stays as stored.
  Store("ProfileName", "AVI (MPEG-4 + MP3)");
  // Without this value the resolution could come from the profile or from the "Source" default;
  // storing it shows that neither overrides a saved choice.
  Store("Resolution", "640x480");
  OutputPageState kept = LoadOutputState(*prefs_, OutputProfiles(&delivered));
  EXPECT_EQ(kept.profile.text, "AVI (MPEG-4 + MP3)");
  EXPECT_EQ(kept.boxes[kResolutionSetting].text, "640x480");
}

TEST_F(OutputSettings, ApplyingAProfileKeepsSettingsItDoesNotDefine) {
  OutputPageState state = LoadOutputState(*prefs_, Profiles());
  // Stands for a user's own entry: "Tiny" defines no frame rate, so this text must survive the
  // change of profile.
  state.boxes[1].text = "typed";
  ApplyProfile(state, FindProfileByName(Profiles(), "Tiny"));
  EXPECT_EQ(state.profile.text, "Tiny");
  EXPECT_EQ(state.boxes[0].text, "160x120");
  EXPECT_EQ(state.boxes[0].options, Items({"160x120"}));
  EXPECT_EQ(state.boxes[1].text, "typed");
  // The aspect is the exception among the undefined settings: its text goes from the 4:3 of
  // "Small" to "Auto", since the old ratio need not fit the new frame size. Its choices stay as
  // they were.
  EXPECT_EQ(state.boxes[kAspectSetting].text, "Auto");
  EXPECT_EQ(state.boxes[kAspectSetting].options, Items({"4:3"}));
  EXPECT_EQ(state.boxes[7].text, "2");
}

// Names are compared with case, so "small" matches nothing and yields the last profile. Loading
// differs: there an unknown stored name falls back to the first one.
TEST_F(OutputSettings, SelectionOfUnknownNameAppliesLastProfile) {
  EXPECT_EQ(ProfileForSelection(Profiles(), "Small")->GetName(), "Small");
  EXPECT_EQ(ProfileForSelection(Profiles(), "small")->GetName(), "Tiny");
  EXPECT_EQ(ProfileForSelection(nullptr, "Small"), nullptr);
}

// Both steps work on the state alone, so leaving the page without saving must lose nothing that
// was stored and add nothing new.
TEST_F(OutputSettings, NothingIsWrittenBeforeSave) {
  OutputPageState state = LoadOutputState(*prefs_, Profiles());
  ApplyProfile(state, FindProfileByName(Profiles(), "Tiny"));
  EXPECT_EQ(Stored("ProfileName"), "<absent>");
  EXPECT_EQ(Stored("Resolution"), "<absent>");
  EXPECT_EQ(Stored("ProfileExtension"), "<absent>");
}

TEST_F(OutputSettings, SaveWritesShownTextsAndTheExtension) {
  // The extension follows the shown name: "Tiny" is found and gives its webm, while a name that
  // matches no profile, the empty one included, gives avi.
  const struct {
    const char* profileName;
    const char* extension;
    const char* storedName;  // an empty text reads back as absent
  } cases[] = {
      {"Tiny", "webm", "Tiny"}, {"Typed name", "avi", "Typed name"}, {"", "avi", "<absent>"}};
  for (const auto& c : cases) {
    // The rounds share one preference store, so each load starts from what the round before saved.
    OutputPageState state = LoadOutputState(*prefs_, Profiles());
    state.profile.text = c.profileName;
    state.boxes[0].text = "";
    state.recordAudio = false;
    SaveOutputState(state, Profiles(), *prefs_);
    EXPECT_EQ(Stored("ProfileName"), c.storedName);
    EXPECT_EQ(Stored("ProfileExtension"), c.extension) << c.profileName;
    // An empty box is stored empty, which reads back as the absent default.
    EXPECT_EQ(Stored("Resolution"), "<absent>");
    // In the second round "Tiny" is the stored profile and has no frame rate, so the 25 shown then
    // comes from the first round's save.
    EXPECT_EQ(Stored("Framerate"), "25");
    // The fallback 7 is neither on nor off, so reading 0 proves that the switch was written.
    EXPECT_EQ(prefs_->GetInteger("AudioOutput", kPreferencesSection, 7), 0);
  }
}

TEST_F(OutputSettings, SoundChoicesAreStoredAndReadBack) {
  const struct {
    SoundSource source;
    const char* microphone;
    const char* storedSource;
  } cases[] = {
      {SoundSource::Desktop, "", "Desktop"},
      {SoundSource::MicrophoneAndDesktop, "USB Headset: Audio (hw:1,0)", "Microphone and desktop"},
      {SoundSource::None, "", "None"},
      {SoundSource::Microphone, "pulse", "Microphone"}};
  // Each round must overwrite the one before. The third saves an empty microphone after a named
  // one, so a save that skipped empty texts would read back the headset.
  for (const auto& c : cases) {
    OutputPageState state = LoadOutputState(*prefs_, Profiles());
    state.soundSource = c.source;
    state.microphone = c.microphone;
    SaveOutputState(state, Profiles(), *prefs_);
    EXPECT_EQ(Stored("AudioSource"), c.storedSource);
    OutputPageState loaded = LoadOutputState(*prefs_, Profiles());
    EXPECT_EQ(loaded.soundSource, c.source) << c.storedSource;
    EXPECT_EQ(loaded.microphone, c.microphone) << c.storedSource;
  }
  // A stored text no version wrote is the microphone.
  Store("AudioSource", "Speakers");
  EXPECT_EQ(LoadOutputState(*prefs_, Profiles()).soundSource, SoundSource::Microphone);
}

// "Default" is the page's own first entry and is distinct from an input that happens to be called
// "default". Inputs keep their order, and a chosen name is appended only when no input matches it,
// so it stays selectable while the device is unplugged.
TEST(MicrophoneChoice, ListsDefaultTheInputsAndAnUnpluggedChoice) {
  const std::vector<std::string> inputs = {"pulse", "default"};
  EXPECT_EQ(MicrophoneOptions(inputs, ""), Items({"Default", "pulse", "default"}));
  EXPECT_EQ(MicrophoneOptions(inputs, "pulse"), Items({"Default", "pulse", "default"}));
  EXPECT_EQ(MicrophoneOptions(inputs, "USB Headset"),
            Items({"Default", "pulse", "default", "USB Headset"}));
}

// A name an earlier version stored cut short (Windows' old multimedia
// functions: 31 characters) is the input whose whole name it begins.
TEST(MicrophoneChoice, AStoredNameCutShortShowsItsInput) {
  const std::vector<std::string> inputs = {"Microphone (Realtek High Definition Audio)"};
  // The 31-character text is a prefix of the input's name, so it counts as that input and is not
  // appended as an unplugged one.
  EXPECT_EQ(MicrophoneOptions(inputs, "Microphone (Realtek High Defini"),
            Items({"Default", "Microphone (Realtek High Definition Audio)"}));
  EXPECT_EQ(ShownMicrophone(inputs, "Microphone (Realtek High Defini"),
            "Microphone (Realtek High Definition Audio)");
  // Names that begin no input are shown unchanged, and an empty choice stays empty instead of
  // matching every input as a prefix.
  EXPECT_EQ(ShownMicrophone(inputs, "USB Headset"), "USB Headset");
  EXPECT_EQ(ShownMicrophone(inputs, ""), "");
}

TEST_F(OutputSettings, WithoutProfilesBoxesStayEmptyAndExtensionIsKept) {
  Store("ProfileExtension", "mp4");
  Store("Resolution", "800x600");
  NWProfileManager none(wxString::FromUTF8((dir_ / "missing.cfg").u8string()));
  ASSERT_EQ(OutputProfiles(&none), nullptr);
  OutputPageState state = LoadOutputState(*prefs_, OutputProfiles(&none));
  EXPECT_TRUE(state.profile.text.empty());
  EXPECT_TRUE(state.boxes[0].text.empty());
  // Without a profile list there is nothing to derive an extension from, so the stored mp4 is left
  // alone. The boxes are still written: the empty resolution replaces 800x600.
  SaveOutputState(state, nullptr, *prefs_);
  EXPECT_EQ(Stored("ProfileExtension"), "mp4");
  EXPECT_EQ(Stored("Resolution"), "<absent>");
}

// A profile whose extension could lead the movie out of its folder is
// named to the user and never reaches the stored extension.
TEST_F(OutputSettings, MalformedProfileIsNamedAndItsExtensionNotStored) {
  std::ofstream(dir_ / "odd.cfg")
      << "<plist version=\"1.0\"><dict><key>Common Video</key><dict>"
         "<key>1</key><dict><key>Main</key><dict><key>name</key><string>Good</string>"
         "<key>extension</key><string>mp4</string></dict></dict>"
         "<key>2</key><dict><key>Main</key><dict><key>name</key><string>Evil</string>"
         "<key>extension</key><string>../../evil</string></dict></dict>"
         "</dict></dict></plist>";
  NWProfileManager manager(wxString::FromUTF8((dir_ / "odd.cfg").u8string()));
  const NWProfileArray* profiles = OutputProfiles(&manager);
  // An unknown typed name is not malformed, it merely has no profile, yet it ends with the same
  // avi as a rejected extension. "Good" runs first and stores mp4, so the "Evil" round must
  // actively replace it rather than just skip the write.
  const struct {
    const char* shown;
    const char* malformed;  // nullptr: none
    const char* extension;
  } cases[] = {{"Good", nullptr, "mp4"}, {"Evil", "Evil", "avi"}, {"Typed", nullptr, "avi"}};
  for (const auto& c : cases) {
    OutputPageState state = LoadOutputState(*prefs_, profiles);
    state.profile.text = c.shown;
    const NWProfile* malformed = MalformedChosenProfile(state, profiles);
    if (c.malformed) {
      // The fatal check leaves the test before a null profile could be dereferenced on the next
      // line.
      ASSERT_NE(malformed, nullptr) << c.shown;
      EXPECT_EQ(malformed->GetName(), c.malformed);
    } else {
      EXPECT_EQ(malformed, nullptr) << c.shown;
    }
    SaveOutputState(state, profiles, *prefs_);
    EXPECT_EQ(prefs_->GetPref("ProfileExtension"), c.extension) << c.shown;
  }
}

// Three results must be told apart: a number in plain form, an empty text that is accepted as it
// is, and no value at all for a refusal. Blanks around the number, a plus sign and leading zeros
// are dropped, so " 030 " becomes 30, read as decimal. The twenty-digit entry checks that a number
// too large for an integer is refused and does not wrap into the range.
TEST(FrameRate, OnlyWholeNumbersFromOneToSixtyAreAccepted) {
  const struct {
    const char* typed;
    const char* stored;  // nullptr: refused
  } cases[] = {
      {"1", "1"},      {"25", "25"},       {"60", "60"},       {" 030 ", "30"},
      {"+24", "24"},   {"", ""},  // the recording's default
      {"0", nullptr},  {"61", nullptr},    {"1000", nullptr},  {"99999999999999999999", nullptr},
      {"-5", nullptr}, {"29.97", nullptr}, {"25fps", nullptr}, {"abc", nullptr},
      {"+", nullptr},  {"2 5", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<wxString> accepted = AcceptedFrameRate(c.typed);
    if (c.stored) {
      ASSERT_TRUE(accepted) << c.typed;
      EXPECT_EQ(*accepted, c.stored) << c.typed;
    } else {
      EXPECT_FALSE(accepted) << c.typed;
    }
  }
  // Ties the index to its preference key, so reordering the settings table without the index fails
  // here.
  EXPECT_EQ(wxString(kOutputSettings[kFrameRateSetting].prefKey), "Framerate");
}

// A recording takes 640x480 for any size it cannot read: the page refuses
// those instead.
TEST(Resolution, OnlySizesOfAtLeastOnePixelOrSourceAreAccepted) {
  // Accepted sizes are rewritten as plain width, a small x and height: " 0800 X 600 " becomes
  // 800x600. Each side may run from 1 to 16384, so 16385x100 is refused for its width alone. The
  // word for the source's own size is matched without regard to case, but only its blanks are
  // trimmed: " source " is stored as "source".
  const struct {
    const char* typed;
    const char* stored;  // nullptr: refused
  } cases[] = {
      {"640x480", "640x480"},
      {"1x1", "1x1"},
      {" 0800 X 600 ", "800x600"},
      {"+1920x+1080", "1920x1080"},
      {"16384x16384", "16384x16384"},
      {"Source", "Source"},
      {" source ", "source"},
      {"", ""},  // the recording's default
      {"0", nullptr},
      {"0x0", nullptr},
      {"0x480", nullptr},
      {"640x0", nullptr},
      {"640x", nullptr},
      {"x480", nullptr},
      {"800*600", nullptr},
      {"-640x480", nullptr},
      {"640.5x480", nullptr},
      {"1x2x3", nullptr},
      {"16385x100", nullptr},
      {"99999999999999999999x1", nullptr},
      {"Auto", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<wxString> accepted = AcceptedResolution(c.typed);
    // An accepted empty text still holds a value, so it passes this branch; only a null entry in
    // the table expects a refusal.
    if (c.stored) {
      ASSERT_TRUE(accepted) << c.typed;
      EXPECT_EQ(*accepted, c.stored) << c.typed;
    } else {
      EXPECT_FALSE(accepted) << c.typed;
    }
  }
  EXPECT_EQ(wxString(kOutputSettings[kResolutionSetting].prefKey), "Resolution");
}

}  // namespace
