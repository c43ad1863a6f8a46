#include "settings/app_pref.h"

#include "platform/desktop.h"
#include "platform/file_sync.h"
#include "platform/log.h"
#include "platform/program_files.h"
#include "recognize/text_languages.h"
#include "settings/take_timing.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#ifndef LUMIVEX_HOMEPAGE
#define LUMIVEX_HOMEPAGE ""
#endif
#ifndef LUMIVEX_VERSION
#define LUMIVEX_VERSION ""
#endif
#ifndef LUMIVEX_NOTICE
#define LUMIVEX_NOTICE ""
#endif

namespace {

constexpr const char* kProductName = "Lumivex Screen Recorder";
constexpr const char* kEncodedPrefix = "bin";

// The defaults here are those of the recording; dialogs that show another
// text for a missing value ("Auto", "None", "Unknown") pass it themselves.
const PrefKey kPrefKeys[] = {
    {"MoviePath", PrefKind::EncodedText, PrefDefault::MovieFolder, "", 0},
    {"SnapOutput", PrefKind::EncodedText, PrefDefault::SnapshotFolder, "", 0},
    {"Painter", PrefKind::EncodedText, PrefDefault::Painter, "", 0},
    {kSnapshotFormatKey, PrefKind::Text, PrefDefault::Fixed, "bmp", 0},
    // The languages Copy Text reads, as the text engine names them ("eng",
    // "deu+eng"); empty: the locale's where installed, else English. Part
    // of a path the engine opens: anything else reads as empty.
    {kTextLanguagesKey, PrefKind::Text, PrefDefault::Fixed, "", 0, 0, 0,
     [](const wxString& text) { return recognize::IsLanguageList(text.utf8_string()); }},
    {"Player", PrefKind::EncodedText, PrefDefault::Player, "", 0},
    {"CurrentMovie", PrefKind::EncodedText, PrefDefault::Fixed, "", 0},
    {"Duration", PrefKind::Text, PrefDefault::Fixed, "00:00:00", 0},
    {"ProfileName", PrefKind::Text, PrefDefault::Fixed, "", 0},
    // Becomes part of the movie's file name.
    {"ProfileExtension", PrefKind::Text, PrefDefault::Fixed, "avi", 0, 0, 0, IsFileExtension},
    // A frame size nobody chose is the source's own ("Source").
    {"Resolution", PrefKind::Text, PrefDefault::Fixed, "Source", 0},
    {"Framerate", PrefKind::Text, PrefDefault::Fixed, "25", 0},
    // Screen content at a quality, not a rate made for camera video (the
    // engine's kConstantQualityBitrate); a stored rate stays the user's.
    {"Bitrate", PrefKind::Text, PrefDefault::Fixed, "Constant quality", 0},
    {"Aspect", PrefKind::Text, PrefDefault::Fixed, "", 0},
    {"AudioCodec", PrefKind::Text, PrefDefault::Fixed, "", 0},
    {"AudioBitrate", PrefKind::Text, PrefDefault::Fixed, "64000", 0},
    {"Sample", PrefKind::Text, PrefDefault::Fixed, "44100", 0},
    {"Channels", PrefKind::Text, PrefDefault::Fixed, "2", 0},
    {"AudioOutput", PrefKind::Integer, PrefDefault::Fixed, "", 1, 0, 1},
    // What a recording hears: "Microphone", "Desktop", "Microphone and
    // desktop" or "None"; and the microphone's name, empty for the default.
    {"AudioSource", PrefKind::Text, PrefDefault::Fixed, "Microphone", 0},
    {"AudioDevice", PrefKind::Text, PrefDefault::Fixed, "", 0},
    {"MouseOutput", PrefKind::Integer, PrefDefault::Fixed, "", 1, 0, 1},
    {"CaptureScreenHotkey", PrefKind::Text, PrefDefault::Fixed, "None", 0},
    {"CaptureRegionHotkey", PrefKind::Text, PrefDefault::Fixed, "None", 0},
    {"CaptureWindowHotkey", PrefKind::Text, PrefDefault::Fixed, "None", 0},
    {"CaptureScrollingHotkey", PrefKind::Text, PrefDefault::Fixed, "None", 0},
    {"CaptureTextHotkey", PrefKind::Text, PrefDefault::Fixed, "None", 0},
    {"CaptureLastRegionHotkey", PrefKind::Text, PrefDefault::Fixed, "None", 0},
    {"RecordScreenHotkey", PrefKind::Text, PrefDefault::Fixed, "None", 0},
    {"RecordRegionHotkey", PrefKind::Text, PrefDefault::Fixed, "None", 0},
    {"RecordWindowHotkey", PrefKind::Text, PrefDefault::Fixed, "None", 0},
    {"RecordLastRegionHotkey", PrefKind::Text, PrefDefault::Fixed, "None", 0},
    {"QuitRecordHotkey", PrefKind::Text, PrefDefault::Fixed, "None", 0},
    {"PauseRecordHotkey", PrefKind::Text, PrefDefault::Fixed, "None", 0},
    // Seconds between Start and the take's start, and the take's set length
    // ("hh:mm:ss"; empty: it runs until it is stopped).
    {"StartDelay", PrefKind::Integer, PrefDefault::Fixed, "", 0, 0, kMaxStartDelay},
    {"StopAfter", PrefKind::Text, PrefDefault::Fixed, "", 0, 0, 0,
     [](const wxString& text) { return ParseTakeLength(text).has_value(); }},
    // The region of the last drag, "left,top,width,height" in the desktop's
    // device pixels, for Capture and Record Last Region.
    {"LastRegion", PrefKind::Text, PrefDefault::Fixed, "", 0},
    // The desktop's token for sharing the same monitor again without asking
    // (Wayland sessions); empty until the user first shared one.
    {"ScreenShareToken", PrefKind::Text, PrefDefault::Fixed, "", 0},
};

void PrintLine(const wxString& line) {
  platform::LogLine(line.utf8_string(), platform::LogEcho::ToStderr);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One "%2X" field of at most two characters; '?' when it holds no digit.
char DecodeField(const std::string& field) {
  size_t i = 0;
  while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i]))) ++i;
  int value = 0;
  bool any = false;
  for (; i < field.size() && HexDigit(field[i]) >= 0; ++i) {
    value = value * 16 + HexDigit(field[i]);
    any = true;
  }
  return any ? static_cast<char>(value) : '?';
}

