#pragma once

// Dictation through the device's own recogniser (our recogniser layer; PocketSphinx for English
// here). One start is one session for one locale: a recogniser must exist for it, the microphone
// and speech-recognition permissions are asked, the owner prepares the audio, the default input
// feeds a recognition request with partial results, and the stream reports ready once recording
// runs, partial texts as they grow, and the final text, after which it ends. Failures end the
// stream with a DictationFailure; when a session ends, the owner's audio deactivation runs.
//
// start and stop belong to one thread with a Qt event loop (the session's steps and the
// deactivations run there); tear-down may also come from the recogniser's thread or the stream's
// reader, and exactly one of them does the work.

#include "QuorAudio/dictation/speech_recognizer.h"
#include "QuorAudio/platform/audio_platform.h"
#include "core/dictation/dictation_types.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace quor {

class AppleDictationSource final : public DictationSource {
 public:
  // False when the audio could not be prepared.
  using ActivateAudio = std::function<QCoro::Task<bool>()>;
  using DeactivateAudio = std::function<QCoro::Task<void>()>;
  using RequestAccess = std::function<QCoro::Task<bool>()>;

  static constexpr std::int64_t tapFrames = 4800;

  AppleDictationSource(std::shared_ptr<AudioPlatform> platform,
                       std::shared_ptr<SpeechRecognizerService> recognizers,
                       ActivateAudio activateAudio, DeactivateAudio deactivateAudio,
                       RequestAccess microphoneAccess = {});
  ~AppleDictationSource() override;
  AppleDictationSource(const AppleDictationSource&) = delete;
  AppleDictationSource& operator=(const AppleDictationSource&) = delete;

  DictationStream start(const QString& localeIdentifier) override;
  // Ends the current session normally and waits for its audio deactivation.
  QCoro::Task<void> stop() override;

  struct Core;
  struct Session;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace quor
