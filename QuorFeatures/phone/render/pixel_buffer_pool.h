#pragma once

// Pixel buffers of one size in 32-bit BGRA (blue, green, red, alpha in memory; the four-character
// code "BGRA"), handed out from a pool and taken back when their last holder lets go, so frames
// after the first allocate nothing. A buffer may be handed to any thread.
//
//   auto pool = PixelBufferPool::create(1200, 176);
//   auto buffer = pool->acquire();
//   buffer->lock();
//   std::memset(buffer->baseAddress(), 0, buffer->bytesPerRow() * buffer->height());
//   buffer->unlock();

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace quor {

class PixelBuffer {
 public:
  // 'B' 'G' 'R' 'A' read as a big-endian 32-bit number: 1111970369.
  static constexpr std::uint32_t kBGRA = 0x42475241;
  // Rows start on 64-byte boundaries.
  static constexpr std::size_t kRowAlignment = 64;

  PixelBuffer(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  std::size_t bytesPerRow() const { return bytesPerRow_; }
  std::uint32_t pixelFormat() const { return kBGRA; }
  // The memory is reachable only while locked.
  void lock() { locked_ = true; }
  void unlock() { locked_ = false; }
  bool isLocked() const { return locked_; }
  std::uint8_t* baseAddress() { return locked_ ? aligned_ : nullptr; }
  const std::uint8_t* baseAddress() const { return locked_ ? aligned_ : nullptr; }

 private:
  int width_;
  int height_;
  std::size_t bytesPerRow_;
  std::vector<std::uint8_t> storage_;
  std::uint8_t* aligned_ = nullptr;
  bool locked_ = false;
};

class PixelBufferPool {
 public:
  // None when either dimension is below 1.
  static std::shared_ptr<PixelBufferPool> create(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // A free buffer, or a new one when every buffer is held.
  std::shared_ptr<PixelBuffer> acquire();
  // Buffers made so far; stays flat once frames are reused.
  int allocations() const;

  PixelBufferPool(int width, int height);

 private:
  struct Shelf {
    std::mutex mutex;
    std::vector<std::unique_ptr<PixelBuffer>> free;
    int allocations = 0;
  };

  int width_;
  int height_;
  // Shared with the buffers' deleters, which may run after the pool is gone.
  std::shared_ptr<Shelf> shelf_ = std::make_shared<Shelf>();
};

}  // namespace quor
