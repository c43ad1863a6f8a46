// Reading back a movie the writer made, through the writer's own handle
// (never reopened by name): for the MP4 rewrite, and to tell whether a file
// cut short holds anything of its take.
//
// One thread at a time: the one that owns the file.
#pragma once

#include <cstdint>

#include "platform/file_sync.h"

extern "C" {
#include <libavformat/avio.h>
}

// The demuxer's input over `file`, which must outlive it.
class MovieReader {
 public:
  explicit MovieReader(platform::NewFile& file) : file(file) {}
  ~MovieReader();
  MovieReader(const MovieReader&) = delete;
  MovieReader& operator=(const MovieReader&) = delete;

  // For AVFormatContext::pb (with an AVFormatContext allocated beforehand);
  // null without memory.
  AVIOContext* Context();

 private:
  static int Read(void* opaque, uint8_t* data, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);

  platform::NewFile& file;
  AVIOContext* io = nullptr;
  int64_t position = 0;
};

// Whether a demuxer finds a packet in `file` as it stands: a movie cut short
// before its first picture (a disk too small for the first fragment, a take
// stopped at once) holds headers at most. Reads as little as that takes.
bool MovieHoldsAPacket(platform::NewFile& file);
