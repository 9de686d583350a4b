#pragma once

// Heap cells shared between real-time audio threads and control threads. Every operation is one
// sequentially consistent atomic instruction: no locks, no allocation, safe on real-time threads.
// Only create and destroy allocate; a cell is created before it is shared and destroyed after its
// last user is gone.

#include <cstdint>

namespace quor {

struct QuorAtomicIntCell;
struct QuorAtomicPtrCell;

// Null when memory is exhausted.
QuorAtomicIntCell* quor_atomic_int_create(std::int64_t initial);
void quor_atomic_int_destroy(QuorAtomicIntCell* cell);
std::int64_t quor_atomic_int_load(const QuorAtomicIntCell* cell);
void quor_atomic_int_store(QuorAtomicIntCell* cell, std::int64_t value);
// Returns the new value.
std::int64_t quor_atomic_int_add(QuorAtomicIntCell* cell, std::int64_t delta);

QuorAtomicPtrCell* quor_atomic_ptr_create(void* initial);
void quor_atomic_ptr_destroy(QuorAtomicPtrCell* cell);
void* quor_atomic_ptr_load(const QuorAtomicPtrCell* cell);
// Returns the previous pointer.
void* quor_atomic_ptr_exchange(QuorAtomicPtrCell* cell, void* value);

// Stops the program: a cell that cannot be allocated leaves the audio side without its shared
// state, and nothing sensible can run without it.
[[noreturn]] void quorAtomicsAllocationFailed(const char* where);

}  // namespace quor
