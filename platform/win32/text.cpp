/*
 * Converts text between UTF-8 and UTF-16, looks up folders and environment variables, and turns
 * error numbers into sentences for the user. The error functions build on each other:
 * ShellErrorText falls back to ErrorText, which tries AudioClientErrorText before it asks the
 * system for a message. An empty string or a null pointer from an inner step means "not mine", and
 * the next step takes over. No state is kept between calls.
 */
#include "platform/win32/text.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>

namespace platform {
namespace win32 {

// Converts in two calls, the first to measure and the second to fill. The length is passed
// explicitly, so no terminator is counted: the two bytes of "é" become one wide character. The
// empty string returns early because MultiByteToWideChar treats a length of 0 as an error.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int length = static_cast<int>(utf8.size());
  const int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring wide(static_cast<size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), count);
  return wide;
}

std::string Utf8(const wchar_t* text, int length) {
  if (!text || length == 0) return std::string();
  const int count = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return std::string();
  std::string utf8(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), count, nullptr, nullptr);
  // With a negative length the API reads up to the terminator and converts that too: L"ab" gives
  // three bytes, and the last is dropped here. With an explicit length the final character belongs
  // to the text and stays.
  if (length < 0 && !utf8.empty() && utf8.back() == '\0') utf8.pop_back();
  return utf8;
}

namespace {

struct AudioClientError {
  unsigned code;  // the low word of AUDCLNT_E_*
  const char* text;
};

// The audio client's codes (FACILITY_AUDCLNT, 0x889), which FormatMessage
// does not know: what each means for the one who records.
const AudioClientError kAudioClientErrors[] = {
    {0x001, "the sound stream was used before it was set up"},
    {0x002, "the sound stream was set up twice"},
    {0x003, "the sound device is of the wrong kind for this (an output where an input was "
            "expected, or the other way round)"},
    {0x004, "the sound device was unplugged, turned off or changed"},
    {0x005, "the sound stream was still running"},
    {0x006, "the sound buffer asked for is too large"},
    {0x007, "the sound buffer was used out of turn"},
    {0x008, "the sound device does not take this sound format"},
    {0x009, "the sound buffer size is not one the device takes"},
    {0x00a, "another program uses the sound device on its own (exclusive mode)"},
    {0x00b, "a sound buffer operation is still pending"},
    {0x00c, "the sound thread is not registered"},
    {0x00e, "the sound device may not be used on its own (exclusive mode is turned off)"},
    {0x00f, "the sound device could not be opened: its driver failed"},
    {0x010, "the Windows Audio service is not running"},
    {0x011, "the sound stream was set up with an event it does not use"},
    {0x012, "the sound device can only be used on its own (exclusive mode)"},
    {0x013, "the sound buffer's length does not match the device's period"},
    {0x014, "the sound stream was started without its event"},
    {0x015, "the sound buffer size does not suit the device"},
    {0x016, "the sound buffer size does not suit the device"},
    {0x017, "the sound system is overloaded"},
    {0x018, "the sound buffer could not be had"},
    {0x019, "the sound buffer size is not aligned as the device needs"},
    {0x020, "the sound device's period is not valid"},
    {0x021, "the sound stream was set up with a setting it does not take"},
    {0x026, "the sound device's resources were taken away (the device changed)"},
    {0x027, "the sound device has no raw mode"},
    {0x028, "another program has fixed the sound device's period"},
    {0x029, "another program has fixed the sound device's format"},
};

std::string Hex(DWORD value) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(value));
  return code;
}

// SE_ERR_* and the other small numbers ShellExecute answers in hInstApp.
const char* ShellAnswerText(INT_PTR instance) {
  switch (instance) {
    case 0:
    case SE_ERR_OOM:
      return "there is not enough memory";
    case SE_ERR_FNF:
      return "the file was not found";
    case SE_ERR_PNF:
      return "the folder was not found";
    case SE_ERR_ACCESSDENIED:
      return "access is denied";
    case SE_ERR_SHARE:
      return "another program holds the file";
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC:
      return "no program is set to open it";
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY:
      return "the program that opens it did not answer";
    case SE_ERR_DLLNOTFOUND:
      return "a part of the program that opens it is missing";
    // Values above 32 mean the shell succeeded; they and unlisted codes give null, so that
    // ShellErrorText goes on to the last error.
    default:
      return nullptr;
  }
}

}  // namespace

std::string AudioClientErrorText(HRESULT result) {
  const DWORD code = static_cast<DWORD>(result);
  // The upper half must be exactly 0x8889, failure bit included. For 0x88890004 the lower half, 4,
  // then picks the sentence about an unplugged device, and the full code is added in brackets.
  if ((code & 0xffff0000u) != 0x88890000u) return std::string();
  for (const AudioClientError& known : kAudioClientErrors)
    if (known.code == (code & 0xffffu)) return std::string(known.text) + " (" + Hex(code) + ")";
  // An unlisted code of this facility still gets a sentence, so ErrorText does not ask the system
  // about it.
  return "the Windows sound system refused (" + Hex(code) + ")";
}

std::string ShellErrorText(DWORD lastError, INT_PTR instance) {
  // The shell's own answer first: its last error is often left over from
  // an earlier call (Wine's says "No more files").
  if (const char* text = ShellAnswerText(instance)) return text;
  if (lastError != 0) return ErrorText(lastError);
  return "the shell did not open it and gave no reason";
}

std::string ErrorText(DWORD error) {
  if (error == 0) return "the system gave no reason";
  const std::string audio = AudioClientErrorText(static_cast<HRESULT>(error));
  if (!audio.empty()) return audio;
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, hence the
  // odd cast and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 as they are,
  // since no arguments are passed for them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length ? Utf8(buffer, static_cast<int>(length)) : std::string();
  if (buffer) LocalFree(buffer);
  // System messages end in a period and a line break: "Access is denied.\r\n" becomes "Access is
  // denied", which fits inside a longer sentence.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  if (text.empty()) text = "error " + Hex(error);
  return text;
}

wxString KnownFolder(const GUID& id) {
  PWSTR path = nullptr;
  wxString folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path)
    folder = wxString(path);
  // Called on failure as well, as the API asks; a null pointer is allowed.
  CoTaskMemFree(path);
  return folder;
}

std::wstring Environment(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::wstring();
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  // The first call counts the terminator and the second does not: "abc" gives size 4 and length 3.
  // If the variable grew between the calls, the second returns the larger size it needs and the
  // result is empty rather than cut off.
  value.resize(length < size ? length : 0);
  return value;
}

bool UnderWine() {
  // Wine's ntdll exports this function and Windows' own does not. The module handle is not
  // counted, so nothing is released.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace win32
}  // namespace platform
