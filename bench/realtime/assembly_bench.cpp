// A long live session through the token mapper and the transcript assembler, frame by frame as
// the speech service sends them (one frame every 100 ms, 4.8 hours: 172,800 frames), with
// sentences of varying length, speaker changes, pauses, control tokens and one reconnection.
// The cost of a frame must not grow with the session: the last tenth of the frames is compared
// with the first. The reducer's cost per event is measured on a live session's usual mix.

#include "QuorRealtime/engine/session_reducer.h"
#include "QuorRealtime/transcript/soniox_token_mapper.h"
#include "QuorRealtime/transcript/transcript_assembler.h"
#include "bench/support/side_by_side.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <type_traits>
#include <variant>
#include <vector>

namespace {

using namespace std::chrono_literals;
using quor::SonioxToken;

constexpr std::int64_t kFrameMs = 100;
constexpr std::int64_t kSessionMs = 4 * 3'600'000 + 48 * 60'000;  // 4.8 h
constexpr std::int64_t kFrames = kSessionMs / kFrameMs;
constexpr std::int64_t kReconnectAtMs = 2 * 3'600'000;
constexpr int kSlices = 10;

const QStringList& english() {
  static const QStringList words = {
      u"we"_qs,      u"should"_qs, u"look"_qs,      u"at"_qs,     u"the"_qs,      u"numbers"_qs,
      u"from"_qs,    u"last"_qs,   u"quarter"_qs,   u"before"_qs, u"deciding"_qs, u"anything"_qs,
      u"about"_qs,   u"budget"_qs, u"because"_qs,   u"travel"_qs, u"costs"_qs,    u"rose"_qs,
      u"sharply"_qs, u"and"_qs,    u"marketing"_qs, u"wants"_qs,  u"more"_qs,     u"time"_qs};
  return words;
}
const QStringList& german() {
  static const QStringList words = {
      u"wir"_qs,     u"sollten"_qs, u"uns"_qs,         u"die"_qs,   u"Zahlen"_qs,      u"vom"_qs,
      u"letzten"_qs, u"Quartal"_qs, u"ansehen"_qs,     u"bevor"_qs, u"wir"_qs,         u"etwas"_qs,
      u"zum"_qs,     u"Budget"_qs,  u"entscheiden"_qs, u"weil"_qs,  u"Reisekosten"_qs, u"stark"_qs,
      u"stiegen"_qs, u"und"_qs,     u"Marketing"_qs,   u"mehr"_qs,  u"Zeit"_qs,        u"will"_qs};
  return words;
}

// Deterministic, so every run sees the same session.
struct Lcg {
  std::uint64_t s = 0x9E3779B97F4A7C15ull;
  int next(int n) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((s >> 33) % static_cast<std::uint64_t>(n));
  }
};

// The service's side of the session: what each 100 ms frame carries.
class SessionScript {
 public:
  // The frame sent at session time t (ms).
  QList<SonioxToken> frame(std::int64_t t) {
    QList<SonioxToken> out;
    if (words_.empty() || finalized_ == static_cast<int>(words_.size())) planSentence(t);

    // Words end 200 ms before they turn final.
    while (finalized_ < static_cast<int>(words_.size()) && words_[finalized_].end <= t - 200) {
      out.push_back(original(finalized_, true));
      ++finalized_;
      if (finalized_ == static_cast<int>(words_.size())) {
        SonioxToken stop = original(finalized_ - 1, true);
        stop.text = u"."_qs;
        out.push_back(stop);
      }
    }
    for (int i = finalized_; i < static_cast<int>(words_.size()) && words_[i].start <= t; ++i) {
      out.push_back(original(i, false));
    }

    // The translation runs two words behind, and completes with the sentence.
    const bool sentenceDone = finalized_ == static_cast<int>(words_.size());
    const int translatable = sentenceDone ? finalized_ : std::max(0, finalized_ - 2);
    while (translated_ < translatable) out.push_back(translation(translated_++, true));
    if (sentenceDone && !translationClosed_) {
      SonioxToken stop = translation(translated_ - 1, true);
      stop.text = u"."_qs;
      out.push_back(stop);
      SonioxToken end;
      end.text = u"<end>"_qs;
      end.isFinal = true;
      out.push_back(end);
      translationClosed_ = true;
    }
    for (int i = translated_; i < std::min(finalized_ + 1, static_cast<int>(words_.size())); ++i) {
      out.push_back(translation(i, false));
    }
    return out;
  }

