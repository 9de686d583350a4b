// Speech synthesis for the interpreter, beside espeak-ng's own command-line program as the
// reference: seconds of speech per second of wall-clock time (x real time) for espeak-ng through
// our engine, and for the synthesizer as the interpreter uses it (worker thread, 48 kHz float,
// waited for on the event loop), both against `espeak-ng --stdout` speaking the same text at the
// same rate as often in one run (its start-up included, paid once a run). And from a committed
// translation to the first speech handed to the "to me" output, against espeak-ng's own first
// audio in this process. Target: at least 10x real time.
//
// Subject and reference alternate within each round (the first of each pair changing from round
// to round); figures are min / median / max over the rounds, with the ratio taken round by round.
// Text 0 is the ordinary sentence tuned on; 1 and 2 are only checked.
// Options: --rounds N (default 3, at least 3), --repeat N utterances a measurement (default 5).

#include "QuorAudio/speech/apple_speech_synthesizer.h"
#include "QuorAudio/speech/espeak_speech_engine.h"
#include "QuorAudio/speech/speech_conversion.h"
#include "QuorFeatures/interpreter/models/interpreter_model.h"
#include "core/defaults/user_defaults.h"

#include "bench/support/side_by_side.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QUuid>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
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

using Clock = std::chrono::steady_clock;
using bench::SideBySide;

constexpr float kRate = 1.2F;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds of speech and of wall-clock time.
struct Work {
  double audio = 0;
  double wall = 0;
  double realTime() const { return wall > 0 ? audio / wall : 0; }
};

std::vector<std::int16_t> speak(EspeakSpeechEngine& engine, const Text& t) {
  std::vector<std::int16_t> samples;
  const SpeechEngine::Sink sink = [&](std::span<const std::int16_t> block) {
    samples.insert(samples.end(), block.begin(), block.end());
    return true;
  };
  engine.speak(QString::fromUtf8(t.text), t.language, kRate, sink);
  return samples;
}

Work espeakInProcess(EspeakSpeechEngine& engine, const Text& t, int repeat) {
  Work w;
  const auto start = Clock::now();
  for (int i = 0; i < repeat; ++i) w.audio += double(speak(engine, t).size()) / engine.sampleRate();
  w.wall = secondsSince(start);
  return w;
}

