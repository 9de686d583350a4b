#pragma once

// One utterance's 16-bit samples to mono float at the output rate, in one pass.

#include <QString>

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace quor {

// Fails with the resampler's text ("speech resampler: ...").
std::expected<std::vector<float>, QString> convertSpeech(std::span<const std::int16_t> samples,
                                                         double inputRate, double outputRate);

}  // namespace quor
