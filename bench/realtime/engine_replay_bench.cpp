// A whole session through the live-session engine, fed by the replay of the bundled preview
// conversation without pauses: command queue, reducer, connection task, assembler and the update
// stream, from start to the ended state. Reports the time per session and per update.

#include "QuorRealtime/engine/live_session_engine.h"
#include "QuorRealtime/replay/replay_channel.h"
#include "core/async/clock.h"
#include "core/async/task.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <memory>

namespace {

using namespace quor;

// Opens at once and delivers nothing: the recording supplies the whole transcript.
class QuietSource final : public AudioSource {
 public:
  AudioSourceKind kind() const override { return AudioSourceKind::microphone; }
  QCoro::Task<std::expected<AudioEventStream, AudioError>> start() override {
    auto [stream, continuation] = AudioEventStream::make();
    continuation_ = continuation;
    co_return std::move(stream);
  }
  QCoro::Task<void> stop() override {
    continuation_.finish();
    co_return;
  }

 private:
  AudioEventStream::Continuation continuation_;
};

class FixedCredentials final : public SessionCredentialProviding {
 public:
  QCoro::Task<std::expected<SessionCredential, CredentialError>> credential(
      SessionRequest) override {
    co_return SessionCredential{QUrl(QStringLiteral("wss://replay.invalid/")),
                                QStringLiteral("replay"), std::nullopt};
  }
};

struct Progress {
  bool sawLive = false;
  bool stopped = false;
  bool ended = false;
  std::int64_t updates = 0;
};

QCoro::Task<void> follow(LiveSessionEngine* engine, std::shared_ptr<Progress> progress,
                         CancellationToken token) {
  while (auto update = co_await engine->updates().next(token)) {
    ++progress->updates;
    const auto* s = std::get_if<SessionUpdate::State>(&update->value);
    if (!s) continue;
    if (s->state.is<SessionState::Live>()) {
      progress->sawLive = true;
    } else if (progress->sawLive && !progress->stopped) {
      progress->stopped = true;
      engine->stop();
    }
    if (s->state.is<SessionState::Ended>() || s->state.is<SessionState::Failed>()) {
      progress->ended = true;
      co_return;
    }
  }
}

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "realtime_engine_replay_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

void BM_EngineReplaysThePreviewSession(benchmark::State& state) {
  application();
  ManualClock clock;
  std::int64_t updates = 0;
  for (auto _ : state) {
    auto channel = std::make_shared<ReplayChannel>(ReplayChannel::previewRecordingUrl(),
                                                   Duration::zero(), clock);
    LiveSessionEngine engine(
        channel, SessionPolicy::desktop(), [] { return AsyncStream<LiveSessionEngine::Tick>(); },
        LiveSessionEngine::sleepOn(clock), clock);
    auto progress = std::make_shared<Progress>();
    TaskHandle reader = TaskHandle::start([engine = &engine, progress](CancellationToken token) {
      return follow(engine, progress, std::move(token));
    });
    engine.start(SessionRequest(LanguagePair{SourceLanguage::automatic(), LanguageCode("vi")},
                                TranslationMode::subtitles),
                 std::make_shared<QuietSource>(), std::make_shared<FixedCredentials>());
    while (!progress->ended) QCoreApplication::processEvents(QEventLoop::AllEvents);
    updates += progress->updates;
    reader.cancel();
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  state.counters["updates_per_session"] =
      benchmark::Counter(static_cast<double>(updates) / static_cast<double>(state.iterations()));
  state.counters["updates"] =
      benchmark::Counter(static_cast<double>(updates), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineReplaysThePreviewSession)->Unit(benchmark::kMillisecond);

}  // namespace
