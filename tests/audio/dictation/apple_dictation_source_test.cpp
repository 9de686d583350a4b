// The on-device dictation source over a scripted recogniser on the simulated platform, and once
// over PocketSphinx with a microphone that plays a spoken sentence.

#include "QuorAudio/dictation/apple_dictation_source.h"
#include "QuorAudio/platform/simulated_audio_platform.h"
#include "core/async/task.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::pumpUntil;
using F = DictationFailure;

// Hands out recognisers whose results the test delivers.
class ScriptedRecognizers final : public SpeechRecognizerService {
 public:
  // Ends nothing by itself; it only counts the cancels. The counter is shared, so a task may
  // outlive the service that made it.
  class Task final : public SpeechRecognitionTask {
   public:
    explicit Task(std::shared_ptr<std::atomic<int>> cancelled) : cancelled_(std::move(cancelled)) {}
    void cancel() override { ++*cancelled_; }

   private:
    std::shared_ptr<std::atomic<int>> cancelled_;
  };
  // Leaves the request and handler with the owner, where the test picks them up to play the
  // recogniser. A second start overwrites both, so from then on results go to the newest run.
  class Recognizer final : public SpeechRecognizer {
   public:
    explicit Recognizer(ScriptedRecognizers& owner) : owner_(owner) {}
    bool isAvailable() const override { return owner_.available; }
    std::unique_ptr<SpeechRecognitionTask> start(std::shared_ptr<SpeechRecognitionRequest> request,
                                                 Handler handler) override {
      owner_.request = std::move(request);
      owner_.handler = std::move(handler);
      ++owner_.tasks;
      return std::make_unique<Task>(owner_.cancelled);
    }

   private:
    ScriptedRecognizers& owner_;
  };

  std::unique_ptr<SpeechRecognizer> recognizer(const QString& locale) override {
    // Locales such as "vi-VN" and "de" get null here, which is how the tests reach the case
    // without a recogniser.
    if (!locale.startsWith(u"en")) return nullptr;
    return std::make_unique<Recognizer>(*this);
  }
  QCoro::Task<SpeechAuthorization> requestAuthorization() override {
    ++authorizationAsks;
    // With a gate the answer waits until the test yields one, which holds a run in the middle of
    // asking. A gate that ends without a value counts as denied.
    if (gate) {
      auto answer = co_await gate->next();
      co_return answer.value_or(SpeechAuthorization::denied);
    }
    co_return authorization;
  }

  bool available = true;
  SpeechAuthorization authorization = SpeechAuthorization::authorized;
  // Null by default, and then requestAuthorization answers at once with the field above.
  std::shared_ptr<AsyncStream<SpeechAuthorization>> gate;
  int authorizationAsks = 0;
  int tasks = 0;
  std::shared_ptr<std::atomic<int>> cancelled = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<SpeechRecognitionRequest> request;
  SpeechRecognizer::Handler handler;
};

// What a reader took from one run. A step holds either an event or a failure; events() skips the
// failures and failure() gives the first one, so a test can check both apart.
struct Reading {
  std::vector<DictationStep> steps;
  bool ended = false;
  std::vector<DictationEvent> events() const {
    std::vector<DictationEvent> out;
    for (const auto& s : steps) {
      if (s) out.push_back(*s);
    }
    return out;
  }
  std::optional<F> failure() const {
    for (const auto& s : steps) {
      if (!s) return s.error();
    }
    return std::nullopt;
  }
};

struct Rig {
  Rig() {
    mic = sim->addDevice({u"mic"_qs, 0x626c746e, 1, 0, 48000});
    // The hooks count each call before they answer, so a test can tell how far a run got. They
    // hold this, so a Rig must not move.
    source = std::make_unique<AppleDictationSource>(
        sim, recognizers,
        [this]() -> QCoro::Task<bool> {
          ++activations;
          co_return activates;
        },
        [this]() -> QCoro::Task<void> {
          ++deactivations;
          co_return;
        },
        [this]() -> QCoro::Task<bool> {
          ++microphoneAsks;
          co_return microphoneGranted;
        });
  }
  // Readers go before the source whose streams they read. The drain then runs whatever is still
  // queued while the platform, the recognisers and the counters exist, since members are destroyed
  // only after this body.
  ~Rig() {
    readers.clear();
    source.reset();
    testing::drainEvents();
  }

