/*
 * Sorts Windows errors into passing and lasting ones: the same test decides whether a failed
 * attempt is repeated and whether its message blames another program. The folder test stands apart
 * and works on the text of the paths alone.
 */
#include "platform/win32/file_busy.h"

#include "platform/win32/text.h"

namespace platform {
namespace win32 {

bool FileBusy(DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ACCESS_DENIED:  // also a file being deleted, or opened without sharing delete
    case ERROR_USER_MAPPED_FILE:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
      return true;
    default:
      return false;
  }
}

DWORD RetryWhileFileBusy(const std::function<DWORD()>& attempt, const RetryPlan& plan) {
  // The retry loop works in int, so the error is cast there and back unchanged.
  return static_cast<DWORD>(RetryWhileBusy([&] { return static_cast<int>(attempt()); },
                                           [](int error) { return FileBusy(static_cast<DWORD>(error)); },
                                           plan, [](int ms) { Sleep(static_cast<DWORD>(ms)); }));
}

std::string FileErrorText(DWORD error) {
  if (!FileBusy(error)) return ErrorText(error);
  return "another program keeps the file open (File Explorer, the search indexer, an antivirus "
         "or a sync client such as OneDrive): " +
         ErrorText(error);
}

bool PathInsideFolder(const std::wstring& path, const std::wstring& folder) {
  if (folder.empty() || path.size() < folder.size()) return false;
  if (CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                           static_cast<int>(folder.size()), TRUE) != CSTR_EQUAL)
    return false;
  if (path.size() == folder.size()) return true;
  const wchar_t next = path[folder.size()];
  return next == L'\\' || next == L'/' || folder.back() == L'\\';
}

}  // namespace win32
}  // namespace platform
