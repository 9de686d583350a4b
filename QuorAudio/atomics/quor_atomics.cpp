/*
 * Keeps one 64-bit integer or one pointer in a heap cell whose type is opaque to callers, so they
 * never handle std::atomic themselves. Create hands out the cell, the load, store, add and
 * exchange calls work on it, and destroy frees it.
 */
#include "QuorAudio/atomics/quor_atomics.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace quor {

struct QuorAtomicIntCell {
  std::atomic<std::int64_t> value;
};
struct QuorAtomicPtrCell {
  std::atomic<void*> value;
};

// Fails the build on a platform where these atomics would need a lock, which could block a
// real-time thread.
static_assert(std::atomic<std::int64_t>::is_always_lock_free);
static_assert(std::atomic<void*>::is_always_lock_free);

QuorAtomicIntCell* quor_atomic_int_create(std::int64_t initial) {
  return new (std::nothrow) QuorAtomicIntCell{initial};
}

void quor_atomic_int_destroy(QuorAtomicIntCell* cell) { delete cell; }

std::int64_t quor_atomic_int_load(const QuorAtomicIntCell* cell) {
  return cell->value.load(std::memory_order_seq_cst);
}

void quor_atomic_int_store(QuorAtomicIntCell* cell, std::int64_t value) {
  cell->value.store(value, std::memory_order_seq_cst);
}

std::int64_t quor_atomic_int_add(QuorAtomicIntCell* cell, std::int64_t delta) {
  // fetch_add returns the value before the addition, so delta is added again for the result: a
  // cell at 5 with delta 3 holds 8 and returns 8.
  return cell->value.fetch_add(delta, std::memory_order_seq_cst) + delta;
}

QuorAtomicPtrCell* quor_atomic_ptr_create(void* initial) {
  return new (std::nothrow) QuorAtomicPtrCell{initial};
}

void quor_atomic_ptr_destroy(QuorAtomicPtrCell* cell) { delete cell; }

void* quor_atomic_ptr_load(const QuorAtomicPtrCell* cell) {
  return cell->value.load(std::memory_order_seq_cst);
}

void* quor_atomic_ptr_exchange(QuorAtomicPtrCell* cell, void* value) {
  return cell->value.exchange(value, std::memory_order_seq_cst);
}

void quorAtomicsAllocationFailed(const char* where) {
  std::fprintf(stderr, "%s: QuorAtomics allocation failed\n", where);
  std::abort();
}

}  // namespace quor
