// From our write into the virtual microphone to a recorder's read of its source, on a private
// PipeWire with the module loaded (the benchmark re-runs itself inside with_pipewire.sh, and is
// itself the allowed writer). Each iteration sends one click and times it from the writer's
// callback to the recorder's callback that first sees it. Target: at most one quantum + 10 ms.

#include "QuorAudio/capture/mac_capture_seams.h"
#include "QuorAudio/pipewire/pipewire_audio_platform.h"
#include "tests/audio/pipewire/pipewire_test_support.h"
#include "tests/plugin/pipewire/virtualmic_pipewire_support.h"

#include <benchmark/benchmark.h>

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <QCoreApplication>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

[[maybe_unused]] const bool kReexecuted =
    quor::test::reexecInsidePrivatePipeWire(QUOR_PIPEWIRE_SCRIPT);

constexpr char kSource[] = "io.quortech.translate.virtualmic";
constexpr char kSink[] = "io.quortech.translate.virtualmic.sink";

std::int64_t Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Loop {
  pw_thread_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  pw_stream* writer = nullptr;
  pw_stream* reader = nullptr;
  spa_hook writerListener{};
  spa_hook readerListener{};
  std::atomic<bool> armed{false};
  std::atomic<std::int64_t> sent{0};
  std::atomic<std::int64_t> received{0};
  std::atomic<std::uint32_t> quantum{0};
};

void WriterProcess(void* data) {
  auto* l = static_cast<Loop*>(data);
  pw_buffer* b = pw_stream_dequeue_buffer(l->writer);
  if (b == nullptr) return;
  spa_data& d = b->buffer->datas[0];
  auto* out = static_cast<float*>(d.data);
  std::uint32_t frames = d.maxsize / 8;
  if (b->requested != 0 && b->requested < frames) frames = std::uint32_t(b->requested);
  for (std::uint32_t i = 0; i < frames * 2; ++i) out[i] = 0;
  if (l->armed.load() && l->sent.load() == 0) {
    for (std::uint32_t i = 0; i < std::min(frames, 16U) * 2; ++i) out[i] = 0.9F;
    l->sent.store(Now());
  }
  d.chunk->offset = 0;
  d.chunk->stride = 8;
  d.chunk->size = frames * 8;
  pw_stream_queue_buffer(l->writer, b);
}

void ReaderProcess(void* data) {
  auto* l = static_cast<Loop*>(data);
  pw_buffer* b = pw_stream_dequeue_buffer(l->reader);
  if (b == nullptr) return;
  spa_data& d = b->buffer->datas[0];
  const auto* in = SPA_PTROFF(d.data, d.chunk->offset, const float);
  const std::uint32_t frames = d.chunk->size / 8;
  l->quantum.store(frames);
  if (l->sent.load() != 0 && l->received.load() == 0) {
    for (std::uint32_t i = 0; i < frames * 2; ++i) {
      if (in[i] > 0.5F) {
        l->received.store(Now());
        break;
      }
    }
  }
  pw_stream_queue_buffer(l->reader, b);
}

pw_stream_events Events(void (*process)(void*)) {
  pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.process = process;
  return events;
}

const pw_stream_events kWriterEvents = Events(WriterProcess);
const pw_stream_events kReaderEvents = Events(ReaderProcess);

void Connect(pw_stream* stream, pw_direction direction) {
  std::uint8_t buffer[1024];
  spa_pod_builder builder{};
  spa_pod_builder_init(&builder, buffer, sizeof(buffer));
  spa_audio_info_raw info{};
  info.format = SPA_AUDIO_FORMAT_F32;
  info.rate = 48000;
  info.channels = 2;
  info.position[0] = SPA_AUDIO_CHANNEL_FL;
  info.position[1] = SPA_AUDIO_CHANNEL_FR;
  const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
  pw_stream_connect(stream, direction, PW_ID_ANY,
                    pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                    PW_STREAM_FLAG_RT_PROCESS),
                    params, 1);
}

// Loads the module from a drop-in that names this program as the allowed writer.
bool LoadModule() {
  namespace fs = std::filesystem;
  const fs::path config =
      fs::path(std::getenv("XDG_CONFIG_HOME")) / "pipewire/pipewire.conf.d/60-quor-virtualmic.conf";
  const fs::path module = fs::path(QUOR_VIRTUALMIC_MODULE).replace_extension();
  std::ofstream(config) << "context.modules = [\n  { name = \""
                        << fs::relative(module, QUOR_PIPEWIRE_MODULE_DIR).string()
                        << "\"\n    args = { quor.virtualmic.allowed-binary = \""
                        << fs::read_symlink("/proc/self/exe").string() << "\" } }\n]\n";
  return quor::test::restartPipeWire() && quor::test::waitForNode(kSource, true) &&
         quor::test::waitForNode(kSink, true);
}

