/*
 * Receives a screen cast on a PipeWire thread, converts each usable buffer into the program's
 * pixel layout and swaps the result in as the newest picture, which other threads wait for and
 * copy. Two locks divide the work: the thread loop's lock guards the PipeWire objects while they
 * are built and taken down, the State's mutex guards the finished picture. A format must be
 * negotiated before buffers count, since pixels of unknown order are skipped. Errors and the
 * node's removal set a lasting flag and wake the waiting threads, while the last picture stays
 * readable.
 */
#include "platform/wayland/pipewire_stream.h"

#include "platform/log.h"
#include "platform/wayland/screen_cast_pixels.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::cast {
namespace {

struct ThreadLoopFree {
  void operator()(pw_thread_loop* loop) const { pw_thread_loop_destroy(loop); }
};
struct ContextFree {
  void operator()(pw_context* context) const { pw_context_destroy(context); }
};
// Core and stream go only with the thread loop's lock held (see ~PipeWireStream).
struct CoreFree {
  void operator()(pw_core* core) const { pw_core_disconnect(core); }
};
struct StreamFree {
  void operator()(pw_stream* stream) const { pw_stream_destroy(stream); }
};
struct RegistryFree {
  void operator()(pw_registry* registry) const {
    // The registry is a proxy on the core's connection, so it has to be destroyed before the core
    // is disconnected.
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
  }
};

// Closes the descriptor on each way out of Open until Release hands it on; a negative value means
// there is nothing to close.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd(fd) {}
  ~UniqueFd() {
    if (fd >= 0) close(fd);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int Release() {
    int released = fd;
    // Without this the destructor would close a descriptor that now belongs to somebody else.
    fd = -1;
    return released;
  }

 private:
  int fd;
};

// Covers the same six formats that FormatParam offers; a format added there needs a case here, or
// its pictures are dropped.
std::optional<PixelOrder> OrderOf(uint32_t format) {
  switch (format) {
    case SPA_VIDEO_FORMAT_BGRx:
      return PixelOrder::BGRx;
    case SPA_VIDEO_FORMAT_BGRA:
      return PixelOrder::BGRA;
    case SPA_VIDEO_FORMAT_RGBx:
      return PixelOrder::RGBx;
    case SPA_VIDEO_FORMAT_RGBA:
      return PixelOrder::RGBA;
    case SPA_VIDEO_FORMAT_xRGB:
      return PixelOrder::xRGB;
    case SPA_VIDEO_FORMAT_xBGR:
      return PixelOrder::xBGR;
    default:
      return std::nullopt;
  }
}

// Raw video in any of the 32-bit orders we can turn into B,G,R,X, of any size
// and rate. No modifier is offered, so the producer sends plain memory.
const spa_pod* FormatParam(spa_pod_builder* builder) {
  spa_rectangle size{1920, 1080}, minSize{1, 1}, maxSize{16384, 16384};
  // A rate of 0/1 is how a producer states a variable frame rate, so the range has to begin there.
  spa_fraction rate{60, 1}, minRate{0, 1}, maxRate{1000, 1};
  // The first value of a choice is its default: BGRx therefore stands twice, and the count of 7 is
  // that default plus six alternatives.
  return static_cast<const spa_pod*>(spa_pod_builder_add_object(
      builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
      SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
      SPA_FORMAT_VIDEO_format,
      SPA_POD_CHOICE_ENUM_Id(7, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                             SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_xRGB,
                             SPA_VIDEO_FORMAT_xBGR),
      SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &minSize, &maxSize),
      SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &minRate, &maxRate)));
}

}  // namespace

// The PipeWire callbacks get a plain pointer to this struct and the hooks below are linked into
// PipeWire's lists, so it must stay at one address, on the heap, until the listeners are removed.
struct PipeWireStream::State {
  // Declared in the order of creation; ~PipeWireStream takes them apart.
  std::unique_ptr<pw_thread_loop, ThreadLoopFree> loop;
  std::unique_ptr<pw_context, ContextFree> context;
  std::unique_ptr<pw_core, CoreFree> core;
  std::unique_ptr<pw_registry, RegistryFree> registry;
  std::unique_ptr<pw_stream, StreamFree> stream;
  spa_hook coreListener{};
  spa_hook registryListener{};
  spa_hook streamListener{};
  // Compared with the ids of removed globals, and therefore set before the registry's listener is
  // added.
  uint32_t node = 0;

