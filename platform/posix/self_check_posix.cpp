// The self-check child on Linux: /proc/self/exe started with posix_spawn,
// its standard output read through a pipe until it ends or its time is up.
#include "platform/self_check.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace platform {

namespace {

// Waits for the child, retrying when a signal interrupts the wait.
int WaitFor(pid_t pid) {
  // Gives the raw wait status, to be taken apart with WIFEXITED and its like, or -1 when the child
  // cannot be waited for.
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

SelfCheck RunSelfCheck(const std::vector<std::string>& arguments, int timeoutMs) {
  SelfCheck check;
  int fds[2];
  // Close-on-exec keeps both ends out of other programs started meanwhile; one holding the write
  // end would delay the end of the output. The copy made by dup2 as the child's standard output
  // does not carry the flag.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    check.error = std::strerror(errno);
    return check;
  }
  std::vector<std::string> words = {"talvane"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into `words`, which must be complete before this and stay unchanged until
  // the spawn.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The child starts with no blocked signals and SIGPIPE at its default,
  // whatever this thread holds.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  // posix_spawn returns its error number, so `rc` is read below and not errno.
  const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end, read would never report the end of the output.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    check.error = std::strerror(rc);
    return check;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool timedOut = false;
  char buffer[512];
  for (;;) {
    // Worked out anew on each pass, so that neither signals nor a child that writes little by
    // little can stretch the time limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timedOut = ready == 0;
      break;
    }
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the child closed its end: it is ending
    // Past the limit the output is still read but dropped, so that the child does not block on a
    // full pipe. With room for 100 bytes, a read of 512 adds 100 and later ones add none.
    const size_t room = kSelfCheckOutputLimit - check.output.size();
    check.output.append(buffer, std::min(room, static_cast<size_t>(n)));
  }
  close(fds[0]);
  // Comes before the wait, which has no time limit of its own. The child has not been waited for
  // yet, so its pid cannot have passed to another process.
  if (timedOut) kill(pid, SIGKILL);
  const int status = WaitFor(pid);
  // Asked first, because the status of a child killed here would otherwise count as Stopped.
  if (timedOut) {
    check.outcome = SelfCheck::Outcome::TimedOut;
  } else if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    check.outcome = SelfCheck::Outcome::Passed;
  } else if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 1) {
    check.outcome = SelfCheck::Outcome::Failed;
  } else {
    // Any other exit code, an end by a signal, or a status of -1 from WaitFor.
    check.outcome = SelfCheck::Outcome::Stopped;
  }
  return check;
}

}  // namespace platform
