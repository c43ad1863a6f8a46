// The muxer of a movie and its crash-safe file: the container's context and
// streams, the file that grows only by whole packets (PacketBoundaryOutput),
// its pushes to the disk, the chain of program streams an MPEG file is
// written as, the trailer, and the rewrite of a finished fragmented movie
// (DefragmentMovie).
//
// Set up on the user-interface thread before the take's threads start; then
// written by the writer thread only; finished by the closing thread once the
// writer thread has ended. No lock: one thread at a time reaches it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/ffmpeg_ptr.h"
#include "engine/packet_boundary_output.h"
#include "engine/writer_stage.h"
#include "platform/file_sync.h"

class MovieMuxer : public PacketSink {
 public:
  // How often at most the file's bytes are pushed to the disk: what a kill
  // or a power cut may cost.
  static constexpr std::chrono::milliseconds kFlushInterval{1000};

  MovieMuxer() = default;
  ~MovieMuxer() override = default;
  MovieMuxer(const MovieMuxer&) = delete;
  MovieMuxer& operator=(const MovieMuxer&) = delete;

  // User-interface thread, at the open, in this order: the container's
  // context; its streams (the index, -1 without memory); the file; the
  // header.
  StageError Create(const AVOutputFormat* format, const std::string& path);
  int AddStream(const AVCodecContext* codec, int id);
  // FFmpeg's description of the streams, into its log.
  void Describe() const;
  // Makes the file new under the name `nextName()` gives, or the next one it
  // gives when something has that name (see platform::CreateNewFile): never
  // written through a link, never waiting for a FIFO.
  StageError OpenFile(const std::function<std::string()>& nextName);
  StageError Start();
  // The file's name; empty before OpenFile.
  const std::string& Path() const { return path; }
  const AVOutputFormat* Format() const { return output ? output->oformat : nullptr; }

  // Writer thread: one packet, and the file grown by it.
  StageError WritePacket(AVPacket* packet, AVRational timeBase, int stream,
                         const char* message) override;
  // Writer thread: what the muxer holds into the file and the file to the
  // disk, at most once per kFlushInterval unless `force`.
  StageError FlushToDisk(bool force);

  // The closing thread, once the writer thread has ended: the trailer, and
  // the file closed.
  StageError Finish();
  // The closing thread, after a Finish that went well: a fragmented movie
  // is rewritten with one index. Failed, with the problem, when it stays
  // fragmented; Done with how long the rewrite took.
  enum class Rewrite { NotNeeded, Done, Failed };
  Rewrite Defragment(std::string& problem, double& seconds);

 private:
  int WriteHeader();
  int RestartProgramStream();

  std::string path;
  // The file, then what writes into it, in this order, so that each outlives
  // its writer. The file stays open after the trailer for the rewrite.
  platform::NewFile movie;
  PacketBoundaryOutput movieFile;  // over `movie`
  OutputContextPtr output;
  std::chrono::steady_clock::time_point lastFlush;
  // MPEG program streams: the file grows by whole program streams, restarted
  // at every flush (see movie_format::IsProgramStream).
  bool programStream = false;
  bool packetsSinceRestart = false;
  // Between a written header and a written trailer of `output`.
  bool muxing = false;
};
