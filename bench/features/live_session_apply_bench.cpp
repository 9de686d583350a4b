// The cost of applying one committed segment to a session that already holds N segments, with
// the subtitle lines read after each (as the floating panel does). The target: no work that
// grows with the transcript, so 10,000 segments cost about what 100 do.

#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "core/defaults/user_defaults.h"
#include "core/secure/secure_store.h"
#include "tests/support/offline_live_session.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

namespace quor {
namespace {

// Never opens a stream: the benchmark feeds the model's updates itself.
struct Session {
  explicit Session(bool autoContext) {
    settings = std::make_shared<SettingsStore>(defaults, QStringLiteral("settings.v2"),
                                               QStringLiteral("macos"));
    settings->setAutoOptimizeContext(autoContext);
    model = testing::makeOfflineLiveSession(settings, clock, nullptr);
    QObject::connect(model.get(), &LiveSessionModel::segmentsCommitted,
                     [this](const QList<TranscriptSegment>& s) { seen += s.size(); });
    model->apply(SessionUpdate::sessionStarted(1));
    model->apply(SessionUpdate::state(SessionState{SessionState::Live{}}));
    model->setTopicContext(std::nullopt, false);
  }

  static TranscriptSegment segment(std::int64_t n, qsizetype length) {
    TranscriptSegment s;
    s.id = QUuid::createUuid();
    s.original = {QString(length, u'a'), LanguageCode("en")};
    s.translation = CaptionText{QString(length, u'b'), LanguageCode("vi")};
    s.startMs = n * 1000;
    s.endMs = n * 1000 + 900;
    return s;
  }

  void fill(std::int64_t count, qsizetype length) {
    for (std::int64_t i = 0; i < count; ++i) {
      model->apply(SessionUpdate::committed({segment(i, length)}));
    }
  }

  ManualClock clock;
  InMemoryDefaults defaults;
  std::shared_ptr<SettingsStore> settings;
  std::unique_ptr<LiveSessionModel> model;
  qsizetype seen = 0;
};

// Arguments: segments already held, text length of each, automatic context on (1) or off (0).
// The session is rebuilt (untimed) every kBatch applies, so the transcript stays near N.
void BM_ApplyCommitted(benchmark::State& state) {
  constexpr int kBatch = 200;
  const std::int64_t held = state.range(0);
  const qsizetype length = state.range(1);
  const bool autoContext = state.range(2) != 0;
  auto session = std::make_unique<Session>(autoContext);
  session->fill(held, length);
  QList<SessionUpdate> updates;
  for (int i = 0; i < kBatch; ++i) {
    updates.append(SessionUpdate::committed({Session::segment(held + i, length)}));
  }
  int next = 0;
  for (auto _ : state) {
    session->model->apply(updates[next]);
    benchmark::DoNotOptimize(session->model->subtitleLines());
    if (++next == kBatch) {
      state.PauseTiming();
      next = 0;
      session.reset();
      session = std::make_unique<Session>(autoContext);
      session->fill(held, length);
      state.ResumeTiming();
    }
  }
  state.counters["held"] = static_cast<double>(held);
}

// The tuned pair: 100 and 10,000 segments of 60 characters, automatic context off.
BENCHMARK(BM_ApplyCommitted)->Args({100, 60, 0})->Args({10000, 60, 0})->Iterations(4000);
// Inputs it was never tuned on: other sizes, long texts, automatic context on.
BENCHMARK(BM_ApplyCommitted)
    ->Args({1000, 60, 0})
    ->Args({50000, 60, 0})
    ->Args({100, 600, 1})
    ->Args({10000, 600, 1})
    ->Iterations(4000);

}  // namespace
}  // namespace quor

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
