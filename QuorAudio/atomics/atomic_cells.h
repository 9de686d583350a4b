#pragma once

// Typed owners of atomic cells. All operations except construction are real-time safe.

#include <cstdint>

#include "QuorAudio/atomics/quor_atomics.h"

namespace quor {

class AtomicInt {
 public:
  explicit AtomicInt(std::int64_t value = 0);
  ~AtomicInt();
  AtomicInt(const AtomicInt&) = delete;
  AtomicInt& operator=(const AtomicInt&) = delete;

  std::int64_t load() const { return quor_atomic_int_load(cell_); }
  void store(std::int64_t value) { quor_atomic_int_store(cell_, value); }
  // Returns the new value.
  std::int64_t add(std::int64_t delta) { return quor_atomic_int_add(cell_, delta); }

 private:
  QuorAtomicIntCell* cell_;
};

// A float gain kept as its bit pattern in the low 32 bits of an integer cell, so a reader never
// sees half of an update.
class AtomicGain {
 public:
  explicit AtomicGain(float value);
  ~AtomicGain();
  AtomicGain(const AtomicGain&) = delete;
  AtomicGain& operator=(const AtomicGain&) = delete;

  float load() const;
  void store(float value);

 private:
  QuorAtomicIntCell* cell_;
};

}  // namespace quor
