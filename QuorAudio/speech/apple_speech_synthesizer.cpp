#include "QuorAudio/speech/apple_speech_synthesizer.h"

#include "QuorAudio/speech/espeak_speech_engine.h"
#include "QuorAudio/speech/speech_conversion.h"
#include "core/async/sleep.h"
#include "core/async/task.h"

#include <pthread.h>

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

}  // namespace

class AppleSpeechSynthesizer::UtteranceRun {
 public:
  UtteranceRun(QString text, LanguageCode language, float rate, double outputRate,
               SynthesizedSpeechStream::Continuation continuation)
      : text(std::move(text)),
        language(std::move(language)),
        rate(rate),
        outputRate(outputRate),
        continuation(std::move(continuation)) {}

  // The one ending: the samples collected so far for the caller that finished the run, none when
  // it had finished already. `stop` also stops the engine at its next block.
  std::optional<std::vector<std::int16_t>> finishOnce(bool stop) {
    TaskHandle timer;
    std::optional<std::vector<std::int16_t>> taken;
    {
      std::lock_guard lock(mutex);
      if (stop) stopEngine.store(true);
      if (finished) return std::nullopt;
      finished = true;
      taken = std::move(samples);
      samples = {};
      timer = std::move(timeoutTask);  // cancelled as it goes, outside the lock
    }
    return taken;
  }

  // Engine side: keeps a block unless the run finished; false stops the engine.
  bool keep(std::span<const std::int16_t> block) {
    if (!block.empty()) {
      std::lock_guard lock(mutex);
      if (!finished) {
        try {
          samples.insert(samples.end(), block.begin(), block.end());
        } catch (const std::bad_alloc&) {
          copyFailed = true;
        }
      }
    }
    if (copyFailed) {
      copyFailed = false;
      if (finishOnce(false)) {
        end(failure("speech buffer allocation failed"));
      }
    }
    return !stopEngine.load();
  }

  void end(Element element) {
    continuation.yield(std::move(element));
    continuation.finish();
  }

  const QString text;
  const LanguageCode language;
  const float rate;
  const double outputRate;
  SynthesizedSpeechStream::Continuation continuation;

  std::mutex mutex;
  std::vector<std::int16_t> samples;
  bool finished = false;
  bool copyFailed = false;
  TaskHandle timeoutTask;
  std::atomic<bool> stopEngine{false};
};

AppleSpeechSynthesizer::AppleSpeechSynthesizer(double outputSampleRate,
                                               std::function<bool(const LanguageCode&)> hasVoice,
                                               std::shared_ptr<SpeechEngine> engine, Clock& clock)
    : outputSampleRate_(outputSampleRate),
      hasVoice_(std::move(hasVoice)),
      engine_(std::move(engine)),
      clock_(clock),
      worker_([this] { work(); }) {}

std::unique_ptr<AppleSpeechSynthesizer> AppleSpeechSynthesizer::live(double outputSampleRate) {
  auto engine = std::make_shared<EspeakSpeechEngine>();
  auto hasVoice = [engine](const LanguageCode& language) { return engine->hasVoice(language); };
  return std::make_unique<AppleSpeechSynthesizer>(outputSampleRate, std::move(hasVoice),
                                                  std::move(engine));
}

AppleSpeechSynthesizer::~AppleSpeechSynthesizer() {
  std::deque<std::shared_ptr<UtteranceRun>> left;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    left.swap(pending_);
  }
  wake_.notify_all();
  for (const auto& run : left) {
    if (run->finishOnce(true)) run->continuation.finish();
  }
  worker_.join();
}

bool AppleSpeechSynthesizer::canSpeak(const LanguageCode& language) const {
  return hasVoice_ && hasVoice_(language);
}

SynthesizedSpeechStream AppleSpeechSynthesizer::synthesize(const QString& text,
                                                           const LanguageCode& language,
                                                           float rate) {
  auto [stream, continuation] = SynthesizedSpeechStream::make(StreamBuffering::unbounded());
  auto run = std::make_shared<UtteranceRun>(text, language, rate, outputSampleRate_, continuation);

  // The reader that stops listening ends the run and the engine's work on it.
  continuation.setOnTermination([weak = std::weak_ptr<UtteranceRun>(run)](StreamTermination) {
    if (auto r = weak.lock()) r->finishOnce(true);
  });

  Clock* clock = &clock_;
  TaskHandle timer = TaskHandle::start([run, clock](CancellationToken token) -> QCoro::Task<void> {
    const bool due = co_await sleep(*clock, timeout, token);
    if (!due) co_return;
    if (run->finishOnce(true)) {
      run->end(failure("speech synthesis timed out"));
    }
  });
  {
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
  return std::move(stream);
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
    if (run->stopEngine.load()) continue;  // its reader left before it started

    const SpeechEngine::Sink sink = [this, &run](std::span<const std::int16_t> block) {
      if (!run->keep(block)) return false;
      std::lock_guard lock(mutex_);
      return !stopping_;
    };
    const bool ok = engine_->speak(run->text, run->language, run->rate, sink);

    auto taken = run->finishOnce(false);
    if (!taken) continue;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {  // cut short by the shutdown: no partial utterance
        run->continuation.finish();
        continue;
      }
    }
    if (!ok) {
      run->end(failure("speech synthesis failed"));
      continue;
    }
    auto converted = convertSpeech(*taken, engine_->sampleRate(), run->outputRate);
    if (converted) {
      run->end(SynthesizedSpeech{std::move(*converted), run->outputRate});
    } else {
      run->end(std::unexpected(SynthesisError{converted.error()}));
    }
  }
}

}  // namespace quor
