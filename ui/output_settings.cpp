/*
 * Turns stored preferences and profiles into the page's state and back, and judges the text typed
 * into it. Loading works in layers: the profile names, then the chosen profile's options and
 * defaults, then the stored values, a later layer replacing the text of an earlier one. An index
 * means the same setting in kOutputSettings, in the state's boxes and in kSaveOrder. Profiles are
 * handled as borrowed pointers, so a result is valid only as long as the array's owner keeps its
 * profiles.
 */
#include "ui/output_settings.h"

#include "engine/encoder_availability.h"
#include "engine/recording_settings.h"
#include "platform/microphone.h"
#include "settings/app_pref.h"

// The position in this table is a setting's identity: kResolutionSetting, kFrameRateSetting,
// kAspectSetting and kSaveOrder are indices into it, and the page takes the first four for its
// video column. Reordering the rows means changing those too.
const std::array<OutputSetting, kOutputSettingCount> kOutputSettings = {{
    {"Resolution", "Resolution:", "Video", "s"},
    {"Framerate", "Framerate:", "Video", "r"},
    {"Bitrate", "Bitrate:", "Video", "b"},
    {"Aspect", "Aspect:", "Video", "aspect"},
    {"AudioCodec", "Audio Codec:", "Audio", "acodec"},
    {"AudioBitrate", "Audio Bitrate:", "Audio", "ab"},
    {"Sample", "Sample:", "Audio", "ar"},
    {"Channels", "Channels:", "Audio", "ac"},
}};

namespace {
// config.plist keeps the keys in the order they were first written; this is
// the order the page has always written them in.
constexpr size_t kSaveOrder[kOutputSettingCount] = {0, 2, 1, 3, 4, 6, 5, 7};

// A frame size nobody set is the source's own: the page says so rather than
// showing an empty box.
void ShowSourceForUnsetResolution(OutputPageState& state) {
  wxString& resolution = state.boxes[kResolutionSetting].text;
  // Trim changes the string it is called on, so a copy is trimmed; text that is not blank keeps
  // its blanks.
  if (wxString(resolution).Trim(true).Trim(false).empty()) resolution = kSourceResolution;
}
}  // namespace

size_t SoundSourceIndex(SoundSource source) {
  for (size_t i = 0; i < kSoundSourceOptions.size(); ++i)
    if (kSoundSourceOptions[i].source == source) return i;
  // A source missing from the table is shown as the first entry, Microphone.
  return 0;
}

wxString ShownMicrophone(const std::vector<std::string>& inputs, const wxString& stored) {
  if (stored.empty()) return stored;
  // FindSoundInput works on SoundInput records, so the plain names are wrapped in them to apply
  // the same matching here.
  std::vector<platform::SoundInput> named;
  for (const std::string& name : inputs) named.push_back(platform::SoundInput{name, name, false});
  const platform::SoundInput* found = platform::FindSoundInput(named, stored.utf8_string());
  // The pointer leads into the local vector, so the name is copied out before returning. A stored
  // name that matches nothing comes back unchanged.
  return found ? wxString::FromUTF8(found->name) : stored;
}

wxArrayString MicrophoneOptions(const std::vector<std::string>& inputs, const wxString& stored) {
  wxArrayString options;
  options.push_back(kDefaultMicrophoneLabel);
  for (const std::string& name : inputs) options.push_back(wxString::FromUTF8(name));
  const wxString shown = ShownMicrophone(inputs, stored);
  // Appended only when not listed already: with inputs A and B, a stored C gives Default, A, B, C,
  // while a stored B adds nothing.
  if (!shown.empty() && options.Index(shown) == wxNOT_FOUND) options.push_back(shown);
  return options;
}

const NWProfileArray* OutputProfiles(const NWProfileManager* manager) {
  if (!manager || manager->GetCategoryCount() == 0) return nullptr;
  return manager->FindCategory("Common Video");
}

