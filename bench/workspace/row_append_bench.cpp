// Appending one committed segment to the transcript: the row cache and the list model's insert
// together. The cost must not grow with the transcript: at 10,000 rows at most 1.5 times the
// cost at 100 rows (compare the two runs' median times per iteration). Few iterations per run,
// so the transcript stays near its starting length.

#include "QuorFeatures/workspace/models/conversation_row_list_model.h"
#include "QuorFeatures/workspace/models/conversation_rows.h"

#include <QCoreApplication>
#include <QDateTime>

#include <benchmark/benchmark.h>

namespace {

quor::TranscriptSegment segment(int n) {
  quor::TranscriptSegment s;
  s.id = QUuid::createUuid();
  s.speaker = QString::number(n % 3);
  s.original = {QStringLiteral("line %1 of what was said in the meeting").arg(n),
                quor::LanguageCode(u"en")};
  s.translation = quor::CaptionText{QStringLiteral("dòng %1 của điều đã nói").arg(n),
                                    quor::LanguageCode(u"vi")};
  return s;
}

void appendOneSegment(benchmark::State& state) {
  int argc = 0;
  static QCoreApplication* app = new QCoreApplication(argc, nullptr);
  (void)app;
  quor::Localizer localizer;
  quor::ConversationRowListModel model(localizer, QStringLiteral("en"));
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const quor::ConversationRowModel::StartLookup start =
      [&](const QUuid&) -> std::optional<QDateTime> { return now; };

  std::vector<quor::TranscriptSegment> segments;
  const auto rows = static_cast<int>(state.range(0));
  for (int i = 0; i < rows; ++i) segments.push_back(segment(i));
  model.refresh(segments, false, start);

  // Segments made ahead, so the loop measures the append alone.
  std::vector<quor::TranscriptSegment> next;
  for (std::int64_t i = 0; i < state.max_iterations; ++i) next.push_back(segment(rows + int(i)));
  std::size_t i = 0;
  for (auto _ : state) {
    segments.push_back(next[i++]);
    model.refresh(segments, false, start);
    benchmark::DoNotOptimize(model.rowCount());
  }
  state.counters["rows_after"] = static_cast<double>(segments.size());
}

}  // namespace

BENCHMARK(appendOneSegment)
    ->Arg(100)
    ->Arg(10000)
    ->Iterations(100)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);
