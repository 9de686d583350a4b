// One case that skips (unless QUOR_PROBE_NO_SKIP) and one that passes or fails.
#include <gtest/gtest.h>

#ifndef QUOR_PROBE_NO_SKIP
TEST(Probe, Skips) { GTEST_SKIP() << "the probe's reason"; }
#endif
TEST(Probe, Decides) { EXPECT_FALSE(QUOR_PROBE_FAILS); }