  std::shared_ptr<Reading> start(const QString& locale = u"en-US"_qs) {
    auto reading = std::make_shared<Reading>();
    // Stream and reading are shared with the reader task, so neither depends on this function's
    // frame.
    auto stream = std::make_shared<DictationStream>(source->start(locale));
    // The handle is kept so that the newest run is readers.back(), which a test can cancel.
    readers.push_back(
        TaskHandle::start([stream, reading](CancellationToken token) -> QCoro::Task<void> {
          while (auto step = co_await stream->next(token)) reading->steps.push_back(*step);
          reading->ended = true;
        }));
    return reading;
  }
  // Runs the source's stop as a task and pumps the event loop until it is done. The ASSERT returns
  // only from this helper, so a timeout marks the test as failed but does not end it.
  void stop() {
    auto stopping = TaskHandle::start([this](CancellationToken) -> QCoro::Task<void> {
      auto s = source->stop();
      co_await std::move(s);
    });
    ASSERT_TRUE(pumpUntil([&] { return stopping.isFinished(); }));
  }
  // Waits until the newest event is ready. It gives false when the pump runs out of time, for
  // example because the run failed to start.
  bool readyIn(const Reading& reading) {
    return pumpUntil([&] {
      const auto events = reading.events();
      return !events.empty() && events.back() == DictationEvent::ready();
    });
  }

  std::shared_ptr<SimulatedAudioPlatform> sim = std::make_shared<SimulatedAudioPlatform>();
  AudioDeviceId mic = 0;
  std::shared_ptr<ScriptedRecognizers> recognizers = std::make_shared<ScriptedRecognizers>();
  bool activates = true;
  bool microphoneGranted = true;
  int activations = 0;
  int deactivations = 0;
  int microphoneAsks = 0;
  // Declared after the platform, the recognisers and the counters that its hooks and runs use.
  std::unique_ptr<AppleDictationSource> source;
  std::vector<TaskHandle> readers;
};

TEST(AppleDictationSource, ListensAndEndsWithTheFinalText) {
  Rig rig;
  auto reading = rig.start();
  ASSERT_TRUE(rig.readyIn(*reading));
  // Ready once recording runs.
  EXPECT_EQ(rig.sim->openStreams(), 1);
  EXPECT_EQ(rig.activations, 1);
  ASSERT_TRUE(rig.recognizers->request->shouldReportPartialResults);
  // Results come from the recogniser's own thread.
  std::thread([&] {
    // The thread is joined before the loop is pumped, so all three calls have been made by then
    // and the source has to keep their order.
    rig.recognizers->handler(SpeechRecognitionResult{u"hello"_qs, false}, std::nullopt);
    rig.recognizers->handler(SpeechRecognitionResult{u"hello world"_qs, false}, std::nullopt);
    rig.recognizers->handler(SpeechRecognitionResult{u"hello world"_qs, true},
                             SpeechRecognitionError{u"kAFAssistantErrorDomain"_qs, 1110});
  }).join();
  // The deactivation is awaited as well as the end of the stream, because the checks on open
  // streams and cancels need the teardown to be over.
  ASSERT_TRUE(pumpUntil([&] { return reading->ended && rig.deactivations == 1; }));
  EXPECT_EQ(reading->events(), (std::vector<DictationEvent>{
                                   DictationEvent::ready(), DictationEvent::partial(u"hello"_qs),
                                   DictationEvent::partial(u"hello world"_qs),
                                   DictationEvent::final(u"hello world"_qs)}));
  // The error that came with the final result changes nothing.
  EXPECT_EQ(reading->failure(), std::nullopt);
  EXPECT_EQ(rig.sim->openStreams(), 0);
  // A lower bound, because the test needs the task cancelled but not a certain number of times.
  EXPECT_GE(*rig.recognizers->cancelled, 1);
}

