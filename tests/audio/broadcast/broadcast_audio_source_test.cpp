// The broadcast source over a real server and socket: a helper played by this test connects with
// UnixSocket, the wait's deadlines run on a manual clock.

#include "QuorAudio/broadcast/broadcast_audio_source.h"
#include "QuorAudio/pcm/unix_socket.h"
#include "tests/audio/broadcast/broadcast_test_support.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <thread>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::pumpUntil;
using Verdict = BroadcastWaitPolicy::Verdict;

const AudioError kCancelled = AudioError::captureFailed(u"the capture start was cancelled"_qs);

QByteArray frames(std::initializer_list<BroadcastFrame> list) {
  QByteArray out;
  for (const auto& frame : list) out += BroadcastWire::encode(frame);
  return out;
}

// The helper's side of the socket, played from the test.
struct Helper {
  // The server may not be listening yet, so a failed connect is tried again after 10 ms, at most
  // 100 times, which is about a second of sleep. If none succeeds, descriptor stays -1.
  explicit Helper(const QString& path) {
    for (int i = 0; i < 100 && descriptor < 0; ++i) {
      if (auto d = UnixSocket::connect(path)) {
        descriptor = *d;
      } else {
        std::this_thread::sleep_for(10ms);
      }
    }
  }
  ~Helper() { UnixSocket::close(descriptor); }
  void send(std::initializer_list<BroadcastFrame> list) const {
    UnixSocket::send(descriptor, frames(list));
  }
  // What the application has sent, read for a while.
  std::vector<BroadcastFrame> received(std::chrono::milliseconds wait = 300ms) {
    // This deadline runs on the real clock, since a real socket is read; the manual clock stands
    // still meanwhile. A receive that brings neither bytes nor a close just leads to the next try.
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
      auto got = UnixSocket::receive(descriptor, 20ms);
      if (auto* bytes = std::get_if<UnixSocket::Received::Bytes>(&got.value)) {
        decoder.append(bytes->data);
      } else if (std::holds_alternative<UnixSocket::Received::Closed>(got.value)) {
        closed = true;
        break;
      }
    }
    std::vector<BroadcastFrame> out;
    while (auto next = decoder.next()) {
      if (!*next) break;
      out.push_back(**next);
    }
    return out;
  }
  int descriptor = -1;
  bool closed = false;
  BroadcastFrameDecoder decoder;
};

struct Rig {
  explicit Rig(bool pickerShows = true, std::optional<QString> socket = std::nullopt)
      : path(socket.value_or(dir.filePath(u"b.sock"_qs))) {
    auto [stream, continuation] = AsyncStream<AppActivity>::make();
    activityStream = std::make_shared<AsyncStream<AppActivity>>(std::move(stream));
    activity = continuation;
    source = std::make_unique<BroadcastAudioSource>(
        socket.has_value() && socket->isEmpty() ? std::nullopt : std::optional(path),
        [this, pickerShows] {
          ++pickerCalls;
          return pickerShows;
        },
        [this] { return std::move(*activityStream); }, BroadcastTimings::production(), clock);
  }
  // The order matters: the tasks use this rig and its source, so they are cancelled before the
  // source goes, and the loop is drained while the clock and the other members still exist.
  ~Rig() {
    reader.cancel();
    starting.cancel();
    source.reset();
    testing::drainEvents();
  }

  // Starts and keeps the outcome; the audio, once connected, is collected.
  void start() {
    result.reset();
    // Numbers the starts. After a second start, starts is 2 while the first task still holds 1, so
    // its late outcome is thrown away instead of filling the second one's result.
    const int generation = ++starts;
    starting = TaskHandle::start([this, generation](CancellationToken) -> QCoro::Task<void> {
      auto started = source->start();
      auto outcome = co_await std::move(started);
      // An earlier start that a later one ended reports nothing here.
      if (generation != starts) co_return;
      if (outcome) {
        audio = std::make_shared<AudioEventStream>(std::move(*outcome));
        events = std::make_shared<test::Collected<AudioEvent>>();
        reader = test::collect(*audio, events);
        result = std::optional<AudioError>();
      } else {
        result = std::optional<AudioError>(outcome.error());
      }
    });
  }
  bool settled() {
    return pumpUntil([&] { return result.has_value(); }, 5s);
  }
  // Gives nullopt for a start that succeeded and also for one still pending, so it means something
  // only after settled() is true.
  std::optional<AudioError> error() const { return result ? *result : std::nullopt; }
  void tell(AppActivity what) {
    activity.yield(what);
    // Draining lets the source take in the change before the test moves the clock; otherwise a
    // change at 2 s might be seen at a later time.
    testing::drainEvents();
  }
  // Moves the manual clock and lets the run see it.
  void advance(Duration by) {
    clock.advance(by);
    testing::drainEvents();
  }
  void stop() {
    auto stopping = TaskHandle::start([this](CancellationToken) -> QCoro::Task<void> {
      auto s = source->stop();
      co_await std::move(s);
    });
    pumpUntil([&] { return stopping.isFinished(); });
  }
  bool waitForServer() {
    return pumpUntil([&] { return QFileInfo::exists(path); }, 2s);
  }

