#include "QuorAudio/pcm/pcm_converter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "QuorAudio/pcm/soxr_calls.h"

namespace quor {

namespace {
constexpr const char* kNoFrames = "the input format has no frames to convert";
constexpr const char* kCannotConvert = "cannot convert the input format to 16 kHz mono s16le";
constexpr const char* kCannotAllocate = "cannot allocate the conversion output buffer";
constexpr const char* kNotConverted = "the audio buffer could not be converted";
constexpr std::uint32_t kHeadroomFrames = 16;
// soxr's default transform blocks (2^10 and up) hold back up to 35 ms of a 48 kHz stream; at the
// smallest it takes (2^8) the same filter holds back 7-15 ms.
constexpr unsigned kLog2MinDftSize = 8;
constexpr unsigned kLog2LargeDftSize = 9;
// Output offered to soxr per step; see resample.
constexpr std::size_t kOutputQuantum = 128;
// Up to 768 kHz; beyond that soxr's multi-stage design is the cheaper one.
constexpr double kMaxDecimation = 48;

DspError configuration(const char* message) { return DspError::configuration(message); }

template <class T>
std::unique_ptr<T[]> allocate(std::size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

float sampleAt(const void* data, PcmSampleType type, std::size_t index) {
  switch (type) {
    case PcmSampleType::float32: {
      float v;
      std::memcpy(&v, static_cast<const char*>(data) + index * 4, 4);
      return v;
    }
    case PcmSampleType::int16: {
      std::int16_t v;
      std::memcpy(&v, static_cast<const char*>(data) + index * 2, 2);
      return static_cast<float>(v) * (1.0f / 32768.0f);
    }
    case PcmSampleType::int32: {
      std::int32_t v;
      std::memcpy(&v, static_cast<const char*>(data) + index * 4, 4);
      return static_cast<float>(static_cast<double>(v) * (1.0 / 2147483648.0));
    }
  }
  return 0.0f;
}
}  // namespace

// float -> s16: x * 32768, rounded to nearest (ties to even), clipped to [-32768, 32767]; NaN -> 0.
std::int16_t floatToS16(float sample) {
  if (std::isnan(sample)) return 0;
  const float scaled = std::nearbyint(sample * 32768.0f);
  return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

std::expected<std::unique_ptr<PCMConverter>, DspError> PCMConverter::create(
    const PcmFormat& inputFormat, std::uint32_t maxInputFrames) {
  if (!(inputFormat.sampleRate > 0) || maxInputFrames == 0) {
    return std::unexpected(configuration(kNoFrames));
  }
  if (inputFormat.channels < 1 || !std::isfinite(inputFormat.sampleRate)) {
    return std::unexpected(configuration(kCannotConvert));
  }
  const double frames =
      std::ceil(static_cast<double>(maxInputFrames) * (outputSampleRate / inputFormat.sampleRate)) +
      kHeadroomFrames;
  if (frames > static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    std::fprintf(stderr, "PCMConverter: output capacity out of range\n");
    std::abort();
  }
  std::unique_ptr<PCMConverter> converter(
      new PCMConverter(inputFormat, maxInputFrames, static_cast<std::uint32_t>(frames)));
  const double factor = inputFormat.sampleRate / outputSampleRate;
  std::size_t monoFrames = maxInputFrames;
  if (factor != 1 && factor == std::floor(factor) && factor <= kMaxDecimation) {
    converter->decimator_ = FirDecimator::create(static_cast<int>(factor), maxInputFrames);
    if (!converter->decimator_) return std::unexpected(configuration(kCannotConvert));
    monoFrames = 0;  // mixed straight into the decimator's history
  } else if (factor != 1) {
    soxr_error_t error = nullptr;
    const auto io = soxr::ioSpec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto quality = soxr::qualitySpec(SOXR_HQ, 0);
    auto runtime = soxr::runtimeSpec(1);
    runtime.log2_min_dft_size = kLog2MinDftSize;
    runtime.log2_large_dft_size = kLog2LargeDftSize;
    converter->resampler_ =
        soxr::create(inputFormat.sampleRate, outputSampleRate, 1, &error, &io, &quality, &runtime);
    if (error != nullptr || converter->resampler_ == nullptr) {
      // Without the library, the user reads that it is missing rather than a format fault.
      const soxr_error_t missing = soxr::missing();
      return std::unexpected(configuration(missing != nullptr ? missing : kCannotConvert));
    }
    monoFrames = 2 * static_cast<std::size_t>(maxInputFrames);
  }
  if (monoFrames > 0) converter->mono_ = allocate<float>(monoFrames);
  converter->resampled_ = allocate<float>(converter->outputCapacity_);
  converter->output_ = allocate<std::int16_t>(converter->outputCapacity_);
  if ((monoFrames > 0 && !converter->mono_) || !converter->resampled_ || !converter->output_) {
    return std::unexpected(configuration(kCannotAllocate));
  }
  if (converter->resampler_ != nullptr && !converter->prime()) {
    return std::unexpected(configuration(kCannotAllocate));
  }
  return converter;
}

PCMConverter::PCMConverter(const PcmFormat& format, std::uint32_t maxInputFrames,
                           std::uint32_t capacity)
    : format_(format), maxInputFrames_(maxInputFrames), outputCapacity_(capacity) {}

PCMConverter::~PCMConverter() {
  if (resampler_ != nullptr) soxr::destroy(resampler_);
}

bool PCMConverter::prime() {
  // soxr sets its stages up lazily and grows each of its queues, by the size of the write at hand,
  // whenever a write does not fit behind what it holds. One burst of silence several buffers long
  // grows them far beyond what real buffers fill them to; buffers of every kind of size then walk
  // them through the fills they meet in use. All of it happens here, off the real-time thread.
  // What silence stays inside is drained, so the stream starts with no more delay than soxr's own.
  const auto max = static_cast<std::size_t>(maxInputFrames_);
  const auto rate = format_.sampleRate;
  const std::size_t burst =
      std::max<std::size_t>(8 * max, static_cast<std::size_t>(std::ceil(2 * rate)));
  const auto burstOut = static_cast<std::size_t>(
      std::ceil(static_cast<double>(burst) * outputSampleRate / rate) + 4096);
  auto silence = allocate<float>(burst);
  auto sink = allocate<float>(burstOut);
  if (!silence || !sink) return false;
  std::size_t used = 0;
  std::size_t made = 0;
  if (soxr::process(resampler_, silence.get(), burst, &used, sink.get(), burstOut, &made) !=
      nullptr) {
    return false;
  }
  do {
    soxr::process(resampler_, silence.get(), 0, &used, sink.get(), burstOut, &made);
  } while (made > 0);

  std::fill_n(mono_.get(), 2 * max, 0.0f);
  const auto pieces = std::max<std::size_t>(
      64, static_cast<std::size_t>(std::ceil(2 * rate / static_cast<double>(max))));
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (std::size_t i = 0; i < pieces; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const auto pick = (state >> 60) % 4;
    const auto r = static_cast<std::size_t>(state >> 33);
    const auto eighth = std::max<std::size_t>(1, max / 8);
    const std::size_t size = pick == 0   ? max
                             : pick == 1 ? 1 + r % max
                             : pick == 2 ? 1 + r % eighth
                                         : max - r % eighth;
    pendingFrames_ = 0;
    if (!resample(size)) return false;
  }
  pendingFrames_ = 0;
  do {
    soxr::process(resampler_, mono_.get(), 0, &used, resampled_.get(), outputCapacity_, &made);
  } while (made > 0);
  return true;
}

bool PCMConverter::mixToMono(const PcmBufferList& buffer, float* mono) const {
  const auto frames = static_cast<std::size_t>(buffer.frames);
  const auto channels = static_cast<std::size_t>(format_.channels);
  const auto bytes = static_cast<std::size_t>(format_.bytesPerSample());
  if (format_.interleaved || channels == 1) {
    if (buffer.buffers.empty()) return false;
    const auto& only = buffer.buffers[0];
    if (only.data == nullptr || only.channels != channels ||
        only.byteSize < frames * channels * bytes) {
      return false;
    }
    if (channels == 1 && format_.sampleType == PcmSampleType::float32) {
      std::memcpy(mono, only.data, frames * sizeof(float));  // the mixer's own format
      return true;
    }
    for (std::size_t i = 0; i < frames; ++i) {
      float sum = 0;
      for (std::size_t c = 0; c < channels; ++c) {
        sum += sampleAt(only.data, format_.sampleType, i * channels + c);
      }
      mono[i] = sum / static_cast<float>(channels);
    }
    return true;
  }
  if (buffer.buffers.size() != channels) return false;
  for (const auto& plane : buffer.buffers) {
    if (plane.data == nullptr || plane.byteSize < frames * bytes) return false;
  }
  for (std::size_t i = 0; i < frames; ++i) {
    float sum = 0;
    for (const auto& plane : buffer.buffers) sum += sampleAt(plane.data, format_.sampleType, i);
    mono[i] = sum / static_cast<float>(channels);
  }
  return true;
}

std::optional<std::size_t> PCMConverter::resample(std::size_t frames) {
  // soxr takes input only in proportion to the output room it is offered and keeps the output that
  // did not fit for the next call. Offering the room a few outputs at a time keeps every queue
  // inside soxr as short as the smallest buffers would, whatever the buffer size; the queues then
  // settle at sizes that priming reaches. Offers adding up to the whole area take more than a
  // buffer's worth of input, so normally all of it goes in; should soxr ever take less, the rest
  // waits here and goes in first next time instead of being dropped.
  const std::size_t available = pendingFrames_ + frames;
  std::size_t consumed = 0;
  std::size_t produced = 0;
  while (produced < outputCapacity_) {
    std::size_t used = 0;
    std::size_t made = 0;
    const auto room = std::min<std::size_t>(kOutputQuantum, outputCapacity_ - produced);
    const auto error = soxr::process(resampler_, mono_.get() + consumed, available - consumed,
                                     &used, resampled_.get() + produced, room, &made);
    if (error != nullptr) return std::nullopt;
    consumed += used;
    produced += made;
    if (used == 0 && made == 0) break;
  }
  std::memmove(mono_.get(), mono_.get() + consumed, (available - consumed) * sizeof(float));
  pendingFrames_ = available - consumed;
  return produced;
}

std::expected<std::span<const std::int16_t>, DspError> PCMConverter::convert(
    const PcmBufferList& buffer) {
  const auto failed = [] { return std::unexpected(DspError::captureFailed(kNotConverted)); };
  if (buffer.frames > maxInputFrames_) return failed();
  const float* converted = nullptr;
  std::size_t produced = 0;
  if (decimator_ != nullptr) {
    if (!mixToMono(buffer, decimator_->inputArea())) return failed();
    produced = decimator_->process(nullptr, buffer.frames, resampled_.get());
    converted = resampled_.get();
  } else if (resampler_ != nullptr) {
    // The input area holds two buffers; a backlog beyond one would overrun it.
    if (pendingFrames_ > maxInputFrames_) return failed();
    if (!mixToMono(buffer, mono_.get() + pendingFrames_)) return failed();
    const auto made = resample(buffer.frames);
    if (!made) return failed();
    produced = *made;
    converted = resampled_.get();
  } else {
    if (!mixToMono(buffer, mono_.get())) return failed();
    produced = buffer.frames;
    converted = mono_.get();
  }
  for (std::size_t i = 0; i < produced; ++i) output_[i] = floatToS16(converted[i]);
  return std::span<const std::int16_t>(output_.get(), produced);
}

}  // namespace quor
