// The cost of applying one committed segment to a session that already holds N segments, with
// the subtitle lines read after each (as the floating panel does). The target: no work that
// grows with the transcript, so 10,000 segments cost about what 100 do.

#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "core/defaults/user_defaults.h"
#include "core/secure/secure_store.h"
#include "tests/support/offline_live_session.h"

#include "bench/support/side_by_side.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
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

// Microseconds per apply of kBatch committed segments to a fresh session holding `held`.
double applyBatch(std::int64_t held, qsizetype length, bool autoContext) {
  constexpr int kBatch = 200;
  Session session(autoContext);
  session.fill(held, length);
  QList<SessionUpdate> updates;
  for (int i = 0; i < kBatch; ++i) {
    updates.append(SessionUpdate::committed({Session::segment(held + i, length)}));
  }
  const auto start = std::chrono::steady_clock::now();
  for (const SessionUpdate& update : updates) {
    session.model->apply(update);
    benchmark::DoNotOptimize(session.model->subtitleLines());
  }
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
             .count() /
         kBatch;
}

// Arguments: segments already held, text length of each, automatic context on (1) or off (0).
// Each round applies 200 segments to a session of that size and, interleaved, to one of 100
// segments of the same kind: the ratio is what the transcript's length adds.
void BM_ApplyCommitted(benchmark::State& state) {
  const std::int64_t held = state.range(0);
  const qsizetype length = state.range(1);
  const bool autoContext = state.range(2) != 0;
  bench::SideBySide figures;
  bool subjectFirst = true;
  for (auto _ : state) {
    double subject = 0;
    double reference = 0;
    if (subjectFirst) {
      subject = applyBatch(held, length, autoContext);
      reference = applyBatch(100, length, autoContext);
    } else {
      reference = applyBatch(100, length, autoContext);
      subject = applyBatch(held, length, autoContext);
    }
    subjectFirst = !subjectFirst;
    figures.add(subject, reference);
  }
  bench::report(state, figures, "the same applies to a session of 100 segments");
  state.counters["held"] = static_cast<double>(held);
}

// The tuned pair: 10,000 against 100 segments of 60 characters, automatic context off.
BENCHMARK(BM_ApplyCommitted)->Args({10000, 60, 0})->Iterations(9);
// Inputs it was never tuned on: other sizes, long texts, automatic context on.
BENCHMARK(BM_ApplyCommitted)
    ->Args({1000, 60, 0})
    ->Args({50000, 60, 0})
    ->Args({10000, 600, 1})
    ->Iterations(9);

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