  // Declared before path, whose default is built from it: members are initialised in declaration
  // order.
  QTemporaryDir dir;
  QString path;
  ManualClock clock;
  int pickerCalls = 0;
  int starts = 0;
  std::shared_ptr<AsyncStream<AppActivity>> activityStream;
  AsyncStream<AppActivity>::Continuation activity;
  std::unique_ptr<BroadcastAudioSource> source;
  TaskHandle starting;
  // Two layers: the outer optional is empty while the start is pending; the inner one is empty
  // when it succeeded and holds the error when it failed.
  std::optional<std::optional<AudioError>> result;
  std::shared_ptr<AudioEventStream> audio;
  std::shared_ptr<test::Collected<AudioEvent>> events;
  TaskHandle reader;
};

// The arguments are now, the start, when the application left and when it came back. Three limits
// show: 10 s after the start if it never left, 3 s after its return, and 120 s after the start
// while it stays away.
TEST(BroadcastWaitPolicy, Table) {
  const Instant t0{};
  const BroadcastTimings timings;
  auto at = [&](Duration d) { return t0 + d; };
  // Never left the foreground.
  EXPECT_EQ(BroadcastWaitPolicy::verdict(at(9999ms), t0, {}, {}, timings),
            Verdict::keepWaiting(at(10s)));
  EXPECT_EQ(BroadcastWaitPolicy::verdict(at(10s), t0, {}, {}, timings), Verdict::unavailable());
  // Left at 2 s, back at 5 s: 3 s of grace.
  EXPECT_EQ(BroadcastWaitPolicy::verdict(at(7s), t0, at(2s), at(5s), timings),
            Verdict::keepWaiting(at(8s)));
  // The return at 5 s plus 3 s gives 8 s, earlier than the 10 s limit. Having left also turns the
  // outcome from unavailable to permissionDenied.
  EXPECT_EQ(BroadcastWaitPolicy::verdict(at(8s), t0, at(2s), at(5s), timings),
            Verdict::permissionDenied());
  // Left and never back: the ceiling.
  EXPECT_EQ(BroadcastWaitPolicy::verdict(at(20s), t0, at(2s), {}, timings),
            Verdict::keepWaiting(at(120s)));
  EXPECT_EQ(BroadcastWaitPolicy::verdict(at(120s), t0, at(2s), {}, timings),
            Verdict::permissionDenied());
  // Only whether the application left counts, not when.
  EXPECT_EQ(BroadcastWaitPolicy::verdict(at(50s), t0, at(40s), {}, timings),
            Verdict::keepWaiting(at(120s)));
}

// In these rows a true first flag rules everything out. With 26 the last flag decides for
// broadcast. With 27 the third flag picks the way: false leaves it to the fourth flag for
// screenCapture, true to the last for broadcast, with no falling back from one to the other.
TEST(SystemAudioBackend, Choose) {
  using B = SystemAudioBackend;
  using SystemAudioBackendRule::choose;
  EXPECT_EQ(choose(true, 27, true, true, true), B::none);
  EXPECT_EQ(choose(false, 26, false, true, false), B::none);
  EXPECT_EQ(choose(false, 26, false, false, true), B::broadcast);
  EXPECT_EQ(choose(false, 27, false, true, true), B::screenCapture);
  EXPECT_EQ(choose(false, 27, false, false, true), B::none);
  EXPECT_EQ(choose(false, 27, true, true, true), B::broadcast);
  EXPECT_EQ(choose(false, 27, true, true, false), B::none);
}

