/*
 * Runs 16-bit speech samples through a soxr resampler that each thread keeps for reuse, collecting
 * floats in one growing vector. begin() takes or builds the converter, push() feeds blocks and
 * finish() drains the tail, all on the thread that called begin(). An error is stored in the
 * conversion; after it the loops do no more work and finish() returns it, which is why
 * convertSpeech() can ignore the results of reserve() and push().
 */
#include "QuorAudio/speech/speech_conversion.h"

#include "QuorAudio/pcm/soxr_calls.h"

#include <cmath>
#include <memory>
#include <new>

namespace quor {

namespace {

struct SoxrDeleter {
  void operator()(soxr_t s) const { soxr::destroy(s); }
};

struct Converter {
  double inputRate = 0;
  double outputRate = 0;
  std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter> resampler;
};

// A SpeechConversion keeps only a raw pointer to this resampler, so it is valid while its thread
// lives and until a begin() there replaces the resampler.
Converter& threadConverter() {
  thread_local Converter converter;
  return converter;
}

QString failure(soxr_error_t error) {
  return QStringLiteral("speech resampler: ") + QString::fromUtf8(error);
}

}  // namespace

std::expected<SpeechConversion, QString> SpeechConversion::begin(double inputRate,
                                                                 double outputRate) {
  // Written as negations so that NaN is refused along with zero and negative rates.
  if (!(inputRate > 0) || !(outputRate > 0)) {
    return std::unexpected(QStringLiteral("speech resampler: unsupported format"));
  }
  Converter& converter = threadConverter();
  if (!converter.resampler || converter.inputRate != inputRate ||
      converter.outputRate != outputRate) {
    const soxr_io_spec_t io = soxr::ioSpec(SOXR_INT16_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr::qualitySpec(SOXR_MQ, 0);
    // One thread: soxr's worker threads cost more than they save on one mono utterance.
    const soxr_runtime_spec_t runtime = soxr::runtimeSpec(1);
    soxr_error_t error = nullptr;
    converter.resampler.reset(
        soxr::create(inputRate, outputRate, 1, &error, &io, &quality, &runtime));
    if (error || !converter.resampler) {
      // Left empty, the resampler is rebuilt by the next begin(), whatever rates the converter
      // still records.
      converter.resampler.reset();
      if (const soxr_error_t missing = soxr::missing()) return std::unexpected(failure(missing));
      return std::unexpected(QStringLiteral("speech resampler: unsupported format"));
    }
    converter.inputRate = inputRate;
    converter.outputRate = outputRate;
  } else if (soxr_error_t error = soxr::clear(converter.resampler.get())) {
    converter.resampler.reset();
    return std::unexpected(failure(error));
  }
  return SpeechConversion(converter.resampler.get(), outputRate / inputRate);
}

bool SpeechConversion::reserve(std::size_t samples) {
  try {
    out_.reserve(samples);
  } catch (const std::bad_alloc&) {
    error_ = QStringLiteral("speech resampler: no output buffer");
    return false;
  }
  return true;
}

bool SpeechConversion::grow(std::size_t more) {
  // written_ counts the finished samples and never exceeds out_.size(); what lies beyond it is
  // room for soxr to write into.
  if (out_.size() - written_ >= more) return true;
  try {
    // Within the reserved room this only clears what soxr is about to write.
    out_.resize(written_ + more);
  } catch (const std::bad_alloc&) {
    error_ = QStringLiteral("speech resampler: no output buffer");
    return false;
  }
  return true;
}

std::optional<QString> SpeechConversion::push(std::span<const std::int16_t> block) {
  std::size_t consumed = 0;
  while (!error_ && consumed < block.size()) {
    const auto left = block.size() - consumed;
    // The expected output for the remaining input plus 64 spare: 1000 samples at a ratio of 2 ask
    // for 2064. Too little room only costs another round. It comes before out_.data() is read,
    // because growing may move the vector.
    if (!grow(static_cast<std::size_t>(std::ceil(double(left) * ratio_)) + 64)) break;
    std::size_t used = 0;
    std::size_t made = 0;
    if (soxr_error_t error = soxr::process(converter_, block.data() + consumed, left, &used,
                                           out_.data() + written_, out_.size() - written_, &made)) {
      error_ = failure(error);
      break;
    }
    consumed += used;
    written_ += made;
    // Without progress on either side the loop would never end.
    if (used == 0 && made == 0) break;
  }
  return error_;
}

// The last call on a conversion: the samples are moved out, and after an error the converter it
// points to is gone.
std::expected<std::vector<float>, QString> SpeechConversion::finish() {
  // No more input: drain what the filter still holds.
  while (!error_ && grow(1024)) {
    std::size_t made = 0;
    if (soxr_error_t error = soxr::process(converter_, nullptr, 0, nullptr, out_.data() + written_,
                                           out_.size() - written_, &made)) {
      error_ = failure(error);
      break;
    }
    if (made == 0) break;
    written_ += made;
  }
  if (error_) {
    // A converter that failed is designed afresh for the next utterance.
    threadConverter().resampler.reset();
    return std::unexpected(*error_);
  }
  // Cuts off the unused room behind the last sample.
  out_.resize(written_);
  return std::move(out_);
}

std::expected<std::vector<float>, QString> convertSpeech(std::span<const std::int16_t> samples,
                                                         double inputRate, double outputRate) {
  if (samples.empty()) return std::vector<float>{};
  auto conversion = SpeechConversion::begin(inputRate, outputRate);
  if (!conversion) return std::unexpected(conversion.error());
  // The 1088 is push()'s margin of 64 plus one step of 1024 in finish().
  conversion->reserve(
      static_cast<std::size_t>(std::ceil(double(samples.size()) * outputRate / inputRate)) + 1088);
  conversion->push(samples);
  return conversion->finish();
}

}  // namespace quor
