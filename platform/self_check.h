// A check run in a child process of the program's own executable: for work
// whose failure may end the process that does it (a library that aborts on
// damaged data), so that only the child is lost. The child is started with
// an argument vector, never a shell, and its exit tells the outcome.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct SelfCheck {
  enum class Outcome {
    Passed,      // exit status 0
    Failed,      // exit status 1: the check ran and said no (`output` says why)
    Stopped,     // any other end: a signal, an abort, another status
    TimedOut,    // still running after the time allowed; ended
    NotStarted,  // `error` says why
  };
  Outcome outcome = Outcome::NotStarted;
  std::string output;  // the child's standard output, at most kSelfCheckOutputLimit bytes
  std::string error;
};
constexpr size_t kSelfCheckOutputLimit = 4096;

// Runs this program's executable file with `arguments` after its name and
// waits for it, at most `timeoutMs` (then ends it). The child inherits the
// environment and the standard error stream. Any thread.
SelfCheck RunSelfCheck(const std::vector<std::string>& arguments, int timeoutMs);

}  // namespace platform
