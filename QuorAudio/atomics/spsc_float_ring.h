#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "QuorAudio/atomics/quor_atomics.h"

namespace quor {

// Single-producer single-consumer ring of floats. The cursors are absolute sample counts (they
// never wrap), so a clear from the producer or a control thread is just a mark the consumer skips
// up to, and neither side ever has to touch the other's cursor.
//
// write, read and discard are real-time safe: no locks, no allocation, no system calls.
class SPSCFloatRing {
 public:
  // capacity must be above 0.
  explicit SPSCFloatRing(std::int64_t capacity);
  ~SPSCFloatRing();
  SPSCFloatRing(const SPSCFloatRing&) = delete;
  SPSCFloatRing& operator=(const SPSCFloatRing&) = delete;

  std::int64_t capacity() const { return capacity_; }
  // Samples readable now. Any thread.
  std::int64_t count() const;

  // Producer: stores what fits, drops the rest, returns the number stored.
  std::int64_t write(std::span<const float> samples);
  // Consumer: copies what is readable, zero-fills the rest of the span, returns the number copied.
  std::int64_t read(std::span<float> into);
  // Consumer: skips up to count readable samples, returns the number skipped.
  std::int64_t discard(std::int64_t count);
  // Producer or control thread: everything written so far becomes unreadable.
  void clear();

  // Raw cursors, for components that steer the fill (the drift compensator).
  std::int64_t writeIndex() const { return quor_atomic_int_load(writeIndex_); }
  std::int64_t readIndex() const { return quor_atomic_int_load(readIndex_); }
  std::int64_t clearMark() const { return quor_atomic_int_load(clearMark_); }

 private:
  // Moves the read cursor up to the clear mark; returns the consumer's start.
  std::int64_t consumerStart();

  std::int64_t capacity_;
  std::unique_ptr<float[]> storage_;
  QuorAtomicIntCell* writeIndex_;
  QuorAtomicIntCell* readIndex_;
  QuorAtomicIntCell* clearMark_;
};

}  // namespace quor
