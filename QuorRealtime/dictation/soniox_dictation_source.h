#pragma once

// Dictation through the realtime speech service: each run builds a private LiveSessionEngine in
// subtitles mode with the source language left to the service, feeds it a fresh audio source and
// turns its updates into dictation events. Only the recognised original text is used.
//
// Everything runs on the thread that constructed the source (it must run a Qt event loop), which
// serialises the runs as an actor would. A run ends exactly once: by stop, by its reader going
// away, by a newer start, or by an update that ends it; its engine has then been told to stop,
// the audio deactivation has returned, and its stream has ended.

#include "QuorRealtime/engine/live_session_engine.h"
#include "core/async/task.h"
#include "core/dictation/dictation_types.h"
#include "core/session/audio_source.h"
#include "core/session/session_types.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace quor {

class SonioxDictationSource final : public DictationSource {
 public:
  using MakeAudioSource = std::function<QCoro::Task<std::shared_ptr<AudioSource>>()>;
  using DeactivateAudio = std::function<QCoro::Task<void>()>;

  SonioxDictationSource(std::shared_ptr<TranslationChannel> channel,
                        MakeAudioSource makeAudioSource,
                        std::shared_ptr<SessionCredentialProviding> credentials,
                        DeactivateAudio deactivateAudio, LiveSessionEngine::MakeTicks ticks,
                        LiveSessionEngine::Sleep sleep, Clock& clock = ContinuousClock::shared());
  ~SonioxDictationSource() override;
  SonioxDictationSource(const SonioxDictationSource&) = delete;
  SonioxDictationSource& operator=(const SonioxDictationSource&) = delete;

  // Automatic source language, target "vi" for identifiers beginning "vi", else "en", subtitles.
  static SessionRequest request(const QString& localeIdentifier);
  static SessionPolicy policy();

  DictationStream start(const QString& localeIdentifier) override;
  QCoro::Task<void> stop() override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace quor