TEST(AppleDictationSource, RecognizerErrorsEndTheRunByTheMapping) {
  struct Row {
    QString domain;
    std::int64_t code;
    std::optional<F> failure;
  };
  // Codes 216 and 301 end the run without a failure, but only in the first domain: the same 216
  // under another domain is a plain failure. So the mapping must look at domain and code together.
  const Row rows[] = {
      {u"kAFAssistantErrorDomain"_qs, 216, std::nullopt},
      {u"kAFAssistantErrorDomain"_qs, 301, std::nullopt},
      {u"kAFAssistantErrorDomain"_qs, 1110, F::noSpeech},
      {u"kAFAssistantErrorDomain"_qs, 1700, F::speechDenied},
      {u"OtherDomain"_qs, 216, F::failed},
  };
  for (const Row& row : rows) {
    Rig rig;
    auto reading = rig.start();
    ASSERT_TRUE(rig.readyIn(*reading));
    rig.recognizers->handler(std::nullopt, SpeechRecognitionError{row.domain, row.code});
    ASSERT_TRUE(pumpUntil([&] { return reading->ended && rig.deactivations == 1; }));
    EXPECT_EQ(reading->failure(), row.failure) << row.code;
  }
}

TEST(AppleDictationSource, StartFailures) {
  struct Row {
    const char* name;
    std::function<void(Rig&)> arrange;
    QString locale;
    F failure;
  };
  // Each row breaks one condition and leaves the others good, so the failure can come only from
  // that one. The first row needs no arranging, as its locale does it, and the speech row shows
  // that notDetermined is refused too, not just denied.
  const Row rows[] = {
      {"no recogniser", [](Rig&) {}, u"vi-VN"_qs, F::unavailable},
      {"recogniser unavailable", [](Rig& r) { r.recognizers->available = false; }, u"en"_qs,
       F::unavailable},
      {"microphone refused", [](Rig& r) { r.microphoneGranted = false; }, u"en"_qs, F::micDenied},
      {"speech refused",
       [](Rig& r) { r.recognizers->authorization = SpeechAuthorization::notDetermined; }, u"en"_qs,
       F::speechDenied},
      {"audio not prepared", [](Rig& r) { r.activates = false; }, u"en"_qs, F::failed},
      {"no input", [](Rig& r) { r.sim->removeDevice(r.mic); }, u"en"_qs, F::failed},
      {"engine does not start",
       [](Rig& r) {
         // The injected error hits the input start, after the permissions and the activation have
         // passed.
         r.sim->failNext(SimulatedStep::startInput, AudioError::captureFailed(u"x"_qs));
       },
       u"en"_qs, F::failed},
  };
  for (const Row& row : rows) {
    Rig rig;
    row.arrange(rig);
    auto reading = rig.start(row.locale);
    // One deactivation is expected in every row, even where the run ended before anything was
    // activated.
    ASSERT_TRUE(pumpUntil([&] { return reading->ended && rig.deactivations == 1; })) << row.name;
    EXPECT_EQ(reading->failure(), row.failure) << row.name;
    EXPECT_EQ(reading->events(), std::vector<DictationEvent>{}) << row.name;
    EXPECT_EQ(rig.sim->openStreams(), 0) << row.name;
  }
  // Without a recogniser nothing is asked.
  Rig rig;
  auto reading = rig.start(u"de"_qs);
  ASSERT_TRUE(pumpUntil([&] { return reading->ended; }));
  // The recogniser is looked up before any permission is asked for, so a language without one
  // costs the user no prompt.
  EXPECT_EQ(rig.microphoneAsks, 0);
  EXPECT_EQ(rig.recognizers->authorizationAsks, 0);
}

TEST(AppleDictationSource, StopWhileAskingEndsNormallyAndActivatesNothing) {
  Rig rig;
  // The test keeps the sending end, so the answer can arrive after the stop.
  auto [answers, answer] = AsyncStream<SpeechAuthorization>::make();
  rig.recognizers->gate = std::make_shared<AsyncStream<SpeechAuthorization>>(std::move(answers));
  auto reading = rig.start();
  ASSERT_TRUE(pumpUntil([&] { return rig.recognizers->authorizationAsks == 1; }));
  rig.stop();
  EXPECT_EQ(rig.deactivations, 1);  // stop waited for it
  // A run that missed the stop would take this late yes and go on to activate; the drain below
  // gives it the chance to do so before the counts are checked.
  answer.yield(SpeechAuthorization::authorized);
  ASSERT_TRUE(pumpUntil([&] { return reading->ended; }));
  testing::drainEvents();
  EXPECT_EQ(reading->failure(), std::nullopt);
  EXPECT_TRUE(reading->events().empty());
  EXPECT_EQ(rig.activations, 0);
  EXPECT_EQ(rig.sim->openStreams(), 0);
}