  // PipeWire thread only: the negotiated format and the picture being made.
  std::optional<PixelOrder> order;
  // The size of the whole negotiated buffer; the picture handed out is smaller when the producer
  // sends a crop rectangle.
  int bufferWidth = 0, bufferHeight = 0;
  // Trades places with `newest` at each picture, so two blocks of memory alternate and need no new
  // allocation while the size stays the same.
  std::vector<uint8_t> making;

  // Atomic because Ended reads it without the mutex. It goes from false to true once and is not
  // reset.
  std::atomic<bool> ended{false};

  // The newest picture, under `mutex`. The PipeWire thread swaps a finished
  // picture in, so the lock is held only while it swaps or a grab copies.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;  // a picture arrived or the stream ended
  std::vector<uint8_t> newest;
  int width = 0, height = 0;
  bool havePicture = false;
  uint64_t pictures = 0;  // the newest picture's number

  // One failure can arrive through several events, and the exchange lets only the first be logged.
  // The flag is set before the mutex is taken: a waiting thread either sees it in its check or is
  // already asleep when the notification comes, so the wakeup cannot be lost.
  void End(const char* why) {
    if (!ended.exchange(true)) LogLine(std::string("screen cast: ") + why);
    std::lock_guard<std::mutex> lock(mutex);
    changed.notify_all();
  }

  void OnCoreError(uint32_t id, int seq, int res, const char* message) {
    // An error on another id concerns a single object and does not mean that the connection is
    // gone.
    if (id != PW_ID_CORE) return;
    End((std::string("PipeWire connection failed: ") + (message ? message : "")).c_str());
  }

  // The stream itself only pauses when the producer goes away (the portal's
  // backend ended or crashed): the node's removal says the cast is over.
  void OnGlobalRemoved(uint32_t id) {
    if (id == node) End("the shared screen's stream went away");
  }

  // Only these two states end the cast. Pausing and resuming are normal, and a paused stream may
  // go on later.
  void OnStateChanged(pw_stream_state old, pw_stream_state state, const char* error) {
    if (state == PW_STREAM_STATE_ERROR)
      End((std::string("the stream failed: ") + (error ? error : "")).c_str());
    else if (state == PW_STREAM_STATE_UNCONNECTED)
      End("the desktop ended the stream");
  }

  void OnParamChanged(uint32_t id, const spa_pod* param) {
    // A null `param` means the format was cleared; the last order and size are kept until another
    // format arrives.
    if (id != SPA_PARAM_Format || !param) return;
    uint32_t mediaType = 0, mediaSubtype = 0;
    if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 ||
        mediaType != SPA_MEDIA_TYPE_video || mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
      return;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0) return;
    // An unreadable format leaves this empty, and Take then ignores the buffers although the
    // stream keeps running.
    order = OrderOf(info.format);
    bufferWidth = static_cast<int>(info.size.width);
    bufferHeight = static_cast<int>(info.size.height);
    if (!order) LogLine("screen cast: the desktop chose a pixel format we cannot read");

