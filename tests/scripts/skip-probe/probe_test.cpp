// One case that skips (unless QUOR_PROBE_NO_SKIP; QUOR_PROBE_NEEDS_ROOT: with the reason of a
// check that needs root) and one that passes or fails; with
// QUOR_PROBE_EXIT_AT_END, the process then ends with that status after the skip line, as
// LeakSanitizer does when it finds a leak after main (exit 23) or ThreadSanitizer's
// halt_on_error (66).
#include <gtest/gtest.h>

#ifdef QUOR_PROBE_EXIT_AT_END
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

namespace {
// Registered before the skip report's, so it runs after it, as the sanitizers' checks at exit do.
[[maybe_unused]] const int registered = std::atexit([] {
  std::fflush(stdout);
  ::_exit(QUOR_PROBE_EXIT_AT_END);
});
}  // namespace
#endif

#ifdef QUOR_PROBE_NEEDS_ROOT
#include "tests/support/privileged.h"
TEST(Probe, Skips) { GTEST_SKIP() << quor::testing::kNeedsRoot; }
#elif !defined(QUOR_PROBE_NO_SKIP)
TEST(Probe, Skips) { GTEST_SKIP() << "the probe's reason"; }
#endif
TEST(Probe, Decides) { EXPECT_FALSE(QUOR_PROBE_FAILS); }
