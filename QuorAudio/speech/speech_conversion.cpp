#include "QuorAudio/speech/speech_conversion.h"

#include <soxr.h>

#include <cmath>
#include <memory>

namespace quor {

namespace {

struct SoxrDeleter {
  void operator()(soxr_t s) const { soxr_delete(s); }
};

// Designing the filter for 22,050 → 48,000 Hz costs more than converting a sentence, so each
// thread keeps its converter for the last pair of rates and only resets it between utterances.
struct Converter {
  double inputRate = 0;
  double outputRate = 0;
  std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter> soxr;
};

}  // namespace

std::expected<std::vector<float>, QString> convertSpeech(std::span<const std::int16_t> samples,
                                                         double inputRate, double outputRate) {
  if (samples.empty()) return std::vector<float>{};
  if (!(inputRate > 0) || !(outputRate > 0)) {
    return std::unexpected(QStringLiteral("speech resampler: unsupported format"));
  }
  thread_local Converter converter;
  if (!converter.soxr || converter.inputRate != inputRate || converter.outputRate != outputRate) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_MQ, 0);
    // One thread: soxr's worker threads cost more than they save on one mono utterance.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    converter.soxr.reset(soxr_create(inputRate, outputRate, 1, &error, &io, &quality, &runtime));
    if (error || !converter.soxr) {
      converter.soxr.reset();
      return std::unexpected(QStringLiteral("speech resampler: unsupported format"));
    }
    converter.inputRate = inputRate;
    converter.outputRate = outputRate;
  } else if (soxr_error_t error = soxr_clear(converter.soxr.get())) {
    converter.soxr.reset();
    return std::unexpected(QStringLiteral("speech resampler: ") + QString::fromUtf8(error));
  }

  std::vector<float> out;
  try {
    out.resize(
        static_cast<std::size_t>(std::ceil(double(samples.size()) * outputRate / inputRate)) + 64);
  } catch (const std::bad_alloc&) {
    return std::unexpected(QStringLiteral("speech resampler: no output buffer"));
  }
  std::size_t consumed = 0;
  std::size_t written = 0;
  soxr_error_t error = nullptr;
  while (!error && consumed < samples.size() && written < out.size()) {
    std::size_t used = 0;
    std::size_t made = 0;
    error = soxr_process(converter.soxr.get(), samples.data() + consumed, samples.size() - consumed,
                         &used, out.data() + written, out.size() - written, &made);
    consumed += used;
    written += made;
  }
  // No more input: drain what the filter still holds.
  while (!error && written < out.size()) {
    std::size_t more = 0;
    error = soxr_process(converter.soxr.get(), nullptr, 0, nullptr, out.data() + written,
                         out.size() - written, &more);
    if (more == 0) break;
    written += more;
  }
  if (error) {
    converter.soxr.reset();
    return std::unexpected(QStringLiteral("speech resampler: ") + QString::fromUtf8(error));
  }
  out.resize(written);
  return out;
}

}  // namespace quor
