/*
 * Sums tap and microphone samples in a fixed buffer, piece by piece, then passes each piece
 * through a converter into a chunker. On the way it keeps two running tallies: how long the tap
 * has been silent, and how long conversion has been failing. Sound resets the first and a
 * successful conversion the second, so both describe the current run and not a total.
 */
#include "QuorAudio/dsp/capture_mixer.h"

#include <algorithm>
#include <string>
#include <utility>

namespace quor {

namespace {
constexpr double kMixRate = 48000.0;
}

std::expected<std::unique_ptr<CaptureMixer>, DspError> CaptureMixer::create(Emit onChunk,
                                                                            Convert convert) {
  std::unique_ptr<CaptureMixer> mixer(new CaptureMixer(std::move(onChunk), std::move(convert)));
  if (!mixer->convert_) {
    auto converter = PCMConverter::create(PcmFormat{kMixRate, 1, PcmSampleType::float32, false},
                                          static_cast<std::uint32_t>(bufferFrames));
    if (!converter) {
      return std::unexpected(
          DspError::configuration("the mixed audio cannot be converted to 16 kHz mono"));
    }
    mixer->converter_ = std::move(*converter);
    // Captures the bare pointer, which stays valid when the mixer's unique_ptr moves. convert_ is
    // declared after converter_ and so is destroyed first.
    mixer->convert_ = [converter = mixer->converter_.get()](const PcmBufferList& list) {
      return converter->convert(list);
    };
  }
  return mixer;
}

CaptureMixer::CaptureMixer(Emit onChunk, Convert convert)
    : convert_(std::move(convert)), chunker_(samplesPerChunk, std::move(onChunk)) {}

void CaptureMixer::mix(const float* tap, std::int64_t count, const float* microphone, bool tapOnly,
                       bool countTap) {
  if (countTap) {
    ++tapCallbacks_;
    if (tap != nullptr && count > 0) {
      // A NaN is not exactly 0.0, so it counts as sound.
      const bool allZero = std::all_of(tap, tap + count, [](float s) { return s == 0.0f; });
      if (allZero) {
        tapZeroFrames_ += count;
      } else {
        tapZeroFrames_ = 0;
        tapHeardAudio_ = true;
      }
    } else {
      // A missing tap counts as silence for the whole block; a negative count adds nothing.
      tapZeroFrames_ += std::max<std::int64_t>(count, 0);
    }
  }
  const bool withMicrophone = !tapOnly && microphone != nullptr;
  for (std::int64_t start = 0; start < count; start += bufferFrames) {
    const auto piece = std::min(bufferFrames, count - start);
    float* out = buffer_.data();
    for (std::int64_t i = 0; i < piece; ++i) {
      const float t = tap != nullptr ? tap[start + i] : 0.0f;
      const float m = withMicrophone ? microphone[start + i] : 0.0f;
      // 0.75 from the tap and 0.5 from the microphone give 1.25, held at 1.0.
      out[i] = std::clamp(t + m, -1.0f, 1.0f);
    }
    const AudioBufferView view{out, 1, static_cast<std::uint32_t>(piece * 4)};
    auto converted = convert_(PcmBufferList{{&view, 1}, static_cast<std::uint32_t>(piece)});
    if (!converted) {
      // 48 frames make a millisecond, so a full piece of 9600 adds 200. The failed piece is
      // dropped and the next one is still tried.
      failingMilliseconds_ += piece / 48;
      continue;
    }
    chunker_.append(*converted);
    failingMilliseconds_ = 0;
    reportedFailure_ = false;
  }
}

std::optional<DspError> CaptureMixer::failureReport() {
  // Five failed pieces of 200 ms reach 1000 and give one report of "1 s"; another needs a
  // successful conversion first.
  if (failingMilliseconds_ < 1000 || reportedFailure_) return std::nullopt;
  reportedFailure_ = true;
  return DspError::captureFailed("the mixed audio could not be converted for " +
                                 std::to_string(failingMilliseconds_ / 1000) + " s");
}

MacCaptureTapStats CaptureMixer::tapStats() const {
  // 24000 silent frames read as 500 ms.
  return {tapCallbacks_, tapZeroFrames_ * 1000 / 48000, tapHeardAudio_};
}

}  // namespace quor
