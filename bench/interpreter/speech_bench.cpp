// Speech synthesis for the interpreter: espeak-ng alone, espeak-ng followed by the conversion to
// 48 kHz float, the synthesizer itself (which converts alongside the synthesis, so its time over
// espeakAlone is what the conversion adds), and from a committed translation to the first speech
// handed to the "to me" output (against espeakFirstAudio).
// Counters: x_realtime = seconds of speech per second of work.

#include "QuorAudio/speech/apple_speech_synthesizer.h"
#include "QuorAudio/speech/espeak_speech_engine.h"
#include "QuorAudio/speech/speech_conversion.h"
#include "QuorFeatures/interpreter/models/interpreter_model.h"
#include "core/defaults/user_defaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QUuid>

#include <chrono>
#include <memory>
#include <vector>

namespace quor {
namespace {

using namespace std::chrono_literals;

struct Text {
  const char* text;
  const char* language;
};

// 0: the ordinary sentence tuned on; 1 and 2 are only checked.
const Text kTexts[] = {
    {"Good morning everyone, let us start with the quarterly figures before we move on to the "
     "questions.",
     "en"},
    {"Xin chào mọi người, chúng ta sẽ bắt đầu với các số liệu của quý này trước khi chuyển sang "
     "phần câu hỏi.",
     "vi"},
    {"Thank you. I think that is a fair point, and we should come back to it next week.", "en"},
};

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "interpreter_speech_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* instance = new QCoreApplication(argc, argv);
  return *instance;
}

std::vector<std::int16_t> speak(EspeakSpeechEngine& engine, const Text& t) {
  std::vector<std::int16_t> samples;
  const SpeechEngine::Sink sink = [&](std::span<const std::int16_t> block) {
    samples.insert(samples.end(), block.begin(), block.end());
    return true;
  };
  engine.speak(QString::fromUtf8(t.text), t.language, 1.2f, sink);
  return samples;
}

void espeakAlone(benchmark::State& state) {
  EspeakSpeechEngine engine;
  const Text& t = kTexts[state.range(0)];
  double audio = 0;
  for (auto _ : state) {
    auto samples = speak(engine, t);
    audio += double(samples.size()) / engine.sampleRate();
    benchmark::DoNotOptimize(samples.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
}
BENCHMARK(espeakAlone)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void espeakFirstAudio(benchmark::State& state) {
  EspeakSpeechEngine engine;
  const Text& t = kTexts[state.range(0)];
  for (auto _ : state) {
    bool heard = false;
    const SpeechEngine::Sink sink = [&](std::span<const std::int16_t> block) {
      heard = heard || !block.empty();
      return !heard;
    };
    engine.speak(QString::fromUtf8(t.text), t.language, 1.2f, sink);
    benchmark::DoNotOptimize(heard);
  }
}
BENCHMARK(espeakFirstAudio)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void espeakWithConversion(benchmark::State& state) {
  EspeakSpeechEngine engine;
  const Text& t = kTexts[state.range(0)];
  double audio = 0;
  for (auto _ : state) {
    auto samples = speak(engine, t);
    auto converted = convertSpeech(samples, engine.sampleRate(), 48000.0);
    audio += double(converted->size()) / 48000.0;
    benchmark::DoNotOptimize(converted->data());
  }
  state.counters["x_realtime"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
}
BENCHMARK(espeakWithConversion)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void conversionAlone(benchmark::State& state) {
  EspeakSpeechEngine engine;
  const auto samples = speak(engine, kTexts[state.range(0)]);
  for (auto _ : state) {
    auto converted = convertSpeech(samples, engine.sampleRate(), 48000.0);
    benchmark::DoNotOptimize(converted->data());
  }
}
BENCHMARK(conversionAlone)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The synthesizer as the interpreter uses it: worker thread, stream, event loop.
void synthesizerUtterance(benchmark::State& state) {
  app();
  auto synthesizer = AppleSpeechSynthesizer::live(48000.0);
  const Text& t = kTexts[state.range(0)];
  struct Heard {
    bool done = false;
    double seconds = 0;
  };
  double audio = 0;
  for (auto _ : state) {
    auto heard = std::make_shared<Heard>();
    auto stream = std::make_shared<SynthesizedSpeechStream>(
        synthesizer->synthesize(QString::fromUtf8(t.text), t.language, 1.2f));
    auto task = TaskHandle::start([stream, heard](CancellationToken) -> QCoro::Task<void> {
      while (auto v = co_await stream->next()) {
        if (v->has_value()) heard->seconds += double((*v)->samples.size()) / 48000.0;
      }
      heard->done = true;
    });
    while (!heard->done)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    audio += heard->seconds;
  }
  state.counters["x_realtime"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
}
BENCHMARK(synthesizerUtterance)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

class Session final : public InterpreterSession {
 public:
  SessionState state() const override { return SessionState{SessionState::Live{}}; }
  QCoro::Task<void> start(std::optional<SonioxContext>) override { co_return; }
};
class Driver final : public VirtualMicDriver {
 public:
  VirtualMicStateCase state() const override { return VirtualMicStateCase::installed; }
  void requestPrompt() override {}
};
// Notes when the first speech is handed over; plays at once.
class Output final : public InterpreterAudioOutput {
 public:
  bool played = false;
  QCoro::Task<bool> play(SynthesizedSpeech, InterpreterRoute) override {
    played = true;
    co_return true;
  }
  QCoro::Task<void> setSpeaking(bool, InterpreterRoute) override { co_return; }
  QCoro::Task<void> setReadsMine(bool) override { co_return; }
  QCoro::Task<void> stop(InterpreterRoute) override { co_return; }
  QCoro::Task<void> stopAll() override { co_return; }
  QCoro::Task<void> setOriginalLevel(InterpreterOriginalLevel) override { co_return; }
  QCoro::Task<void> setInterpreterMode(bool) override { co_return; }
  AsyncStream<OutputKind>& outputKind() override { return kind; }
  AsyncStream<bool>& virtualMicAvailable() override { return available; }
  AsyncStream<OutputKind> kind;
  AsyncStream<bool> available;
};

// From a committed translation to its first samples handed to the "to me" output.
void committedToFirstSample(benchmark::State& state) {
  app();
  const Text& t = kTexts[state.range(0)];
  InMemoryDefaults defaults;
  SettingsStore settings(defaults, "settings.v2", "linux", {"en"});
  settings.update([&](AppSettings& s) {
    s.pair =
        LanguagePair{SourceLanguage::specific(t.language == std::string_view("en") ? "vi" : "en"),
                     LanguageCode(t.language)};
  });
  DesktopSettingsStore desktop(defaults, "desktop.v1", settings.settings());
  desktop.update([](DesktopSettings& d) { d.interpreterEnabled = true; });
  Session session;
  Driver driver;
  auto synthesizer = AppleSpeechSynthesizer::live(48000.0);
  auto output = std::make_shared<Output>();
  InterpreterModel model(
      session, settings, desktop, driver, [] { return false; }, *synthesizer,
      [output]() -> std::shared_ptr<InterpreterAudioOutput> { return output; },
      [] { return SystemAudioPermission::unknown; });
  for (auto _ : state) {
    output->played = false;
    TranscriptSegment segment;
    segment.id = QUuid::createUuid();
    segment.translation = CaptionText{QString::fromUtf8(t.text), t.language};
    model.segmentsCommitted({segment});
    while (!output->played)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    state.PauseTiming();
    model.sessionStateChanged(SessionState{SessionState::Paused{}});
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(committedToFirstSample)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quor
