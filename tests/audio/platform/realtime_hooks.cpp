// Counts allocations and mutex locks made on threads inside a real-time callback. Linked only into
// test programs that are not sanitised (the sanitisers own the allocator).

#include "QuorAudio/platform/realtime_probe.h"

#include <pthread.h>

#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
// The C library's own lock, bound by version: the unversioned name is the hook below.
int quor_libc_mutex_lock(pthread_mutex_t*);
__asm__(".symver quor_libc_mutex_lock,__pthread_mutex_lock@GLIBC_2.2.5");

void* malloc(size_t size) {
  quor::realtime::noteAllocation();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  quor::realtime::noteAllocation();
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
  quor::realtime::noteAllocation();
  return __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size) {
  quor::realtime::noteAllocation();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  quor::realtime::noteAllocation();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  quor::realtime::noteAllocation();
  *out = __libc_memalign(alignment, size);
  return *out ? 0 : ENOMEM;
}
void free(void* pointer) { __libc_free(pointer); }

int pthread_mutex_lock(pthread_mutex_t* mutex) {
  quor::realtime::noteLock();
  return quor_libc_mutex_lock(mutex);
}
}
