/*
 * Runs each microphone block through the echo canceller, then through the gate if gating is on,
 * and copies the result to one or two rings.
 */
#include "QuorAudio/capture/mic_block_processor.h"

#include <algorithm>
#include <utility>

namespace quor {

MicBlockProcessor::MicBlockProcessor(std::shared_ptr<EchoCanceller> aec,
                                     std::shared_ptr<SPSCFloatRing> toTap,
                                     std::shared_ptr<SPSCFloatRing> toThem,
                                     std::function<bool()> ttsPlaying,
                                     std::function<Duration()> now)
    : aec_(std::move(aec)),
      toTap_(std::move(toTap)),
      toThem_(std::move(toThem)),
      ttsPlaying_(std::move(ttsPlaying)),
      now_(std::move(now)) {}

std::int64_t MicBlockProcessor::process(const float* block, std::int64_t count) {
  aec_->processCapture(block, count, output_.data(), blockSamples);
  if (gating_.load() == 1) {
    const bool speaking = ttsPlaying_();
    // Thousandths of a dB to dB: -30500 becomes -30.5.
    const float level = static_cast<float>(playbackMilliDb_.load()) / 1000.0f;
    // Gating on means the speech can reach the microphone through the room.
    if (!gate_.micPasses(OutputKind::remote, speaking, level, now_())) {
      std::fill_n(output_.data(), blockSamples, 0.0f);
    }
  }
  // With a "to them" ring, the mixer ring's count is dropped and a short write there goes
  // unreported.
  const auto toTap = toTap_->write(output_.span());
  if (!toThem_) return toTap;
  return toThem_->write(output_.span());
}

// Replaces the gate without a lock, so it must not overlap process().
void MicBlockProcessor::restart(bool gatingOn) {
  gating_.store(gatingOn ? 1 : 0);
  gate_ = EchoGate{};
}

}  // namespace quor
