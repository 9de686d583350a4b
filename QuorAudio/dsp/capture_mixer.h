#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "QuorAudio/dsp/float_buffer.h"
#include "QuorAudio/pcm/dsp_error.h"
#include "QuorAudio/pcm/pcm_chunker.h"
#include "QuorAudio/pcm/pcm_converter.h"

namespace quor {

// Whether the system-audio tap delivers real sound, as the capture graph judges it.
struct MacCaptureTapStats {
  std::int64_t callbacks = 0;
  std::int64_t zeroMilliseconds = 0;
  bool heardAudio = false;
  bool operator==(const MacCaptureTapStats&) const = default;
};

// Adds the tapped system sound and the echo-cancelled microphone at unity, clamps, converts to
// 16 kHz mono s16 and cuts 100 ms chunks for the speech engine. Lives on the tap queue: mix, the
// failure report and the tap statistics are all called there, so nothing here needs a lock.
class CaptureMixer {
 public:
  using Emit = PCMChunker::Emit;
  // Stands in for the converter (tests inject failures through it).
  using Convert =
      std::function<std::expected<std::span<const std::int16_t>, DspError>(const PcmBufferList&)>;

  static constexpr std::int64_t bufferFrames = 9600;  // 200 ms
  static constexpr std::int64_t samplesPerChunk = 1600;

  static std::expected<std::unique_ptr<CaptureMixer>, DspError> create(Emit onChunk,
                                                                       Convert convert = {});

  // Real-time safe apart from each completed chunk's bytes. tapOnly leaves the microphone out;
  // countTap is false for the idle feeder's silent blocks.
  void mix(const float* tap, std::int64_t count, const float* microphone, bool tapOnly,
           bool countTap);

  // One report per run of conversion failures of a second or more.
  std::optional<DspError> failureReport();
  MacCaptureTapStats tapStats() const;

 private:
  CaptureMixer(Emit onChunk, Convert convert);

  FloatBuffer buffer_{bufferFrames};
  std::unique_ptr<PCMConverter> converter_;
  Convert convert_;
  PCMChunker chunker_;
  std::int64_t tapCallbacks_ = 0;
  std::int64_t tapZeroFrames_ = 0;
  bool tapHeardAudio_ = false;
  std::int64_t failingMilliseconds_ = 0;
  bool reportedFailure_ = false;
};

}  // namespace quor
