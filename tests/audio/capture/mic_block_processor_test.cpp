/*
 * Sends single 480-sample blocks through the microphone processor and reads back what lands in its
 * output rings. Clock and speaking flag are fixture fields read through lambdas, so tests set the
 * time without waiting. A passed block comes out unchanged, a gated one as zeros of full length.
 */
#include "QuorAudio/capture/mic_block_processor.h"

#include <chrono>
#include <vector>

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace std::chrono_literals;

// A disabled canceller copies the block, so what reaches the rings is the microphone itself.
struct Fixture {
  std::shared_ptr<EchoCanceller> aec = [] {
    auto made = EchoCanceller::create();
    std::shared_ptr<EchoCanceller> aec = std::move(*made);
    aec->disable();
    return aec;
  }();
  std::shared_ptr<SPSCFloatRing> toTap = std::make_shared<SPSCFloatRing>(4800);
  std::shared_ptr<SPSCFloatRing> toThem = std::make_shared<SPSCFloatRing>(4800);
  bool speaking = false;
  Duration now{};
  // The lambdas hold this fixture's address, so it must not be copied or moved.
  MicBlockProcessor processor{aec, toTap, toThem, [this] { return speaking; },
                              [this] { return now; }};
  std::vector<float> block = std::vector<float>(480, 0.25f);

  // What the mixer receives for one block: true when the microphone passed.
  bool passes(float playbackDb, Duration at) {
    now = at;
    // The level is stored in thousandths: -44 dB becomes -44000.
    processor.playbackMilliDb().store(static_cast<std::int64_t>(playbackDb * 1000));
    EXPECT_EQ(processor.process(block.data(), 480), 480);
    std::vector<float> tap(480);
    std::vector<float> them(480);
    EXPECT_EQ(toTap->read(tap), 480);
    EXPECT_EQ(toThem->read(them), 480);
    EXPECT_EQ(tap, them);
    if (tap == block) return true;
    EXPECT_EQ(tap, std::vector<float>(480, 0.0f));
    return false;
  }
};

TEST(MicBlockProcessor, WithoutGatingEveryBlockPasses) {
  Fixture f;
  f.processor.restart(false);
  f.speaking = true;
  EXPECT_TRUE(f.passes(0.0f, 0ms));
  EXPECT_TRUE(f.passes(-10.0f, 10ms));
}

TEST(MicBlockProcessor, GateHoldsForATailAfterPlayback) {
  Fixture f;
  f.processor.restart(true);
  EXPECT_TRUE(f.passes(-120.0f, 0ms));
  EXPECT_FALSE(f.passes(-44.0f, 1000ms));
  // Quiet blocks do not extend the tail: counted from 1000 ms, the gate is still shut at 1300 and
  // open at 1301.
  EXPECT_FALSE(f.passes(-60.0f, 1010ms));
  EXPECT_FALSE(f.passes(-60.0f, 1300ms));
  EXPECT_TRUE(f.passes(-60.0f, 1301ms));
  f.speaking = true;
  EXPECT_FALSE(f.passes(-120.0f, 2000ms));
  f.speaking = false;
  // A restart forgets the activity it saw.
  f.processor.restart(true);
  // Only 10 ms after speech, so without the restart the tail would still hold this block back.
  EXPECT_TRUE(f.passes(-120.0f, 2010ms));
}

TEST(MicBlockProcessor, WithoutAThemRingOnlyTheMixerGetsTheBlock) {
  Fixture f;
  MicBlockProcessor processor{f.aec, f.toTap, nullptr, [] { return false; }, [] { return 0ms; }};
  EXPECT_EQ(processor.process(f.block.data(), 480), 480);
  EXPECT_EQ(f.toTap->count(), 480);
  EXPECT_EQ(f.toThem->count(), 0);
}

}  // namespace
}  // namespace quor
