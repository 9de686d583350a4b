// The reading plan fed as the engine feeds it: a live line growing token by token, with the final
// part trailing the provisional one. Each figure is interleaved with its floor, grapheme
// segmentation of the same text, and given as min / median / max of the ratio over the rounds.

#include "bench/support/side_by_side.h"
#include "core/interpreter/clause_read_plan.h"
#include "core/text/text.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using namespace std::chrono_literals;
using quor::ClauseReadPlan;
using quor::Instant;
using quor::LiveTranslation;

struct Growth {
  // The provisional line after each token, and the final part at that point.
  std::vector<QString> provisional;
  std::vector<QString> final;
};

// 200 words of Latin script with a comma now and then and a full stop every dozen words.
Growth latinGrowth() {
  static const QStringList vocabulary = {u"the"_qs,    u"meeting"_qs, u"starts"_qs,  u"after"_qs,
                                         u"lunch"_qs,  u"because"_qs, u"several"_qs, u"people"_qs,
                                         u"travel"_qs, u"from"_qs,    u"abroad"_qs,  u"today"_qs,
                                         u"and"_qs,    u"tomorrow"_qs};
  Growth g;
  QString line;
  for (int i = 0; i < 200; ++i) {
    QString word = vocabulary[i % vocabulary.size()];
    if (i % 12 == 11)
      word += u'.';
    else if (i % 7 == 6)
      word += u',';
    if (!line.isEmpty()) line += u' ';
    line += word;
    g.provisional.push_back(line);
  }
  // The final text trails three tokens behind.
  for (size_t i = 0; i < g.provisional.size(); ++i) {
    g.final.push_back(i >= 3 ? g.provisional[i - 3] : QString());
  }
  return g;
}

// 400 characters of Japanese, delivered one to three characters at a time.
Growth wideGrowth() {
  const QString sentence = u"今日は会議が午後から始まります、皆さんは準備をしてください。"_qs;
  QString text;
  while (text.size() < 400) text += sentence;
  text.truncate(400);
  Growth g;
  for (qsizetype at = 0, step = 1; at < text.size(); at += step, step = step % 3 + 1) {
    g.provisional.push_back(text.first(std::min<qsizetype>(at + step, text.size())));
  }
  for (size_t i = 0; i < g.provisional.size(); ++i) {
    g.final.push_back(i >= 3 ? g.provisional[i - 3] : QString());
  }
  return g;
}

const Growth& growth(int script) {
  static const Growth latin = latinGrowth();
  static const Growth wide = wideGrowth();
  return script == 0 ? latin : wide;
}

const char* scriptName(std::int64_t script) {
  return script == 0 ? "latin200words" : "wide400chars";
}

// Grows a whole line from the first token to the last, every 60 ms.
void growLine(const Growth& g) {
  ClauseReadPlan plan;
  const QUuid id = QUuid::createUuid();
  Instant now = Instant{} + 1s;
  for (size_t i = 0; i < g.provisional.size(); ++i) {
    benchmark::DoNotOptimize(plan.accept({id, g.final[i], g.provisional[i], std::nullopt}, now));
    now += 60ms;
  }
}

// The floor of growing: each state of the line segmented into graphemes once.
void segmentEveryPrefix(const Growth& g) {
  for (const QString& line : g.provisional)
    benchmark::DoNotOptimize(quor::text::graphemeBoundaries(line));
}

// A plan that has taken the script's line token by token, up to its full length.
struct GrownPlan {
  const Growth& g;
  ClauseReadPlan plan;
  QUuid id = QUuid::createUuid();
  Instant now = Instant{} + 1s;
  size_t last;

  explicit GrownPlan(const Growth& growth) : g(growth), last(g.provisional.size() - 1) {
    for (size_t i = 0; i <= last; ++i) {
      plan.accept({id, g.final[i], g.provisional[i], std::nullopt}, now);
      now += 60ms;
    }
  }
  LiveTranslation line(size_t i) const { return {id, g.final[i], g.provisional[i], std::nullopt}; }
};

const Growth& growthOf(benchmark::State& state) { return growth(static_cast<int>(state.range(0))); }

void BM_GrowLine(benchmark::State& state) {
  const Growth& g = growthOf(state);
  quor::bench::interleave(
      state, std::string("every prefix segmented once (") + scriptName(state.range(0)) + ")", 5,
      [&] { growLine(g); }, [&] { segmentEveryPrefix(g); });
  state.counters["accepts"] = static_cast<double>(g.provisional.size());
}

// One accept at full length: the line grows by its last token, then the engine takes it back
// and sends it again, as a provisional tail does. Every call changes the end of the line.
void BM_AcceptFullLine(benchmark::State& state) {
  const Growth& g = growthOf(state);
  GrownPlan p(g);
  const LiveTranslation full = p.line(p.last);
  const LiveTranslation shorter = p.line(p.last - 1);
  bool toggle = false;
  quor::bench::interleave(
      state, std::string("the full line segmented once (") + scriptName(state.range(0)) + ")", 200,
      [&] {
        benchmark::DoNotOptimize(p.plan.accept(toggle ? shorter : full, p.now));
        toggle = !toggle;
        p.now += 60ms;
      },
      [&] { benchmark::DoNotOptimize(quor::text::graphemeBoundaries(g.provisional.back())); });
}

// The same full line again, unchanged, as the engine sends it with every token batch.
void BM_AcceptSameFullLine(benchmark::State& state) {
  const Growth& g = growthOf(state);
  GrownPlan p(g);
  const LiveTranslation full = p.line(p.last);
  quor::bench::interleave(
      state, std::string("the full line segmented once (") + scriptName(state.range(0)) + ")", 200,
      [&] {
        benchmark::DoNotOptimize(p.plan.accept(full, p.now));
        p.now += 60ms;
      },
      [&] { benchmark::DoNotOptimize(quor::text::graphemeBoundaries(g.provisional.back())); });
}

BENCHMARK(BM_GrowLine)->Arg(0)->Arg(1)->Iterations(15);
BENCHMARK(BM_AcceptFullLine)->Arg(0)->Arg(1)->Iterations(15);
BENCHMARK(BM_AcceptSameFullLine)->Arg(0)->Arg(1)->Iterations(15);

}  // namespace
