// Cutting seconds off the start and the end of a finished movie: the stop
// dialog's "Cut the first N s / the last N s".
//
// Two ways to cut the start:
// - quick: the packets are copied from the key frame at or before the cut,
//   so the movie may start a little before it (TrimResult::startsEarly says
//   by how much; at most one group of pictures);
// - exact: the pictures from the cut to the next key frame are decoded and
//   encoded again with the stream's own codec and parameters, the rest is
//   copied; the first picture is the one at the cut.
// The end is cut by timestamps in both ways; the sound is copied from the
// packet boundary nearest the movie's new start, so picture and sound start
// together within half a sound packet (about 12 ms).
//
// The trimmed movie is written to a hidden file beside the movie, made new
// (never an existing file, never through a link), pushed to the disk and
// only then renamed over the movie: until then the movie stays as it was,
// and a failure (or a kill) leaves it untouched. A kill leaves the hidden
// file behind; RemoveTrimLeftovers finds such files by their name.
//
// GUI-free; TrimMovie blocks, so the caller runs it off the user-interface
// thread (BackgroundTrim does that).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

enum class TrimMethod {
  Quick,  // copy from the key frame at or before the cut
  Exact,  // encode the first group of pictures again, from the cut
};

struct TrimRequest {
  std::string moviePath;  // UTF-8
  double cutAtStart = 0;  // seconds cut off the start (N)
  double cutAtEnd = 0;    // seconds cut off the end (M)
  TrimMethod method = TrimMethod::Quick;
};

// Where the stop click is part of the take (on Wayland the user stops by
// clicking the status item, and that click is recorded), the last half
// second is offered as the end's cut; elsewhere nothing is.
constexpr double kStopClickCutSeconds = 0.5;
inline double DefaultCutAtEnd(bool stopClickIsRecorded) {
  return stopClickIsRecorded ? kStopClickCutSeconds : 0.0;
}

// Both called on the thread that runs TrimMovie.
struct TrimCallbacks {
  // How far the trim has come, 0 to 1, now and then (a few hundred times
  // for a whole trim at most).
  std::function<void(double done)> progress;
  // Asked between packets; true ends the trim, and the movie stays as it was.
  std::function<bool()> cancelled;
};

enum class TrimOutcome {
  Trimmed,       // the movie was replaced by its trimmed copy
  NothingToCut,  // both cuts are 0: the movie was left as it is
  Cancelled,
  CannotRead,     // no movie, or not one libavformat can read
  CutTooLong,     // the cuts leave nothing (or less than a picture)
  NoRoom,         // the disk (or the file size limit) cannot hold the copy
  CannotWrite,    // the copy could not be made or written beside the movie
  CannotReplace,  // the copy is whole but could not take the movie's place
  Unsupported,    // a kind of movie that cannot be trimmed (GIF, animated WebP)
};

struct TrimResult {
  TrimOutcome outcome = TrimOutcome::CannotRead;
  // Why, in words that follow "Cannot trim the movie: " (empty when trimmed).
  std::string problem;
  // The movie's length and size as they are now: the trimmed movie's, or
  // the untouched original's when nothing was replaced (0 when unreadable).
  double seconds = 0;
  int64_t bytes = 0;
  // The length before the trim (0 when unreadable).
  double originalSeconds = 0;
  // How much earlier than the asked cut the trimmed movie starts: the quick
  // way's distance back to its key frame (0 when exact).
  double startsEarly = 0;
  // The exact way was asked but the stream's codec cannot be spliced (its
  // headers do not allow pictures of a second encoder): the quick way was
  // taken and `note` says so.
  bool fellBackToQuick = false;
  // Remarks for the log (the fallback, a second encoder's name ...).
  std::string note;

  bool Succeeded() const {
    return outcome == TrimOutcome::Trimmed || outcome == TrimOutcome::NothingToCut;
  }
};

// Trims the movie as `request` says; blocks until done, failed or
// cancelled. Never touches the movie unless the trimmed copy is whole and on
// the disk.
TrimResult TrimMovie(const TrimRequest& request, const TrimCallbacks& callbacks = {});

// The hidden name a trim of the movie called `movieFileName` gives its copy
// (without the folder): "." + the name + ".trim-" + 10 letters or digits +
// ".tmp". Whether a file name is one of these.
bool IsTrimLeftoverName(const std::string& fileName);

// The copies that trims killed midway left in `folder` (regular files with
// a leftover's name; links and folders are never taken), as full paths.
std::vector<std::string> FindTrimLeftovers(const std::string& folder);

// Removes them; how many were removed. Call it when no trim runs (at start,
// before the first take): a running trim's copy has the same kind of name.
int RemoveTrimLeftovers(const std::string& folder);

// Runs one TrimMovie on a thread of its own. Callbacks run on that thread:
// a window hands them on to the user-interface thread (CallAfter), and
// never destroys the object from them. Destroying the object cancels a trim
// still running and waits for it.
class BackgroundTrim {
 public:
  BackgroundTrim() = default;
  ~BackgroundTrim();
  BackgroundTrim(const BackgroundTrim&) = delete;
  BackgroundTrim& operator=(const BackgroundTrim&) = delete;

  // Starts the trim; false when one is still running. `done` gets the
  // result once, at the end (also after Cancel).
  bool Start(const TrimRequest& request, std::function<void(double)> progress,
             std::function<void(const TrimResult&)> done);
  // Asks the running trim to stop; the movie stays as it was.
  void Cancel() { cancel = true; }
  bool Running() const { return running; }

 private:
  std::thread worker;
  std::atomic<bool> cancel{false};
  std::atomic<bool> running{false};
};
