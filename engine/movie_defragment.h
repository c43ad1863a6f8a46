#pragma once

#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

// Rewrites the finished fragmented movie at `utf8Path` as a regular one of
// the same container (`format`): the same packets, with one index and the
// movie's duration in its header, which some players and editors need to
// show the length and to seek quickly. The copy is made beside the movie and
// replaces it only once it is complete and on the disk; on failure the
// fragmented movie stays (it plays), the copy is removed and `problem` says
// why.
bool DefragmentMovie(const std::string& utf8Path, const AVOutputFormat* format,
                     std::string& problem);

// A new stream of `out` for copies of the packets of `from`: its codec
// parameters (less the container's own codec tag), time base, disposition
// and metadata. Null when it cannot be made.
AVStream* AddCopyOfStream(AVFormatContext* out, const AVStream* from);
