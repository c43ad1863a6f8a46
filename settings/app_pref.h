// The user's preferences (config.plist), the program's folders and the
// fixed product texts.
#pragma once

#include "settings/plist.h"

#include <wx/datetime.h>
#include <wx/string.h>
#include <wx/xml/xml.h>

#include <memory>
#include <mutex>

// The section every preference of the program lives in.
inline constexpr const char* kPreferencesSection = "Preferences";
// The file format of saved snapshots: "bmp" (the default) or "png".
inline constexpr const char* kSnapshotFormatKey = "SnapshotFormat";
// The languages of Copy Text: "eng", "deu+eng"; empty for the locale's.
inline constexpr const char* kTextLanguagesKey = "TextLanguages";

enum class PrefKind { Text, EncodedText, Integer };

// Where a key's default comes from when it is not a fixed text.
enum class PrefDefault { Fixed, MovieFolder, SnapshotFolder, Painter, Player };

// One row of the preference table. `text` and `integer` are the fixed
// defaults; the defaults of readers that show something else (a dialog
// showing "Auto" or "None") are passed by those readers themselves. An
// integer reads as its nearest bound when stored outside them.
struct PrefKey {
  const char* key;
  PrefKind kind;
  PrefDefault source;
  const char* text;
  int integer;
  int minimum = 0;
  int maximum = 0;  // minimum == maximum: no bounds
  // A stored text this refuses reads as the default; nullptr: any text.
  bool (*accepts)(const wxString& text) = nullptr;
};

// The whole table, in a fixed order, and a lookup by exact key name.
const PrefKey* PrefKeysBegin();
const PrefKey* PrefKeysEnd();
const PrefKey* FindPrefKey(const wxString& key);

struct ProductInfo {
  wxString homepage;
  wxString productName;
  wxString version;
  wxString notice;
};

// "bin" followed by "%2X" of every UTF-8 byte of `text` (characters UTF-8
// cannot hold, such as lone surrogate halves, are left out).
wxString EncodeText(const wxString& text);
// A text that starts with "bin" (what EncodeText writes): the rest read as
// "%2X" pairs; an odd last character is read alone; a pair with no
// hexadecimal digit gives '?'; bytes that are not UTF-8 are read as Latin-1.
// Any other text is a path written by hand and is read as it stands, less
// blanks, tabs and line breaks at either end.
wxString DecodeText(const wxString& text);
// Whether `text` may end a movie's file name after the dot: ASCII letters
// and digits only, at least one ("mp4", "3gp").
bool IsFileExtension(const wxString& text);
// "%04d%02d%02d %02d%02d%02d" of the local time.
wxString MakeTimestamp();
wxString MakeTimestamp(const wxDateTime& when);
// "%02ld:%02ld:%02ld" hours, minutes, seconds; hours take more digits past 99.
wxString FormatDuration(long seconds);

// Where the program's files are.
struct ProgramFolders {
  wxString dataFolder;    // holds Themes/ and Profiles/
  wxString configFolder;  // holds config.plist
  wxString problem;       // why no data was found, for the user; empty when found
};

// The one rule for where the program's files are. A program folder that
// holds Themes/ is a portable copy (the build's output folder, an unpacked
// archive): its data and config.plist stay beside the program. Otherwise
// the program was installed: the data comes from `installedDataFolder` and
// config.plist lives in `userSettingsFolder`. The folder the program was
// started from plays no part. With Themes/ in neither place, `problem` names
// both and the folders are those of a portable copy.
ProgramFolders ChooseProgramFolders(const wxString& programFolder,
                                    const wxString& installedDataFolder,
                                    const wxString& userSettingsFolder);

class NWAppPref {
 public:
  // The process-wide instance over the folders ChooseProgramFolders gives
  // for the running program; the first call reads config.plist. Never
  // destroyed.
  static NWAppPref* GetInstance();

  // An instance whose data and config.plist are in `baseFolder` (tests,
  // tools); reads its config.plist at once.
  explicit NWAppPref(const wxString& baseFolder);
  // An instance over chosen folders (tests of where files go).
  explicit NWAppPref(const ProgramFolders& folders);
  NWAppPref(const NWAppPref&) = delete;
  NWAppPref& operator=(const NWAppPref&) = delete;
  virtual ~NWAppPref();