    // Plain memory only (there may be no graphics card to import DMA-BUFs),
    // and the crop rectangle of producers that send a part of their buffer.
    uint8_t buffer[1024];
    // The finished params point into `buffer`, which therefore has to live until
    // pw_stream_update_params has returned.
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    const spa_pod* params[3];
    // The data types are a mask with one bit for each kind of memory accepted.
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
    // The header carries the corrupted flag that Take checks.
    params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
        SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size,
        SPA_POD_Int(sizeof(struct spa_meta_header))));
    params[2] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
        SPA_POD_Id(SPA_META_VideoCrop), SPA_PARAM_META_size,
        SPA_POD_Int(sizeof(struct spa_meta_region))));
    pw_stream_update_params(stream.get(), params, 3);
  }

  // Runs on the PipeWire thread and empties the stream's queue. With three buffers waiting, the
  // first two are returned unread and only the third is converted. Each buffer taken out has to be
  // queued again, otherwise the producer runs short of them.
  void OnProcess() {
    // Only the newest buffer matters: older ones waiting go straight back.
    pw_buffer* newestBuffer = nullptr;
    while (pw_buffer* next = pw_stream_dequeue_buffer(stream.get())) {
      if (newestBuffer) pw_stream_queue_buffer(stream.get(), newestBuffer);
      newestBuffer = next;
    }
    if (!newestBuffer) return;
    Take(newestBuffer->buffer);
    // Only after Take has copied the pixels: from here on the producer may write into this memory
    // again.
    pw_stream_queue_buffer(stream.get(), newestBuffer);
  }

  // A buffer without a whole picture (damage only, empty, corrupted, or in
  // an unknown format) leaves the newest picture as it is.
  void Take(const spa_buffer* buffer) {
    if (!order || bufferWidth <= 0 || bufferHeight <= 0 || buffer->n_datas < 1) return;
    auto* header = static_cast<const spa_meta_header*>(
        spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
    if (header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED)) return;
    const spa_data& data = buffer->datas[0];
    if (!data.data || !data.chunk || data.chunk->size == 0 ||
        (data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED))
      return;
    // A stride of 0 is taken as rows without padding, 7680 bytes at a width of 1920. Anything
    // shorter than a row is refused, which includes negative strides, so the unsigned arithmetic
    // below starts from a positive value.
    int64_t stride = data.chunk->stride;
    if (stride == 0) stride = int64_t{bufferWidth} * 4;
    if (stride < int64_t{bufferWidth} * 4) return;
    uint64_t offset = data.chunk->offset;
    // The last row needs its pixels but not its padding: 1920x1080 with a stride of 8192 and no
    // offset needs 8192 * 1079 + 7680 = 8846848 bytes. The sum is made in 64 bits and covers the
    // whole negotiated size, before any crop.
    uint64_t needed = offset + uint64_t(stride) * (bufferHeight - 1) + uint64_t(bufferWidth) * 4;
    if (needed > data.maxsize) return;

    std::optional<Rect> crop;
    auto* region = static_cast<const spa_meta_region*>(
        spa_buffer_find_meta_data(buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
    // A region of zero width or height counts as not set and leaves `crop` empty.
    if (region && spa_meta_region_is_valid(region))
      crop = Rect{region->region.position.x, region->region.position.y,
                  static_cast<int>(region->region.size.width),
                  static_cast<int>(region->region.size.height)};
    Rect part = CropWithin(crop, bufferWidth, bufferHeight);

    // Steps to the first pixel of the part: at left 100, top 50 and a stride of 7680 that is 50 *
    // 7680 + 400 = 384400 bytes behind the chunk's offset.
    const uint8_t* source = static_cast<const uint8_t*>(data.data) + offset + part.top * stride +
                            static_cast<int64_t>(part.left) * 4;
    const size_t rowBytes = static_cast<size_t>(part.width) * 4;
    // The rows are packed without padding here, which CopyArea relies on when it gives width * 4
    // as the stride.
    making.resize(rowBytes * part.height);
    for (int y = 0; y < part.height; ++y)
      ConvertRow(*order, source + y * stride, making.data() + y * rowBytes, part.width);

    std::lock_guard<std::mutex> lock(mutex);
    newest.swap(making);
    // The size changes under the same lock as the pixels, so a copy cannot combine one picture's
    // rows with another's width.
    width = part.width;
    height = part.height;
    havePicture = true;
    ++pictures;
    changed.notify_all();
  }
};

namespace {

// PipeWire keeps a pointer to such a table instead of copying it, hence the static storage. Events
// that are not set stay null and are skipped.
const pw_core_events kCoreEvents = [] {
  pw_core_events events{};
  events.version = PW_VERSION_CORE_EVENTS;
  events.error = [](void* data, uint32_t id, int seq, int res, const char* message) {
    static_cast<PipeWireStream::State*>(data)->OnCoreError(id, seq, res, message);
  };
  return events;
}();

const pw_registry_events kRegistryEvents = [] {
  pw_registry_events events{};
  events.version = PW_VERSION_REGISTRY_EVENTS;
  events.global_remove = [](void* data, uint32_t id) {
    static_cast<PipeWireStream::State*>(data)->OnGlobalRemoved(id);
  };
  return events;
}();

// These handlers run with the thread loop's lock held, so they may use the stream directly and
// must not wait for a thread that needs that lock.
const pw_stream_events kStreamEvents = [] {
  pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.state_changed = [](void* data, pw_stream_state old, pw_stream_state state,
                            const char* error) {
    static_cast<PipeWireStream::State*>(data)->OnStateChanged(old, state, error);
  };
  events.param_changed = [](void* data, uint32_t id, const spa_pod* param) {
    static_cast<PipeWireStream::State*>(data)->OnParamChanged(id, param);
  };
  events.process = [](void* data) { static_cast<PipeWireStream::State*>(data)->OnProcess(); };
  return events;
}();

// Holds the thread loop's lock for a scope.
class LoopLock {
 public:
  explicit LoopLock(pw_thread_loop* loop) : loop(loop) { pw_thread_loop_lock(loop); }
  ~LoopLock() { pw_thread_loop_unlock(loop); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

 private:
  pw_thread_loop* loop;
};

}  // namespace

// Builds the chain from loop to stream step by step. Once the owner exists, a failure just returns
// null, and the owner's destructor copes with whichever of core, registry and stream are still
// missing.
std::unique_ptr<PipeWireStream> PipeWireStream::Open(int fd, uint32_t node, std::string* error) {
  UniqueFd remote(fd);
  static std::once_flag initialised;
  // pw_init has to come before other PipeWire calls; call_once keeps simultaneous first calls from
  // racing.
  std::call_once(initialised, [] { pw_init(nullptr, nullptr); });

  auto state = std::make_unique<State>();
  state->loop.reset(pw_thread_loop_new("lv-screen-cast", nullptr));
  if (state->loop)
    state->context.reset(pw_context_new(pw_thread_loop_get_loop(state->loop.get()), nullptr, 0));
  // Also catches a loop that could not be made, since the context is then null. No second thread
  // runs yet, so the State's own members can clean up, the context before its loop.
  if (!state->context || pw_thread_loop_start(state->loop.get()) < 0) {
    *error = "PipeWire could not be started";
    return nullptr;
  }
  // From here on the State is in the hands of the PipeWire thread as well:
  // the stream's owner takes it apart (stopping that thread first).
  std::unique_ptr<PipeWireStream> owner(new PipeWireStream(std::move(state)));
  State& s = *owner->state;
  // Declared after `owner`, so an early return unlocks before the owner's destructor runs. That
  // destructor stops the thread, which must not be done with the lock held.
  LoopLock lock(s.loop.get());
  // The core closes the connection from now on.
  s.core.reset(pw_context_connect_fd(s.context.get(), remote.Release(), nullptr, 0));
  if (!s.core) {
    *error = "the desktop's PipeWire connection could not be used";
    return nullptr;
  }
  pw_core_add_listener(s.core.get(), &s.coreListener, &kCoreEvents, &s);
  s.node = node;
  s.registry.reset(pw_core_get_registry(s.core.get(), PW_VERSION_REGISTRY, 0));
  // Without a registry the cast still works; only the notice that the node was removed is lost.
  if (s.registry)
    pw_registry_add_listener(s.registry.get(), &s.registryListener, &kRegistryEvents, &s);
  s.stream.reset(pw_stream_new(s.core.get(), "Lumivex screen cast",
                               pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                                 "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr)));
  if (!s.stream) {
    *error = "the screen stream could not be made";
    return nullptr;
  }
  pw_stream_add_listener(s.stream.get(), &s.streamListener, &kStreamEvents, &s);
  uint8_t buffer[1024];
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
  const spa_pod* params[1] = {FormatParam(&builder)};
  // Success only means that connecting has begun: the format, the pictures and later errors arrive
  // as events. MAP_BUFFERS makes PipeWire map the memory, so that Take finds a data pointer. The
  // flag for realtime processing is left out, which keeps OnProcess on the loop's thread together
  // with the other events; that is why `order` and `making` need no lock.
  int result = pw_stream_connect(
      s.stream.get(), PW_DIRECTION_INPUT, node,
      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params,
      1);
  if (result < 0) {
    *error = "the screen stream could not be connected";
    return nullptr;
  }
  return owner;
}

PipeWireStream::PipeWireStream(std::unique_ptr<State> state) : state(std::move(state)) {}

PipeWireStream::~PipeWireStream() {
  State& s = *state;
  // The stream and core go while the PipeWire thread is held off; once the
  // thread stopped, nothing calls into the State any more.
  {
    LoopLock lock(s.loop.get());
    if (s.stream) {
      // The hook goes first, because disconnecting changes the stream's state and would otherwise
      // be logged as an end by the desktop.
      spa_hook_remove(&s.streamListener);
      pw_stream_disconnect(s.stream.get());
    }
    s.stream.reset();
    if (s.registry) spa_hook_remove(&s.registryListener);
    s.registry.reset();
    if (s.core) spa_hook_remove(&s.coreListener);
    s.core.reset();
  }
  // Outside the lock's scope, since stopping joins the thread and that thread needs the lock to
  // finish.
  pw_thread_loop_stop(s.loop.get());
  s.context.reset();
  s.loop.reset();
}

// A picture that came before the call is enough to return at once. With a picture present the
// result is true even if the stream has ended; without one, an end cuts the wait short with false.
bool PipeWireStream::WaitForPicture(int timeoutMs) {
  std::unique_lock<std::mutex> lock(state->mutex);
  state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return state->havePicture || state->ended; });
  return state->havePicture;
}

// Check and copy share one lock, so a picture from the stream cannot slip in between and be
// overwritten by an older one. The seed is numbered like the others and is replaced by the next
// streamed picture.
bool PipeWireStream::SeedPicture(const Picture& picture) {
  std::lock_guard<std::mutex> lock(state->mutex);
  if (state->havePicture || picture.width <= 0 || picture.height <= 0) return false;
  const size_t rowBytes = static_cast<size_t>(picture.width) * 4;
  state->newest.resize(rowBytes * picture.height);
  // Copied row by row because the source may have padding between its rows, while `newest` has
  // none.
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(state->newest.data() + y * rowBytes, picture.Row(y), rowBytes);
  state->width = picture.width;
  state->height = picture.height;
  state->havePicture = true;
  ++state->pictures;
  state->changed.notify_all();
  return true;
}

// The caller compares the result with `after`: for `after` 7, a 7 means that time ran out or the
// stream ended, and a 9 means that two pictures came and only the later is left. After the end it
// returns without waiting.
uint64_t PipeWireStream::WaitForNewer(uint64_t after,
                                      std::chrono::steady_clock::time_point until) const {
  std::unique_lock<std::mutex> lock(state->mutex);
  state->changed.wait_until(lock, until,
                            [this, after] { return state->pictures > after || state->ended; });
  return state->pictures;
}

int PipeWireStream::Width() const {
  std::lock_guard<std::mutex> lock(state->mutex);
  return state->width;
}

int PipeWireStream::Height() const {
  std::lock_guard<std::mutex> lock(state->mutex);
  return state->height;
}

bool PipeWireStream::Ended() const { return state->ended; }

// Returns the number under the same lock as the copy, so it belongs to exactly the pixels copied;
// it is 0 before the first picture.
uint64_t PipeWireStream::CopyArea(const Rect& area, uint8_t* target, int targetStride) const {
  std::lock_guard<std::mutex> lock(state->mutex);
  PictureRef picture{state->newest.data(), state->width, state->height, state->width * 4};
  // The qualifier is needed: a bare CopyArea would find this member function instead of the free
  // one.
  cast::CopyArea(picture, area, target, targetStride);
  return state->pictures;
}

}  // namespace platform::cast
