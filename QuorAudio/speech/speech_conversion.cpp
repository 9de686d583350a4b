#include "QuorAudio/speech/speech_conversion.h"

#include <soxr.h>

#include <cmath>

namespace quor {

std::expected<std::vector<float>, QString> convertSpeech(std::span<const std::int16_t> samples,
                                                         double inputRate, double outputRate) {
  if (samples.empty()) return std::vector<float>{};
  if (!(inputRate > 0) || !(outputRate > 0)) {
    return std::unexpected(QStringLiteral("speech resampler: unsupported format"));
  }
  std::vector<float> out;
  try {
    out.resize(
        static_cast<std::size_t>(std::ceil(double(samples.size()) * outputRate / inputRate)) + 64);
  } catch (const std::bad_alloc&) {
    return std::unexpected(QStringLiteral("speech resampler: no output buffer"));
  }
  const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_MQ, 0);
  std::size_t done = 0;
  const soxr_error_t error =
      soxr_oneshot(inputRate, outputRate, 1, samples.data(), samples.size(), nullptr, out.data(),
                   out.size(), &done, &io, &quality, nullptr);
  if (error) {
    return std::unexpected(QStringLiteral("speech resampler: ") + QString::fromUtf8(error));
  }
  out.resize(done);
  return out;
}

}  // namespace quor
