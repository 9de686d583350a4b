#include "QuorAudio/pcm/pcm_converter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <soxr.h>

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

AudioError configuration(const char* message) {
  return AudioError::configuration(QString::fromUtf8(message));
}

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

std::expected<std::unique_ptr<PCMConverter>, AudioError> PCMConverter::create(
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
  if (inputFormat.sampleRate != outputSampleRate) {
    soxr_error_t error = nullptr;
    const auto io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto quality = soxr_quality_spec(SOXR_HQ, 0);
    auto runtime = soxr_runtime_spec(1);
    runtime.log2_min_dft_size = kLog2MinDftSize;
    runtime.log2_large_dft_size = kLog2LargeDftSize;
    converter->resampler_ =
        soxr_create(inputFormat.sampleRate, outputSampleRate, 1, &error, &io, &quality, &runtime);
    if (error != nullptr || converter->resampler_ == nullptr) {
      return std::unexpected(configuration(kCannotConvert));
    }
  }
  converter->mono_ = allocate<float>(maxInputFrames);
  converter->resampled_ = allocate<float>(converter->outputCapacity_);
  converter->output_ = allocate<std::int16_t>(converter->outputCapacity_);
  if (!converter->mono_ || !converter->resampled_ || !converter->output_) {
    return std::unexpected(configuration(kCannotAllocate));
  }
  if (converter->resampler_ != nullptr) converter->prime();
  return converter;
}

PCMConverter::PCMConverter(const PcmFormat& format, std::uint32_t maxInputFrames,
                           std::uint32_t capacity)
    : format_(format), maxInputFrames_(maxInputFrames), outputCapacity_(capacity) {}

PCMConverter::~PCMConverter() {
  if (resampler_ != nullptr) soxr_delete(resampler_);
}

void PCMConverter::prime() {
  // soxr sets its stages up lazily once output starts to flow; doing that here with silence keeps
  // the allocations off the real-time thread. The stream then simply starts with a little more
  // silence, well under the resampler's own delay.
  const auto pieces = std::max<std::size_t>(
      4, static_cast<std::size_t>(std::ceil(0.25 * format_.sampleRate / maxInputFrames_)));
  std::fill_n(mono_.get(), maxInputFrames_, 0.0f);
  for (std::size_t i = 0; i < pieces; ++i) {
    std::size_t used = 0;
    std::size_t made = 0;
    soxr_process(resampler_, mono_.get(), maxInputFrames_, &used, resampled_.get(), outputCapacity_,
                 &made);
  }
}

bool PCMConverter::mixToMono(const PcmBufferList& buffer) {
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
    for (std::size_t i = 0; i < frames; ++i) {
      float sum = 0;
      for (std::size_t c = 0; c < channels; ++c) {
        sum += sampleAt(only.data, format_.sampleType, i * channels + c);
      }
      mono_[i] = sum / static_cast<float>(channels);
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
    mono_[i] = sum / static_cast<float>(channels);
  }
  return true;
}

std::expected<std::span<const std::int16_t>, AudioError> PCMConverter::convert(
    const PcmBufferList& buffer) {
  const auto failed = [] {
    return std::unexpected(AudioError::captureFailed(QString::fromUtf8(kNotConverted)));
  };
  if (buffer.frames > maxInputFrames_ || !mixToMono(buffer)) return failed();

  const float* converted = mono_.get();
  std::size_t produced = buffer.frames;
  if (resampler_ != nullptr) {
    // Keep feeding until the input is used up; soxr may take it in pieces.
    std::size_t consumed = 0;
    produced = 0;
    while (consumed < buffer.frames && produced < outputCapacity_) {
      std::size_t used = 0;
      std::size_t made = 0;
      const auto error =
          soxr_process(resampler_, mono_.get() + consumed, buffer.frames - consumed, &used,
                       resampled_.get() + produced, outputCapacity_ - produced, &made);
      if (error != nullptr) return failed();
      consumed += used;
      produced += made;
      if (used == 0 && made == 0) break;
    }
    converted = resampled_.get();
  }
  for (std::size_t i = 0; i < produced; ++i) output_[i] = floatToS16(converted[i]);
  return std::span<const std::int16_t>(output_.get(), produced);
}

}  // namespace quor
