// A file another program holds for a moment (Explorer's thumbnailer, the
// search indexer, an antivirus, a sync client): the errors that mean it,
// renames tried again while they last, and a reason that says who is in
// the way.
#pragma once

#include "platform/file_move.h"

#include <windows.h>

#include <functional>
#include <string>

namespace platform {
namespace win32 {

// True for the errors of a file another program has open (a sharing or
// lock violation, access denied while it is being deleted or scanned).
bool FileBusy(DWORD error);

// RetryWhileBusy over Windows errors: `attempt` answers 0 or GetLastError().
DWORD RetryWhileFileBusy(const std::function<DWORD()>& attempt, const RetryPlan& plan);

// The system's text, after a sentence naming the usual holders when the
// file was busy.
std::string FileErrorText(DWORD error);

// Whether `path` is `folder` or lies inside it (both full paths), in any
// case of letters, as Windows compares names.
bool PathInsideFolder(const std::wstring& path, const std::wstring& folder);

}  // namespace win32
}  // namespace platform
