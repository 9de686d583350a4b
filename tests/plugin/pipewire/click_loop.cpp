#include "tests/plugin/pipewire/click_loop.h"

#include "tests/plugin/pipewire/tone_stream.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <thread>

namespace quor::test {
namespace {

std::int64_t now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

enum Phase : int { kIdle, kArmed, kSent, kHeard };

}  // namespace

struct ClickLoop::State {
  std::uint32_t quantum = 0;
  pw_thread_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  pw_stream* writer = nullptr;
  pw_stream* recorder = nullptr;
  spa_hook writerListener{};
  spa_hook recorderListener{};
  std::atomic<spa_io_position*> writerPosition{nullptr};
  std::atomic<spa_io_position*> recorderPosition{nullptr};

  // Written by the real-time callbacks; `phase` hands each click from one to the other.
  std::atomic<int> phase{kIdle};
  std::atomic<std::uint64_t> writerBlocks{0};
  std::atomic<std::uint32_t> recorderFrames{0};
  std::atomic<std::int64_t> sentNs{0};
  std::atomic<std::int64_t> heardNs{0};
  std::atomic<std::uint64_t> sentCycle{0};
  std::atomic<std::uint64_t> heardCycle{0};
  std::atomic<std::uint32_t> offset{0};
};

namespace {

using State = ClickLoop::State;

std::uint64_t cycleOf(const std::atomic<spa_io_position*>& position) {
  const spa_io_position* p = position.load(std::memory_order_acquire);
  return p != nullptr ? p->clock.position : 0;
}

void writerProcess(void* data) {
  auto* s = static_cast<State*>(data);
  pw_buffer* b = pw_stream_dequeue_buffer(s->writer);
  if (b == nullptr) return;
  spa_data& d = b->buffer->datas[0];
  auto* out = static_cast<float*>(d.data);
  if (out == nullptr || d.chunk == nullptr) {
    pw_stream_queue_buffer(s->writer, b);
    return;
  }
  std::uint32_t frames = d.maxsize / 8;
  if (b->requested != 0 && b->requested < frames) frames = std::uint32_t(b->requested);
  std::fill_n(out, frames * 2, 0.0F);
  if (s->phase.load(std::memory_order_acquire) == kArmed) {
    std::fill_n(out, std::min(frames, 16U) * 2, 0.9F);
    s->sentNs.store(now(), std::memory_order_relaxed);
    s->sentCycle.store(cycleOf(s->writerPosition), std::memory_order_relaxed);
    s->phase.store(kSent, std::memory_order_release);
  }
  d.chunk->offset = 0;
  d.chunk->stride = 8;
  d.chunk->size = frames * 8;
  s->writerBlocks.fetch_add(1, std::memory_order_relaxed);
  pw_stream_queue_buffer(s->writer, b);
}

void recorderProcess(void* data) {
  auto* s = static_cast<State*>(data);
  pw_buffer* b = pw_stream_dequeue_buffer(s->recorder);
  if (b == nullptr) return;
  const spa_data& d = b->buffer->datas[0];
  if (d.data != nullptr && d.chunk != nullptr) {
    const std::uint32_t start = std::min(d.chunk->offset, d.maxsize);
    const std::uint32_t frames = std::min(d.chunk->size, d.maxsize - start) / 8;
    const auto* in = SPA_PTROFF(d.data, start, const float);
    s->recorderFrames.store(frames, std::memory_order_relaxed);
    if (s->phase.load(std::memory_order_acquire) == kSent) {
      for (std::uint32_t i = 0; i < frames; ++i) {
        if (in[2 * i] > 0.5F) {
          s->heardNs.store(now(), std::memory_order_relaxed);
          s->heardCycle.store(cycleOf(s->recorderPosition), std::memory_order_relaxed);
          s->offset.store(i, std::memory_order_relaxed);
          s->phase.store(kHeard, std::memory_order_release);
          break;
        }
      }
    }
  }
  pw_stream_queue_buffer(s->recorder, b);
}

void keepPosition(std::atomic<spa_io_position*>& into, std::uint32_t id, void* area,
                  std::uint32_t size) {
  if (id == SPA_IO_Position)
    into.store(area != nullptr && size >= sizeof(spa_io_position)
                   ? static_cast<spa_io_position*>(area)
                   : nullptr,
               std::memory_order_release);
}

pw_stream_events events(void (*process)(void*),
                        void (*ioChanged)(void*, std::uint32_t, void*, std::uint32_t)) {
  pw_stream_events e{};
  e.version = PW_VERSION_STREAM_EVENTS;
  e.process = process;
  e.io_changed = ioChanged;
  return e;
}

const pw_stream_events kWriterEvents =
    events(writerProcess, [](void* data, std::uint32_t id, void* area, std::uint32_t size) {
      keepPosition(static_cast<State*>(data)->writerPosition, id, area, size);
    });
const pw_stream_events kRecorderEvents =
    events(recorderProcess, [](void* data, std::uint32_t id, void* area, std::uint32_t size) {
      keepPosition(static_cast<State*>(data)->recorderPosition, id, area, size);
    });

// Both ends run in the loop's realtime thread.
constexpr auto kClickFlags =
    pw_stream_flags(PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);

}  // namespace

ClickLoop::ClickLoop(const std::string& sink, const std::string& source, std::uint32_t quantum,
                     const std::string& applicationId)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.quantum = quantum;
  pw_init(nullptr, nullptr);
  s.loop = pw_thread_loop_new("click-loop", nullptr);
  s.context = pw_context_new(pw_thread_loop_get_loop(s.loop), nullptr, 0);
  pw_thread_loop_lock(s.loop);
  pw_thread_loop_start(s.loop);
  s.core = pw_context_connect(s.context,
                              pw_properties_new(PW_KEY_APP_ID, applicationId.c_str(), nullptr), 0);
  const std::string latency = std::to_string(quantum) + "/48000";
  if (s.core != nullptr && !sink.empty()) {
    s.writer = pw_stream_new(s.core, "click writer",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY,
                                               "Playback", PW_KEY_TARGET_OBJECT, sink.c_str(),
                                               PW_KEY_NODE_LATENCY, latency.c_str(), nullptr));
  }
  if (s.core != nullptr) {
    s.recorder = pw_stream_new(s.core, "click recorder",
                               pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY,
                                                 "Capture", PW_KEY_TARGET_OBJECT, source.c_str(),
                                                 PW_KEY_NODE_LATENCY, latency.c_str(), nullptr));
  }
  if (s.writer != nullptr) {
    pw_stream_add_listener(s.writer, &s.writerListener, &kWriterEvents, &s);
    connectStereoF32(s.writer, PW_DIRECTION_OUTPUT, kClickFlags);
  }
  if (s.recorder != nullptr) {
    pw_stream_add_listener(s.recorder, &s.recorderListener, &kRecorderEvents, &s);
    connectStereoF32(s.recorder, PW_DIRECTION_INPUT, kClickFlags);
  }
  pw_thread_loop_unlock(s.loop);
}