  // Every read and write of the document takes `documentMutex_`, so the
  // grabber thread may read "MouseOutput" while the UI thread writes.
  wxString GetText(const wxString& key, const wxString& section, const wxString& defaultValue,
                   bool encoded);
  void SetText(const wxString& key, const wxString& value, const wxString& section, bool encoded);
  int GetInteger(const wxString& key, const wxString& section, int defaultValue);
  void SetInteger(const wxString& key, int value, const wxString& section);

  // Reads and writes through the preference table: section "Preferences",
  // the table's encoding, default and bounds. A default that has to be
  // worked out (the folders, the programs) is worked out only when the
  // stored value is empty. Unknown keys read as plain text with an empty
  // default (integers: -1).
  wxString GetPref(const wxString& key);
  int GetPrefInteger(const wxString& key);
  void SetPref(const wxString& key, const wxString& value);
  void SetPrefInteger(const wxString& key, int value);
  // The table's default of `key` (folder defaults are created when missing).
  wxString GetDefaultText(const wxString& key);
  int GetDefaultInteger(const wxString& key);

  // Writes config.plist through a temporary file renamed over it; when
  // config.plist is a symbolic link, the file it leads to is replaced (the
  // temporary file lies beside that file) and the link stays, provided that
  // file is a regular one of the user's (or none yet) in a folder of the
  // user's: a link to a device, a FIFO or another user's file or folder is
  // left as it is and nothing is written. The file is
  // readable by the user alone (0600, or stricter when it was so). A file that
  // could not be parsed at start is first kept as "config.plist.bad"; when
  // that fails, nothing is written. Returns whether the file was written;
  // when not, SaveFailureReason() tells why.
  bool SavePreferences();
  // Why the last SavePreferences() wrote nothing, as a message for the user
  // ("The preferences could not be saved: ..."); empty after a save that
  // worked and before the first save.
  wxString SaveFailureReason();
  // Once: a message for the user about config.plist as it was found at
  // start (unreadable, and where its bytes were kept; or not a file, or a
  // link to where no save may write, so nothing can be saved). Empty when there is nothing to say and on every
  // later call.
  wxString TakeStartupNotice();

  // The folder config.plist is in (a portable copy's own folder, else the
  // user's settings folder).
  wxString GetBaseFolder();
  // The folder Themes/ and Profiles/ are in.
  wxString GetDataFolder();
  // Why the data was not found (for the user); empty when it was.
  wxString GetDataProblem();
  wxString GetThemesFolder();
  wxString GetConfigPath();
  wxString GetProfilesFolder();
  // The chosen output folders ("MoviePath", "SnapOutput"); the default
  // folder, created (with parents) when missing, when none is chosen.
  wxString GetMovieFolder();
  wxString GetSnapshotFolder();
  wxString GetDefaultMovieFolder();
  wxString GetDefaultSnapshotFolder();
  bool HasNewProfileLayout();
  wxString GetDefaultPlayer();
  wxString GetDefaultPainter();
  wxString GetProductName() const { return productName_; }
  const ProductInfo& GetProductInfo() const { return productInfo_; }
  void OpenHomepage();

 private:
  void LoadPreferences();
  // The start's notice when `path`'s links end where no save may write.
  void NoticeOfLinkNoSaveMayFollow(const wxString& path);
  bool KeepBadFile();
  wxXmlNode* SectionNode(const wxString& section);
  NWDictionary* SectionForWrite(const wxString& section, std::unique_ptr<NWDictionary>& holder);

  // The desktop's folders, asked once (asking starts a program).
  wxString videosFolder_;
  wxString picturesFolder_;
  ProgramFolders folders_;
  wxString productName_;
  wxXmlDocument document_;
  std::unique_ptr<NWDictionary> rootDictionary_;
  ProductInfo productInfo_;
  std::mutex documentMutex_;
  // One save at a time; guards what saving alone touches (the kept bad
  // file, the failure reason). Taken before documentMutex_, never after.
  std::mutex saveMutex_;
  // config.plist existed but could not be parsed: its bytes must survive.
  bool loadedFileWasBad_ = false;
  bool badFileKept_ = false;
  wxString saveFailure_;
  wxString startupNotice_;
};