const NWProfile* FindProfileByName(const NWProfileArray* profiles, const wxString& name) {
  if (!profiles) return nullptr;
  for (const NWProfile* profile : *profiles)
    if (profile->GetName() == name) return profile;
  return nullptr;
}

const NWProfile* ProfileForSelection(const NWProfileArray* profiles, const wxString& name) {
  if (!profiles || profiles->empty()) return nullptr;
  const NWProfile* found = FindProfileByName(profiles, name);
  return found ? found : profiles->back();
}

bool CanEncodeOnThisMachine(const wxString& extension) {
  return CanEncodeMovie(std::string(extension.utf8_str()));
}

const NWProfile* DefaultProfile(const NWProfileArray* profiles,
                                const CanEncodeExtension& canEncode) {
  if (!profiles || profiles->empty()) return nullptr;
  const NWProfile* firstEncodable = nullptr;
  for (const NWProfile* profile : *profiles) {
    const wxString extension = profile->GetExtension();
    // A profile with an unusable extension or one this machine cannot encode is passed over, even
    // if it is the widely played one.
    if (!IsFileExtension(extension) || !canEncode(extension)) continue;
    // The comparison ignores case, so "MP4" matches too. With encodable avi and mp4 profiles in
    // that order, mp4 is returned; if only avi can be encoded, the loop ends and avi is.
    if (extension.IsSameAs(kWidelyPlayedExtension, false)) return profile;
    if (!firstEncodable) firstEncodable = profile;
  }
  return firstEncodable ? firstEncodable : profiles->front();
}

void FillProfileNames(OutputPageState& state, const NWProfileArray* profiles) {
  state.profile.options.clear();
  // Without profiles the list is emptied but the shown text stays. The check also protects back()
  // below, which needs at least one name.
  if (!profiles || profiles->empty()) return;
  for (const NWProfile* profile : *profiles) state.profile.options.push_back(profile->GetName());
  state.profile.text = state.profile.options.back();
}

void ApplyProfile(OutputPageState& state, const NWProfile* profile) {
  if (!profile) return;
  state.profile.text = profile->GetName();
  for (size_t i = 0; i < kOutputSettingCount; ++i) {
    const OutputSetting& setting = kOutputSettings[i];
    std::unique_ptr<NWArray> options = profile->GetOptions(setting.group, setting.param);
    OutputBoxState& box = state.boxes[i];
    // A setting the profile does not define keeps its former options and text. For aspect only the
    // text changes, so its old list remains.
    if (options) {
      box.options = options->GetItems();
      box.text = profile->GetDefault(setting.group, setting.param);
    } else if (i == kAspectSetting) {
      box.text = "Auto";
    }
  }
  // Runs after the loop, when the resolution box has its final text from the profile or from
  // before.
  ShowSourceForUnsetResolution(state);
}

namespace {
// The whole number `text` holds (blanks around it and a "+" allowed), when
// it is from `lowest` to `highest`.
std::optional<long> WholeNumberIn(wxString text, long lowest, long highest) {
  text.Trim(true).Trim(false);
  if (!text.empty() && text[0] == '+') text.Remove(0, 1);
  if (text.empty()) return std::nullopt;
  long value = 0;
  for (wxUniChar c : text) {
    // A second sign, a minus or a blank inside the number ends up here and is refused, so "+ 5"
    // and "-5" are not numbers.
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c.GetValue() - '0');
    // Checked after each digit, so that a long run of digits cannot overflow. With a highest of
    // 60, "030" goes 0, 3, 30 and passes, while "610" stops at 61.
    if (value > highest) return std::nullopt;
  }
  if (value < lowest) return std::nullopt;
  return value;
}
}  // namespace

std::optional<wxString> AcceptedFrameRate(const wxString& text) {
  if (wxString(text).Trim(true).Trim(false).empty()) return wxString();
  const std::optional<long> rate = WholeNumberIn(text, kMinFrameRate, kMaxFrameRate);
  if (!rate) return std::nullopt;
  return wxString::Format("%ld", *rate);
}

