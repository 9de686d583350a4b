/*
 * Generates a sine tone in PipeWire's process callback while the caller's main loop runs, and
 * reports whether the stream ever reached streaming. The callbacks and playTone share one Tone on
 * playTone's stack, reached through the listener's data pointer. The loop ends in one of two ways:
 * the process callback quits it once the frames run out, or a one-shot timer does if that takes
 * too long.
 */
#include "tests/plugin/pipewire/tone_stream.h"

#include <spa/param/audio/format-utils.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <numbers>

namespace quor::test {
namespace {

struct Tone {
  pw_main_loop* loop = nullptr;
  pw_stream* stream = nullptr;
  double frequency = 440;
  double amplitude = 0.5;
  long long framesLeft = 0;
  long long phase = 0;
  bool streamed = false;
};

void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char*) {
  if (state == PW_STREAM_STATE_STREAMING) static_cast<Tone*>(data)->streamed = true;
}

// Runs on the main loop's thread, since playTone connects without PW_STREAM_FLAG_RT_PROCESS, so
// Tone needs no locking.
void onProcess(void* data) {
  auto* w = static_cast<Tone*>(data);
  pw_buffer* b = pw_stream_dequeue_buffer(w->stream);
  if (b == nullptr) return;
  spa_data& d = b->buffer->datas[0];
  auto* out = static_cast<float*>(d.data);
  if (out == nullptr) return;
  // A frame is two 4-byte floats, 8 bytes in all; a request of 0 means no preference and fills the
  // whole buffer.
  std::uint32_t frames = d.maxsize / 8;
  if (b->requested != 0 && b->requested < frames) frames = std::uint32_t(b->requested);
  // When the tone runs out mid-buffer the rest is zeros: with 100 frames left and 256 to write,
  // 156 are silent.
  for (std::uint32_t i = 0; i < frames; ++i) {
    const float v = w->framesLeft > 0
                        ? float(w->amplitude * std::sin(2 * std::numbers::pi * w->frequency *
                                                        double(w->phase) / 48000))
                        : 0.0F;
    out[2 * i] = v;
    out[2 * i + 1] = v;
    ++w->phase;
    if (w->framesLeft > 0) --w->framesLeft;
  }
  d.chunk->offset = 0;
  d.chunk->stride = 8;
  d.chunk->size = frames * 8;
  pw_stream_queue_buffer(w->stream, b);
  if (w->framesLeft <= 0) pw_main_loop_quit(w->loop);
}

const pw_stream_events kEvents = {
    .version = PW_VERSION_STREAM_EVENTS,
    .destroy = nullptr,
    .state_changed = onStateChanged,
    .control_info = nullptr,
    .io_changed = nullptr,
    .param_changed = nullptr,
    .add_buffer = nullptr,
    .remove_buffer = nullptr,
    .process = onProcess,
    .drained = nullptr,
    .command = nullptr,
    .trigger_done = nullptr,
};

}  // namespace

void connectStereoF32(pw_stream* stream, pw_direction direction, pw_stream_flags flags) {
  // The format pod is built inside this array, so the array has to last until pw_stream_connect
  // has read it.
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
                    pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | flags), params, 1);
}

bool playTone(pw_main_loop* loop, pw_core* core, const char* target, double frequency,
              double amplitude, double seconds) {
  Tone w;
  w.loop = loop;
  w.frequency = frequency;
  w.amplitude = amplitude;
  w.framesLeft = (long long)(seconds * 48000);
  w.stream = pw_stream_new(
      core, "tone",
      pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                        PW_KEY_TARGET_OBJECT, target, PW_KEY_NODE_DONT_RECONNECT, "true", nullptr));
  spa_hook listener{};
  pw_stream_add_listener(w.stream, &listener, &kEvents, &w);
  connectStereoF32(w.stream, PW_DIRECTION_OUTPUT, PW_STREAM_FLAG_MAP_BUFFERS);
  auto quit = [](void* data, std::uint64_t) {
    pw_main_loop_quit(static_cast<pw_main_loop*>(data));
  };
  spa_source* timer = pw_loop_add_timer(pw_main_loop_get_loop(loop), quit, loop);
  timespec limit{};
  // Relative and without an interval, so it fires once; the fraction is cut off, so a 1.5 s tone
  // gets 1 + 2 = 3 s.
  limit.tv_sec = time_t(seconds) + 2;
  pw_loop_update_timer(pw_main_loop_get_loop(loop), timer, &limit, nullptr, false);
  pw_main_loop_run(loop);
  pw_loop_destroy_source(pw_main_loop_get_loop(loop), timer);
  // Destroyed while w and listener are still in scope, as the stream refers to both.
  pw_stream_destroy(w.stream);
  return w.streamed;
}

}  // namespace quor::test
