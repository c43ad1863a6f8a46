#include "platform/win32/text.h"

#include <audioclient.h>
#include <shellapi.h>

#include <gtest/gtest.h>

namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The audio client's codes have no system message: each is a sentence that
// names what went wrong, with the code kept for a report.
TEST(ErrorTextOnWindows, AudioClientCodesAreSentences) {
  struct Case {
    HRESULT code;
    const char* words;
  } cases[] = {
      {AUDCLNT_E_WRONG_ENDPOINT_TYPE, "wrong kind"},
      {AUDCLNT_E_DEVICE_INVALIDATED, "unplugged"},
      {AUDCLNT_E_UNSUPPORTED_FORMAT, "format"},
      {AUDCLNT_E_DEVICE_IN_USE, "another program"},
      {AUDCLNT_E_SERVICE_NOT_RUNNING, "Windows Audio service"},
      {AUDCLNT_E_ENDPOINT_CREATE_FAILED, "driver"},
  };
  for (const Case& c : cases) {
    const std::string text = platform::win32::ErrorText(static_cast<DWORD>(c.code));
    EXPECT_TRUE(Contains(text, c.words)) << text;
    EXPECT_FALSE(Contains(text, "error 0x")) << text;
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(c.code));
    EXPECT_TRUE(Contains(text, code)) << text;
  }
  // One the table does not know is still the sound system's, not a bare number.
  EXPECT_TRUE(Contains(platform::win32::ErrorText(0x888900ffu), "sound system"));
  EXPECT_EQ(platform::win32::AudioClientErrorText(E_ACCESSDENIED), "");
}

// "The operation completed successfully" is never the reason of a failure.
TEST(ErrorTextOnWindows, NoErrorIsNoReason) {
  EXPECT_EQ(platform::win32::ErrorText(0), "the system gave no reason");
  EXPECT_EQ(platform::win32::ShellErrorText(ERROR_FILE_NOT_FOUND, 42),
            platform::win32::ErrorText(ERROR_FILE_NOT_FOUND));
  // The shell's answer wins over a last error left from an earlier call.
  EXPECT_EQ(platform::win32::ShellErrorText(ERROR_NO_MORE_FILES, SE_ERR_ACCESSDENIED),
            "access is denied");
  EXPECT_EQ(platform::win32::ShellErrorText(0, SE_ERR_NOASSOC), "no program is set to open it");
  EXPECT_EQ(platform::win32::ShellErrorText(0, SE_ERR_PNF), "the folder was not found");
  EXPECT_EQ(platform::win32::ShellErrorText(0, 42), "the shell did not open it and gave no reason");
}

}  // namespace
