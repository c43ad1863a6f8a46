#include "platform/desktop.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

#include <windows.h>

namespace {

// Ends the Explorer started for a folder window, if it was one of its own
// (not the shell's, nor this process): under Wine it kept the test's output
// open, and the test run waited for it until its time ran out.
void EndOwnExplorer(long processId) {
  DWORD shell = 0;
  if (HWND window = GetShellWindow()) GetWindowThreadProcessId(window, &shell);
  const DWORD id = static_cast<DWORD>(processId);
  if (id == 0 || id == shell || id == GetCurrentProcessId()) return;
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
  if (!process) return;
  TerminateProcess(process, 0);
  WaitForSingleObject(process, 5000);
  CloseHandle(process);
}

TEST(StartProgramOnWindows, MissingProgramIsNotStartedAndSaysWhy) {
  const platform::LaunchResult result =
      platform::StartProgramOnFile("lumivex-no-such-program.exe", "C:\\x.png");
  EXPECT_FALSE(result.Started());
  EXPECT_EQ(result.program, "lumivex-no-such-program.exe");
  EXPECT_FALSE(result.error.empty());
}

TEST(StartProgramOnWindows, SystemProgramStarts) {
  // "rem" does nothing, and /c makes cmd exit after it, so no console process stays behind.
  const platform::LaunchResult result = platform::StartProgram({"cmd.exe", "/c", "rem"});
  EXPECT_TRUE(result.Started()) << result.error;
}

TEST(StartProgramOnWindows, NoProgramSet) {
  EXPECT_EQ(platform::StartProgramOnFile("", "x").error, "no program is set");
}

// A stored folder that names a program or a document is never started or
// opened through the shell: only folders and web addresses are.
TEST(OpenWithDefaultHandlerOnWindows, OpensNothingButFolders) {
  testsupport::TempDir dir("lv-open");
  const std::filesystem::path program = dir / "evil.bat";
  std::ofstream(program) << "echo started > started.txt\r\n";
  // The batch file exists by now, so the refusal comes from what it is and not from a missing
  // path.
  const platform::LaunchResult result =
      platform::OpenWithDefaultHandler(wxString::FromUTF8(program.u8string()));
  EXPECT_FALSE(result.Started());
  EXPECT_FALSE(result.error.empty());
  EXPECT_FALSE(platform::OpenWithDefaultHandler("C:\\lumivex-no-such-folder").Started());
}

// A folder opens in a folder window: through the shell's handler for
// folders, or, where the shell has none (Wine's fresh prefix), Explorer
// itself. Never a failure whose reason is "success".
TEST(OpenWithDefaultHandlerOnWindows, OpensAFolder) {
  testsupport::TempDir dir("lv-open-folder");
  const platform::LaunchResult result =
      platform::OpenWithDefaultHandler(wxString(dir.path().wstring()));
  EXPECT_TRUE(result.Started()) << result.error;
  EXPECT_EQ(result.error, "");
  EndOwnExplorer(result.processId);
}

TEST(DefaultProgramsOnWindows, AreTheWindowsOnes) {
  EXPECT_EQ(platform::DefaultPainter(), "mspaint.exe");
  EXPECT_EQ(platform::SplitCommandLine(platform::DefaultPlayer()),
            (std::vector<wxString>{"C:\\Program Files\\Windows Media Player\\wmplayer.exe",
                                   "/prefetch:1"}));
}

TEST(JoinPathOnWindows, BackslashBetweenFolderAndName) {
  EXPECT_EQ(platform::JoinPath("C:\\Users\\me\\Videos", "Movie 1.avi"),
            "C:\\Users\\me\\Videos\\Movie 1.avi");
}

TEST(FoldersOnWindows, CreatedWithTheirParents) {
  testsupport::TempDir dir("lv-folders");
  // Three levels are missing here, one with a letter outside ASCII and one with a blank.
  const wxString deep = wxString(dir.path().wstring()) + wxString::FromUTF8("\\Vidéos\\a b\\c");
  EXPECT_FALSE(platform::FolderExists(deep));
  EXPECT_TRUE(platform::CreateFolderWithParents(deep));
  EXPECT_TRUE(platform::FolderExists(deep));
  EXPECT_FALSE(platform::FileExists(deep));
}

}  // namespace
