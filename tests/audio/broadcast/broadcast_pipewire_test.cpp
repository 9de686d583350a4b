// The whole broadcast path on a private PipeWire: pw-play plays a tone, the capture helper
// (quor-broadcast-uplink, a process of its own) hears it through the system tap and sends it
// over the socket, and the broadcast source delivers it as 100 ms chunks.

#include "QuorAudio/broadcast/broadcast_audio_source.h"
#include "tests/audio/broadcast/broadcast_test_support.h"
#include "tests/audio/pipewire/pipewire_test_support.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <cmath>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::pumpUntil;

[[maybe_unused]] const bool kReexecuted = test::reexecInsidePrivatePipeWire(QUOR_PIPEWIRE_SCRIPT);

struct Capture {
  // The picker is made for the capture's socket path.
  explicit Capture(
      const std::function<BroadcastAudioSource::TriggerPicker(const QString&)>& picker) {
    auto [stream, continuation] = AsyncStream<AppActivity>::make();
    activity = std::make_shared<AsyncStream<AppActivity>>(std::move(stream));
    // The picker covers the window at once.
    continuation.yield(AppActivity::resignedActive);
    activityContinuation = continuation;
    source = std::make_unique<BroadcastAudioSource>(path, picker(path),
                                                    [this] { return std::move(*activity); });
  }
  ~Capture() {
    reader.cancel();
    starting.cancel();
    source.reset();
    testing::drainEvents();
  }

  bool start() {
    starting = TaskHandle::start([this](CancellationToken) -> QCoro::Task<void> {
      auto started = source->start();
      auto outcome = co_await std::move(started);
      if (outcome) {
        audio = std::make_shared<AudioEventStream>(std::move(*outcome));
        reader = test::collect(*audio, events);
      } else {
        error = outcome.error();
      }
      done = true;
    });
    return pumpUntil([&] { return done; }, 15s) && !error;
  }
  void stop() {
    auto stopping = TaskHandle::start([this](CancellationToken) -> QCoro::Task<void> {
      auto s = source->stop();
      co_await std::move(s);
    });
    pumpUntil([&] { return stopping.isFinished(); });
  }
  std::vector<AudioChunk> chunks() const {
    std::vector<AudioChunk> out;
    for (const auto& e : events->values) {
      if (const auto* c = std::get_if<AudioEvent::Chunk>(&e.value)) out.push_back(c->chunk);
    }
    return out;
  }

  QTemporaryDir dir;
  QString path = dir.filePath(u"broadcast.sock"_qs);
  std::shared_ptr<AsyncStream<AppActivity>> activity;
  AsyncStream<AppActivity>::Continuation activityContinuation;
  std::unique_ptr<BroadcastAudioSource> source;
  TaskHandle starting;
  bool done = false;
  std::optional<AudioError> error;
  std::shared_ptr<AudioEventStream> audio;
  std::shared_ptr<test::Collected<AudioEvent>> events =
      std::make_shared<test::Collected<AudioEvent>>();
  TaskHandle reader;
};

TEST(BroadcastOnPipeWire, AToneReachesTheSourceAsChunks) {
  testing::LogCapture log;
  QTemporaryDir tones;
  const QString tone = test::writeToneWav(tones, u"tone.wav"_qs, 440, 0.5, 30);
  test::Child player({"pw-play", tone.toStdString()});
  Capture capture([](const QString& path) {
    return startingBroadcastHelper(QStringLiteral(QUOR_BROADCAST_HELPER), path);
  });
  ASSERT_TRUE(capture.start()) << (capture.error ? toString(*capture.error).toStdString() : "");
  // The tone, not silence: loud enough and at its pitch.
  // Three loud chunks in a row: the middle one is all tone. A loaded machine can make the private
  // server skip a cycle inside one chunk, so the tone is awaited until a whole chunk of it arrives;
  // a path that mangled every chunk would never get there.
  ASSERT_TRUE(pumpUntil(
      [&] {
        const auto chunks = capture.chunks();
        const auto n = chunks.size();
        return n >= 20 && chunks[n - 1].rms > 0.2f && chunks[n - 2].rms > 0.2f &&
               chunks[n - 3].rms > 0.2f &&
               std::abs(test::crossingsPerSecond(chunks[n - 2].pcm) - 880) <= 40;
      },
      15s));
  const auto chunks = capture.chunks();
  for (const auto& chunk : chunks) {
    EXPECT_EQ(chunk.pcm.size(), 3200);
    EXPECT_EQ(chunk.durationMs, 100);
  }
  const AudioChunk& loud = chunks[chunks.size() - 2];
  EXPECT_NEAR(loud.rms, 0.5 / std::sqrt(2.0), 0.08);
  EXPECT_NEAR(test::crossingsPerSecond(loud.pcm), 880, 40);
  EXPECT_GE(log.count(u"broadcast_connected"_qs), 1);

  // Stopping tells the helper, which then ends on its own.
  capture.stop();
  ASSERT_TRUE(pumpUntil([&] { return capture.events->ended; }));
  EXPECT_EQ(log.count(u"broadcast_end reason=stop"_qs), 1);
}

TEST(BroadcastOnPipeWire, TheHelpersOwnEndIsTheUsersStop) {
  testing::LogCapture log;
  std::unique_ptr<test::ShellPeer> helper;
  Capture capture([&helper](const QString& path) -> BroadcastAudioSource::TriggerPicker {
    return [&helper, path] {
      helper =
          std::make_unique<test::ShellPeer>(std::string(QUOR_BROADCAST_HELPER) +
                                            " --seconds 1.5 --socket '" + path.toStdString() + "'");
      return true;
    };
  });
  ASSERT_TRUE(capture.start());
  ASSERT_TRUE(pumpUntil([&] { return capture.events->ended; }, 15s));
  ASSERT_FALSE(capture.events->values.empty());
  EXPECT_EQ(capture.events->values.back(), AudioEvent{AudioEvent::StoppedByUser{}});
  EXPECT_EQ(log.count(u"broadcast_end reason=user"_qs), 1);
  EXPECT_EQ(helper->wait(), 0);
}

}  // namespace
}  // namespace quor
