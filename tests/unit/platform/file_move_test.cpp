/*
 * Checks retrying while a file is busy, and the file replacement itself. The retry tests touch no
 * file and never sleep: Attempts feeds RetryWhileBusy scripted results and records the pauses it
 * asks for. The move tests work on real files in a temporary folder.
 */
#include "platform/file_move.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace {

constexpr int kBusy = 32, kGone = 2;

struct Attempts {
  std::vector<int> answers;  // one per try; the last repeats
  size_t tries = 0;
  std::vector<int> pauses;
  int Run(const platform::RetryPlan& plan) {
    // The index stops at the last answer, so `answers` must not be empty; `tries` goes on
    // counting.
    return platform::RetryWhileBusy(
        [this] { return answers[std::min(tries++, answers.size() - 1)]; },
        [](int error) { return error == kBusy; }, plan,
        [this](int ms) { pauses.push_back(ms); });
  }
};

TEST(RetryWhileBusy, TriesAgainOnlyWhileBusyWithGrowingPauses) {
  // Six tries, a first pause of 25 and none above 80: the pauses double to 50, then 100 is held to
  // 80. There are five, as none follows the last try.
  const platform::RetryPlan plan{6, 25, 80};
  struct Case {
    const char* what;
    std::vector<int> answers;
    int result;
    size_t tries;
    std::vector<int> pauses;
  } cases[] = {
      {"done at once", {0}, 0, 1, {}},
      {"busy twice, then done", {kBusy, kBusy, 0}, 0, 3, {25, 50}},
      {"busy, then another error: given up at once", {kBusy, kGone}, kGone, 2, {25}},
      {"busy for good: the plan's tries, pauses at most the longest",
       {kBusy},
       kBusy,
       6,
       {25, 50, 80, 80, 80}},
  };
  for (const Case& c : cases) {
    Attempts attempts;
    attempts.answers = c.answers;
    EXPECT_EQ(attempts.Run(plan), c.result) << c.what;
    EXPECT_EQ(attempts.tries, c.tries) << c.what;
    EXPECT_EQ(attempts.pauses, c.pauses) << c.what;
  }
}

TEST(MoveFileReplacing, ReplacesTheTargetAndLeavesNothingBehind) {
  testsupport::TempDir dir("lv-move");
  const auto from = dir / "Movie 1.mp4.tmp", to = dir / "Movie 1.mp4";
  std::ofstream(from, std::ios::binary) << "new";
  // Longer than the new content, so writing over it without truncating would leave a tail.
  std::ofstream(to, std::ios::binary) << "the old, fragmented movie";
  std::string problem;
  ASSERT_TRUE(platform::MoveFileReplacing(from.u8string(), to.u8string(), problem)) << problem;
  EXPECT_EQ(testsupport::ReadFile(to), "new");
  EXPECT_FALSE(std::filesystem::exists(from));
}

// A failed move must not have removed the target beforehand.
TEST(MoveFileReplacing, AMissingSourceSaysWhyAndLeavesTheTarget) {
  testsupport::TempDir dir("lv-move");
  const auto to = dir / "Movie 1.mp4";
  std::ofstream(to, std::ios::binary) << "kept";
  std::string problem;
  EXPECT_FALSE(
      platform::MoveFileReplacing((dir / "missing").u8string(), to.u8string(), problem));
  EXPECT_FALSE(problem.empty());
  EXPECT_EQ(testsupport::ReadFile(to), "kept");
}

}  // namespace
