// A whole session through the live-session engine, fed by the replay of the bundled preview
// conversation without pauses: command queue, reducer, connection task, assembler and the update
// stream, from start to the ended state, interleaved with the same recording assembled in a
// plain loop: the ratio is what the engine's machinery adds.

#include "QuorRealtime/engine/live_session_engine.h"
#include "QuorRealtime/protocol/soniox_message.h"
#include "QuorRealtime/replay/replay_channel.h"
#include "QuorRealtime/transcript/soniox_token_mapper.h"
#include "QuorRealtime/transcript/transcript_assembler.h"
#include "bench/support/side_by_side.h"
#include "core/async/clock.h"
#include "core/async/task.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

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

// One whole session through the engine; the number of updates it streamed.
std::int64_t replayThroughTheEngine(ManualClock& clock) {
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
  reader.cancel();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return progress->updates;
}

// The floor: the same recording read, decoded, mapped and assembled in a plain loop, with no
// engine around it.
void assembleDirectly() {
  QFile file(QStringLiteral(":/quor/replay/preview_session.jsonl"));
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.readAll();
  TranscriptAssembler assembler = TranscriptAssembler::withRandomIds();
  for (const QByteArray& line : bytes.split('\n')) {
    if (line.isEmpty()) continue;
    const Decoded<SonioxMessage> message = SonioxMessage::decode(line);
    if (!message) continue;
    if (message->finished) break;
    const QList<TranscriptToken> tokens = SonioxTokenMapper::map(message->tokens);
    if (tokens.isEmpty()) continue;
    benchmark::DoNotOptimize(assembler.ingest(tokens, 0));
  }
  benchmark::DoNotOptimize(assembler.flush());
}

void BM_EngineReplaysThePreviewSession(benchmark::State& state) {
  application();
  ManualClock clock;
  std::int64_t updates = 0;
  quor::bench::interleave(
      state, "the recording decoded, mapped and assembled in a plain loop", 3,
      [&] { updates += replayThroughTheEngine(clock); }, [] { assembleDirectly(); });
  state.counters["updates_per_session"] =
      static_cast<double>(updates) / static_cast<double>(state.iterations() * 3);
}
BENCHMARK(BM_EngineReplaysThePreviewSession)->Iterations(15);

}  // namespace
