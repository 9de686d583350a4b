/*
 * Builds the fixed surroundings a capture test runs in: one simulated platform with speakers and a
 * microphone, and a place where emitted chunks, lost sources and virtual microphone claims pile
 * up. A plan goes through inputs() into LiveCapture, whose callbacks then write back into the rig
 * under its mutex. Time moves when a test advances the simulated platform. The callbacks keep a
 * plain pointer to the rig, so the rig must outlive the capture made from it.
 */
#pragma once

// A simulated room for capture tests: speakers, a microphone and optionally the virtual
// microphone on a SimulatedAudioPlatform, and a collector for what a running capture emits.

#include "QuorAudio/capture/live_capture.h"
#include "QuorAudio/platform/simulated_audio_platform.h"
#include "core/interpreter/interpreter_routes.h"
#include "tests/support/event_loop.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace quor::test {

using testing::pumpUntil;

inline SimulatedDeviceConfig speakersConfig() {
  return {"speakers", OutputKindPolicy::kBuiltIn, 0, 2, 48000, 0, 480, {}};
}
inline SimulatedDeviceConfig microphoneConfig(QString uid = "mic", double ppm = 0,
                                              std::int64_t block = 480) {
  return {std::move(uid), OutputKindPolicy::kUsb, 1, 0, 48000, ppm, block, {}};
}
inline SimulatedDeviceConfig virtualMicConfig() {
  return {VirtualMicProbe::deviceUID.toString(), std::nullopt, 2, 2, 48000, 0, 480, {}};
}

// The order of the first members matters: sim must exist before the device initialisers add to it.
struct CaptureRig {
  std::shared_ptr<SimulatedAudioPlatform> sim = std::make_shared<SimulatedAudioPlatform>();
  AudioDeviceId speakers = sim->addDevice(speakersConfig());
  AudioDeviceId microphone = sim->addDevice(microphoneConfig());
  std::shared_ptr<MacCaptureRenderers> renderers = std::make_shared<MacCaptureRenderers>();

  std::mutex mutex;
  std::vector<AudioChunk> chunks;
  int sourceLost = 0;
  std::vector<VirtualMicClaim> claims;
  std::atomic<bool> claimGranted{true};

  MacCaptureSeams::Emit emitter() {
    return [this](AudioEvent event) {
      std::lock_guard lock(mutex);
      if (auto* chunk = std::get_if<AudioEvent::Chunk>(&event.value)) {
        chunks.push_back(std::move(chunk->chunk));
      } else if (std::holds_alternative<AudioEvent::SourceLost>(event.value)) {
        ++sourceLost;
      }
    };
  }
  // A release is granted even while claimGranted is false, so a test can refuse an acquire without
  // blocking the way out.
  VirtualMicClaimFunction claimer() {
    return [this](VirtualMicClaim claim) {
      std::lock_guard lock(mutex);
      claims.push_back(claim);
      return std::holds_alternative<VirtualMicClaim::Release>(claim.value) || claimGranted.load();
    };
  }
  // Engines on the simulated platform come at once; a test of one that hangs sets a short limit.
  double engineTimeout = 30.0;
  // Reads engineTimeout at the time of the call, so a test must set its shorter limit before this
  // or make().
  LiveCapture::Inputs inputs(const MacCapturePlan& plan) {
    LiveCapture::Inputs in;
    in.plan = plan;
    in.renderers = renderers;
    in.emitEvent = emitter();
    in.probe = VirtualMicProbe{sim, {}};
    in.claim = claimer();
    in.bounds = LiveCapture::engineBounds(engineTimeout);
    return in;
  }
  // Returns null when creation fails, and leaves start() to the test.
  std::shared_ptr<LiveCapture> make(const MacCapturePlan& plan) {
    auto capture = LiveCapture::create(inputs(plan));
    return capture ? *capture : nullptr;
  }
  std::size_t chunkCount() {
    std::lock_guard lock(mutex);
    return chunks.size();
  }
};

inline MacCapturePlan tapOnlyPlan() {
  return MacCapturePlan::derive(false, false, OutputKind::local, false);
}

}  // namespace quor::test