  // The stream offset the engine passes with the frame.
  std::int64_t offsetMs() const { return streamStart_; }

 private:
  struct Word {
    int vocab;
    std::int64_t start;
    std::int64_t end;
  };

  void planSentence(std::int64_t t) {
    words_.clear();
    finalized_ = 0;
    translated_ = 0;
    translationClosed_ = false;
    // The stream is replaced between two sentences; times restart on the new one.
    if (t >= kReconnectAtMs && streamStart_ == 0) streamStart_ = t;
    if (rng_.next(3) == 0) speaker_ = QString::number(1 + rng_.next(4));
    // Mostly a short breath; now and then a pause long enough to close the line on its own.
    std::int64_t start = t + (rng_.next(10) < 3 ? 2'500 : 300);
    const int length = 6 + rng_.next(13);
    for (int i = 0; i < length; ++i) {
      const int vocab = rng_.next(static_cast<int>(english().size()));
      words_.push_back({vocab, start, start + 350});
      start += 400;
    }
  }

  SonioxToken original(int i, bool isFinal) const {
    const Word& w = words_[static_cast<size_t>(i)];
    SonioxToken token;
    token.text = u' ' + english()[w.vocab];
    token.isFinal = isFinal;
    token.startMs = w.start - streamStart_;
    token.endMs = w.end - streamStart_;
    token.speaker = speaker_;
    token.language = en_;
    return token;
  }

  SonioxToken translation(int i, bool isFinal) const {
    const Word& w = words_[static_cast<size_t>(i)];
    SonioxToken token;
    token.text = u' ' + german()[w.vocab];
    token.isFinal = isFinal;
    token.speaker = speaker_;
    token.translationStatus = translationStatus_;
    token.language = de_;
    token.sourceLanguage = en_;
    return token;
  }

  Lcg rng_;
  std::vector<Word> words_;
  int finalized_ = 0;
  int translated_ = 0;
  bool translationClosed_ = false;
  QString speaker_ = u"1"_qs;
  std::int64_t streamStart_ = 0;
  const QString en_ = u"en"_qs;
  const QString de_ = u"de"_qs;
  const QString translationStatus_ = u"translation"_qs;
};

// The whole session once per iteration; frames are made ahead of each timed tenth.
// The reference is the first tenth of the same session: the ratio says what 4.3 hours of
// transcript add to a frame, round by round.
void BM_AssembleLongSession(benchmark::State& state) {
  double firstNsPerFrame = 0;
  double lastNsPerFrame = 0;
  double totalMs = 0;
  quor::bench::SideBySide figures;
  std::int64_t segments = 0;
  for (auto _ : state) {
    SessionScript script;
    quor::TranscriptAssembler assembler = quor::TranscriptAssembler::withRandomIds();
    std::chrono::nanoseconds total{};
    segments = 0;
    const std::int64_t perSlice = kFrames / kSlices;
    for (int slice = 0; slice < kSlices; ++slice) {
      std::vector<std::pair<QList<SonioxToken>, std::int64_t>> frames;
      frames.reserve(static_cast<size_t>(perSlice));
      for (std::int64_t f = slice * perSlice; f < (slice + 1) * perSlice; ++f) {
        auto tokens = script.frame((f + 1) * kFrameMs);
        frames.emplace_back(std::move(tokens), script.offsetMs());
      }
      const auto begin = std::chrono::steady_clock::now();
      for (const auto& [tokens, offset] : frames) {
        const auto mapped = quor::SonioxTokenMapper::map(tokens);
        if (mapped.isEmpty()) continue;  // the connection reports no tokens then
        auto update = assembler.ingest(mapped, offset);
        segments += update.committed.size();
        benchmark::DoNotOptimize(update);
      }
      const auto elapsed = std::chrono::steady_clock::now() - begin;
      total += elapsed;
      const double nsPerFrame =
          static_cast<double>(elapsed.count()) / static_cast<double>(perSlice);
      if (slice == 0) firstNsPerFrame = nsPerFrame;
      if (slice == kSlices - 1) lastNsPerFrame = nsPerFrame;
    }
    segments += assembler.flush().size();
    totalMs = static_cast<double>(total.count()) / 1e6;
    state.SetIterationTime(static_cast<double>(total.count()) / 1e9);
    figures.add(lastNsPerFrame, firstNsPerFrame);
  }
  state.counters["frames"] = static_cast<double>(kFrames);
  state.counters["segments"] = static_cast<double>(segments);
  state.counters["totalMs"] = totalMs;
  quor::bench::report(state, figures, "the first tenth of the same session (last tenth / first)",
                      "ns_per_frame");
}

// One reducer step on a live session: audio chunks every 100 ms, service frames and ticks. The
// reference is the least any handler of the same events does: a visit of the event, a clock
// and a level kept, and an empty effect list returned.
void BM_ReducerEvent(benchmark::State& state) {
  using quor::SessionEvent;
  quor::SessionPolicy policy;
  policy.rotateAfter = std::chrono::hours(1'000'000);
  quor::EngineState st;
  quor::Duration now{};
  quor::SessionReducer::reduce(st, SessionEvent::start(), now, policy);
  quor::SessionReducer::reduce(st, SessionEvent::audioStarted(), now, policy);
  quor::SessionReducer::reduce(st, SessionEvent::channelOpened(), now, policy);
  // Ten chunks, three service frames and one tick a second.
  std::vector<SessionEvent> cycle;
  for (int i = 0; i < 10; ++i) {
    cycle.push_back(SessionEvent::audioChunk(i % 4 == 0 ? 0.0f : 0.05f));
    if (i % 3 == 0) cycle.push_back(SessionEvent::channelMessage());
  }
  cycle.push_back(SessionEvent::tick());

  constexpr int kBatch = 10'000;
  size_t i = 0;
  auto step = [&] {
    const auto& event = cycle[i];
    if (std::holds_alternative<SessionEvent::AudioChunk>(event.value)) now += 100ms;
    benchmark::DoNotOptimize(quor::SessionReducer::reduce(st, event, now, policy));
    if (++i == cycle.size()) i = 0;
  };
  struct Bare {
    quor::Duration now{};
    quor::Duration lastMessage{};
    float level = 0;
  } bare;
  size_t j = 0;
  auto reference = [&] {
    const auto& event = cycle[j];
    quor::SessionEffects effects = std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, SessionEvent::AudioChunk>) {
            bare.now += 100ms;
            bare.level = e.rms;
          } else if constexpr (std::is_same_v<E, SessionEvent::ChannelMessage>) {
            bare.lastMessage = bare.now;
          }
          return quor::SessionEffects{};
        },
        event.value);
    benchmark::DoNotOptimize(effects);
    benchmark::DoNotOptimize(bare);
    if (++j == cycle.size()) j = 0;
  };
  quor::bench::interleave(state, "a bare visit of the same events returning no effects", kBatch,
                          step, reference);
  if (!st.session.is<quor::SessionState::Live>()) state.SkipWithError("left the live state");
}

BENCHMARK(BM_AssembleLongSession)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReducerEvent)->Iterations(9);

}  // namespace
