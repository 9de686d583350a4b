#pragma once

// Marks the threads that are inside a real-time callback, so that test hooks on the allocator and
// on mutexes can count what a callback does. Counting is real-time safe (atomics only).

#include <cstdint>

namespace quor::realtime {

// Whether the calling thread is inside a real-time callback.
bool inCallback() noexcept;

// Marks the calling thread for its lifetime; nests.
class CallbackScope {
 public:
  CallbackScope() noexcept;
  ~CallbackScope();
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;
};

// Called by hooks; they count only inside a callback.
void noteAllocation() noexcept;
void noteLock() noexcept;

std::int64_t allocations() noexcept;
std::int64_t locks() noexcept;
void resetCounters() noexcept;

}  // namespace quor::realtime
