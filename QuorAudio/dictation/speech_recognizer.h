#pragma once

// Our speech-recognition layer: what the on-device dictation source needs of a recogniser. A
// service gives a recogniser per locale (or none) and the recognition permission; a recogniser
// runs tasks over a request that is fed audio from an input callback; a task reports results
// and errors to its handler from a thread of its own.
//
//   auto request = std::make_shared<SpeechRecognitionRequest>();
//   request->prepare(inputFormat);                  // before audio flows
//   auto task = recognizer->start(request, handler);
//   request->append(buffer);                        // from the audio thread
//   request->endAudio();                            // the final result follows

#include "QuorAudio/atomics/spsc_float_ring.h"
#include "QuorAudio/pcm/pcm_converter.h"
#include "QuorAudio/pcm/pcm_format.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace quor {

enum class SpeechAuthorization { notDetermined, denied, restricted, authorized };

// Audio for one recognition: converted to 16 kHz mono s16 as it is appended.
class SpeechRecognitionRequest {
 public:
  static constexpr std::int64_t maxInputFrames = 4800;

  SpeechRecognitionRequest();
  ~SpeechRecognitionRequest();
  SpeechRecognitionRequest(const SpeechRecognitionRequest&) = delete;
  SpeechRecognitionRequest& operator=(const SpeechRecognitionRequest&) = delete;

  bool shouldReportPartialResults = false;

  // The input format; false when it cannot be converted.
  bool prepare(const PcmFormat& format);
  // Real-time safe; audio beyond the ring's room (a minute) is dropped.
  void append(const PcmBufferList& buffer);
  // Also for audio already at 16 kHz mono, as tests feed it.
  void appendSamples(std::span<const std::int16_t> samples);
  void endAudio();

  // Recogniser side: takes what is there; true when the audio has ended and everything is read.
  std::int64_t read(std::span<std::int16_t> into);
  bool isDrained() const;

 private:
  std::unique_ptr<PCMConverter> converter_;
  SPSCFloatRing ring_;
  std::atomic<bool> ended_{false};
};

struct SpeechRecognitionResult {
  // The best transcription so far.
  QString text;
  bool isFinal = false;
};

struct SpeechRecognitionError {
  QString domain;
  std::int64_t code = 0;
};

// Stops delivering when cancelled; dropping it cancels it.
class SpeechRecognitionTask {
 public:
  virtual ~SpeechRecognitionTask() = default;
  virtual void cancel() = 0;
};

class SpeechRecognizer {
 public:
  // A result, an error, or both; on the task's own thread.
  using Handler = std::function<void(std::optional<SpeechRecognitionResult>,
                                     std::optional<SpeechRecognitionError>)>;

  virtual ~SpeechRecognizer() = default;
  virtual bool isAvailable() const = 0;
  virtual std::unique_ptr<SpeechRecognitionTask> start(
      std::shared_ptr<SpeechRecognitionRequest> request, Handler handler) = 0;
};

class SpeechRecognizerService {
 public:
  virtual ~SpeechRecognizerService() = default;
  // None when no recogniser exists for the locale.
  virtual std::unique_ptr<SpeechRecognizer> recognizer(const QString& localeIdentifier) = 0;
  virtual QCoro::Task<SpeechAuthorization> requestAuthorization() = 0;
};

// PocketSphinx with Debian's US English model, for locales whose language is English; no
// recogniser for any other language. It runs on the device and asks for nothing.
class PocketSphinxRecognizerService final : public SpeechRecognizerService {
 public:
  static constexpr char kModelFolder[] = "/usr/share/pocketsphinx/model/en-us";

  explicit PocketSphinxRecognizerService(QString modelFolder = QString::fromLatin1(kModelFolder));

  std::unique_ptr<SpeechRecognizer> recognizer(const QString& localeIdentifier) override;
  QCoro::Task<SpeechAuthorization> requestAuthorization() override;

 private:
  QString modelFolder_;
};

}  // namespace quor
