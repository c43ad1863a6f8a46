#pragma once

#include <string>
#include <vector>

#include "platform/file_sync.h"

extern "C" {
#include <libavformat/avformat.h>
}

// Rewrites the finished fragmented movie `movie` as a regular one of the
// same container (`format`): the same packets, with one index and the
// movie's duration in its header, which some players and editors need to
// show the length and to seek quickly. The movie is read through its own
// handle (never reopened by name), and the copy is a hidden file made new
// beside it (RewriteCopyName: a link or a FIFO planted at that name is
// passed by, never written through); the copy replaces the movie only once
// it is complete and on the disk. `movie` is closed in every case. On
// failure the fragmented movie stays (it plays), the copy is removed and
// `problem` says why. A copy that a kill or a crash cut short stays until
// RemoveRewriteLeftovers finds it.
bool DefragmentMovie(platform::NewFile& movie, const AVOutputFormat* format, std::string& problem);

// The rewrite's copy of `moviePath`, beside it and hidden: ".<movie's
// name>.tmp" at the first attempt, ".<movie's name>.<attempt>.tmp" after.
std::string RewriteCopyName(const std::string& moviePath, int attempt);

// Whether `fileName` (a name, no folder) is one RewriteCopyName gives for a
// movie the program names ("Movie ..."), of a container that is rewritten;
// or one that earlier versions gave, without the leading dot.
bool IsRewriteLeftover(const std::string& fileName);

// Removes what rewrites of earlier takes left in `folder` (a kill or a
// power cut during the stop's rewrite): regular files whose names
// IsRewriteLeftover accepts; nothing else, and no link. The names removed,
// each also in the log. For a start, when no rewrite of ours runs.
std::vector<std::string> RemoveRewriteLeftovers(const std::string& folder);

// A new stream of `out` for copies of the packets of `from`: its codec
// parameters (less the container's own codec tag), time base, disposition
// and metadata. Null when it cannot be made.
AVStream* AddCopyOfStream(AVFormatContext* out, const AVStream* from);
