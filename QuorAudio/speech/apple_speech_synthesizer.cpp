/*
 * Turns queued text into finished audio with two threads that share one run object per utterance.
 * synthesize() queues a run and starts its timeout, work() feeds the engine's blocks to the
 * conversion queue, and convert() resamples them and delivers the result. The reader, the timeout,
 * both threads and the destructor may compete to end a run, and finishOnce() picks the one that
 * may. mutex_ guards pending_, conversionMutex_ guards conversions_, and stopping_ is written
 * under both, so each thread can read it under its own.
 */
#include "QuorAudio/speech/apple_speech_synthesizer.h"

#include "QuorAudio/speech/espeak_speech_engine.h"
#include "QuorAudio/speech/speech_conversion.h"
#include "core/async/sleep.h"
#include "core/async/task.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

namespace quor {

namespace {

using Element = std::expected<SynthesizedSpeech, SynthesisError>;

Element failure(const char* text) {
  return std::unexpected(SynthesisError{QString::fromUtf8(text)});
}

// More than an utterance of the text can last even at espeak-ng's slowest rate (80 words a
// minute, about 7 characters a second), up to two minutes; longer ones grow as they come.
std::size_t expectedSamples(const QString& text, double outputRate) {
  // 95 characters give 95 / 5 + 1 = 20 s, which is 960,000 samples at 48 kHz. The cap is reached
  // at 595 characters.
  const double seconds = std::min(double(text.size()) / 5.0 + 1.0, 120.0);
  return static_cast<std::size_t>(seconds * outputRate);
}

}  // namespace

// State of one utterance, kept alive jointly by the queues, the two threads and the timeout task.
// Whoever gets true from finishOnce() must then finish the continuation, or the reader would wait
// forever.
class AppleSpeechSynthesizer::UtteranceRun {
 public:
  UtteranceRun(QString text, LanguageCode language, float rate, double outputRate,
               SynthesizedSpeechStream::Continuation continuation)
      : text(std::move(text)),
        language(std::move(language)),
        rate(rate),
        outputRate(outputRate),
        continuation(std::move(continuation)) {}

  // The one ending: true for the caller that finished the run, false when it had finished
  // already. `stop` also stops the engine at its next block.
  bool finishOnce(bool stop) {
    // Declared before the lock's scope so that it is destroyed after the unlock. Cancelling under
    // the lock could deadlock if it led back into finishOnce(), as the mutex is not recursive.
    TaskHandle timer;
    {
      std::lock_guard lock(mutex);
      // Set before the finished check, so a late stop still reaches the engine when the run has
      // already ended.
      if (stop) stopEngine.store(true);
      if (finished) return false;
      finished = true;
      timer = std::move(timeoutTask);  // cancelled as it goes, outside the lock
    }
    return true;
  }

  // The answer can be outdated at once, so it serves only to skip needless work; finishOnce()
  // decides who ends the run.
  bool isFinished() {
    std::lock_guard lock(mutex);
    return finished;
  }

  // Call only after finishOnce() returned true, and without holding the mutex, since finishing may
  // run the termination handler, which locks it.
  void end(Element element) {
    continuation.yield(std::move(element));
    continuation.finish();
  }

  const QString text;
  const LanguageCode language;
  const float rate;
  const double outputRate;
  SynthesizedSpeechStream::Continuation continuation;

