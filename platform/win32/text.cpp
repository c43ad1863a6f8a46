/*
 * Converts text between UTF-8 and UTF-16 and wraps system queries whose results come back in the
 * caller's or the system's buffers. The conversions and the environment lookup call the API twice,
 * first for the size and then for the data. Failures come back as empty values, except that an
 * error code always yields some text.
 */
#include "platform/win32/text.h"

#include <shlobj.h>

#include <cstdio>

namespace platform {
namespace win32 {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int length = static_cast<int>(utf8.size());
  // An explicit length means no terminator is counted or written, and embedded nulls survive.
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
  // A negative length makes the API count the terminator too: "ab" gives 3 bytes, cut to 2 here.
  if (length < 0 && !utf8.empty() && utf8.back() == '\0') utf8.pop_back();
  return utf8;
}

std::string ErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length ? Utf8(buffer, static_cast<int>(length)) : std::string();
  // The system allocated this buffer, so it is freed only after the copy above.
  if (buffer) LocalFree(buffer);
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  if (text.empty()) {
    char code[32];
    std::snprintf(code, sizeof code, "error 0x%08lx", static_cast<unsigned long>(error));
    text = code;
  }
  return text;
}

wxString KnownFolder(const GUID& id) {
  PWSTR path = nullptr;
  wxString folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path)
    folder = wxString(path);
  // Needed even when the call failed; null is accepted.
  CoTaskMemFree(path);
  return folder;
}

std::wstring Environment(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::wstring();
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  // The first size includes the terminator, this length does not: "abc" gives 4, then 3. A value
  // that grew between the calls reports a length of at least size and yields empty.
  value.resize(length < size ? length : 0);
  return value;
}

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace win32
}  // namespace platform