TEST(BroadcastAudioSource, StartFailuresBeforeTheHelper) {
  {
    testing::LogCapture log;
    Rig rig(true, QString());
    rig.start();
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.error(), AudioError::configuration(u"broadcast_socket"_qs));
    EXPECT_EQ(log.count(u"broadcast_end reason=socket"_qs), 1);
    // The missing path is found before the user is asked for anything: the picker is not called.
    EXPECT_EQ(rig.pickerCalls, 0);
  }
  {
    testing::LogCapture log;
    Rig rig(true, u"/nonexistent-folder/b.sock"_qs);
    rig.start();
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.error(), AudioError::configuration(u"broadcast_socket"_qs));
    EXPECT_EQ(log.count(u"broadcast_end reason=socket"_qs), 1);
  }
  {
    testing::LogCapture log;
    Rig rig(false);
    rig.start();
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.error(), AudioError::unavailable());
    EXPECT_EQ(log.count(u"broadcast_picker_no_button"_qs), 1);
    EXPECT_EQ(log.count(u"broadcast_end reason=unavailable"_qs), 1);
    EXPECT_FALSE(QFileInfo::exists(rig.path));
  }
}

TEST(BroadcastAudioSource, WaitsWithinItsLimits) {
  {
    Rig rig;
    rig.start();
    rig.advance(9999ms);
    EXPECT_FALSE(rig.result.has_value());
    rig.advance(1ms);
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.error(), AudioError::unavailable());
  }
  {
    testing::LogCapture log;
    Rig rig;
    rig.start();
    rig.advance(2s);
    rig.tell(AppActivity::resignedActive);
    rig.tell(AppActivity::resignedActive);
    rig.advance(3s);
    rig.tell(AppActivity::becameActive);
    rig.advance(1s);
    rig.tell(AppActivity::becameActive);  // does not move the grace
    // The clock reaches 2 + 3 + 1 + 1.999 = 7.999 s, just short of the grace's end at 8 s. Had the
    // second becameActive at 6 s restarted the grace, its end would have moved to 9 s and the next
    // step would not settle the start.
    rig.advance(1999ms);
    EXPECT_FALSE(rig.result.has_value());
    rig.advance(1ms);
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.error(), AudioError::permissionDenied());
    EXPECT_EQ(log.count(u"broadcast_end reason=timeout"_qs), 1);
  }
  {
    Rig rig;
    rig.start();
    rig.advance(2s);
    rig.tell(AppActivity::resignedActive);
    // 2 s plus 117.999 s is 119.999 s, 1 ms below the ceiling, which counts from the start and not
    // from the moment of leaving.
    rig.advance(117999ms);
    EXPECT_FALSE(rig.result.has_value());
    rig.advance(1ms);
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.error(), AudioError::permissionDenied());
  }
}

TEST(BroadcastAudioSource, AHelloWithinTheGraceConnects) {
  Rig rig;
  rig.start();
  rig.advance(2s);
  rig.tell(AppActivity::resignedActive);
  rig.advance(3s);
  rig.tell(AppActivity::becameActive);
  rig.advance(2s);
  ASSERT_TRUE(rig.waitForServer());
  Helper helper(rig.path);
  // Audio before hello is dropped.
  helper.send({BroadcastFrame::pcm(QByteArray(3200, '\x01')), BroadcastFrame::hello(1),
               BroadcastFrame::pcm(QByteArray(3200, '\x02'))});
  ASSERT_TRUE(rig.settled());
  EXPECT_EQ(rig.error(), std::nullopt);
  ASSERT_TRUE(pumpUntil([&] { return !rig.events->values.empty(); }));
  const auto* chunk = std::get_if<AudioEvent::Chunk>(&rig.events->values[0].value);
  ASSERT_NE(chunk, nullptr);
  // The fill byte tells the two blocks apart: 0x02 is the one sent after hello. Its 3200 bytes are
  // 1600 two-byte samples, or 100 ms.
  EXPECT_EQ(chunk->chunk.pcm, QByteArray(3200, '\x02'));
  EXPECT_EQ(chunk->chunk.durationMs, 100);
  // The grace's end no longer matters.
  rig.advance(1s);
  // The clock stands at 8 s, where the wait would have been refused; a timer left over from it
  // would end the capture here.
  EXPECT_FALSE(rig.events->ended);
}

