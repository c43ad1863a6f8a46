// The audio callback's path through the writer (WriteVideoFrame, then
// PushAudioSamples) touches the heap neither to allocate nor to free once a
// take runs: a sound card's callback that waits for the allocator's lock
// behind the encoder threads loses buffers.
//
// This binary replaces the global operator new and delete, and (with
// glibc) malloc and its kin, by counting ones that count only on the
// thread that switched counting on, around those calls. Its own executable,
// so that no other test runs with them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/movie_writer.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMIVEX_COUNT_ALLOCATIONS 0  // the sanitizers own the allocator
#else
#define LUMIVEX_COUNT_ALLOCATIONS 1
#endif

namespace {

thread_local bool counting = false;
thread_local long heapCalls = 0;

inline void Note() {
  if (counting) ++heapCalls;
}

// Counts the heap calls the calling thread makes while it is alive.
class CountHeapCalls {
 public:
  CountHeapCalls() {
    heapCalls = 0;
    counting = true;
  }
  ~CountHeapCalls() { counting = false; }
  long Calls() const { return heapCalls; }
};

}  // namespace

#if LUMIVEX_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);

void* malloc(size_t size) {
  Note();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  Note();
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  Note();
  return __libc_realloc(p, size);
}
void free(void* p) {
  if (p) Note();
  __libc_free(p);
}
// FFmpeg's av_malloc goes through posix_memalign.
int posix_memalign(void** out, size_t alignment, size_t size) {
  Note();
  void* p = __libc_memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void* aligned_alloc(size_t alignment, size_t size) {
  Note();
  return __libc_memalign(alignment, size);
}
void* memalign(size_t alignment, size_t size) {
  Note();
  return __libc_memalign(alignment, size);
}
}  // extern "C"

void* operator new(size_t size) {
  Note();
  void* p = __libc_malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  Note();
  return __libc_malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void* operator new(size_t size, std::align_val_t alignment) {
  Note();
  void* p = __libc_memalign(static_cast<size_t>(alignment), size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return operator new(size, alignment);
}
void operator delete(void* p) noexcept {
  if (p) Note();
  __libc_free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { operator delete(p); }
#endif

namespace {

std::string TempPath(const std::string& name) {
  return testing::TempDir() + "lumivex_" + std::to_string(getpid()) + "_" + name;
}

struct Picture {
  int width, height;
  std::vector<uint8_t> pixels;
  SourcePicture View() {
    return {pixels.data(), width, height, width * 4, {0, 0, width, height}, nullptr};
  }
};

Picture MovingPicture(int width, int height, int index) {
  Picture p{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = uint8_t(i * 7 + index * 13);
  return p;
}

class AudioCallbackPath : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { av_log_set_level(AV_LOG_ERROR); }
};

TEST_P(AudioCallbackPath, TouchesTheHeapNeverOnceATakeRuns) {
  if (!LUMIVEX_COUNT_ALLOCATIONS) GTEST_SKIP() << "a sanitizer owns the allocator";
  const std::string path = TempPath(std::string("alloc.") + GetParam());
  EncoderSettings s;
  s.sourceWidth = s.outputWidth = 320;
  s.sourceHeight = s.outputHeight = 240;
  s.videoBitRate = 1000000;
  MovieWriter writer;
  writer.SetEncoderSettings(s);
  ASSERT_EQ(writer.OpenOutput(path), 0) << writer.LastError();
  std::vector<Picture> pictures;
  for (int i = 0; i < 4; ++i) pictures.push_back(MovingPicture(320, 240, i));
  std::vector<int16_t> sound(1764 * 2);
  for (size_t i = 0; i < sound.size(); ++i)
    sound[i] = int16_t(8000 * std::sin(double(i / 2) * 2 * M_PI * 440 / 44100));

  long calls = 0;
  const int ticks = 100;
  for (int t = 0; t < ticks; ++t) {
    // The grabber's side may allocate (pictures come from a pool).
    if (t % 2 == 0) writer.ConvertFrame(pictures[size_t(t / 2) % pictures.size()].View());
    const bool warmingUp = t < 5;
    {
      CountHeapCalls count;
      writer.WriteVideoFrame();
      writer.PushAudioSamples(sound.data(), 1764);
      if (!warmingUp) calls += count.Calls();
    }
    // The writer thread encodes meanwhile, as it does behind a real clock.
    usleep(2000);
  }
  EXPECT_EQ(calls, 0) << GetParam() << ": heap calls on the audio callback's path";
  writer.CloseOutput();
  EXPECT_EQ(writer.LastError(), "");
  EXPECT_EQ(writer.WrittenFrames(), ticks);
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Containers, AudioCallbackPath,
                         ::testing::Values("avi", "mp4", "mkv", "webm"));

// The counting itself: a plain allocation, a C one and FFmpeg's are seen.
TEST(CountHeapCalls, SeesEveryKindOfAllocation) {
  if (!LUMIVEX_COUNT_ALLOCATIONS) GTEST_SKIP() << "a sanitizer owns the allocator";
  long calls = 0;
  {
    CountHeapCalls count;
    auto* vector = new std::vector<int>(10);
    delete vector;
    calls = count.Calls();
  }
  EXPECT_GE(calls, 4);
  {
    CountHeapCalls count;
    void* p = av_malloc(100);
    av_free(p);
    calls = count.Calls();
  }
  EXPECT_EQ(calls, 2);
}

}  // namespace