std::optional<wxString> AcceptedResolution(const wxString& text) {
  wxString size = text;
  size.Trim(true).Trim(false);
  if (size.empty()) return wxString();
  // Must come before the search for an "x", which "Source" does not contain and would be refused
  // for.
  if (IsSourceResolution(std::string(size.utf8_str()))) return size;
  // Splits at the first "x": "640x480x2" leaves "480x2" as the height, which is refused because of
  // its second "x".
  const size_t x = size.find_first_of("xX");
  if (x == wxString::npos) return std::nullopt;
  const std::optional<long> width = WholeNumberIn(size.Left(x), 1, kMaxFrameSide);
  const std::optional<long> height = WholeNumberIn(size.Mid(x + 1), 1, kMaxFrameSide);
  if (!width || !height) return std::nullopt;
  return wxString::Format("%ldx%ld", *width, *height);
}

const NWProfile* MalformedChosenProfile(const OutputPageState& state,
                                        const NWProfileArray* profiles) {
  const NWProfile* chosen = FindProfileByName(profiles, state.profile.text);
  return chosen && chosen->GetExtension().empty() ? chosen : nullptr;
}

OutputPageState LoadOutputState(NWAppPref& prefs, const NWProfileArray* profiles,
                                const CanEncodeExtension& canEncode) {
  OutputPageState state;
  state.drawCursor = prefs.GetInteger("MouseOutput", kPreferencesSection, 1) > 0;
  state.recordAudio = prefs.GetInteger("AudioOutput", kPreferencesSection, 1) > 0;
  state.soundSource = ParseSoundSource(
      std::string(prefs.GetText("AudioSource", kPreferencesSection, wxString(), false).utf8_str()));
  state.microphone = prefs.GetText("AudioDevice", kPreferencesSection, wxString(), false);
  // Shows the last profile's name for now; ApplyProfile below replaces it with the chosen one.
  FillProfileNames(state, profiles);
  if (!profiles || profiles->empty()) return state;

  const wxString stored = prefs.GetText("ProfileName", kPreferencesSection, wxString(), false);
  const NWProfile* chosen = FindProfileByName(profiles, stored);
  ApplyProfile(state, chosen ? chosen : DefaultProfile(profiles, canEncode));

  for (size_t i = 0; i < kOutputSettingCount; ++i) {
    wxString value =
        prefs.GetText(kOutputSettings[i].prefKey, kPreferencesSection, wxString(), false);
    // Only the text is replaced, so a stored value the profile does not offer is still shown,
    // beside the profile's own options.
    if (!value.empty()) state.boxes[i].text = value;
  }
  return state;
}

void SaveOutputState(const OutputPageState& state, const NWProfileArray* profiles,
                     NWAppPref& prefs) {
  prefs.SetInteger("MouseOutput", state.drawCursor ? 1 : 0, kPreferencesSection);
  prefs.SetInteger("AudioOutput", state.recordAudio ? 1 : 0, kPreferencesSection);
  prefs.SetText("AudioSource", StoredSoundSource(state.soundSource), kPreferencesSection, false);
  prefs.SetText("AudioDevice", state.microphone, kPreferencesSection, false);
  prefs.SetText("ProfileName", state.profile.text, kPreferencesSection, false);
  // Writes Resolution, Bitrate, Framerate, Aspect, AudioCodec, Sample, AudioBitrate and Channels,
  // in that order.
  for (size_t i : kSaveOrder)
    prefs.SetText(kOutputSettings[i].prefKey, state.boxes[i].text, kPreferencesSection, false);
  // Without a profile array there is nothing to look the name up in, so the stored extension is
  // left as it was.
  if (!profiles) return;
  const NWProfile* chosen = FindProfileByName(profiles, state.profile.text);
  prefs.SetText("ProfileExtension", chosen ? chosen->GetExtension() : wxString("avi"),
                kPreferencesSection, false);
}
