// The tick queue between the grabber, the clock and the writer thread:
// which picture and which sound each tick writes, and what a full queue, a
// pause and the end do.
#include "engine/tick_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;

// A picture known by its number (its stamp).
FramePtr Picture(int number) {
  FramePtr frame(av_frame_alloc());
  frame->pts = number;
  return frame;
}

std::vector<int16_t> Sound(int frames, int16_t first) {
  std::vector<int16_t> samples(size_t(frames) * 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(first + i);
  return samples;
}

// What the writer thread gets: for each video item the number of its
// picture (a repeat resolved to the last one), for each sound item its
// samples.
struct Taken {
  std::vector<int64_t> pictures;
  std::vector<std::vector<int16_t>> sounds;
  std::vector<bool> order;  // true: video
};

Taken TakeAll(TickQueue& queue) {
  Taken taken;
  TickQueue::Item item;
  int64_t last = -1;
  while (queue.Pop(item, milliseconds(0)) == TickQueue::Next::Item) {
    taken.order.push_back(item.isVideo);
    if (item.isVideo) {
      if (item.picture) last = item.picture->pts;
      taken.pictures.push_back(last);
    } else {
      taken.sounds.push_back(item.samples);
    }
  }
  return taken;
}

TickQueue::Shape SmallShape() {
  TickQueue::Shape shape;
  shape.maxTicks = 6;
  shape.maxPictures = 3;
  shape.maxFreshPictures = 3;
  shape.samplesPerTick = 10;
  return shape;
}

class TickQueueTest : public ::testing::Test {
 protected:
  TickCounts counts;
  TickQueue queue{counts};
  int next = 0;
  void SetUp() override { ASSERT_TRUE(queue.Prepare(SmallShape())); }
  void Convert(int pictures) {
    for (int i = 0; i < pictures; ++i) queue.PutPicture(Picture(next++));
  }
  void Tick(int ticks) {
    std::vector<int16_t> sound = Sound(10, 0);
    for (int i = 0; i < ticks; ++i) {
      queue.TickVideo();
      queue.TickSound(sound.data(), 10);
    }
  }
};

// The sound card may deliver its buffers in bursts while the grabber
// converts at a steady pace: every picture converted between ticks is
// written once, in order, a tick with none repeats the last, and of a
// burst of pictures only the newest three wait.
TEST_F(TickQueueTest, EachTickTakesTheOldestPictureNoTickTook) {
  const struct { int pictures, ticks; } steps[] = {{1, 1}, {2, 2}, {0, 1}, {5, 2}};
  std::vector<int64_t> pictures;
  std::vector<bool> order;
  for (const auto& step : steps) {
    Convert(step.pictures);
    Tick(step.ticks);
    // The writer keeps up.
    Taken taken = TakeAll(queue);
    // A repeat at the start of a step is of the last step's picture.
    for (int64_t& p : taken.pictures)
      if (p < 0) p = pictures.back();
    pictures.insert(pictures.end(), taken.pictures.begin(), taken.pictures.end());
    order.insert(order.end(), taken.order.begin(), taken.order.end());
  }
  EXPECT_EQ(pictures, (std::vector<int64_t>{0, 1, 2, 2, 5, 6}));
  EXPECT_EQ(counts.written, 6);
  EXPECT_EQ(counts.repeated, 1);
  EXPECT_EQ(counts.dropped, 0);
  // Picture and sound of each tick, in the order they came.
  ASSERT_EQ(order.size(), 12u);
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i % 2 == 0) << i;
}

// Until the first picture of a take, and after a pause's hold until the
// first picture after it, ticks write nothing: neither a picture nor sound.
TEST_F(TickQueueTest, NothingIsWrittenUntilAPictureCame) {
  Tick(3);
  EXPECT_TRUE(TakeAll(queue).order.empty());
  EXPECT_EQ(counts.written, 0);
  Convert(1);
  Tick(2);
  queue.PutPicture(Picture(100));  // grabbed before the pause, never written
  queue.HoldUntilNextPicture();
  Tick(2);
  Convert(1);
  Tick(1);
  Taken taken = TakeAll(queue);
  EXPECT_EQ(taken.pictures, (std::vector<int64_t>{0, 0, 1}));
  EXPECT_EQ(taken.sounds.size(), 3u);
  EXPECT_EQ(counts.dropped, 0) << "ticks before a picture are not dropped ones";
  EXPECT_EQ(counts.repeated, 1);
}

