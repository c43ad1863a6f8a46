// One running program per session on Windows: a named mutex in the
// session's namespace says whether one runs; the running one keeps a
// message-only window, named after the mutex, that takes a later start's
// command as WM_COPYDATA.
#include "platform/single_instance.h"

#include "platform/win32/handles.h"
#include "platform/win32/message_window.h"
#include "platform/win32/text.h"

#include <cstdint>
#include <map>
#include <vector>

namespace platform {
namespace {

const wchar_t kWindowClass[] = L"LumivexSingleInstance";
// Marks our WM_COPYDATA among whatever else might be sent to the window.
constexpr ULONG_PTR kCommandTag = 0x4c564331;  // "LVC1"
// The command runs after the sender has its answer (it must not wait for a
// modal window the command may open). The posted message carries only the
// number of a command this program keeps: any program of the session can
// post to the window, so what arrives is looked up, never trusted.
constexpr UINT kRunCommand = WM_APP + 1;
constexpr UINT kSendTimeoutMs = 10000;
// Commands are short words; anything longer is not one of ours.
constexpr DWORD kLongestCommand = 4096;

class MutexInstance : public SingleInstance {
 public:
  MutexInstance(win32::UniqueHandle mutex, const std::wstring& title)
      : mutex(std::move(mutex)),
        window(kWindowClass, title.c_str(), true,
               [this](UINT message, WPARAM wParam, LPARAM data) {
                 return OnMessage(message, wParam, data);
               }) {}
  ~MutexInstance() override {
    // Before the window goes: a later start that still met the mutex would
    // look for the window in vain.
    mutex.Reset();
  }

  bool Valid() const { return window.Handle() != nullptr; }

  void SetHandler(std::function<void(const std::string& command)> newHandler) override {
    handler = std::move(newHandler);
    std::vector<std::string> waiting;
    waiting.swap(early);
    for (const std::string& command : waiting) handler(command);
  }

 private:
  std::optional<LRESULT> OnMessage(UINT message, WPARAM wParam, LPARAM data) {
    if (message == WM_COPYDATA) {
      const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(data);
      if (!copy || copy->dwData != kCommandTag) return FALSE;
      if (copy->cbData > kLongestCommand || (copy->cbData > 0 && !copy->lpData)) return FALSE;
      const uint64_t number = ++lastNumber;
      pending[number] = std::string(static_cast<const char*>(copy->lpData), copy->cbData);
      if (!PostMessageW(window.Handle(), kRunCommand, static_cast<WPARAM>(number), 0)) {
        pending.erase(number);
        return FALSE;
      }
      return TRUE;
    }
    if (message == kRunCommand) {
      // A number this program did not hand out, or one already run, is
      // someone else's message.
      auto found = pending.find(static_cast<uint64_t>(wParam));
      if (found == pending.end()) return 0;
      const std::string text = std::move(found->second);
      pending.erase(found);
      if (handler)
        handler(text);
      else
        early.push_back(text);
      return 0;
    }
    return std::nullopt;
  }

  win32::UniqueHandle mutex;
  win32::MessageWindow window;
  std::function<void(const std::string&)> handler;
  std::vector<std::string> early;
  // Taken, posted and not run yet, by number.
  std::map<uint64_t, std::string> pending;
  uint64_t lastNumber = 0;
};

// The running program's window. It is made before its mutex, but a start
// that meets the mutex at that very moment may have to wait a little.
HWND FindRunning(const std::wstring& title) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, kWindowClass, title.c_str()))
      return window;
    Sleep(100);
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::Claim(const std::string& name,
                                                      const std::string& command, Outcome* outcome,
                                                      std::string* detail) {
  *outcome = Outcome::Alone;
  const std::wstring title = win32::Wide(name);
  // Local\: one program per log-on session, as one per session bus on Linux.
  const std::wstring mutexName = L"Local\\" + title;
  win32::UniqueHandle mutex(CreateMutexW(nullptr, FALSE, mutexName.c_str()));
  if (!mutex) {
    *detail = "the session's named objects cannot be reached: " + win32::ErrorText(GetLastError());
    return nullptr;
  }
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    auto instance = std::make_unique<MutexInstance>(std::move(mutex), title);
    if (!instance->Valid()) {
      *detail = "no window to take commands: " + win32::ErrorText(GetLastError());
      return nullptr;
    }
    *outcome = Outcome::First;
    return instance;
  }
  mutex.Reset();
  HWND running = FindRunning(title);
  if (!running) {
    *detail = "the running program did not take the command: it has no window for commands";
    return nullptr;
  }
  DWORD process = 0;
  GetWindowThreadProcessId(running, &process);
  // The command may open a window (a dialog, the preferences): the running
  // program may bring it to the front, which Windows grants only to the
  // program the user last used (this start) and those it names.
  if (process) AllowSetForegroundWindow(process);
  COPYDATASTRUCT copy{};
  copy.dwData = kCommandTag;
  copy.cbData = static_cast<DWORD>(command.size());
  copy.lpData = const_cast<char*>(command.data());
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                           SMTO_ABORTIFHUNG | SMTO_BLOCK, kSendTimeoutMs, &answer) ||
      answer != TRUE) {
    *detail = "the running program did not take the command: " +
              win32::ErrorText(GetLastError() ? GetLastError() : ERROR_TIMEOUT);
    return nullptr;
  }
  *outcome = Outcome::Forwarded;
  *detail = "process " + std::to_string(process);
  return nullptr;
}

}  // namespace platform