ClickLoop::~ClickLoop() {
  State& s = *state_;
  pw_thread_loop_lock(s.loop);
  if (s.writer != nullptr) pw_stream_destroy(s.writer);
  if (s.recorder != nullptr) pw_stream_destroy(s.recorder);
  if (s.core != nullptr) pw_core_disconnect(s.core);
  pw_thread_loop_unlock(s.loop);
  pw_thread_loop_stop(s.loop);
  pw_context_destroy(s.context);
  pw_thread_loop_destroy(s.loop);
}

bool ClickLoop::ready(std::chrono::milliseconds limit, bool atQuantumAsked) {
  State& s = *state_;
  if (s.recorder == nullptr) return false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    pw_thread_loop_lock(s.loop);
    const bool streaming = (s.writer == nullptr ||
                            pw_stream_get_state(s.writer, nullptr) == PW_STREAM_STATE_STREAMING) &&
                           pw_stream_get_state(s.recorder, nullptr) == PW_STREAM_STATE_STREAMING;
    pw_thread_loop_unlock(s.loop);
    // A stream may run before it is linked, and a click played then is lost: only one that came
    // round shows the way is open.
    if (streaming && (s.writer == nullptr || s.writerBlocks.load() > 0) &&
        (atQuantumAsked ? s.recorderFrames.load() == s.quantum : s.recorderFrames.load() > 0) &&
        click(std::chrono::seconds(1)))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string ClickLoop::describe() const {
  const State& s = *state_;
  pw_thread_loop_lock(s.loop);
  const char* writer = s.writer != nullptr
                           ? pw_stream_state_as_string(pw_stream_get_state(s.writer, nullptr))
                           : "elsewhere";
  const char* recorder = s.recorder != nullptr
                             ? pw_stream_state_as_string(pw_stream_get_state(s.recorder, nullptr))
                             : "none";
  pw_thread_loop_unlock(s.loop);
  return std::string("writer ") + writer + " (" + std::to_string(s.writerBlocks.load()) +
         " blocks), recorder " + recorder + " (blocks of " +
         std::to_string(s.recorderFrames.load()) + " frames, " + std::to_string(s.quantum) +
         " asked)";
}

bool ClickLoop::takeClick() {
  State& s = *state_;
  if (s.phase.load(std::memory_order_acquire) != kArmed) return false;
  s.sentNs.store(now(), std::memory_order_relaxed);
  s.phase.store(kSent, std::memory_order_release);
  return true;
}

std::optional<ClickLoop::Click> ClickLoop::click(std::chrono::milliseconds limit) {
  State& s = *state_;
  s.phase.store(kIdle);
  // The previous click has left every buffer on the way.
  std::this_thread::sleep_for(
      std::max(std::chrono::milliseconds(30), std::chrono::milliseconds(4 * s.quantum / 48)));
  s.phase.store(kArmed, std::memory_order_release);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (s.phase.load(std::memory_order_acquire) != kHeard) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ++(s.phase.exchange(kIdle) == kArmed ? unplayed_ : unheard_);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  Click c;
  c.sentNs = s.sentNs.load();
  c.heardNs = s.heardNs.load();
  c.sentCycle = s.sentCycle.load();
  c.heardCycle = s.heardCycle.load();
  c.offset = s.offset.load();
  c.quantum = s.recorderFrames.load();
  s.phase.store(kIdle);
  return c;
}

}  // namespace quor::test
