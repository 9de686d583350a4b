/*
 * Keeps a nesting depth for each thread and two counters for the whole process; a note adds to its
 * counter only while the calling thread is inside at least one scope.
 */
#include "QuorAudio/platform/realtime_probe.h"

#include <atomic>

namespace quor::realtime {
namespace {
// A depth, not a flag: leaving an inner scope keeps the thread marked until the outermost one
// ends.
thread_local int depth = 0;
std::atomic<std::int64_t> allocationCount{0};
std::atomic<std::int64_t> lockCount{0};
}  // namespace

bool inCallback() noexcept { return depth > 0; }

CallbackScope::CallbackScope() noexcept { ++depth; }
CallbackScope::~CallbackScope() { --depth; }

void noteAllocation() noexcept {
  if (depth > 0) allocationCount.fetch_add(1, std::memory_order_relaxed);
}
void noteLock() noexcept {
  if (depth > 0) lockCount.fetch_add(1, std::memory_order_relaxed);
}

std::int64_t allocations() noexcept { return allocationCount.load(); }
std::int64_t locks() noexcept { return lockCount.load(); }
void resetCounters() noexcept {
  allocationCount.store(0);
  lockCount.store(0);
}

}  // namespace quor::realtime
