/*
 * Carries audio from an input callback to a PocketSphinx decoder on a thread of its own. The
 * request converts and queues samples in a ring, and the task's thread polls that ring, reports
 * changed partial texts at intervals and, once the request has ended and is empty, one final text
 * or an error. Cancelling sets a flag that the thread reads between steps. The thread shares
 * ownership of its state and of the request, so both outlive the task object if it has to detach.
 */
#include "QuorAudio/dictation/speech_recognizer.h"

#include "core/dictation/dictation_types.h"

#include <QFileInfo>

#include <pocketsphinx.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace quor {

using namespace std::chrono_literals;

namespace {
constexpr std::int64_t kRingSamples = 16000 * 60;
}

SpeechRecognitionRequest::SpeechRecognitionRequest() : ring_(kRingSamples) {}
SpeechRecognitionRequest::~SpeechRecognitionRequest() = default;

// Call before the input callback runs, since converter_ is read there without a lock. On failure
// an earlier converter stays in place.
bool SpeechRecognitionRequest::prepare(const PcmFormat& format) {
  auto converter = PCMConverter::create(format, static_cast<std::uint32_t>(maxInputFrames));
  if (!converter) return false;
  converter_ = std::move(*converter);
  return true;
}

// Audio that arrives before prepare or after endAudio is ignored, and a buffer that fails to
// convert is dropped without a report.
void SpeechRecognitionRequest::append(const PcmBufferList& buffer) {
  if (!converter_ || ended_.load(std::memory_order_acquire)) return;
  if (auto converted = converter_->convert(buffer)) appendSamples(*converted);
}

void SpeechRecognitionRequest::appendSamples(std::span<const std::int16_t> samples) {
  // The ring holds floats; whole 16-bit values pass through unchanged.
  float block[512];
  // Works through a fixed stack block to avoid allocating on the audio thread: 1600 samples go in
  // as 512, 512, 512 and 64.
  while (!samples.empty()) {
    const std::size_t n = std::min(samples.size(), std::size(block));
    for (std::size_t i = 0; i < n; ++i) block[i] = static_cast<float>(samples[i]);
    ring_.write({block, n});
    samples = samples.subspan(n);
  }
}

void SpeechRecognitionRequest::endAudio() { ended_.store(true, std::memory_order_release); }

std::int64_t SpeechRecognitionRequest::read(std::span<std::int16_t> into) {
  const std::int64_t n =
      std::min<std::int64_t>(ring_.count(), static_cast<std::int64_t>(into.size()));
  if (n <= 0) return 0;
  // Allocates, so this belongs on the recogniser's thread, not the audio thread.
  std::vector<float> block(static_cast<std::size_t>(n));
  ring_.read(block);
  for (std::size_t i = 0; i < block.size(); ++i) into[i] = static_cast<std::int16_t>(block[i]);
  return n;
}

bool SpeechRecognitionRequest::isDrained() const {
  // The flag is read before the count. The other way round, samples appended just before endAudio
  // could arrive between the two reads and be taken for an empty ring.
  return ended_.load(std::memory_order_acquire) && ring_.count() == 0;
}

namespace {

// One decoder per task, on the task's own thread.
class PocketSphinxTask final : public SpeechRecognitionTask {
 public:
  PocketSphinxTask(QString modelFolder, std::shared_ptr<SpeechRecognitionRequest> request,
                   SpeechRecognizer::Handler handler)
      : state_(std::make_shared<State>()) {
    state_->handler = std::move(handler);
    // Captures the shared state and not this, so the thread can go on after the task object is
    // destroyed.
    thread_ = std::thread([state = state_, modelFolder = std::move(modelFolder),
                           request = std::move(request)] { run(*state, modelFolder, *request); });
  }
  ~PocketSphinxTask() override {
    cancel();
    // A handler that tears its session down runs on this very thread.
    if (thread_.get_id() == std::this_thread::get_id()) {
      // A thread cannot join itself. The detached thread finishes the handler call and then leaves
      // run, as the cancel flag is set.
      thread_.detach();
    } else if (thread_.joinable()) {
      // Waits for a handler call in progress, so the caller must not hold a lock that the handler
      // needs.
      thread_.join();
    }
  }
  void cancel() override { state_->cancelled.store(true); }

 private:
  struct State {
    SpeechRecognizer::Handler handler;
    std::atomic<bool> cancelled{false};
  };