void BM_WriteToRecorderLatency(benchmark::State& state) {
  if (!LoadModule()) {
    state.SkipWithError("the module did not load");
    return;
  }
  pw_init(nullptr, nullptr);
  Loop l;
  l.loop = pw_thread_loop_new("latency", nullptr);
  l.context = pw_context_new(pw_thread_loop_get_loop(l.loop), nullptr, 0);
  pw_thread_loop_lock(l.loop);
  pw_thread_loop_start(l.loop);
  l.core = pw_context_connect(
      l.context, pw_properties_new(PW_KEY_APP_ID, "io.quortech.translate", nullptr), 0);
  // The quantum both streams ask for; the graph runs at the smallest asked.
  const std::string latency = std::to_string(state.range(0)) + "/48000";
  l.writer = pw_stream_new(l.core, "latency writer",
                           pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY,
                                             "Playback", PW_KEY_TARGET_OBJECT, kSink,
                                             PW_KEY_NODE_LATENCY, latency.c_str(), nullptr));
  l.reader = pw_stream_new(l.core, "latency recorder",
                           pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY,
                                             "Capture", PW_KEY_TARGET_OBJECT, kSource,
                                             PW_KEY_NODE_LATENCY, latency.c_str(), nullptr));
  pw_stream_add_listener(l.writer, &l.writerListener, &kWriterEvents, &l);
  pw_stream_add_listener(l.reader, &l.readerListener, &kReaderEvents, &l);
  Connect(l.writer, PW_DIRECTION_OUTPUT);
  Connect(l.reader, PW_DIRECTION_INPUT);
  pw_thread_loop_unlock(l.loop);
  std::this_thread::sleep_for(1s);  // both linked and running

  for (auto _ : state) {
    l.sent.store(0);
    l.received.store(0);
    std::this_thread::sleep_for(50ms);  // the previous click has passed
    l.armed.store(true);
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (l.received.load() == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    l.armed.store(false);
    if (l.received.load() == 0) {
      state.SkipWithError("the click never reached the recorder");
      break;
    }
    state.SetIterationTime(double(l.received.load() - l.sent.load()) / 1e9);
  }
  const double quantumMs = l.quantum.load() / 48.0;
  state.counters["quantum_ms"] = quantumMs;
  state.counters["target_ms"] = quantumMs + 10;

  pw_thread_loop_lock(l.loop);
  pw_stream_destroy(l.writer);
  pw_stream_destroy(l.reader);
  pw_core_disconnect(l.core);
  pw_thread_loop_unlock(l.loop);
  pw_thread_loop_stop(l.loop);
  pw_context_destroy(l.context);
  pw_thread_loop_destroy(l.loop);
}

BENCHMARK(BM_WriteToRecorderLatency)
    ->Arg(256)
    ->Arg(1024)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// The same click written the way the application writes: through our audio platform's output
// pinned to the virtual microphone (480-frame blocks, as the passthrough and the interpreter ask
// for), read by a plain recorder of the source.
void BM_PlatformWriteToRecorderLatency(benchmark::State& state) {
  // The platform's notification queue runs a Qt event loop.
  static int argc = 1;
  static char name[] = "plugin_virtualmic_latency_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
  if (!LoadModule()) {
    state.SkipWithError("the module did not load");
    return;
  }
  auto opened = quor::openPipeWireAudioPlatform();
  if (!opened) {
    state.SkipWithError("no PipeWire");
    return;
  }
  const quor::VirtualMicProbe probe{std::shared_ptr<quor::AudioPlatform>(std::move(*opened)), {}};
  const auto device = probe.deviceID();
  if (!device) {
    state.SkipWithError("the virtual microphone was not found");
    return;
  }
  Loop l;
  auto output = probe.platform->openOutput(*device, 480, [&l](float* out, std::int64_t frames) {
    std::fill_n(out, frames, 0.0F);
    if (l.armed.load() && l.sent.load() == 0) {
      std::fill_n(out, std::min<std::int64_t>(frames, 16), 0.9F);
      l.sent.store(Now());
    }
  });
  if (!output || !(*output)->start()) {
    state.SkipWithError("the output did not start");
    return;
  }
  pw_init(nullptr, nullptr);
  l.loop = pw_thread_loop_new("latency", nullptr);
  l.context = pw_context_new(pw_thread_loop_get_loop(l.loop), nullptr, 0);
  pw_thread_loop_lock(l.loop);
  pw_thread_loop_start(l.loop);
  l.core = pw_context_connect(l.context, nullptr, 0);
  l.reader = pw_stream_new(
      l.core, "latency recorder",
      pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                        PW_KEY_TARGET_OBJECT, kSource, PW_KEY_NODE_LATENCY, "480/48000", nullptr));
  pw_stream_add_listener(l.reader, &l.readerListener, &kReaderEvents, &l);
  Connect(l.reader, PW_DIRECTION_INPUT);
  pw_thread_loop_unlock(l.loop);
  std::this_thread::sleep_for(1s);

  for (auto _ : state) {
    l.sent.store(0);
    l.received.store(0);
    std::this_thread::sleep_for(50ms);
    l.armed.store(true);
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (l.received.load() == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    l.armed.store(false);
    if (l.received.load() == 0) {
      state.SkipWithError("the click never reached the recorder");
      break;
    }
    state.SetIterationTime(double(l.received.load() - l.sent.load()) / 1e9);
  }
  const double quantumMs = l.quantum.load() / 48.0;
  state.counters["quantum_ms"] = quantumMs;
  state.counters["target_ms"] = quantumMs + 10;

  (*output)->stop();
  pw_thread_loop_lock(l.loop);
  pw_stream_destroy(l.reader);
  pw_core_disconnect(l.core);
  pw_thread_loop_unlock(l.loop);
  pw_thread_loop_stop(l.loop);
  pw_context_destroy(l.context);
  pw_thread_loop_destroy(l.loop);
}

BENCHMARK(BM_PlatformWriteToRecorderLatency)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
