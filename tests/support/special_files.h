// Files no save may replace, made in a test's own folder (the tests run as
// root, so they never reach a system device or another user's real files):
// a character device with /dev/null's numbers, a FIFO, and files and folders
// handed to the "nobody" user. POSIX only.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace testsupport {

// What a file is, as lstat says: equal before and after means untouched
// (the same node, the same kind, owner, size and time of change).
struct NodeState {
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  dev_t special = 0;
  uid_t owner = 0;
  off_t size = 0;
  long changedSeconds = 0, changedNanoseconds = 0;
  bool operator==(const NodeState& o) const {
    return device == o.device && inode == o.inode && mode == o.mode && special == o.special &&
           owner == o.owner && size == o.size && changedSeconds == o.changedSeconds &&
           changedNanoseconds == o.changedNanoseconds;
  }
};

inline NodeState StateOf(const std::filesystem::path& path) {
  struct stat info {};
  NodeState state;
  if (::lstat(path.c_str(), &info) != 0) return state;
  state = {info.st_dev,  info.st_ino,  info.st_mode,          info.st_rdev,
           info.st_uid,  info.st_size, info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
  return state;
}

// The "nobody" user; false (with a test failure) when the system has none.
inline bool NobodyUser(uid_t& uid, gid_t& gid) {
  const passwd* entry = ::getpwnam("nobody");
  if (!entry) {
    ADD_FAILURE() << "no user named nobody";
    return false;
  }
  uid = entry->pw_uid;
  gid = entry->pw_gid;
  return true;
}

// The kinds of final target a save through a link must leave alone.
enum class ForbiddenTarget { Device, Fifo, OthersFolder, OthersFile };

// Makes `target` (in a folder of the test's) as `kind` says; for the two
// kinds of another user, `target`'s folder or `target` itself goes to
// nobody. False (with a test failure) when it cannot be made: mknod and
// chown need root.
inline bool MakeForbiddenTarget(ForbiddenTarget kind, const std::filesystem::path& target) {
  uid_t nobody = 0;
  gid_t nogroup = 0;
  switch (kind) {
    case ForbiddenTarget::Device:
      if (::mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return true;
      break;
    case ForbiddenTarget::Fifo:
      if (::mkfifo(target.c_str(), 0666) == 0) return true;
      break;
    case ForbiddenTarget::OthersFolder:
    case ForbiddenTarget::OthersFile: {
      if (!NobodyUser(nobody, nogroup)) return false;
      std::ofstream(target) << "<plist version=\"1.0\"><dict/></plist>";
      const std::filesystem::path owned =
          kind == ForbiddenTarget::OthersFolder ? target.parent_path() : target;
      if (::chmod(target.c_str(), 0666) == 0 && ::chown(owned.c_str(), nobody, nogroup) == 0)
        return true;
      break;
    }
  }
  ADD_FAILURE() << "cannot make " << target << " (needs root): " << std::strerror(errno);
  return false;
}

}  // namespace testsupport
