// A small disk for a test that fills one: a tmpfs of a given size, mounted
// in a mount namespace of a forked child's own, so that nothing of it is
// seen outside the child and it goes with it. The child runs the test's
// body and exits with its result; what the parent should look at, the body
// copies out of the small disk first. Linux, as root (or with the right to
// make namespaces).
#pragma once

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

// What OnSmallDisk gives when no private mount could be made here.
constexpr int kNoSmallDisk = 77;

// Runs `body(folder)` in a forked child, `folder` being the root of a tmpfs
// of `kilobytes`; the child's exit status (the body's result), kNoSmallDisk
// when the disk could not be made, -1 when the child did not exit.
inline int OnSmallDisk(const std::filesystem::path& mountPoint, int kilobytes,
                       const std::function<int(const std::string& folder)>& body) {
  std::filesystem::create_directories(mountPoint);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      _exit(kNoSmallDisk);
    const std::string size = "size=" + std::to_string(kilobytes) + "k";
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) != 0)
      _exit(kNoSmallDisk);
    _exit(body(mountPoint.string()));
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace testsupport
