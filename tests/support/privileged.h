#pragma once

// The checks that need a process of another user (a peer the code under test must turn away) run
// where the suite runs as root, as CI does; elsewhere they skip with this one reason. The test
// command's listing of skips (scripts/test-skips) lets a skipped security check with this reason
// pass a run that is not root, and fails every other skipped security check.

#include <gtest/gtest.h>

#include <unistd.h>

namespace quor::testing {

inline constexpr char kNeedsRoot[] = "needs root: runs a peer as another user";

}  // namespace quor::testing

#define QUOR_SKIP_UNLESS_ROOT() \
  if (::geteuid() != 0) GTEST_SKIP() << ::quor::testing::kNeedsRoot