// espeak-ng's own program speaking the text `repeat` times in one run (so its start-up is paid
// once, as the engine's is), its WAV read from its standard output.
Work espeakProgram(const Text& t, int repeat) {
  const std::string wpm = std::to_string(EspeakSpeechEngine::wordsPerMinute(kRate));
  char path[] = "/tmp/quor-speech-bench-XXXXXX";
  const int file = mkstemp(path);
  if (file < 0) return {};
  for (int i = 0; i < repeat; ++i) {
    const std::string line = std::string(t.text) + "\n";
    if (write(file, line.data(), line.size()) != ssize_t(line.size())) break;
  }
  close(file);
  Work w;
  const auto start = Clock::now();
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execlp("espeak-ng", "espeak-ng", "-v", t.language, "-s", wpm.c_str(), "--stdout", "-f", path,
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::size_t bytes = 0;
  char buffer[65536];
  for (ssize_t n; (n = read(out[0], buffer, sizeof(buffer))) > 0;) bytes += std::size_t(n);
  close(out[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  w.wall = secondsSince(start);
  unlink(path);
  if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || bytes <= 44) return {};
  // 16-bit mono at 22050 Hz after a 44-byte header.
  w.audio = double(bytes - 44) / 2 / 22050.0;
  return w;
}

// The synthesizer as the interpreter uses it: worker thread, stream, event loop.
Work synthesizer(AppleSpeechSynthesizer& synth, const Text& t, int repeat) {
  struct Heard {
    bool done = false;
    double seconds = 0;
  };
  Work w;
  const auto start = Clock::now();
  for (int i = 0; i < repeat; ++i) {
    auto heard = std::make_shared<Heard>();
    auto stream = std::make_shared<SynthesizedSpeechStream>(
        synth.synthesize(QString::fromUtf8(t.text), t.language, kRate));
    auto task = TaskHandle::start([stream, heard](CancellationToken) -> QCoro::Task<void> {
      while (auto v = co_await stream->next()) {
        if (v->has_value()) heard->seconds += double((*v)->samples.size()) / 48000.0;
      }
      heard->done = true;
    });
    while (!heard->done)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    w.audio += heard->seconds;
  }
  w.wall = secondsSince(start);
  return w;
}

// Milliseconds from asking espeak-ng for the text to its first audio, median of `repeat`.
double espeakFirstAudio(EspeakSpeechEngine& engine, const Text& t, int repeat) {
  std::vector<double> ms;
  for (int i = 0; i < repeat; ++i) {
    bool heard = false;
    const SpeechEngine::Sink sink = [&](std::span<const std::int16_t> block) {
      heard = heard || !block.empty();
      return !heard;
    };
    const auto start = Clock::now();
    engine.speak(QString::fromUtf8(t.text), t.language, kRate, sink);
    ms.push_back(secondsSince(start) * 1000);
  }
  return bench::medianOf(ms);
}

class Session final : public InterpreterSession {
 public:
  SessionState state() const override { return SessionState{SessionState::Live{}}; }
  QCoro::Task<void> start(std::optional<SonioxContext>) override { co_return; }
};
class Driver final : public VirtualMicDriver {
 public:
  VirtualMicStateCase state() const override { return VirtualMicStateCase::installed; }
  void requestPrompt() override {}
  bool hasPrompt() const override { return false; }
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
class CommittedToFirstSample {
 public:
  explicit CommittedToFirstSample(const Text& t)
      : text_(t),
        settings_(defaults_, "settings.v2", "linux", {"en"}),
        desktop_(defaults_, "desktop.v1", pairFor(settings_, t)),
        synthesizer_(AppleSpeechSynthesizer::live(48000.0)),
        output_(std::make_shared<Output>()),
        model_(
            session_, settings_, desktop_, driver_, [] { return false; }, *synthesizer_,
            [output = output_]() -> std::shared_ptr<InterpreterAudioOutput> { return output; },
            [] { return SystemAudioPermission::unknown; }) {
    desktop_.update([](DesktopSettings& d) { d.interpreterEnabled = true; });
  }

  // Median milliseconds of `repeat` translations.
  double measure(int repeat) {
    std::vector<double> ms;
    for (int i = 0; i < repeat; ++i) {
      output_->played = false;
      TranscriptSegment segment;
      segment.id = QUuid::createUuid();
      segment.translation = CaptionText{QString::fromUtf8(text_.text), text_.language};
      const auto start = Clock::now();
      model_.segmentsCommitted({segment});
      while (!output_->played)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
      ms.push_back(secondsSince(start) * 1000);
      model_.sessionStateChanged(SessionState{SessionState::Paused{}});
      for (int k = 0; k < 10; ++k) QCoreApplication::processEvents();
    }
    return bench::medianOf(ms);
  }

 private:
  static const AppSettings& pairFor(SettingsStore& settings, const Text& t) {
    settings.update([&](AppSettings& s) {
      s.pair =
          LanguagePair{SourceLanguage::specific(t.language == std::string_view("en") ? "vi" : "en"),
                       LanguageCode(t.language)};
    });
    return settings.settings();
  }

  const Text& text_;
  InMemoryDefaults defaults_;
  SettingsStore settings_;
  DesktopSettingsStore desktop_;
  Session session_;
  Driver driver_;
  std::unique_ptr<AppleSpeechSynthesizer> synthesizer_;
  std::shared_ptr<Output> output_;
  InterpreterModel model_;
};

int option(int argc, char** argv, const std::string& name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (name == argv[i]) return std::atoi(argv[i + 1]);
  return fallback;
}

// Runs the subject and the reference of one round, the first of the two changing by round.
template <typename Subject, typename Reference>
void round(int index, SideBySide& figures, Subject subject, Reference reference) {
  if (index % 2 == 0) {
    const double s = subject();
    figures.add(s, reference());
  } else {
    const double r = reference();
    figures.add(subject(), r);
  }
}

}  // namespace
}  // namespace quor

int main(int argc, char** argv) {
  using namespace quor;
  static_cast<void>(app());
  // The interpreter's running notes would bury the table.
  QLoggingCategory::setFilterRules(
      QStringLiteral("io.quortech.translate.*.debug=false\n"
                     "io.quortech.translate.*.info=false"));
  const int rounds = std::max(3, option(argc, argv, "--rounds", 3));
  const int repeat = std::max(1, option(argc, argv, "--repeat", 5));
  std::printf(
      "speech synthesis, %d interleaved rounds of %d utterances, min / median / max over the "
      "rounds\nx real time = seconds of speech per second of wall-clock time; reference: "
      "espeak-ng's own program speaking the text as many times in one run\n"
      "(espeak-ng -v LANG -s %d --stdout -f FILE; its start-up included, paid once)\n",
      rounds, repeat, EspeakSpeechEngine::wordsPerMinute(kRate));
  EspeakSpeechEngine engine;
  auto synth = AppleSpeechSynthesizer::live(48000.0);
  for (std::size_t i = 0; i < std::size(kTexts); ++i) {
    const Text& t = kTexts[i];
    const std::string label = "text " + std::to_string(i) + " (" + t.language + ")";
    SideBySide inProcess;
    SideBySide synthesized;
    SideBySide first;
    CommittedToFirstSample committed(t);
    for (int r = 0; r < rounds; ++r) {
      round(
          r, inProcess, [&] { return espeakInProcess(engine, t, repeat).realTime(); },
          [&] { return espeakProgram(t, repeat).realTime(); });
      round(
          r, synthesized, [&] { return synthesizer(*synth, t, repeat).realTime(); },
          [&] { return espeakProgram(t, repeat).realTime(); });
      round(
          r, first, [&] { return committed.measure(repeat); },
          [&] { return espeakFirstAudio(engine, t, repeat); });
    }
    bench::printRow(label + " espeak-ng, x rt", inProcess, "%.0f");
    bench::printRow(label + " synthesizer, x rt", synthesized, "%.0f");
    bench::printRow(label + " first sample, ms", first, "%.2f");
  }
  std::printf(
      "first sample: from a committed translation to its first speech handed to the "
      "\"to me\" output; reference: espeak-ng's first audio in this process\n");
  return 0;
}
