// The self-check child is this test program itself, started again with a
// filter that runs only the child's part below: its end (exit status 0 or
// 1, an abort, a hang) is what the parent reports.
#include "platform/self_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

namespace {

using platform::RunSelfCheck;
using platform::SelfCheck;

const char kRole[] = "LUMIVEX_SELF_CHECK_CHILD";

// Runs only in the child (disabled otherwise): does what the parent asked.
TEST(SelfCheckChild, DISABLED_Acts) {
  const char* role = std::getenv(kRole);
  if (!role) return;
  const std::string what = role;
  std::fflush(stdout);
  if (what == "pass") std::exit(0);
  if (what == "fail") {
    std::printf("it is not a language model\n");
    std::fflush(stdout);
    std::exit(1);
  }
  if (what == "abort") std::abort();
  if (what == "hang") std::this_thread::sleep_for(std::chrono::seconds(60));
  std::exit(7);
}

SelfCheck Child(const std::string& role, int timeoutMs = 20000) {
  testsupport::ScopedEnv env;
  env.Set(kRole, role);
  return RunSelfCheck({"--gtest_filter=SelfCheckChild.DISABLED_Acts", "--gtest_also_run_disabled_tests"},
                      timeoutMs);
}

TEST(SelfCheck, TheChildsEndIsItsOutcome) {
  EXPECT_EQ(Child("pass").outcome, SelfCheck::Outcome::Passed);
  const SelfCheck failed = Child("fail");
  EXPECT_EQ(failed.outcome, SelfCheck::Outcome::Failed);
  // (Windows writes the line break as CR LF.)
  EXPECT_NE(failed.output.find("it is not a language model"), std::string::npos) << failed.output;
  EXPECT_EQ(Child("abort").outcome, SelfCheck::Outcome::Stopped);
  EXPECT_EQ(Child("other status").outcome, SelfCheck::Outcome::Stopped);
}

TEST(SelfCheck, AChildThatHangsIsEndedAtItsTime) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Child("hang", 1500).outcome, SelfCheck::Outcome::TimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
