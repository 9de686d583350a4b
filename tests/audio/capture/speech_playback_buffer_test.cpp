/*
 * Plays queued speech through a ring that a render call empties: play() writes samples while there
 * is room and resolves true once the last one has been rendered, and render() adds them to the
 * caller's block. Tests on real time need a RenderThread as the second party, while those on a
 * ManualClock do both sides on one thread and step the polls by hand. A stop, a halt or a
 * cancellation makes a pending play resolve to false. The last test looks only at the starting
 * state of a pair of renderers.
 */
#include "QuorAudio/capture/speech_playback_buffer.h"
#include "QuorAudio/capture/interpreter_renderer.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <QTimer>

namespace quor {
namespace {

using namespace std::chrono_literals;

// Drains the buffer 480 samples every millisecond, like a fast output render thread.
class RenderThread {
 public:
  explicit RenderThread(SpeechPlaybackBuffer& buffer)
      : thread_([this, &buffer] {
          std::vector<float> block(480);
          while (!done_) {
            // render adds to what the block holds, so without this the values would pile up from
            // one pass to the next.
            std::fill(block.begin(), block.end(), 0.0f);
            buffer.render(block);
            std::this_thread::sleep_for(1ms);
          }
        }) {}
  // Declare a RenderThread after its buffer, so that this join comes before the buffer is
  // destroyed.
  ~RenderThread() {
    done_ = true;
    thread_.join();
  }

