#include "QuorAudio/atomics/bounded_blocking_call.h"

#include <sys/prctl.h>

namespace quor {

void BoundedBlockingCall::nameCurrentThread() {
  // The kernel keeps 15 characters of a thread name and truncates the rest.
  prctl(PR_SET_NAME, threadName, 0, 0, 0);
}

}  // namespace quor