TEST(BroadcastAudioSource, EndsTheWaitOnTheHelpersWord) {
  struct Row {
    std::vector<BroadcastFrame> frames;
    bool closeAfter;
    AudioError error;
    QString reason;
  };
  const Row rows[] = {
      {{BroadcastFrame::hello(2)},
       false,
       AudioError::configuration(u"broadcast_version"_qs),
       u"version"_qs},
      {{BroadcastFrame::bye(BroadcastByeReason::user)},
       false,
       AudioError::unavailable(),
       u"user"_qs},
      {{}, true, AudioError::unavailable(), u"lost"_qs},
  };
  for (const Row& row : rows) {
    testing::LogCapture log;
    Rig rig;
    rig.start();
    ASSERT_TRUE(rig.waitForServer());
    {
      Helper helper(rig.path);
      for (const auto& f : row.frames) helper.send({f});
      // The helper stays connected until the start has settled, so the end must come from the
      // frame; closing sooner could be taken for a lost helper. The last row does want that, and
      // leaves the scope at once.
      if (!row.closeAfter) {
        ASSERT_TRUE(rig.settled());
      }
    }
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.error(), row.error);
    EXPECT_EQ(log.count(u"broadcast_end reason="_qs + row.reason), 1)
        << log.all().join(u'\n').toStdString();
  }
}

TEST(BroadcastAudioSource, StopDuringTheWaitCancelsTheStartOnce) {
  testing::LogCapture log;
  Rig rig;
  rig.start();
  rig.advance(1s);
  rig.stop();
  ASSERT_TRUE(rig.settled());
  EXPECT_EQ(rig.error(), kCancelled);
  testing::drainEvents();
  EXPECT_EQ(log.count(u"broadcast_end reason=cancel"_qs), 1) << log.all().join(u'\n').toStdString();
  EXPECT_FALSE(QFileInfo::exists(rig.path));
}

TEST(BroadcastAudioSource, RunsAndEndsAsTheHelperSays) {
  struct Row {
    std::optional<BroadcastFrame> last;  // none: the helper closes without bye
    AudioEvent event;
    QString reason;
  };
  // Each row ends a running capture in its own way. The last one sends a pcm frame of 3 bytes, an
  // odd length that cannot hold whole two-byte samples.
  const Row rows[] = {
      {BroadcastFrame::bye(BroadcastByeReason::user), {AudioEvent::StoppedByUser{}}, u"user"_qs},
      {BroadcastFrame::bye(BroadcastByeReason::error),
       {AudioEvent::Failed{AudioError::captureFailed(u"broadcast_extension"_qs)}},
       u"error"_qs},
      {std::nullopt, {AudioEvent::SourceLost{}}, u"lost"_qs},
      {BroadcastFrame::pcm(QByteArray(3, 'x')),
       {AudioEvent::Failed{AudioError::captureFailed(u"broadcast_frame"_qs)}},
       u"frame"_qs},
  };
  for (const Row& row : rows) {
    testing::LogCapture log;
    Rig rig;
    rig.start();
    ASSERT_TRUE(rig.waitForServer());
    {
      Helper helper(rig.path);
      helper.send({BroadcastFrame::hello(1), BroadcastFrame::pcm(QByteArray(32000, '\x03')),
                   BroadcastFrame::footprint(99)});
      ASSERT_TRUE(rig.settled());
      ASSERT_EQ(rig.error(), std::nullopt);
      // One second of audio in one frame arrives as ten chunks of 1600 samples.
      ASSERT_TRUE(pumpUntil([&] { return rig.events->values.size() >= 10; }));
      // Sent only after ten chunks are in, so the ending comes after the audio. Without a last
      // frame, leaving this scope closes the socket, and that makes the end.
      if (row.last) helper.send({*row.last});
    }
    ASSERT_TRUE(pumpUntil([&] { return rig.events->ended; }));
    // 32000 bytes make ten chunks of 3200, and the ending adds one. The footprint frame shows up
    // in the log only, not among the events.
    ASSERT_EQ(rig.events->values.size(), 11u);
    for (int i = 0; i < 10; ++i) {
      const auto* chunk = std::get_if<AudioEvent::Chunk>(&rig.events->values[i].value);
      ASSERT_NE(chunk, nullptr);
      EXPECT_EQ(chunk->chunk.pcm.size(), 3200);
    }
    EXPECT_EQ(rig.events->values.back(), row.event);
    EXPECT_EQ(log.count(u"broadcast_connected"_qs), 1);
    EXPECT_EQ(log.count(u"broadcast_footprint_kb=99"_qs), 1);
    EXPECT_EQ(log.count(u"broadcast_end reason="_qs + row.reason), 1);
  }
}

