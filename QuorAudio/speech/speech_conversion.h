#pragma once

// One utterance's 16-bit samples to mono float at the output rate, in one pass through one
// converter: blocks are pushed in order as they are made and the filter's tail is drained at the
// end, so the conversion can keep pace with the synthesis instead of following it.

#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

struct soxr;

namespace quor {

class SpeechConversion {
 public:
  // Starts an utterance on this thread's converter, which is kept between utterances of the
  // same rates (designing its filter costs more than converting a sentence). One conversion per
  // thread at a time. Fails with "speech resampler: unsupported format".
  static std::expected<SpeechConversion, QString> begin(double inputRate, double outputRate);

  // Room for the output, so that it grows without moving; memory not written is never touched.
  bool reserve(std::size_t samples);
  // The resampler's error text, once one happened; later pushes change nothing.
  std::optional<QString> push(std::span<const std::int16_t> block);
  // Drains the filter; the utterance's samples, or the first error.
  std::expected<std::vector<float>, QString> finish();

 private:
  SpeechConversion(soxr* converter, double ratio) : converter_(converter), ratio_(ratio) {}
  bool grow(std::size_t more);

  soxr* converter_;
  double ratio_;
  std::vector<float> out_;
  std::size_t written_ = 0;
  std::optional<QString> error_;
};

// The whole utterance at once. Fails with the resampler's text ("speech resampler: ...").
std::expected<std::vector<float>, QString> convertSpeech(std::span<const std::int16_t> samples,
                                                         double inputRate, double outputRate);

}  // namespace quor