 private:
  // Declared before thread_ because members are initialised in order and the thread reads the flag
  // as soon as it starts.
  std::atomic<bool> done_ = false;
  std::thread thread_;
};

TEST(SpeechPlaybackBuffer, EmptyPlaySucceedsAtOnceAndHaltedPlayFails) {
  SpeechPlaybackBuffer buffer(1000);
  EXPECT_TRUE(QCoro::waitFor(buffer.play({})));
  EXPECT_FALSE(buffer.isPlaying());
  buffer.halt();
  // Nobody renders yet, so this returns only because a halted play fails without waiting.
  EXPECT_FALSE(QCoro::waitFor(buffer.play({1.0f, 2.0f})));
  EXPECT_FALSE(buffer.isPlaying());
  buffer.resume();
  RenderThread render(buffer);
  EXPECT_TRUE(QCoro::waitFor(buffer.play({1.0f, 2.0f})));
}

TEST(SpeechPlaybackBuffer, LongSpeechStreamsThroughTheRing) {
  SpeechPlaybackBuffer buffer;
  std::vector<float> speech(200000, 0.25f);
  RenderThread render(buffer);
  EXPECT_TRUE(QCoro::waitFor(buffer.play(speech)));
  // Only speech is counted, not whole blocks: 416 blocks of 480 make 199680, and the last block
  // adds just 320.
  EXPECT_EQ(buffer.rendered(), 200000);
  EXPECT_FALSE(buffer.isPlaying());
}

TEST(SpeechPlaybackBuffer, StopEndsThePlayAndDropsQueuedSpeech) {
  SpeechPlaybackBuffer buffer;
  // Nobody renders, so the play would wait for ever without the stop.
  QTimer::singleShot(30, [&buffer] {
    EXPECT_TRUE(buffer.isPlaying());
    buffer.stop();
  });
  // waitFor runs the event loop, which lets the timer above fire while the play is pending.
  EXPECT_FALSE(QCoro::waitFor(buffer.play(std::vector<float>(1000, 0.5f))));
  EXPECT_EQ(buffer.ring().count(), 0);
  EXPECT_FALSE(buffer.isPlaying());
  // Unlike halt, stop does not last: the next play works without a resume.
  RenderThread render(buffer);
  EXPECT_TRUE(QCoro::waitFor(buffer.play(std::vector<float>(1000, 0.5f))));
}

TEST(SpeechPlaybackBuffer, CancellationEndsThePlay) {
  SpeechPlaybackBuffer buffer;
  CancellationSource cancel;
  QTimer::singleShot(20, [&cancel] { cancel.cancel(); });
  EXPECT_FALSE(QCoro::waitFor(buffer.play(std::vector<float>(1000, 0.5f), cancel.token())));
  EXPECT_EQ(buffer.ring().count(), 0);
}

TEST(SpeechPlaybackBuffer, HaltFailsLaterPlaysUntilResume) {
  SpeechPlaybackBuffer buffer;
  QTimer::singleShot(20, [&buffer] { buffer.halt(); });
  EXPECT_FALSE(QCoro::waitFor(buffer.play(std::vector<float>(1000, 0.5f))));
  EXPECT_FALSE(QCoro::waitFor(buffer.play(std::vector<float>(10, 0.5f))));
  buffer.resume();
  RenderThread render(buffer);
  EXPECT_TRUE(QCoro::waitFor(buffer.play(std::vector<float>(10, 0.5f))));
}

// On a manual clock each 5 ms poll is one step: the play tops the ring up as the render side frees
// space, and finishes on the first poll after the last sample was rendered.
TEST(SpeechPlaybackBuffer, PlayTopsTheRingUpOnEachPoll) {
  ManualClock clock;
  SpeechPlaybackBuffer buffer(1000, clock);
  auto play = buffer.play(std::vector<float>(2000, 0.5f));
  // The first fill happens inside the call to play, before the clock has moved.
  EXPECT_EQ(buffer.ring().count(), 1000);
  EXPECT_TRUE(buffer.isPlaying());
  std::vector<float> block(1000);
  EXPECT_EQ(buffer.render(std::span<float>(block).first(480)), 480);
  clock.advance(5ms);
  EXPECT_EQ(buffer.ring().count(), 1000);
  EXPECT_EQ(buffer.render(block), 1000);
  clock.advance(5ms);
  // 1000 samples were queued at first and 480 on the first poll, so 520 of the 2000 were left for
  // this one.
  EXPECT_EQ(buffer.ring().count(), 520);
  EXPECT_EQ(buffer.render(block), 520);
  EXPECT_FALSE(play.isReady());
  clock.advance(5ms);
  ASSERT_TRUE(play.isReady());
  EXPECT_TRUE(QCoro::waitFor(play));
  EXPECT_FALSE(buffer.isPlaying());
}

TEST(SpeechPlaybackBuffer, StopEndsThePlayOnTheNextPoll) {
  ManualClock clock;
  SpeechPlaybackBuffer buffer(1000, clock);
  auto play = buffer.play(std::vector<float>(500, 0.5f));
  buffer.stop();
  EXPECT_EQ(buffer.ring().count(), 0);
  // stop empties the ring at once, but the play notices it only at its next poll.
  EXPECT_FALSE(play.isReady());
  clock.advance(5ms);
  ASSERT_TRUE(play.isReady());
  EXPECT_FALSE(QCoro::waitFor(play));
  EXPECT_FALSE(buffer.isPlaying());
}

TEST(SpeechPlaybackBuffer, RenderAddsOnTopOfTheBlock) {
  SpeechPlaybackBuffer buffer(16);
  const std::vector<float> speech = {0.5f, -0.25f, 0.125f};
  // Writes to the ring directly, so that render is tested without a play.
  ASSERT_EQ(buffer.ring().write(speech), 3);
  std::vector<float> block(480, 0.1f);
  EXPECT_EQ(buffer.render(block), 3);
  EXPECT_FLOAT_EQ(block[0], 0.6f);
  EXPECT_FLOAT_EQ(block[1], -0.15f);
  EXPECT_FLOAT_EQ(block[2], 0.225f);
  EXPECT_EQ(block[3], 0.1f);
  EXPECT_EQ(block[479], 0.1f);
  EXPECT_EQ(buffer.rendered(), 3);
  EXPECT_EQ(buffer.render(block), 0);
  EXPECT_EQ(buffer.rendered(), 3);
}

TEST(SpeechPlaybackBuffer, RenderWalksLargeBlocksInScratchPieces) {
  SpeechPlaybackBuffer buffer(10000);
  ASSERT_EQ(buffer.ring().write(std::vector<float>(9000, 1.0f)), 9000);
  std::vector<float> block(10000, 0.0f);
  EXPECT_EQ(buffer.render(block), 9000);
  // A sample added twice would read 2.0 here, and one skipped at a seam 0.0.
  EXPECT_EQ(block[8999], 1.0f);
  EXPECT_EQ(block[9000], 0.0f);
}

TEST(InterpreterRenderer, StartsAtUnityGainWithNothingQueued) {
  MacCaptureRenderers renderers;
  for (auto* renderer : {&renderers.toMe, &renderers.toThem}) {
    EXPECT_EQ(renderer->gain.load(), 1.0f);
    EXPECT_EQ(renderer->speech.ring().capacity(), 96000);
    EXPECT_EQ(renderer->speech.ring().count(), 0);
    EXPECT_FALSE(renderer->speech.isPlaying());
  }
}

}  // namespace
}  // namespace quor
