#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace quor {

// A heap block of floats, zero-filled at creation and freed with its owner. Audio paths allocate
// these once, before any real-time thread runs.
class FloatBuffer {
 public:
  explicit FloatBuffer(std::int64_t count)
      : data_(std::make_unique<float[]>(static_cast<std::size_t>(count))), count_(count) {}

  float* data() { return data_.get(); }
  const float* data() const { return data_.get(); }
  std::int64_t count() const { return count_; }
  std::span<float> span() { return {data_.get(), static_cast<std::size_t>(count_)}; }
  std::span<const float> span() const { return {data_.get(), static_cast<std::size_t>(count_)}; }

 private:
  std::unique_ptr<float[]> data_;
  std::int64_t count_;
};

}  // namespace quor