// The encoders far behind: a tick that finds the queue full is left out
// with its sound, so that picture and sound stay in step, and counted.
TEST_F(TickQueueTest, FullQueueDropsTheTickWithItsSound) {
  Convert(1);
  Tick(9);
  Taken taken = TakeAll(queue);
  EXPECT_EQ(taken.pictures.size(), 6u);
  EXPECT_EQ(taken.sounds.size(), 6u);
  EXPECT_EQ(counts.dropped, 3);
  EXPECT_EQ(counts.written, 6);
  // Room again once the writer took them.
  Tick(1);
  EXPECT_EQ(TakeAll(queue).sounds.size(), 1u);
}

// Beyond maxPictures distinct pictures waiting, a tick repeats the last
// queued picture; the next one is queued when the writer has caught up.
TEST_F(TickQueueTest, DistinctPicturesWaitingAreBounded) {
  for (int t = 0; t < 5; ++t) {
    Convert(1);
    Tick(1);
  }
  Taken first = TakeAll(queue);
  EXPECT_EQ(first.pictures, (std::vector<int64_t>{0, 1, 2, 2, 2}));
  EXPECT_EQ(counts.repeated, 0) << "each tick had a new picture; the queue repeated it";
  Tick(1);
  EXPECT_EQ(TakeAll(queue).pictures, (std::vector<int64_t>{4}));
}

// The sound goes through a ring of samples: pushes of any size come out
// whole and in order, across the ring's end, and without video the sound
// alone is bounded by the ticks.
TEST(TickQueue, SoundAloneComesOutWholeAndBounded) {
  TickCounts counts;
  TickQueue queue(counts);
  TickQueue::Shape shape = SmallShape();
  shape.video = false;
  ASSERT_TRUE(queue.Prepare(shape));
  std::vector<std::vector<int16_t>> pushed;
  TickQueue::Item item;
  int16_t value = 0;
  for (int round = 0; round < 20; ++round) {
    const int frames = 7 + round % 5;
    pushed.push_back(Sound(frames, value));
    value = int16_t(value + frames * 2);
    queue.TickSound(pushed.back().data(), frames);
    queue.TickVideo();  // no video stream: nothing
    ASSERT_EQ(queue.Pop(item, milliseconds(0)), TickQueue::Next::Item);
    EXPECT_FALSE(item.isVideo);
    EXPECT_EQ(item.samples, pushed.back()) << "round " << round;
  }
  std::vector<int16_t> sound = Sound(10, 0);
  for (int i = 0; i < 8; ++i) queue.TickSound(sound.data(), 10);
  EXPECT_EQ(counts.dropped, 2);
  EXPECT_EQ(counts.written, 0);
}

// The close: what is queued is still handed out, then the end; ticks after
// it are ignored. A writer waiting for work wakes at once.
TEST_F(TickQueueTest, EndHandsOutTheRestThenEnds) {
  TickQueue::Item item;
  EXPECT_EQ(queue.Pop(item, milliseconds(1)), TickQueue::Next::Idle);
  Convert(1);
  Tick(2);
  queue.End();
  Tick(2);
  EXPECT_EQ(TakeAll(queue).pictures.size(), 2u);
  EXPECT_EQ(queue.Pop(item, milliseconds(0)), TickQueue::Next::Ended);

  TickCounts otherCounts;
  TickQueue waiting(otherCounts);
  ASSERT_TRUE(waiting.Prepare(SmallShape()));
  auto start = std::chrono::steady_clock::now();
  std::thread closer([&] {
    std::this_thread::sleep_for(milliseconds(50));
    waiting.End();
  });
  EXPECT_EQ(waiting.Pop(item, milliseconds(10000)), TickQueue::Next::Ended);
  closer.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
