/*
 * Passes floats from one producer to one consumer through a fixed array and three atomic cursors.
 * write advances only the write cursor, read and discard move only the read cursor, and clear
 * stores a mark that consumerStart later applies on the consumer's side. A cursor modulo the
 * capacity gives the array index.
 */
#include "QuorAudio/atomics/spsc_float_ring.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quor {

namespace {
constexpr const char* kOwner = "QuorAudio/SPSCFloatRing";
}

SPSCFloatRing::SPSCFloatRing(std::int64_t capacity) : capacity_(capacity) {
  if (capacity <= 0) {
    std::fprintf(stderr, "%s: capacity must be above 0\n", kOwner);
    std::abort();
  }
  storage_ = std::make_unique<float[]>(static_cast<std::size_t>(capacity));
  writeIndex_ = quor_atomic_int_create(0);
  readIndex_ = quor_atomic_int_create(0);
  clearMark_ = quor_atomic_int_create(0);
  if (writeIndex_ == nullptr || readIndex_ == nullptr || clearMark_ == nullptr) {
    quorAtomicsAllocationFailed(kOwner);
  }
}

SPSCFloatRing::~SPSCFloatRing() {
  quor_atomic_int_destroy(writeIndex_);
  quor_atomic_int_destroy(readIndex_);
  quor_atomic_int_destroy(clearMark_);
}

std::int64_t SPSCFloatRing::count() const {
  // The write cursor is loaded first, so a read or clear in between can push start past w; the
  // outer max then gives 0.
  const auto w = quor_atomic_int_load(writeIndex_);
  const auto start = std::max(quor_atomic_int_load(readIndex_), quor_atomic_int_load(clearMark_));
  return std::max<std::int64_t>(0, w - start);
}

std::int64_t SPSCFloatRing::write(std::span<const float> samples) {
  if (samples.empty()) return 0;
  const auto w = quor_atomic_int_load(writeIndex_);
  const auto r = quor_atomic_int_load(readIndex_);
  // Room is measured from the read cursor, not the clear mark, so cleared slots become free only
  // at the next read or discard. With capacity 8, w 14 and r 10, 4 samples fit: 2 at index 6, then
  // 2 at index 0.
  const auto n = std::min(capacity_ - (w - r), static_cast<std::int64_t>(samples.size()));
  if (n <= 0) return 0;
  const auto at = w % capacity_;
  const auto first = std::min(n, capacity_ - at);
  std::copy_n(samples.data(), first, storage_.get() + at);
  std::copy_n(samples.data() + first, n - first, storage_.get());
  // Publishing the cursor after the copy hands the samples to the consumer.
  quor_atomic_int_store(writeIndex_, w + n);
  return n;
}

std::int64_t SPSCFloatRing::consumerStart() {
  auto s = quor_atomic_int_load(readIndex_);
  const auto m = quor_atomic_int_load(clearMark_);
  if (s < m) {
    quor_atomic_int_store(readIndex_, m);
    s = m;
  }
  return s;
}

std::int64_t SPSCFloatRing::read(std::span<float> into) {
  const auto s = consumerStart();
  const auto available = quor_atomic_int_load(writeIndex_) - s;
  const auto length = static_cast<std::int64_t>(into.size());
  const auto n = std::clamp<std::int64_t>(available, 0, length);
  const auto at = s % capacity_;
  const auto first = std::min(n, capacity_ - at);
  std::copy_n(storage_.get() + at, first, into.data());
  std::copy_n(storage_.get(), n - first, into.data() + first);
  std::fill(into.begin() + n, into.end(), 0.0f);
  // Stored after the copy, because the producer may overwrite these slots as soon as it sees the
  // new cursor.
  if (n > 0) quor_atomic_int_store(readIndex_, s + n);
  return n;
}

std::int64_t SPSCFloatRing::discard(std::int64_t count) {
  if (count <= 0) return 0;
  const auto s = consumerStart();
  const auto available = quor_atomic_int_load(writeIndex_) - s;
  const auto k = std::clamp<std::int64_t>(available, 0, count);
  if (k > 0) quor_atomic_int_store(readIndex_, s + k);
  return k;
}

void SPSCFloatRing::clear() {
  quor_atomic_int_store(clearMark_, quor_atomic_int_load(writeIndex_));
}

}  // namespace quor