  static void run(State& state, const QString& modelFolder, SpeechRecognitionRequest& request) {
    const QByteArray hmm = (modelFolder + QStringLiteral("/en-us")).toLocal8Bit();
    const QByteArray lm = (modelFolder + QStringLiteral("/en-us.lm.bin")).toLocal8Bit();
    const QByteArray dict = (modelFolder + QStringLiteral("/cmudict-en-us.dict")).toLocal8Bit();
    cmd_ln_t* config =
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(),
                    "-dict", dict.constData(), "-logfn", "/dev/null", static_cast<char*>(nullptr));
    ps_decoder_t* decoder = config ? ps_init(config) : nullptr;
    // The decoder keeps its own reference to the configuration, so this one can go whether or not
    // ps_init succeeded.
    if (config) cmd_ln_free_r(config);
    // Stays silent after a cancel, so a session ended on purpose gets no error.
    const auto fail = [&](std::int64_t code) {
      if (!state.cancelled.load()) {
        state.handler(std::nullopt, SpeechRecognitionError{
                                        DictationRoute::kRecognizerErrorDomain.toString(), code});
      }
    };
    if (decoder == nullptr || ps_start_utt(decoder) < 0) {
      if (decoder) ps_free(decoder);
      fail(1101);
      return;
    }
    // 1600 samples are 100 ms at 16 kHz, the most decoded between two looks at the cancel flag.
    std::vector<std::int16_t> block(1600);
    QString lastPartial;
    auto lastHypothesis = std::chrono::steady_clock::now();
    const auto hypothesis = [&] {
      const char* text = ps_get_hyp(decoder, nullptr);
      // The text belongs to the decoder and is copied here, so the result stays valid after
      // ps_free.
      return text ? QString::fromUtf8(text).trimmed() : QString();
    };
    while (!state.cancelled.load()) {
      const std::int64_t n = request.read(block);
      if (n > 0) {
        ps_process_raw(decoder, block.data(), static_cast<size_t>(n), FALSE, FALSE);
      } else if (request.isDrained()) {
        break;
      } else {
        std::this_thread::sleep_for(20ms);
      }
      const auto now = std::chrono::steady_clock::now();
      if (request.shouldReportPartialResults && now - lastHypothesis >= 300ms) {
        // Restarts the interval even when the text is empty or unchanged, so the decoder is asked
        // at most once every 300 ms.
        lastHypothesis = now;
        const QString partial = hypothesis();
        if (!partial.isEmpty() && partial != lastPartial && !state.cancelled.load()) {
          lastPartial = partial;
          state.handler(SpeechRecognitionResult{partial, false}, std::nullopt);
        }
      }
    }
    if (state.cancelled.load()) {
      ps_free(decoder);
      return;
    }
    // Closing the utterance lets the decoder finish its search; the final text has to be read
    // after this and before ps_free.
    ps_end_utt(decoder);
    const QString final = hypothesis();
    ps_free(decoder);
    if (final.isEmpty()) {
      fail(1110);  // nothing was heard
      return;
    }
    state.handler(SpeechRecognitionResult{final, true}, std::nullopt);
  }

  std::shared_ptr<State> state_;
  std::thread thread_;
};

class PocketSphinxRecognizer final : public SpeechRecognizer {
 public:
  explicit PocketSphinxRecognizer(QString modelFolder) : modelFolder_(std::move(modelFolder)) {}

  bool isAvailable() const override {
    // Looks for the files on each call, under the same paths that the task hands to the decoder.
    return QFileInfo(modelFolder_ + QStringLiteral("/en-us/mdef")).isFile() &&
           QFileInfo(modelFolder_ + QStringLiteral("/en-us.lm.bin")).isFile() &&
           QFileInfo(modelFolder_ + QStringLiteral("/cmudict-en-us.dict")).isFile();
  }
  std::unique_ptr<SpeechRecognitionTask> start(std::shared_ptr<SpeechRecognitionRequest> request,
                                               Handler handler) override {
    return std::make_unique<PocketSphinxTask>(modelFolder_, std::move(request), std::move(handler));
  }

 private:
  QString modelFolder_;
};

}  // namespace

PocketSphinxRecognizerService::PocketSphinxRecognizerService(QString modelFolder)
    : modelFolder_(std::move(modelFolder)) {}

std::unique_ptr<SpeechRecognizer> PocketSphinxRecognizerService::recognizer(
    const QString& localeIdentifier) {
  // The language part of "en", "en-US", "en_GB"; only English has a model here.
  const QString language = localeIdentifier.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
  // "EN_gb" is cut and lowered to "en" and passes; "eng" or an empty identifier gets no
  // recogniser.
  if (language != u"en") return nullptr;
  return std::make_unique<PocketSphinxRecognizer>(modelFolder_);
}

QCoro::Task<SpeechAuthorization> PocketSphinxRecognizerService::requestAuthorization() {
  co_return SpeechAuthorization::authorized;
}

}  // namespace quor
