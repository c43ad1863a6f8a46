#pragma once

#include <string>

#include "platform/file_sync.h"

extern "C" {
#include <libavformat/avformat.h>
}

// Rewrites the finished fragmented movie `movie` as a regular one of the
// same container (`format`): the same packets, with one index and the
// movie's duration in its header, which some players and editors need to
// show the length and to seek quickly. The movie is read through its own
// handle (never reopened by name), and the copy is a file made new beside it
// ("<movie>.tmp", or the next free "<movie>.<n>.tmp": a link or a FIFO
// planted at that name is passed by, never written through); the copy
// replaces the movie only once it is complete and on the disk. `movie` is
// closed in every case. On failure the fragmented movie stays (it plays),
// the copy is removed and `problem` says why.
bool DefragmentMovie(platform::NewFile& movie, const AVOutputFormat* format, std::string& problem);

// A new stream of `out` for copies of the packets of `from`: its codec
// parameters (less the container's own codec tag), time base, disposition
// and metadata. Null when it cannot be made.
AVStream* AddCopyOfStream(AVFormatContext* out, const AVStream* from);
