// What every Windows file of the platform layer shares: texts cross the API
// as UTF-16 and come back as the UTF-8 the rest of the program keeps, and
// the system's error messages in its own words.
#pragma once

#include <windows.h>

#include <wx/string.h>

#include <string>

namespace platform {
namespace win32 {

std::wstring Wide(const std::string& utf8);
inline std::wstring Wide(const wxString& text) { return std::wstring(text.wc_str()); }
std::string Utf8(const wchar_t* text, int length = -1);
inline std::string Utf8(const std::wstring& text) {
  return Utf8(text.c_str(), static_cast<int>(text.size()));
}

// The system's message for an error code (GetLastError, an HRESULT), as one
// line without the trailing period. The audio client's own codes
// (AUDCLNT_E_*), which the system has no messages for, are sentences of our
// own; any other code without a message is given as its number. 0 is no
// reason at all, and says so.
std::string ErrorText(DWORD error);

// Our sentence for an audio client's code (AUDCLNT_E_*), with the code;
// empty for any other.
std::string AudioClientErrorText(HRESULT result);

// Why the shell did not open something: its own answer in `instance`
// (ShellExecuteEx's hInstApp, an SE_ERR_* code) when it gave one, else its
// last error when it set one, else a plain sentence; never the text of "no
// error".
std::string ShellErrorText(DWORD lastError, INT_PTR instance);

// A known folder (FOLDERID_Videos, ...) as it is now; empty when the system
// has none.
wxString KnownFolder(const GUID& id);

// An environment variable; empty when unset.
std::wstring Environment(const wchar_t* name);

// True under Wine, whose shell and window manager differ from Windows' in
// ways a few places must work around.
bool UnderWine();

}  // namespace win32
}  // namespace platform
