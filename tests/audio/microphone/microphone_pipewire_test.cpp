// The microphone source on a private PipeWire: a tone played into the test microphone arrives as
// 100 ms chunks at its level and pitch.

#include "QuorAudio/microphone/microphone_source.h"
#include "QuorAudio/pipewire/pipewire_audio_platform.h"
#include "core/async/task.h"
#include "tests/audio/pipewire/pipewire_test_support.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::pumpUntil;

[[maybe_unused]] const bool kReexecuted = test::reexecInsidePrivatePipeWire(QUOR_PIPEWIRE_SCRIPT);

TEST(MicrophoneOnPipeWire, AToneArrivesAsChunks) {
  auto platform = openPipeWireAudioPlatform();
  ASSERT_TRUE(platform.has_value());
  std::shared_ptr<AudioPlatform> shared = std::move(*platform);
  MicrophoneSource source(shared);

  std::vector<AudioChunk> chunks;
  bool started = false;
  bool failed = false;
  auto reader = TaskHandle::start([&](CancellationToken token) -> QCoro::Task<void> {
    auto starting = source.start();
    auto outcome = co_await std::move(starting);
    if (!outcome) {
      failed = true;
      co_return;
    }
    started = true;
    AudioEventStream stream = std::move(*outcome);
    while (auto event = co_await stream.next(token)) {
      if (const auto* c = std::get_if<AudioEvent::Chunk>(&event->value)) chunks.push_back(c->chunk);
    }
  });
  ASSERT_TRUE(pumpUntil([&] { return started || failed; }));
  ASSERT_TRUE(started);

  QTemporaryDir dir;
  test::Child player(
      {"pw-play", test::writeToneWav(dir, u"tone.wav"_qs, 500, 0.5, 30).toStdString()});
  // A playback stream cannot target a source; link it into the test microphone by hand.
  bool left = false;
  bool right = false;
  ASSERT_TRUE(pumpUntil(
      [&] {
        left = left ||
               std::system("pw-link pw-play:output_FL quor-test-mic:input_FL >/dev/null 2>&1") == 0;
        right =
            right ||
            std::system("pw-link pw-play:output_FR quor-test-mic:input_FR >/dev/null 2>&1") == 0;
        return left && right;
      },
      10s));
  // Three loud chunks in a row: the middle one is all tone.
  const auto loud = [&](std::size_t fromEnd) {
    return chunks.size() > fromEnd && chunks[chunks.size() - 1 - fromEnd].rms > 0.3f;
  };
  ASSERT_TRUE(pumpUntil([&] { return loud(0) && loud(1) && loud(2); }, 15s));
  for (const auto& chunk : chunks) EXPECT_EQ(chunk.pcm.size(), 3200);
  const AudioChunk& tone = chunks[chunks.size() - 2];
  EXPECT_NEAR(tone.rms, 0.5 / std::sqrt(2.0), 0.04);
  EXPECT_NEAR(test::crossingsPerSecond(tone.pcm), 1000, 40);

  auto stopping = TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
    auto s = source.stop();
    co_await std::move(s);
  });
  ASSERT_TRUE(pumpUntil([&] { return stopping.isFinished() && reader.isFinished(); }));
}

}  // namespace
}  // namespace quor