TEST(BroadcastAudioSource, HeartbeatsWhileRunningAndStopsTheHelper) {
  testing::LogCapture log;
  Rig rig;
  rig.start();
  ASSERT_TRUE(rig.waitForServer());
  Helper helper(rig.path);
  helper.send({BroadcastFrame::hello(1)});
  ASSERT_TRUE(rig.settled());
  // A heartbeat is due every second of the manual clock: none at 999 ms, one at 1 s, the next at 2
  // s. The footprint frame in between changes nothing in that.
  rig.advance(999ms);
  EXPECT_TRUE(helper.received(100ms).empty());
  rig.advance(1ms);
  helper.send({BroadcastFrame::footprint(1)});
  rig.advance(1s);
  EXPECT_EQ(helper.received(), (std::vector<BroadcastFrame>{BroadcastFrame::heartbeat(),
                                                            BroadcastFrame::heartbeat()}));
  rig.stop();
  EXPECT_EQ(helper.received(), std::vector<BroadcastFrame>{BroadcastFrame::stop()});
  EXPECT_TRUE(helper.closed || helper.received().empty());
  ASSERT_TRUE(pumpUntil([&] { return rig.events->ended; }));
  // A stop asked for by the application adds no event; the stream simply ends, unlike the helper's
  // own endings.
  EXPECT_TRUE(rig.events->values.empty());
  EXPECT_EQ(log.count(u"broadcast_end reason=stop"_qs), 1);
}

// A helper that hangs without closing ends the capture instead of leaving it silent for ever.
TEST(BroadcastAudioSource, AHelperThatGoesSilentIsLost) {
  testing::LogCapture log;
  Rig rig;
  rig.start();
  ASSERT_TRUE(rig.waitForServer());
  Helper helper(rig.path);
  helper.send({BroadcastFrame::hello(1)});
  ASSERT_TRUE(rig.settled());
  rig.advance(3s);
  helper.send({BroadcastFrame::pcm(QByteArray(3200, 0))});
  // The chunk has to arrive before the clock moves on, since the socket works in real time and the
  // silence is counted from the last frame.
  ASSERT_TRUE(pumpUntil([&] { return rig.events->values.size() == 1; }));
  rig.advance(4s);
  EXPECT_FALSE(rig.events->ended);
  // Five seconds without a frame is the limit. The frame came at 3 s, so 7 s is still fine and 8 s
  // is not; counted from hello, the capture would already have ended at 5 s.
  rig.advance(1s);
  ASSERT_TRUE(pumpUntil([&] { return rig.events->ended; }));
  EXPECT_EQ(rig.events->values.back(), AudioEvent{AudioEvent::SourceLost{}});
  EXPECT_EQ(log.count(u"broadcast_end reason=stalled"_qs), 1);
}

TEST(BroadcastAudioSource, ASecondStartEndsTheFirst) {
  {
    testing::LogCapture log;
    Rig rig;
    rig.start();
    rig.advance(1s);
    auto first = std::move(rig.starting);
    rig.start();
    // Without this wait the helper might connect to the first start's socket, which uses the same
    // path.
    ASSERT_TRUE(pumpUntil([&] { return log.count(u"broadcast_end reason=cancel"_qs) == 1; }));
    ASSERT_TRUE(rig.waitForServer());
    Helper helper(rig.path);
    helper.send({BroadcastFrame::hello(1)});
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.error(), std::nullopt);
    EXPECT_EQ(rig.pickerCalls, 2);
  }
  {
    testing::LogCapture log;
    Rig rig;
    rig.start();
    ASSERT_TRUE(rig.waitForServer());
    Helper helper(rig.path);
    helper.send({BroadcastFrame::hello(1)});
    ASSERT_TRUE(rig.settled());
    auto firstEvents = rig.events;
    rig.start();
    ASSERT_TRUE(pumpUntil([&] { return firstEvents->ended; }));
    // A capture already running ends as stop and its helper is told so; a start still waiting, as
    // in the block above, ends as cancel.
    EXPECT_EQ(log.count(u"broadcast_end reason=stop"_qs), 1);
    EXPECT_EQ(helper.received(), std::vector<BroadcastFrame>{BroadcastFrame::stop()});
  }
}

}  // namespace
}  // namespace quor
