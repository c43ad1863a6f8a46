// Whether this machine's FFmpeg can write a movie of a given extension: the
// container FFmpeg picks for it and an encoder for each of that container's
// default codecs, as the movie writer will ask for them.
#pragma once

#include <string>

// False for an extension no container claims (the writer would fall back to
// MPEG), or whose default video or audio codec has no encoder here.
bool CanEncodeMovie(const std::string& extension);
