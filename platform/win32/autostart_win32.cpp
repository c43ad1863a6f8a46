// Starting with the session through a shortcut (.lnk) in the user's Startup
// folder, written with the shell's IShellLinkW and saved through its
// IPersistFile.
#include "platform/win32/autostart_win32.h"
#include "platform/autostart.h"

#include "platform/desktop.h"
#include "platform/win32/handles.h"
#include "platform/win32/text.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace platform {
namespace win32 {
namespace {

// Serves as both the shortcut's file name and its description, so a changed name makes
// StartsWithSession and SetStartWithSession look for another file and pass over a shortcut that is
// already there.
const char* kProductName = "Lumivex Screen Recorder";

// COM for the length of one shortcut operation; a thread that has it
// already (the toolkit's, with OLE) keeps it as it was.
class ComScope {
 public:
  ComScope() : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result)) CoUninitialize();
  }

 private:
  // Kept because the two outcomes end differently: S_FALSE (the thread already has COM in this
  // mode) is a success that needs its own CoUninitialize, while RPC_E_CHANGED_MODE is a failure
  // that must not be balanced.
  HRESULT result;
};

// Both pointers lead to one shell object: what is set through `link` is what `file` saves, and
// what `file` loads is read back through `link`.
bool NewShellLink(ComPtr<IShellLinkW>& link, ComPtr<IPersistFile>& file) {
  return SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    link.OutVoid())) &&
         SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.OutVoid()));
}

}  // namespace

wxString ShortcutPath(const wxString& startupFolder) {
  return JoinPath(startupFolder, wxString(kProductName) + ".lnk");
}

bool CreateShortcut(const wxString& path, const ShortcutTarget& target) {
  if (FileExists(path)) return false;
  // Declared before the interface pointers so that it is destroyed after them: they must be
  // released while COM is still up.
  ComScope com;
  ComPtr<IShellLinkW> link;
  ComPtr<IPersistFile> file;
  if (!NewShellLink(link, file)) return false;
  const std::wstring program = Wide(target.program), folder = Wide(target.workingFolder);
  const std::wstring description = Wide(std::string(kProductName));
  if (FAILED(link->SetPath(program.c_str())) || FAILED(link->SetWorkingDirectory(folder.c_str())) ||
      FAILED(link->SetDescription(description.c_str())) ||
      FAILED(link->SetIconLocation(program.c_str(), 0)))
    return false;
  const std::wstring widePath = Wide(path);
  if (SUCCEEDED(file->Save(widePath.c_str(), TRUE))) return true;
  DeleteFileW(widePath.c_str());  // a half-written shortcut would start nothing
  return false;
}

bool ReadShortcut(const wxString& path, ShortcutTarget& target) {
  ComScope com;
  ComPtr<IShellLinkW> link;
  ComPtr<IPersistFile> file;
  if (!NewShellLink(link, file) || FAILED(file->Load(Wide(path).c_str(), STGM_READ))) return false;
  wchar_t program[MAX_PATH * 4] = L"", folder[MAX_PATH * 4] = L"";
  if (FAILED(link->GetPath(program, MAX_PATH * 4, nullptr, SLGP_RAWPATH)) ||
      FAILED(link->GetWorkingDirectory(folder, MAX_PATH * 4)))
    return false;
  // Reached once both reads have succeeded, so a failure leaves `target` as the caller had it.
  target.program = wxString(program);
  target.workingFolder = wxString(folder);
  return true;
}

}  // namespace win32

bool StartsWithSession() { return FileExists(win32::ShortcutPath(AutostartFolder())); }

bool SetStartWithSession(bool on, const wxString& workingFolder) {
  const wxString folder = AutostartFolder();
  const wxString path = win32::ShortcutPath(folder);
  if (!on) {
    // A file that vanishes between the check and the deletion counts as switched off too.
    return !FileExists(path) || DeleteFileW(win32::Wide(path).c_str()) ||
           GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  // Tested here because CreateShortcut answers false for an existing file, while to this caller it
  // means the setting is already on.
  if (FileExists(path)) return true;
  if (!FolderExists(folder) && !CreateFolderWithParents(folder)) return false;
  wchar_t program[MAX_PATH * 4] = L"";
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH * 4);
  // A path that does not fit is cut and reported with the buffer's full size (1040 characters), so
  // that length is a failure too.
  if (length == 0 || length >= MAX_PATH * 4) return false;
  return win32::CreateShortcut(path, {wxString(program), workingFolder});
}

}  // namespace platform
