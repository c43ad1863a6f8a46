// The synchronizer of a recording: the picture mailbox between the grabber
// and the clock, and the queue of ticks between the clock and the writer
// thread. Each tick of the clock is one video frame (the oldest converted
// picture no tick has taken, or the last one again) and the sound of one
// audio buffer; the writer thread encodes them in the order they came.
//
// Everything a take may hold is allocated at Prepare: the tick slots, the
// sound of up to kMaxQueuedTicks ticks and the slots of the pictures. The
// clock's calls (TickVideo, TickSound) then only move pictures from slot to
// slot and copy samples: they never allocate nor free, and they never wait
// for an encoder. Pictures are made (from a pool) and freed on the grabber
// and the writer threads.
//
// One lock, `lock`, guards all of it; no other lock is taken while it is
// held. Counters are atomics, readable from any thread without it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/ffmpeg_ptr.h"

// How the ticks of a take came out; kept by the writer beyond the take's end.
struct TickCounts {
  // Ticks left out with their sound because the encoders fell too far behind.
  std::atomic<int> dropped{0};
  // Ticks that wrote the picture of the tick before, no new one being there.
  std::atomic<int> repeated{0};
  // Ticks that wrote a video frame.
  std::atomic<int64_t> written{0};
  void Reset() {
    dropped = 0;
    repeated = 0;
    written = 0;
  }
};

class TickQueue {
 public:
  struct Shape {
    bool video = true;
    bool audio = true;
    int maxTicks = 250;         // video ticks that may wait for the encoders
    int maxPictures = 8;        // distinct pictures among them
    int maxFreshPictures = 3;   // converted pictures no tick has taken yet
    int samplesPerTick = 1764;  // sample frames one tick's sound has
  };

  // One tick's video frame or one tick's sound, as the writer thread takes it.
  struct Item {
    bool isVideo = false;
    // Video: the tick's picture when it is a new one; null: the picture of
    // the last video item again.
    FramePtr picture;
    // Sound: interleaved stereo 16-bit samples.
    std::vector<int16_t> samples;
  };

  enum class Next { Item, Idle, Ended };

  explicit TickQueue(TickCounts& counts) : counts(counts) {}
  ~TickQueue() = default;
  TickQueue(const TickQueue&) = delete;
  TickQueue& operator=(const TickQueue&) = delete;

  // User-interface thread, at the open, before any other thread uses the
  // queue: allocates all that the take's ticks will use. False without
  // memory. No lock (nothing else runs yet).
  bool Prepare(const Shape& shape);

  // Grabber thread (one at a time), under `lock` for the hand-over only:
  // a converted picture for the next ticks. Frees, outside the lock, the
  // pictures that ticks have let go of. Allocates nothing itself.
  void PutPicture(FramePtr picture);

  // Audio thread, under `lock`: one tick's video frame. Until a picture has
  // come (since Prepare or HoldUntilNextPicture) the tick is left out, and so
  // is its sound, the next TickSound. Neither allocates nor frees.
  void TickVideo();
  // Audio thread, under `lock`: the tick's sound, `frameCount` stereo sample
  // frames; dropped when its video frame was. Neither allocates nor frees.
  void TickSound(const int16_t* interleavedStereo, int frameCount);

  // User-interface thread (a pause), under `lock`: forgets the pictures no
  // tick has taken, and leaves ticks out until the next picture comes.
  void HoldUntilNextPicture();

  // Writer thread, waiting under `lock` at most `wait`: the next item. Idle
  // when none came in time; Ended once End was called and all is taken.
  Next Pop(Item& item, std::chrono::milliseconds wait);

  // The closing thread, under `lock`: no tick is taken any more; Pop hands
  // out what is queued, then Ended.
  void End();

 private:
  // A ring of slots allocated once; items are moved in and out.
  template <typename T>
  class Ring {
   public:
    void Allocate(size_t capacity) {
      slots.clear();
      slots.resize(capacity);
      head = count = 0;
    }
    size_t Size() const { return count; }
    bool Empty() const { return count == 0; }
    bool Full() const { return count == slots.size(); }
    T& Front() { return slots[head]; }
    T& Back() { return slots[(head + count - 1) % slots.size()]; }
    // Precondition: not full.
    T& PushBack() {
      ++count;
      return Back();
    }
    void PopFront() {
      head = (head + 1) % slots.size();
      --count;
    }

   private:
    std::vector<T> slots;
    size_t head = 0;
    size_t count = 0;
  };

  struct Slot {
    bool isVideo = false;
    FramePtr picture;  // video: a new picture, or null for the last again
    int frames = 0;    // sound: sample frames, in `sound` in the order of the slots
  };

  // Under `lock`: a picture the tick let go of, for the grabber to free.
  void Retire(FramePtr picture);
  size_t FreeSamples() const { return sound.size() - soundFill; }

  TickCounts& counts;
  Shape shape;

  std::mutex lock;
  std::condition_variable itemReady;  // signalled under `lock`
  // The mailbox (under `lock`).
  Ring<FramePtr> fresh;         // converted, not yet taken by a tick
  FramePtr current;             // the picture the last tick took, until it is queued
  Ring<FramePtr> retired;       // let go of by ticks, freed by the grabber
  uint64_t pictureVersion = 0;  // counts the pictures ticks took
  bool havePicture = false;     // a picture came since Prepare or the hold
  // The queue (under `lock`).
  Ring<Slot> slots;
  std::vector<int16_t> sound;  // a ring of interleaved samples
  size_t soundStart = 0;       // the oldest queued sample
  size_t soundFill = 0;        // queued samples
  int queuedTicks = 0;         // video slots
  int queuedPictures = 0;      // video slots with a new picture
  uint64_t lastQueuedVersion = 0;
  bool queuedAny = false;
  bool dropTickSound = false;  // the last video tick was left out: so is its sound
  bool ended = false;
};
