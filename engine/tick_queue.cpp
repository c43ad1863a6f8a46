#include "engine/tick_queue.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "engine/movie_format.h"

namespace {

constexpr int kChannels = movie_format::kCaptureChannels;
// The sound a queue holds at most, whatever the frame rate: at low rates a
// full queue of ticks would be minutes of it.
constexpr int64_t kMaxQueuedSoundFrames = 30 * int64_t(movie_format::kCaptureRate);
// Pictures the ticks may let go of between two conversions: the fresh ones
// and the current one (each at most once), with room to spare.
constexpr size_t kRetiredSlack = 2;

}  // namespace

bool TickQueue::Prepare(const Shape& wanted) {
  shape = wanted;
  shape.maxTicks = std::max(1, shape.maxTicks);
  shape.maxPictures = std::max(1, shape.maxPictures);
  shape.maxFreshPictures = std::max(1, shape.maxFreshPictures);
  shape.samplesPerTick = std::max(1, shape.samplesPerTick);
  try {
    fresh.Allocate(size_t(shape.maxFreshPictures));
    retired.Allocate(size_t(shape.maxFreshPictures) + kRetiredSlack);
    // Every video tick, and the sound of each; the sound alone without video.
    slots.Allocate(size_t(shape.maxTicks) * (shape.video ? 2 : 1) + 2);
    if (shape.audio) {
      int64_t frames =
          std::min(int64_t(shape.maxTicks) * shape.samplesPerTick, kMaxQueuedSoundFrames);
      frames = std::max(frames, 2 * int64_t(shape.samplesPerTick));
      sound.assign(size_t(frames) * kChannels, 0);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void TickQueue::Retire(FramePtr picture) {
  if (!picture) return;
  // The ring is sized so that it never fills between two conversions; if
  // it did, freeing here would still be right, only not free of the heap.
  if (retired.Full()) return;
  retired.PushBack() = std::move(picture);
}

void TickQueue::PutPicture(FramePtr picture) {
  if (!picture) return;
  // Freed when this returns, outside the lock.
  std::array<FramePtr, 16> spent;
  size_t spentCount = 0;
  {
    std::lock_guard<std::mutex> hold(lock);
    while (!retired.Empty() && spentCount + 1 < spent.size()) {
      spent[spentCount++] = std::move(retired.Front());
      retired.PopFront();
    }
    // Beyond the few kept, the oldest picture no tick took is skipped.
    if (fresh.Full()) {
      spent[spentCount++] = std::move(fresh.Front());
      fresh.PopFront();
    }
    fresh.PushBack() = std::move(picture);
    havePicture = true;
  }
}

void TickQueue::TickVideo() {
  std::lock_guard<std::mutex> hold(lock);
  if (!shape.video || ended) return;
  if (!havePicture) {
    dropTickSound = true;
    return;
  }
  // The grabber converts at a steady pace while the sound card's buffers
  // may come in bursts (two at once, then a gap of two): each tick takes the
  // oldest picture no tick has taken yet, so a burst still writes distinct
  // pictures.
  const bool repeated = fresh.Empty() && counts.written > 0;
  if (!fresh.Empty()) {
    Retire(std::move(current));
    current = std::move(fresh.Front());
    fresh.PopFront();
    ++pictureVersion;
  }
  const bool soundFits = !shape.audio || FreeSamples() >= size_t(shape.samplesPerTick) * kChannels;
  if (queuedTicks >= shape.maxTicks || slots.Full() || !soundFits) {
    ++counts.dropped;
    dropTickSound = true;
    return;
  }
  if (repeated) ++counts.repeated;
  ++counts.written;
  dropTickSound = false;
  Slot& slot = slots.PushBack();
  slot.isVideo = true;
  slot.frames = 0;
  // Beyond kMaxQueuedPictures distinct pictures, a tick repeats the last
  // queued one instead of keeping another.
  const bool changed = pictureVersion != lastQueuedVersion || !queuedAny;
  if (changed && current && queuedPictures < shape.maxPictures) {
    slot.picture = std::move(current);
    lastQueuedVersion = pictureVersion;
    queuedAny = true;
    ++queuedPictures;
  }
  ++queuedTicks;
  itemReady.notify_one();
}

void TickQueue::TickSound(const int16_t* samples, int frameCount) {
  if (!samples || frameCount <= 0) return;
  std::lock_guard<std::mutex> hold(lock);
  if (!shape.audio || ended) return;
  if (dropTickSound) {
    dropTickSound = false;
    return;
  }
  const size_t count = size_t(frameCount) * kChannels;
  // Without video ticks the sound alone is bounded the same way.
  const bool full = (!shape.video && slots.Size() >= size_t(shape.maxTicks)) || slots.Full() ||
                    FreeSamples() < count;
  if (full) {
    ++counts.dropped;
    return;
  }
  size_t at = (soundStart + soundFill) % sound.size();
  const size_t first = std::min(count, sound.size() - at);
  std::memcpy(&sound[at], samples, first * sizeof(int16_t));
  std::memcpy(&sound[0], samples + first, (count - first) * sizeof(int16_t));
  soundFill += count;
  Slot& slot = slots.PushBack();
  slot.isVideo = false;
  slot.picture.reset();
  slot.frames = frameCount;
  itemReady.notify_one();
}

void TickQueue::HoldUntilNextPicture() {
  std::array<FramePtr, 16> spent;  // freed when this returns, outside the lock
  size_t spentCount = 0;
  std::lock_guard<std::mutex> hold(lock);
  havePicture = false;
  while (!fresh.Empty() && spentCount < spent.size()) {
    spent[spentCount++] = std::move(fresh.Front());
    fresh.PopFront();
  }
}

TickQueue::Next TickQueue::Pop(Item& item, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> hold(lock);
  itemReady.wait_for(hold, wait, [this] { return ended || !slots.Empty(); });
  if (slots.Empty()) return ended ? Next::Ended : Next::Idle;
  Slot& slot = slots.Front();
  item.isVideo = slot.isVideo;
  item.picture = std::move(slot.picture);
  if (slot.isVideo) {
    --queuedTicks;
    if (item.picture) --queuedPictures;
    item.samples.clear();
  } else {
    const size_t count = size_t(slot.frames) * kChannels;
    item.samples.resize(count);
    const size_t first = std::min(count, sound.size() - soundStart);
    std::memcpy(item.samples.data(), &sound[soundStart], first * sizeof(int16_t));
    std::memcpy(item.samples.data() + first, &sound[0], (count - first) * sizeof(int16_t));
    soundStart = (soundStart + count) % sound.size();
    soundFill -= count;
  }
  slots.PopFront();
  return Next::Item;
}

void TickQueue::End() {
  std::lock_guard<std::mutex> hold(lock);
  ended = true;
  itemReady.notify_all();
}
