/*
 * Lends out pixel buffers and gets them back through the deleter of the shared pointer each caller
 * holds. acquire takes a free buffer from the shelf or makes one; the shelf's mutex guards the
 * free list and the counter.
 */
#include "pixel_buffer_pool.h"

namespace quor {

// A width of 100 needs 400 bytes, rounded up to rows of 448. The extra 64 bytes in storage_ leave
// room to move the start to an aligned address.
PixelBuffer::PixelBuffer(int width, int height)
    : width_(width),
      height_(height),
      bytesPerRow_((static_cast<std::size_t>(width) * 4 + kRowAlignment - 1) / kRowAlignment *
                   kRowAlignment),
      storage_(bytesPerRow_ * static_cast<std::size_t>(height) + kRowAlignment) {
  auto address = reinterpret_cast<std::uintptr_t>(storage_.data());
  const std::size_t skip = (kRowAlignment - address % kRowAlignment) % kRowAlignment;
  aligned_ = storage_.data() + skip;
}

std::shared_ptr<PixelBufferPool> PixelBufferPool::create(int width, int height) {
  if (width < 1 || height < 1) return nullptr;
  return std::make_shared<PixelBufferPool>(width, height);
}

PixelBufferPool::PixelBufferPool(int width, int height) : width_(width), height_(height) {}

std::shared_ptr<PixelBuffer> PixelBufferPool::acquire() {
  std::unique_ptr<PixelBuffer> buffer;
  {
    std::lock_guard lock(shelf_->mutex);
    if (!shelf_->free.empty()) {
      buffer = std::move(shelf_->free.back());
      shelf_->free.pop_back();
    } else {
      ++shelf_->allocations;
    }
  }
  if (!buffer) buffer = std::make_unique<PixelBuffer>(width_, height_);
  std::weak_ptr<Shelf> shelf = shelf_;
  // The buffer is unlocked before it goes back; if the shelf is gone, owned frees it instead.
  return std::shared_ptr<PixelBuffer>(buffer.release(), [shelf](PixelBuffer* returned) {
    std::unique_ptr<PixelBuffer> owned(returned);
    owned->unlock();
    if (auto alive = shelf.lock()) {
      std::lock_guard lock(alive->mutex);
      alive->free.push_back(std::move(owned));
    }
  });
}

int PixelBufferPool::allocations() const {
  std::lock_guard lock(shelf_->mutex);
  return shelf_->allocations;
}

}  // namespace quor