TEST(AppleDictationSource, ANewStartOrAGoneReaderEndsTheRun) {
  Rig rig;
  auto first = rig.start();
  ASSERT_TRUE(rig.readyIn(*first));
  auto second = rig.start();
  ASSERT_TRUE(pumpUntil([&] { return first->ended; }));
  EXPECT_EQ(first->failure(), std::nullopt);
  ASSERT_TRUE(rig.readyIn(*second));
  // A single open stream shows that the first run closed its input and the second has its own.
  EXPECT_EQ(rig.sim->openStreams(), 1);
  // The reader goes away: the run ends as if stopped.
  rig.readers.back().cancel();
  // One deactivation for each run, to match the two activations checked below.
  ASSERT_TRUE(pumpUntil([&] { return rig.deactivations == 2 && rig.sim->openStreams() == 0; }));
  EXPECT_EQ(rig.activations, 2);
}

TEST(AppleDictationSource, HearsASpokenSentenceThroughTheMicrophone) {
  QTemporaryDir dir;
  const QString wav = dir.filePath(u"speech.wav"_qs);
  // Needs espeak-ng on the path; without it the command returns non-zero and the test fails here.
  ASSERT_EQ(
      std::system(("espeak-ng -v en-us -w '" + wav.toStdString() + "' 'hello world'").c_str()), 0);
  QFile file(wav);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_GT(bytes.size(), 44);
  // A third of a second of silence at 22050 Hz, 7350 samples, comes before the sentence, and a
  // whole second is added after it.
  std::vector<float> speech(22050 / 3, 0.0f);
  // Starts after the 44-byte header and stops before a lone last byte. The division below maps the
  // 16-bit range to -1.0 up to just under 1.0.
  for (qsizetype at = 44; at + 1 < bytes.size(); at += 2) {
    std::int16_t s = 0;
    std::memcpy(&s, bytes.constData() + at, 2);
    speech.push_back(float(s) / 32768.0f);
  }
  speech.resize(speech.size() + 22050, 0.0f);

  auto sim = std::make_shared<SimulatedAudioPlatform>();
  const auto mic = sim->addDevice({u"mic"_qs, 0x626c746e, 1, 0, 22050, 0, 441});
  sim->setInputSignal(mic, ScriptedSignal::samples(speech));
  // The hooks are left empty, so the run has to get by without them.
  AppleDictationSource source(sim, std::make_shared<PocketSphinxRecognizerService>(), {}, {});
  auto stream = std::make_shared<DictationStream>(source.start(u"en-US"_qs));
  std::vector<DictationEvent> events;
  auto reader = TaskHandle::start([stream, &events](CancellationToken token) -> QCoro::Task<void> {
    while (auto step = co_await stream->next(token)) {
      // The outer value is a step and the inner one an event; steps that hold a failure are left
      // out of the list.
      if (*step) events.push_back(**step);
    }
  });
  ASSERT_TRUE(pumpUntil([&] { return !events.empty(); }));
  ASSERT_EQ(events.front(), DictationEvent::ready());
  // Simulated time moves only after ready, so that recording is running when the sentence is
  // played.
  sim->advance(3s);
  ASSERT_TRUE(pumpUntil(
      [&] {
        // The newest event may be a partial or the final text. Ready carries no text, hence the
        // test for a value first.
        const auto text = events.back().text();
        return text && text->contains(u"hello") && text->contains(u"world");
      },
      20s))
      << (events.back().text() ? events.back().text()->toStdString() : "");
  auto stopping = TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
    auto s = source.stop();
    co_await std::move(s);
  });
  ASSERT_TRUE(pumpUntil([&] { return stopping.isFinished(); }));
  // The reader writes to the local events by reference, so it is cancelled and the queue drained
  // before that vector goes away.
  reader.cancel();
  testing::drainEvents();
}

}  // namespace
}  // namespace quor
