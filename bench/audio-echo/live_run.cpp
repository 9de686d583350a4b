/*
 * Runs a LiveCapture against a simulated audio platform and collects what its chunks carry, so
 * echo and delay are measured in simulated time. Both run functions build the same scene of
 * speakers, microphone and no room echo, start the capture, gather chunks through emitEvent while
 * the clock advances, then read the drift counters and tear down. One advances the clock in a
 * single call, the other by a millisecond at a time, to date each chunk. The last function
 * subtracts one run's chunks from another's.
 */
#include "bench/audio-echo/live_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "QuorAudio/capture/interpreter_renderer.h"
#include "QuorAudio/capture/live_capture.h"
#include "QuorAudio/platform/simulated_audio_platform.h"
#include "core/interpreter/interpreter_routes.h"

namespace quor::echobench {

// Room echo is switched off in the simulation, so any echo of far has to be mixed into mic by the
// caller.
std::vector<float> captureChunks(const MicrophoneDevice& device, std::span<const float> far,
                                 std::span<const float> mic,
                                 const std::optional<Aec3Tuning>& tuning, Slips* slips) {
  auto sim = std::make_shared<SimulatedAudioPlatform>();
  sim->addDevice({"speakers", OutputKindPolicy::kBuiltIn, 0, 2, 48000, 0, 480, {}});
  const auto microphone = sim->addDevice({"mic", OutputKindPolicy::kUsb, 1, 0, device.sampleRate,
                                          device.driftPpm, device.blockFrames, device.jitter});
  sim->setRoomEcho(std::nullopt);
  sim->setSystemSound(ScriptedSignal::samples(std::vector<float>(far.begin(), far.end())));
  sim->setInputSignal(microphone,
                      ScriptedSignal::samples(std::vector<float>(mic.begin(), mic.end())));

  std::vector<float> out;
  // A third of the 48 kHz length is the 16 kHz length; the extra second of room covers the half
  // second the run goes on.
  out.reserve(far.size() / 3 + 16000);
  LiveCapture::Inputs in;
  in.plan = MacCapturePlan::derive(false, true, OutputKind::local, false);
  in.renderers = std::make_shared<MacCaptureRenderers>();
  in.emitEvent = [&out](AudioEvent event) {
    const auto* chunk = std::get_if<AudioEvent::Chunk>(&event.value);
    if (chunk == nullptr) return;
    const auto* s = reinterpret_cast<const std::int16_t*>(chunk->chunk.pcm.constData());
    const auto n = static_cast<std::size_t>(chunk->chunk.pcm.size()) / 2;
    // Full scale is 32768, so -32768 becomes -1.0 and 16384 becomes 0.5.
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<float>(s[i]) / 32768.0f);
  };
  in.probe = VirtualMicProbe{sim, {}};
  in.claim = [](VirtualMicClaim) { return true; };
  in.bounds = LiveCapture::engineBounds(0.5);
  in.echoTuning = tuning;
  auto capture = LiveCapture::create(std::move(in));
  if (!capture || !(*capture)->start()) {
    std::fprintf(stderr, "echo sweep: the capture does not start\n");
    std::abort();
  }
  // far alone sets the run time: 480000 frames give 10.5 s. The half second lets the last samples
  // come out as chunks; microphone signal beyond that time is not played.
  const auto seconds = static_cast<double>(far.size()) / 48000.0 + 0.5;
  sim->advance(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)));
  if (slips != nullptr) {
    const auto counters = (*capture)->micToTapDrift();
    *slips = {counters.corrections, counters.resyncs};
  }
  (*capture)->teardown();
  return out;
}

std::vector<double> clickLatencies(const MicrophoneDevice& device, std::span<const float> mic,
                                   std::span<const std::int64_t> clickFrames, Slips* slips) {
  auto sim = std::make_shared<SimulatedAudioPlatform>();
  sim->addDevice({"speakers", OutputKindPolicy::kBuiltIn, 0, 2, 48000, 0, 480, {}});
  const auto microphone = sim->addDevice({"mic", OutputKindPolicy::kUsb, 1, 0, device.sampleRate,
                                          device.driftPpm, device.blockFrames, device.jitter});
  sim->setRoomEcho(std::nullopt);
  sim->setSystemSound(ScriptedSignal::silence());
  sim->setInputSignal(microphone,
                      ScriptedSignal::samples(std::vector<float>(mic.begin(), mic.end())));
  std::vector<float> out;
  std::vector<double> emittedMs;  // per chunk
  double nowMs = 0;
  LiveCapture::Inputs in;
  in.plan = MacCapturePlan::derive(false, true, OutputKind::local, false);
  in.renderers = std::make_shared<MacCaptureRenderers>();
  in.emitEvent = [&](AudioEvent event) {
    const auto* chunk = std::get_if<AudioEvent::Chunk>(&event.value);
    if (chunk == nullptr) return;
    const auto* s = reinterpret_cast<const std::int16_t*>(chunk->chunk.pcm.constData());
    const auto n = static_cast<std::size_t>(chunk->chunk.pcm.size()) / 2;
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<float>(s[i]) / 32768.0f);
    // One entry per chunk, in step with out, so a sample's chunk index finds its time.
    emittedMs.push_back(nowMs);
  };
  in.probe = VirtualMicProbe{sim, {}};
  in.claim = [](VirtualMicClaim) { return true; };
  in.bounds = LiveCapture::engineBounds(0.5);
  auto capture = LiveCapture::create(std::move(in));
  if (!capture || !(*capture)->start()) {
    std::fprintf(stderr, "echo sweep: the capture does not start\n");
    std::abort();
  }
  // Uses the microphone's true rate: at 48000 Hz and 100 ppm it is 48004.8 Hz, or about 0.02083 ms
  // per frame.
  const double micMsPerFrame = 1000.0 / (device.sampleRate * (1.0 + device.driftPpm * 1e-6));
  const auto steps = static_cast<std::int64_t>(static_cast<double>(mic.size()) * micMsPerFrame);
  // Runs 500 ms past the microphone signal so that late clicks can still reach a chunk.
  for (std::int64_t step = 0; step < steps + 500; ++step) {
    // A chunk emitted during this step counts at its end.
    nowMs = static_cast<double>(step + 1);
    sim->advance(std::chrono::milliseconds(1));
  }
  if (slips != nullptr) {
    const auto counters = (*capture)->micToTapDrift();
    *slips = {counters.corrections, counters.resyncs};
  }
  (*capture)->teardown();
  std::vector<double> latencies;
  for (const auto click : clickFrames) {
    const double clickMs = static_cast<double>(click) * micMsPerFrame;
    // Output has 16 samples per millisecond, so the search starts at the click's own time: 1000 ms
    // is sample 16000. It stops at the first sample of 0.02 or more, whichever click that belongs
    // to, so clicks need to lie further apart than the delay.
    auto j = static_cast<std::size_t>(clickMs * 16.0);
    while (j < out.size() && std::abs(out[j]) < 0.02f) ++j;
    // Chunks are taken as 1600 samples: a hit at 16080 lies in chunk 10, and that chunk's time
    // less the click's is the latency.
    latencies.push_back(j / 1600 < emittedMs.size() ? emittedMs[j / 1600] - clickMs : -1.0);
  }
  return latencies;
}

// Subtracts by index, so both runs need the same far and timing; the longer one's tail is dropped.
std::vector<float> microphoneInChunks(std::span<const float> chunks,
                                      std::span<const float> tapAlone) {
  std::vector<float> out(std::min(chunks.size(), tapAlone.size()));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = chunks[i] - tapAlone[i];
  return out;
}

}  // namespace quor::echobench