  // Guards finished and timeoutTask. stopEngine is atomic because the worker polls it without this
  // lock.
  std::mutex mutex;
  bool finished = false;
  TaskHandle timeoutTask;
  std::atomic<bool> stopEngine{false};
};

// The threads start inside the initializer list. They must stay the last members declared, so that
// the queues, mutexes and conditions they use exist first.
AppleSpeechSynthesizer::AppleSpeechSynthesizer(double outputSampleRate,
                                               std::function<bool(const LanguageCode&)> hasVoice,
                                               std::shared_ptr<SpeechEngine> engine, Clock& clock)
    : outputSampleRate_(outputSampleRate),
      hasVoice_(std::move(hasVoice)),
      engine_(std::move(engine)),
      clock_(clock),
      worker_([this] { work(); }),
      converter_([this] { convert(); }) {}

std::unique_ptr<AppleSpeechSynthesizer> AppleSpeechSynthesizer::live(double outputSampleRate) {
  auto engine = std::make_shared<EspeakSpeechEngine>();
  auto hasVoice = [engine](const LanguageCode& language) { return engine->hasVoice(language); };
  return std::make_unique<AppleSpeechSynthesizer>(outputSampleRate, std::move(hasVoice),
                                                  std::move(engine));
}

AppleSpeechSynthesizer::~AppleSpeechSynthesizer() {
  {
    // Each thread tests stopping_ under its own mutex, so holding both keeps either from missing
    // the wake-up between its test and its wait.
    std::scoped_lock lock(mutex_, conversionMutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  conversionWake_.notify_all();
  worker_.join();
  converter_.join();
  // Both threads have been joined, so the queues are read without locks.
  for (const auto& run : pending_) {
    if (run->finishOnce(true)) run->continuation.finish();
  }
  for (const Conversion& job : conversions_) {
    if (job.run->finishOnce(true)) job.run->continuation.finish();
  }
}

bool AppleSpeechSynthesizer::canSpeak(const LanguageCode& language) const {
  return hasVoice_ && hasVoice_(language);
}

SynthesizedSpeechStream AppleSpeechSynthesizer::synthesize(const QString& text,
                                                           const LanguageCode& language,
                                                           float rate) {
  auto [stream, continuation] = SynthesizedSpeechStream::make(StreamBuffering::unbounded());
  // The handler below holds the run weakly because the run itself owns the continuation.
  auto run = std::make_shared<UtteranceRun>(text, language, rate, outputSampleRate_, continuation);

  // The reader that stops listening ends the run and the engine's work on it.
  continuation.setOnTermination([weak = std::weak_ptr<UtteranceRun>(run)](StreamTermination) {
    if (auto r = weak.lock()) r->finishOnce(true);
  });

  Clock* clock = &clock_;
  // The time runs from this call, not from the start of speech: an utterance that waits 25 s in
  // the queue has 5 s left.
  TaskHandle timer = TaskHandle::start([run, clock](CancellationToken token) -> QCoro::Task<void> {
    const bool due = co_await sleep(*clock, timeout, token);
    if (!due) co_return;
    if (run->finishOnce(true)) {
      run->end(failure("speech synthesis timed out"));
    }
  });
  {
    // A run that has already finished would never release a timer stored now, and task and run
    // would hold each other. The handle then stays local and goes at return.
    std::lock_guard lock(run->mutex);
    if (!run->finished) run->timeoutTask = std::move(timer);
  }

  bool queued = false;
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      pending_.push_back(run);
      queued = true;
    }
  }
  if (queued) {
    wake_.notify_one();
  } else if (run->finishOnce(true)) {
    run->continuation.finish();
  }
  // A structured binding is not moved implicitly on return, so the move is spelled out.
  return std::move(stream);
}

void AppleSpeechSynthesizer::hand(Conversion job) {
  {
    std::lock_guard lock(conversionMutex_);
    conversions_.push_back(std::move(job));
  }
  conversionWake_.notify_one();
}

void AppleSpeechSynthesizer::work() {
  pthread_setname_np(pthread_self(), "quor.speech");
  for (;;) {
    std::shared_ptr<UtteranceRun> run;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      if (stopping_) return;
      run = std::move(pending_.front());
      pending_.pop_front();
    }
    // stopEngine is set only by finishOnce(true), so the run is already finished and needs no end
    // job.
    if (run->stopEngine.load()) continue;  // its reader left before it started

    bool copyFailed = false;
    const SpeechEngine::Sink sink = [this, &run, &copyFailed](std::span<const std::int16_t> block) {
      if (!block.empty() && !copyFailed && !run->isFinished()) {
        try {
          hand(Conversion{run, {block.begin(), block.end()}});
        } catch (const std::bad_alloc&) {
          // The engine goes on; its later blocks find the run finished and are dropped.
          copyFailed = true;
          if (run->finishOnce(false)) run->end(failure("speech buffer allocation failed"));
        }
      }
      if (run->stopEngine.load()) return false;
      // The lock is taken afresh for each block, so synthesize() can queue more text while the
      // engine speaks.
      std::lock_guard lock(mutex_);
      return !stopping_;
    };
    const bool ok = engine_->speak(run->text, run->language, run->rate, sink);
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {  // cut short by the shutdown: no partial utterance
        if (run->finishOnce(true)) run->continuation.finish();
        continue;
      }
    }
    // The end job follows the blocks through the same queue, so it is converted last. If the run
    // was stopped early, it has finished already and this result is dropped.
    hand(Conversion{run, {}, true, !ok});
  }
}

void AppleSpeechSynthesizer::convert() {
  // Linux allows 15 characters in a thread name, and this one uses them all.
  pthread_setname_np(pthread_self(), "quor.speech.cnv");
  // The conversion of the utterance whose blocks arrive now; blocks come in the worker's order.
  std::shared_ptr<UtteranceRun> current;
  std::optional<SpeechConversion> conversion;
  std::optional<QString> failed;
  for (;;) {
    Conversion job;
    {
      std::unique_lock lock(conversionMutex_);
      conversionWake_.wait(lock, [this] { return stopping_ || !conversions_.empty(); });
      if (stopping_) return;
      job = std::move(conversions_.front());
      conversions_.pop_front();
    }
    // An utterance without blocks also passes here with its end job, so by finish() below either
    // conversion or failed is set.
    if (job.run != current) {
      current = job.run;
      conversion.reset();
      failed.reset();
      auto begun = SpeechConversion::begin(engine_->sampleRate(), current->outputRate);
      if (begun) {
        conversion.emplace(std::move(*begun));
        conversion->reserve(expectedSamples(current->text, current->outputRate));
      } else {
        failed = begun.error();
      }
    }
    if (!job.end) {
      // A run that finished another way needs no more work.
      if (conversion && !failed && !current->isFinished()) failed = conversion->push(job.block);
      continue;
    }
    Element result = failure("speech synthesis failed");
    if (!job.engineFailed) {
      if (failed) {
        result = std::unexpected(SynthesisError{*failed});
      } else if (auto samples = conversion->finish()) {
        result = SynthesizedSpeech{std::move(*samples), current->outputRate};
      } else {
        result = std::unexpected(SynthesisError{samples.error()});
      }
    }
    if (current->finishOnce(false)) current->end(std::move(result));
    // Released now, so an idle thread does not hold the last utterance's memory while it waits.
    current.reset();
    conversion.reset();
    failed.reset();
  }
}

}  // namespace quor
