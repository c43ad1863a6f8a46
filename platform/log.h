// The program's own log: one file in the user's state folder that keeps
// what the libraries (FFmpeg, the sound libraries) and the engine have to
// say, so that a report about a failed recording can carry it. Nothing here
// touches the process's standard streams: a library's message goes to the
// log, never away, and no other thread's output is affected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A log larger than this is set aside ("talvane.log.1", replacing an older
// one) and begun afresh, at the opening and while the program runs, so that
// the folder never holds much more than twice this.
constexpr int64_t kLogSizeLimit = 1024 * 1024;

// $XDG_STATE_HOME/lumivex/talvane.log; ~/.local/state when the variable is
// unset, empty or not an absolute path. Empty when there is no home folder.
// Windows: %LOCALAPPDATA%\Lumivex Screen Recorder\talvane.log.
std::string LogFilePath();

// Opens the log for appending, creating its folders. Any thread; a second
// call opens the file anew (the folder is looked up again). False when the
// file cannot be opened: messages then go to stderr, as before there was a
// log.
bool OpenLog();
// Closes the log; messages go to stderr again.
void CloseLog();

enum class LogEcho { No, ToStderr };

// Any thread: appends `text` as whole lines, each with the local time in
// front, in one write, so that lines of several threads never mix. A line
// break is added when missing. ToStderr also prints the text as it is on
// stderr, for the program's own diagnostics that were always shown there.
void LogLine(std::string_view text, LogEcho echo = LogEcho::No);

// At most this many bytes of an outside text (a command another process
// sent, a message from the session bus) go into one log line.
constexpr size_t kLoggedInputLimit = 200;

// Any thread: `text`, which came from outside the program, as it may be
// logged: its first bytes up to `limit` (never cutting a character), line
// breaks, other control characters and bytes that are not UTF-8 written as
// \xNN (so that it cannot add lines of its own), and, when cut, how long it
// was: "... (67108864 bytes in all)".
std::string LoggedInput(std::string_view text, size_t limit = kLoggedInputLimit);

// Sends what the sound libraries print (ALSA's errors, JACK's errors and
// notes when the library is loaded) to the log instead of stderr. Any
// thread, before the sound library starts; a second call changes nothing.
void RouteSoundLibraryMessages();

}  // namespace platform
