// Moving a finished file into place. On Windows another program often holds
// a file for a moment just after it was written (Explorer's thumbnailer,
// the search indexer, an antivirus, a sync client such as OneDrive): a
// rename then fails although nothing is wrong. Such a rename is tried again
// for a few seconds before it is given up, and the reason then says who is
// in the way. And a folder that a sync client uploads as it changes is no
// place to write a take into while it records: the take is recorded in a
// local folder and moved there once it is finished.
#pragma once

#include <functional>
#include <string>

namespace platform {

// How a busy file is waited for: up to `attempts` tries, the pause between
// them doubling from `firstPauseMs` to at most `longestPauseMs`.
struct RetryPlan {
  int attempts = 12;
  int firstPauseMs = 25;
  int longestPauseMs = 1000;  // about 5 s in all with the defaults
};

// Runs `attempt` until it answers 0 (done) or an error for which `busy` is
// false; pauses through `pause` between tries. The last answer (0: done).
// Plain logic, the same on every OS.
int RetryWhileBusy(const std::function<int()>& attempt, const std::function<bool(int)>& busy,
                   const RetryPlan& plan, const std::function<void(int milliseconds)>& pause);

// Moves `from` to `to` (UTF-8 paths), replacing a file there; across
// volumes by a copy that is on the disk before the original goes. Tried
// again while another program holds either file. False with `problem` in
// words when it cannot be done; `from` is then as it was.
bool MoveFileReplacing(const std::string& from, const std::string& to, std::string& problem,
                       const RetryPlan& plan = RetryPlan());

// The folder a sync client uploads as it changes (OneDrive's) that holds
// `folder`, or "" when there is none (always "" where the OS knows none).
std::string SyncedFolderHolding(const std::string& folder);

// Where a take meant for `folder` is written while it records: "" (in
// `folder` itself), or, when `folder` lies in a synced folder, a local folder
// of the program's own (made when missing) from which the finished take is
// moved into `folder` with MoveFileReplacing.
std::string LocalRecordingFolder(const std::string& folder);

}  // namespace platform
