// The self-check child on Windows: the program's own module file started
// with CreateProcessW (no window), its standard output through a pipe.
#include "platform/self_check.h"

#include "platform/win32/command_line.h"
#include "platform/win32/handles.h"
#include "platform/win32/text.h"

#include <windows.h>

namespace platform {

// Blocks until the child has ended, at most for timeoutMs and then up to five seconds after a
// kill. When the child cannot be started, error holds the system's reason and outcome keeps its
// initial value.
SelfCheck RunSelfCheck(const std::vector<std::string>& arguments, int timeoutMs) {
  SelfCheck check;
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (length == 0) {
      check.error = win32::ErrorText(GetLastError());
      return check;
    }
    // A result equal to the buffer's size means the path was cut off, so the buffer doubles (260,
    // 520, ...) until the length is smaller; the resize then drops the unused zeros.
    if (length < program.size()) {
      program.resize(length);
      break;
    }
    program.resize(program.size() * 2);
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  // Large enough for all the child writes: it is read once the child ended.
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 64 * 1024)) {
    check.error = win32::ErrorText(GetLastError());
    return check;
  }
  win32::UniqueHandle reader(readEnd), writer(writeEnd);
  // Both ends were made inheritable, and the child is to get only the write end.
  SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);
  std::vector<std::wstring> words = {program};
  for (const std::string& a : arguments) words.push_back(win32::Wide(a));
  // Kept in a string of its own because CreateProcessW may write into the buffer it is given.
  std::wstring commandLine = win32::CommandLine(words);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = writer.Get();
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
    check.error = win32::ErrorText(GetLastError());
    return check;
  }
  win32::UniqueHandle process(info.hProcess), thread(info.hThread);
  // The child has its own copy of the write end by now. With this one still open, the last
  // ReadFile would wait for more data instead of reporting the end of the pipe.
  writer.Reset();
  const DWORD waited = WaitForSingleObject(process.Get(), static_cast<DWORD>(timeoutMs));
  if (waited != WAIT_OBJECT_0) {
    TerminateProcess(process.Get(), 1);
    // TerminateProcess only asks for the end, so this waits for it to happen.
    WaitForSingleObject(process.Get(), 5000);
    check.outcome = SelfCheck::Outcome::TimedOut;
    return check;
  }
  char buffer[512];
  DWORD n = 0;
  while (check.output.size() < kSelfCheckOutputLimit &&
         ReadFile(reader.Get(), buffer, sizeof buffer, &n, nullptr) && n > 0) {
    check.output.append(buffer, std::min<size_t>(n, kSelfCheckOutputLimit - check.output.size()));
  }
  DWORD code = 0;
  GetExitCodeProcess(process.Get(), &code);
  check.outcome = code == 0   ? SelfCheck::Outcome::Passed
                  : code == 1 ? SelfCheck::Outcome::Failed
                              : SelfCheck::Outcome::Stopped;
  return check;
}

}  // namespace platform
