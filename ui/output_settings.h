// What the Output page shows and stores, without any window: the page keeps
// its controls in step with an OutputPageState, and these functions decide
// how profiles and stored preferences fill it and how it is written back.
#pragma once

#include "engine/sound_mix.h"
#include "settings/profiles.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class NWAppPref;

// One encoding setting of the page: its preference, label and profile parameter.
struct OutputSetting {
  const char* prefKey;
  const char* label;
  const char* group;
  const char* param;
};

inline constexpr size_t kOutputSettingCount = 8;
// In the order the page shows, loads and applies them: resolution, frame
// rate, bit rate, aspect, then audio codec, audio bit rate, sample rate, channels.
extern const std::array<OutputSetting, kOutputSettingCount> kOutputSettings;
// Index of the aspect setting: it shows "Auto" when a profile offers no choice.
inline constexpr size_t kAspectSetting = 3;
// Index of the resolution setting: the page refuses sizes a recording cannot have.
inline constexpr size_t kResolutionSetting = 0;
// Index of the frame rate setting: the page refuses values a recording cannot keep.
inline constexpr size_t kFrameRateSetting = 1;
// The largest frame width or height the page takes (beyond what encoders accept).
inline constexpr int kMaxFrameSide = 16384;
// Shown (through the label table, then formatted with kMaxFrameSide) when
// the page refuses a resolution.
inline constexpr const char* kResolutionMessage =
    "The resolution must be a width and a height from 1 to %d, as in 640x480, or Source.";
// Shown (through the label table, then formatted with the lowest and the
// highest frame rate) when the page refuses a frame rate.
inline constexpr const char* kFrameRateMessage =
    "The frame rate must be a whole number from %d to %d.";

// Shown (through the label table, then formatted with the profile's name)
// when the chosen profile has no file extension a movie can be named with.
inline constexpr const char* kMalformedProfileMessage =
    "The output profile \"%s\" in profiles.cfg is malformed: its file extension must be "
    "letters and digits only. Choose another profile.";

struct OutputBoxState {
  wxArrayString options;
  wxString text;
};

// The "Sound:" choices in the order the page lists them.
struct SoundSourceOption {
  SoundSource source;
  const char* label;
};
inline constexpr std::array<SoundSourceOption, 4> kSoundSourceOptions = {{
    {SoundSource::Microphone, "Microphone"},
    {SoundSource::Desktop, "Desktop sound"},
    {SoundSource::MicrophoneAndDesktop, "Microphone and desktop sound"},
    {SoundSource::None, "No sound"},
}};
// Where kSoundSourceOptions lists `source`.
size_t SoundSourceIndex(SoundSource source);

// The microphone choice: "Default" (stored as the empty name), then the
// inputs there are, and a stored name no longer among them (an unplugged
// device stays chosen until the user picks another). A stored name that
// finds its input as the recording does (platform::FindSoundInput: a name
// an earlier version cut short, another case of letters) is that input.
inline constexpr const char* kDefaultMicrophoneLabel = "Default";
wxArrayString MicrophoneOptions(const std::vector<std::string>& inputs, const wxString& stored);
// The entry of MicrophoneOptions that shows `stored`.
wxString ShownMicrophone(const std::vector<std::string>& inputs, const wxString& stored);

struct OutputPageState {
  bool drawCursor = true;
  bool recordAudio = true;
  SoundSource soundSource = SoundSource::Microphone;
  wxString microphone;  // an input's name; empty for the default
  OutputBoxState profile;
  std::array<OutputBoxState, kOutputSettingCount> boxes;
};

// The profiles of "Common Video"; nullptr without a manager, without any
// category or without that category.
const NWProfileArray* OutputProfiles(const NWProfileManager* manager);
// Exact match on the name, or nullptr.
const NWProfile* FindProfileByName(const NWProfileArray* profiles, const wxString& name);
// What a selection in the profile list applies: the profile of that name,
// else the last one, else nullptr.
const NWProfile* ProfileForSelection(const NWProfileArray* profiles, const wxString& name);

// The extension of the movies most players and sites open: H.264 and AAC in MP4.
inline constexpr const char* kWidelyPlayedExtension = "mp4";
// Whether this machine can write movies of an extension (CanEncodeMovie).
using CanEncodeExtension = std::function<bool(const wxString& extension)>;
bool CanEncodeOnThisMachine(const wxString& extension);
// The profile of a user who has chosen none: the first whose movies are
// widely played (kWidelyPlayedExtension), unless this machine cannot encode
// them; else the first it can encode; else the first; nullptr without any.
const NWProfile* DefaultProfile(const NWProfileArray* profiles,
                                const CanEncodeExtension& canEncode = CanEncodeOnThisMachine);

// Lists the profile names and shows the last one.
void FillProfileNames(OutputPageState& state, const NWProfileArray* profiles);
// Shows the profile's name, and its options and default for every setting
// it defines; aspect becomes "Auto" when the profile has no choice for it,
// and a resolution that neither it nor what was shown before sets becomes
// "Source" (what a recording then takes).
void ApplyProfile(OutputPageState& state, const NWProfile* profile);

// The frame rate text the page stores for what was typed: a whole number
// from kMinFrameRate to kMaxFrameRate, written without blanks, sign or
// leading zeros (" 030" gives "30"); the empty text stays empty (a
// recording then uses its default, 25). Nothing for any other text.
std::optional<wxString> AcceptedFrameRate(const wxString& text);

// The resolution text the page stores for what was typed: "Source" in any
// letter case (kept as typed, less blanks around it), or a width and a
// height from 1 to kMaxFrameSide around an "x" (or "X"), written as
// "<width>x<height>" without blanks, sign or leading zeros (" 0800 X 600"
// gives "800x600"); the empty text stays empty (a recording then uses its
// default, 640x480). Nothing for any other text: a recording would take
// 640x480 for it without a word.
std::optional<wxString> AcceptedResolution(const wxString& text);

// The profile the page would store when it names one whose extension
// cannot end a file name (NWProfile::GetExtension is empty); else nullptr.
const NWProfile* MalformedChosenProfile(const OutputPageState& state,
                                        const NWProfileArray* profiles);

// The page as loaded: check boxes from the flags, the stored profile (or the
// default one, DefaultProfile) applied, then every non-empty stored setting
// shown over it.
OutputPageState LoadOutputState(NWAppPref& prefs, const NWProfileArray* profiles,
                                const CanEncodeExtension& canEncode = CanEncodeOnThisMachine);
// Writes what the page shows; "ProfileExtension" only when profiles exist
// ("avi" when the shown name matches none).
void SaveOutputState(const OutputPageState& state, const NWProfileArray* profiles,
                     NWAppPref& prefs);