bool IsBlank(wxUniChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

wxString WithoutOuterBlanks(const wxString& text) {
  size_t begin = 0, end = text.length();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.Mid(begin, end - begin);
}

bool IsUnicodeScalar(wxUint32 c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

bool HasOnlyUnicodeScalars(const wxString& text) {
  for (wxUniChar c : text)
    if (!IsUnicodeScalar(c.GetValue())) return false;
  return true;
}

// Text from bytes that should be UTF-8; bytes that are not are kept as
// Latin-1 rather than lost. The toolkit's decoder lets some sequences
// beyond U+10FFFF through, which no conversion would give back.
wxString TextFromBytes(const std::string& bytes) {
  if (bytes.empty()) return wxString();
  wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
  if (text.empty() || !HasOnlyUnicodeScalars(text))
    text = wxString::From8BitData(bytes.data(), bytes.size());
  return text;
}

}  // namespace

const PrefKey* PrefKeysBegin() { return std::begin(kPrefKeys); }
const PrefKey* PrefKeysEnd() { return std::end(kPrefKeys); }

const PrefKey* FindPrefKey(const wxString& key) {
  for (const PrefKey& row : kPrefKeys)
    if (key == row.key) return &row;
  return nullptr;
}

wxString EncodeText(const wxString& text) {
  // A character UTF-8 cannot hold would make the toolkit's conversion fail
  // (with an assertion box) and lose the whole text; only it is left out.
  wxString encodable;
  if (HasOnlyUnicodeScalars(text)) {
    encodable = text;
  } else {
    for (wxUniChar c : text)
      if (IsUnicodeScalar(c.GetValue())) encodable += c;
  }
  const wxScopedCharBuffer bytes = encodable.utf8_str();
  std::string encoded = kEncodedPrefix;
  char pair[4];
  for (size_t i = 0; i < bytes.length(); ++i) {
    std::snprintf(pair, sizeof pair, "%2X", static_cast<unsigned char>(bytes.data()[i]));
    encoded += pair;
  }
  return wxString::FromUTF8(encoded.c_str());
}

wxString DecodeText(const wxString& text) {
  // Someone who edits config.plist by hand writes a folder as it is; read
  // as hexadecimal it would become a few stray bytes (a line break among
  // them) and a folder of that name would be made. The line breaks and
  // indentation around the value are no part of the path either.
  if (!text.StartsWith(kEncodedPrefix)) return WithoutOuterBlanks(text);
  const std::string digits(text.Mid(std::strlen(kEncodedPrefix)).utf8_str().data());
  std::string bytes;
  for (size_t i = 0; i < digits.size(); i += 2) bytes += DecodeField(digits.substr(i, 2));
  return TextFromBytes(bytes);
}

bool IsFileExtension(const wxString& text) {
  // A separator or a dot would let the name climb out of the movie folder
  // or pass for another kind of file; blanks and other marks have no place
  // in an extension a player recognises.
  if (text.empty()) return false;
  for (wxUniChar c : text) {
    const wxUint32 value = c.GetValue();
    const bool letter = (value >= 'a' && value <= 'z') || (value >= 'A' && value <= 'Z');
    if (!letter && !(value >= '0' && value <= '9')) return false;
  }
  return true;
}

wxString MakeTimestamp() { return MakeTimestamp(wxDateTime::Now()); }

wxString MakeTimestamp(const wxDateTime& when) {
  return wxString::Format("%04d%02d%02d %02d%02d%02d", when.GetYear(),
                          static_cast<int>(when.GetMonth()) + 1, when.GetDay(), when.GetHour(),
                          when.GetMinute(), when.GetSecond());
}

wxString FormatDuration(long seconds) {
  const long hours = (seconds - seconds % 3600) / 3600;
  const long minutes = (seconds - hours * 3600) / 60;
  return wxString::Format("%02ld:%02ld:%02ld", hours, minutes, seconds % 60);
}

namespace {
wxString WithoutTrailingSeparators(wxString folder) {
  while (folder.length() > 1 && folder.EndsWith("/")) folder.RemoveLast();
  return folder;
}
}  // namespace

ProgramFolders ChooseProgramFolders(const wxString& programFolder,
                                    const wxString& installedDataFolder,
                                    const wxString& userSettingsFolder) {
  const wxString program = WithoutTrailingSeparators(programFolder);
  const wxString installed = WithoutTrailingSeparators(installedDataFolder);
  if (!program.empty() && platform::FolderExists(platform::JoinPath(program, "Themes")))
    return {program, program, wxString()};
  if (!installed.empty() && platform::FolderExists(platform::JoinPath(installed, "Themes")))
    return {installed, WithoutTrailingSeparators(userSettingsFolder), wxString()};
  const wxString where = installed.empty() ? program : program + " nor in " + installed;
  return {program, program,
          "The program's theme was not found: there is no Themes folder in " + where +
              ". Install the program again, or keep Themes and Profiles beside it."};
}

NWAppPref* NWAppPref::GetInstance() {
  static NWAppPref* instance = new NWAppPref(ChooseProgramFolders(
      platform::ProgramFolder(), platform::InstalledDataFolder(platform::ProgramFolder()),
      platform::UserSettingsFolder()));
  return instance;
}

NWAppPref::NWAppPref(const wxString& baseFolder)
    : NWAppPref(ProgramFolders{WithoutTrailingSeparators(baseFolder),
                               WithoutTrailingSeparators(baseFolder), wxString()}) {}

NWAppPref::NWAppPref(const ProgramFolders& folders) : folders_(folders) {
  productInfo_.homepage = wxString::FromUTF8(LUMIVEX_HOMEPAGE);
  productInfo_.productName = wxString::FromUTF8(kProductName);
  productInfo_.version = wxString::FromUTF8(LUMIVEX_VERSION);
  productInfo_.notice = wxString::FromUTF8(LUMIVEX_NOTICE);
  productName_ = productInfo_.productName;
  LoadPreferences();
}

NWAppPref::~NWAppPref() = default;

void NWAppPref::LoadPreferences() {
  const wxString path = GetConfigPath();
  if (platform::FileExists(path)) {
    wxString problem;
    if (LoadPlistFile(document_, path, &problem)) {
      rootDictionary_ = DictionaryFromNode(document_.GetRoot());
      NoticeOfLinkNoSaveMayFollow(path);
      return;
    }
    loadedFileWasBad_ = true;
    badFileKept_ = KeepBadFile();
    const wxString why = problem.empty() ? wxString() : " (" + problem + ")";
    const wxString unreadable = "The preferences file " + path + " could not be read" + why +
                                ", so the preferences start from their defaults. ";
    if (badFileKept_) {
      startupNotice_ = unreadable + "The unreadable file was kept as " + path + ".bad.";
      PrintLine(productName_ + ": " + path + " is not a readable property list" + why +
                "; it was kept as " + path + ".bad and the preferences start empty.");
    } else {
      startupNotice_ =
          unreadable + "It could not be copied to " + path + ".bad, so it will not be overwritten.";
      PrintLine(productName_ + ": " + path + " is not a readable property list" + why +
                " and could not be copied to " + path + ".bad; the preferences start empty and " +
                "it will not be overwritten.");
    }
  } else if (platform::FolderExists(path)) {
    startupNotice_ = "The preferences file " + path +
                     " is a folder, so changes to the preferences cannot be saved.";
  } else {
    NoticeOfLinkNoSaveMayFollow(path);
  }
  rootDictionary_ = NewPlistDocument(document_);
}

void NWAppPref::NoticeOfLinkNoSaveMayFollow(const wxString& path) {
  platform::LinkEnd end;
  std::string problem;
  if (!platform::FollowLinks(std::string(path.utf8_str().data()), end, problem) ||
      end.refusal.empty())
    return;
  startupNotice_ = "The preferences file " + path + " leads to " + TextFromBytes(end.path) + ", " +
                   end.refusal + ", so changes to the preferences cannot be saved.";
}

bool NWAppPref::KeepBadFile() {
  wxLogNull quiet;
  const wxString path = GetConfigPath();
  return wxCopyFile(path, path + ".bad", true);
}

bool NWAppPref::SavePreferences() {
  std::lock_guard<std::mutex> saving(saveMutex_);
  const wxString path = GetConfigPath();
  const wxString cannot = "The preferences could not be saved";
  if (loadedFileWasBad_ && !badFileKept_) {
    badFileKept_ = KeepBadFile();
    if (!badFileKept_) {
      saveFailure_ = cannot + ": " + path +
                     " could not be read at start and could not be copied to " + path +
                     ".bad, so it is left as it is.";
      return false;
    }
  }
  // An installed program's settings folder is made by its first save.
  const wxString folder = GetBaseFolder();
  if (!platform::FolderExists(folder) && !platform::CreateFolderWithParents(folder)) {
    saveFailure_ = cannot + ": the folder " + folder + " could not be created.";
    return false;
  }
  const std::string utf8Path(path.utf8_str().data());
  platform::LinkEnd end;
  std::string problem;
  if (!platform::FollowLinks(utf8Path, end, problem)) {
    saveFailure_ = cannot + " to " + path + ": " + TextFromBytes(problem) + ".";
    return false;
  }
  const wxString shownTarget = TextFromBytes(end.path);
  if (platform::FolderExists(shownTarget)) {
    saveFailure_ = cannot + ": " + shownTarget + " is a folder.";
    return false;
  }
  // A link that ends in a device, a FIFO or another user's file or folder:
  // what is there stays as it is.
  auto refused = [&](const platform::LinkEnd& at) {
    saveFailure_ = cannot + ": " + path + " leads to " + TextFromBytes(at.path) + ", " +
                   at.refusal + ", so nothing was written there.";
    return false;
  };
  if (!end.refusal.empty()) return refused(end);
  // The document is locked only while it is turned into text: the grabber
  // thread reads preferences while a recording runs, and must not wait for
  // the disk.
  std::string bytes;
  {
    std::lock_guard<std::mutex> lock(documentMutex_);
    wxMemoryOutputStream buffer;
    if (!WritePlist(document_, buffer)) {
      saveFailure_ = cannot + ": they could not be put into the property-list format.";
      return false;
    }
    bytes.resize(buffer.GetLength());
    buffer.CopyTo(bytes.data(), bytes.size());
  }
  // Private to the user: the file may hold the desktop's permission to share
  // the screen.
  // The links are followed again: they may have changed meanwhile.
  if (!platform::ReplaceThroughLinks(utf8Path, bytes.data(), bytes.size(), 0600, end, problem)) {
    if (!end.refusal.empty()) return refused(end);
    saveFailure_ = cannot + " to " + TextFromBytes(end.path.empty() ? utf8Path : end.path) + ": " +
                   TextFromBytes(problem) + ".";
    return false;
  }
  saveFailure_.clear();
  return true;
}

wxString NWAppPref::SaveFailureReason() {
  std::lock_guard<std::mutex> saving(saveMutex_);
  return saveFailure_;
}

wxString NWAppPref::TakeStartupNotice() {
  std::lock_guard<std::mutex> lock(documentMutex_);
  wxString notice;
  notice.swap(startupNotice_);
  return notice;
}

wxXmlNode* NWAppPref::SectionNode(const wxString& section) {
  return rootDictionary_ ? rootDictionary_->GetValueNode(section) : nullptr;
}

NWDictionary* NWAppPref::SectionForWrite(const wxString& section,
                                         std::unique_ptr<NWDictionary>& holder) {
  holder = DictionaryFromNode(SectionNode(section));
  if (!holder) {
    holder = NewDictionary();
    rootDictionary_->SetValueNode(holder->GetNode(), section);
  }
  return holder.get();
}

wxString NWAppPref::GetText(const wxString& key, const wxString& section,
                            const wxString& defaultValue, bool encoded) {
  wxString result;
  {
    std::lock_guard<std::mutex> lock(documentMutex_);
    if (auto sectionDict = DictionaryFromNode(SectionNode(section)))
      result = sectionDict->GetString(key);
  }
  if (encoded) result = DecodeText(result);
  return result.empty() ? defaultValue : result;
}

void NWAppPref::SetText(const wxString& key, const wxString& value, const wxString& section,
                        bool encoded) {
  const wxString stored = encoded ? EncodeText(value) : value;
  std::lock_guard<std::mutex> lock(documentMutex_);
  if (!rootDictionary_) return;
  std::unique_ptr<NWDictionary> holder;
  SectionForWrite(section, holder)->SetString(stored, key);
}

int NWAppPref::GetInteger(const wxString& key, const wxString& section, int defaultValue) {
  std::lock_guard<std::mutex> lock(documentMutex_);
  auto sectionDict = DictionaryFromNode(SectionNode(section));
  if (!sectionDict) return defaultValue;
  const int value = sectionDict->GetInt(key);
  return value == -1 ? defaultValue : value;
}

void NWAppPref::SetInteger(const wxString& key, int value, const wxString& section) {
  std::lock_guard<std::mutex> lock(documentMutex_);
  if (!rootDictionary_) return;
  std::unique_ptr<NWDictionary> holder;
  SectionForWrite(section, holder)->SetInt(value, key);
}

wxString NWAppPref::GetPref(const wxString& key) {
  const PrefKey* row = FindPrefKey(key);
  const bool encoded = row && row->kind == PrefKind::EncodedText;
  const wxString stored = GetText(key, kPreferencesSection, wxString(), encoded);
  if (stored.empty() || (row && row->accepts && !row->accepts(stored))) return GetDefaultText(key);
  return stored;
}

int NWAppPref::GetPrefInteger(const wxString& key) {
  const int value = GetInteger(key, kPreferencesSection, GetDefaultInteger(key));
  const PrefKey* row = FindPrefKey(key);
  if (!row || row->minimum == row->maximum) return value;
  return std::min(std::max(value, row->minimum), row->maximum);
}

void NWAppPref::SetPref(const wxString& key, const wxString& value) {
  const PrefKey* row = FindPrefKey(key);
  SetText(key, value, kPreferencesSection, row && row->kind == PrefKind::EncodedText);
}

void NWAppPref::SetPrefInteger(const wxString& key, int value) {
  SetInteger(key, value, kPreferencesSection);
}

wxString NWAppPref::GetDefaultText(const wxString& key) {
  const PrefKey* row = FindPrefKey(key);
  if (!row) return wxString();
  switch (row->source) {
    case PrefDefault::MovieFolder:
      return GetDefaultMovieFolder();
    case PrefDefault::SnapshotFolder:
      return GetDefaultSnapshotFolder();
    case PrefDefault::Painter:
      return GetDefaultPainter();
    case PrefDefault::Player:
      return GetDefaultPlayer();
    case PrefDefault::Fixed:
      break;
  }
  if (row->kind == PrefKind::Integer) return wxString::Format("%d", row->integer);
  return wxString::FromUTF8(row->text);
}

int NWAppPref::GetDefaultInteger(const wxString& key) {
  const PrefKey* row = FindPrefKey(key);
  return row && row->kind == PrefKind::Integer ? row->integer : -1;
}

wxString NWAppPref::GetBaseFolder() { return folders_.configFolder; }
wxString NWAppPref::GetDataFolder() { return folders_.dataFolder; }
wxString NWAppPref::GetDataProblem() { return folders_.problem; }

wxString NWAppPref::GetThemesFolder() { return platform::JoinPath(GetDataFolder(), "Themes"); }
wxString NWAppPref::GetConfigPath() { return platform::JoinPath(GetBaseFolder(), "config.plist"); }
wxString NWAppPref::GetProfilesFolder() { return platform::JoinPath(GetDataFolder(), "Profiles"); }

namespace {
wxString EnsureFolder(const wxString& folder) {
  if (!platform::FolderExists(folder) && !platform::CreateFolderWithParents(folder))
    wxLogError("Directory '%s' couldn't be created", folder);
  return folder;
}
}  // namespace

// A default output folder is created when it is missing and asked for.
wxString NWAppPref::GetDefaultMovieFolder() {
  if (videosFolder_.empty()) videosFolder_ = platform::VideosFolder();
  return EnsureFolder(platform::JoinPath(videosFolder_, productName_));
}

wxString NWAppPref::GetDefaultSnapshotFolder() {
  if (picturesFolder_.empty()) picturesFolder_ = platform::PicturesFolder();
  return EnsureFolder(platform::JoinPath(picturesFolder_, productName_));
}

wxString NWAppPref::GetMovieFolder() { return GetPref("MoviePath"); }

wxString NWAppPref::GetSnapshotFolder() { return GetPref("SnapOutput"); }

// Linux has one layout of the user folders.
bool NWAppPref::HasNewProfileLayout() { return true; }

wxString NWAppPref::GetDefaultPlayer() { return platform::DefaultPlayer(); }
wxString NWAppPref::GetDefaultPainter() { return platform::DefaultPainter(); }

void NWAppPref::OpenHomepage() { platform::OpenWithDefaultHandler(productInfo_.homepage); }
