#pragma once

// Spoken translation. While interpreter mode is on and a session runs, the session's
// translations are cut into clauses, routed by language (the target language to the user, toMe;
// the source language to the others through the virtual microphone, toThem), synthesized one
// chunk ahead and played through the capture graph, with the original audio ducked while a route
// speaks. Each route has its own queue and speaking loop. Main thread only.

#include "../interpreter_seams.h"

#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "core/async/clock.h"
#include "core/async/task.h"
#include "core/interpreter/clause_read_plan.h"
#include "core/interpreter/interpreter_block.h"
#include "core/interpreter/interpreter_controls.h"
#include "core/interpreter/interpreter_interfaces.h"
#include "core/interpreter/speech_queue.h"
#include "core/session/transcript_types.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace quor {

QString toString(InterpreterBlock block);

struct InterpreterNotice {
  enum class Kind { headphones, missingVoice, virtualMicGone };
  Kind kind = Kind::headphones;
  // missingVoice: the raw code of the language without a voice.
  QString language{};

  static InterpreterNotice headphones() { return {Kind::headphones, {}}; }
  static InterpreterNotice missingVoice(QString code) { return {Kind::missingVoice, code}; }
  static InterpreterNotice virtualMicGone() { return {Kind::virtualMicGone, {}}; }

  // "headphones", "missingVoice:<code>", "virtualMicGone".
  QString text() const;
  bool operator==(const InterpreterNotice&) const = default;
};

class InterpreterModel : public QObject, public InterpreterControls {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Built by the application")
  Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY settingsChanged)
  Q_PROPERTY(bool readsTheirs READ readsTheirs NOTIFY settingsChanged)
  Q_PROPERTY(bool readsMine READ readsMine NOTIFY settingsChanged)
  Q_PROPERTY(QString originalLevel READ originalLevelText NOTIFY settingsChanged)
  Q_PROPERTY(bool showsMicNote READ showsMicNote NOTIFY settingsChanged)
  Q_PROPERTY(QString blockedReason READ blockedReasonText NOTIFY settingsChanged)
  Q_PROPERTY(bool routeChipVisible READ routeChipVisible NOTIFY speakingRoutesChanged)
  Q_PROPERTY(QStringList notices READ noticeTexts NOTIFY noticesChanged)
  Q_PROPERTY(bool isConfigPresented READ isConfigPresented WRITE setConfigPresented NOTIFY
                 isConfigPresentedChanged)

 public:
  using OutputProvider = std::function<std::shared_ptr<InterpreterAudioOutput>()>;

  // One utterance waiting to be spoken.
  struct Chunk {
    QString text;
    LanguageCode language;
    ChunkSource source = ChunkSource::final;
    std::int64_t lagMs = 0;
    Instant enqueuedAt{};
    bool operator==(const Chunk&) const = default;
  };

  // A chunk taken from its queue and synthesized.
  struct Prepared {
    Chunk chunk;
    double rate = SpeechPace::baseRate;
    Duration lag{};
    std::int64_t depth = 0;
    std::vector<SynthesizedSpeech> buffers;
    bool failed = false;
  };

  static constexpr Duration moreSpeechWait = std::chrono::milliseconds(600);
  static constexpr Duration moreSpeechPoll = std::chrono::milliseconds(50);
  static constexpr Duration configReopenGuard = std::chrono::milliseconds(300);
  // A play whose output stops rendering is given up this long after its speech should have
  // ended, so a stalled output cannot block its route for ever.
  static constexpr Duration playStallAllowance = std::chrono::seconds(2);

  InterpreterModel(InterpreterSession& session, SettingsStore& settings,
                   DesktopSettingsStore& desktop, VirtualMicDriver& virtualMic,
                   std::function<bool()> microphoneOn, SpeechSynthesizing& synthesizer,
                   OutputProvider output,
                   std::function<SystemAudioPermission()> systemAudioPermission,
                   Clock& clock = ContinuousClock::shared(), QObject* parent = nullptr);
  ~InterpreterModel() override;

  // Live-session wiring.
  void segmentsCommitted(const std::vector<TranscriptSegment>& segments);
  void liveTranslation(const LiveTranslation& translation);
  void sessionStateChanged(const SessionState& state);

  // Controls.
  bool isEnabled() const { return desktop_.settings().interpreterEnabled; }
  bool readsTheirs() const { return desktop_.settings().interpreterReadsTheirs; }
  bool readsMine() const { return desktop_.settings().interpreterReadsMine; }
  bool showsMicNote() const;
  bool routeChipVisible() const;
  std::optional<InterpreterBlock> blockedReason() const;
  const std::vector<InterpreterNotice>& notices() const { return notices_; }
  QStringList noticeTexts() const;
  QString originalLevelText() const;
  QString blockedReasonText() const;
  const std::set<InterpreterRoute>& speakingRoutes() const { return speakingRoutes_; }
  bool isConfigPresented() const { return isConfigPresented_; }
  void setConfigPresented(bool presented);

  QCoro::Task<void> start();
  QCoro::Task<void> stop();
  QCoro::Task<void> setReadsTheirs(bool on);
  QCoro::Task<void> setReadsMine(bool on);
  QCoro::Task<void> setOriginalLevel(InterpreterOriginalLevel level);
  QCoro::Task<void> startSession(std::optional<SonioxContext> context);
  void toggleConfig(Instant now);

  // The same for views: each starts the operation and returns.
  Q_INVOKABLE void requestStart();
  Q_INVOKABLE void requestStop();
  Q_INVOKABLE void requestReadsTheirs(bool on);
  Q_INVOKABLE void requestReadsMine(bool on);
  Q_INVOKABLE void requestOriginalLevel(const QString& level);
  Q_INVOKABLE void requestStartSession() override;
  Q_INVOKABLE void toggleConfigNow() override;
  QObject* controlsObject() override { return this; }

  void privacyPaneOpened(AudioSourceKind kind);
  // Wraps the action that opens a privacy pane, so that coming back from it is noticed.
  std::function<void(AudioSourceKind)> recordingPrivacyPane(
      std::function<void(AudioSourceKind)> open);
  void appBecameActive();
  // The virtual microphone's state or the microphone switch changed: the block and the
  // microphone note are read again.
  void controlInputsChanged();
  // The driver's prompt was raised or answered: a popover held back by it opens once answered.
  void driverPromptChanged();

  // Capture hub reports.
  void outputKindChanged(OutputKind kind);
  void virtualMicAvailabilityChanged(bool available);

  // Also for tests: waits for every short output task started so far.
  QCoro::Task<void> settled();
  bool isLooping(InterpreterRoute route) const { return loops_.contains(route); }
  qsizetype queued(InterpreterRoute route) const { return queues_.at(route).count(); }

 signals:
  void settingsChanged();
  void speakingRoutesChanged();
  void noticesChanged();
  void isConfigPresentedChanged();

 private:
  struct Loop {
    std::int64_t id = 0;
    TaskHandle task;
  };
  struct Preparation {
    TaskHandle task;
    bool done = false;
    std::optional<Prepared> result;
  };
  struct Pipeline {
    std::int64_t loop = 0;
    std::shared_ptr<Preparation> preparation;
  };
  using Self = QPointer<InterpreterModel>;
  using OutputPtr = std::shared_ptr<InterpreterAudioOutput>;

  bool interpreting() const;
  LanguagePair pair() const { return settings_.settings().pair; }
  void enqueue(const QString& text, const LanguageCode& language, ChunkSource source,
               Instant firstAppearedAt);
  std::optional<InterpreterRoute> route(const LanguageCode& language) const;
  void startLoop(InterpreterRoute route);
  static QCoro::Task<void> runLoop(Self self, InterpreterRoute route, std::int64_t id,
                                   CancellationToken token);
  static QCoro::Task<void> speakQueued(Self self, InterpreterRoute route, std::int64_t id,
                                       OutputPtr output, CancellationToken token);
  void prefetch(InterpreterRoute route, std::int64_t id, Duration ahead);
  static QCoro::Task<void> prepare(Self self, InterpreterRoute route, Duration ahead,
                                   std::shared_ptr<Preparation> into, CancellationToken token);
  static QCoro::Task<void> playPrepared(Self self, Prepared prepared, InterpreterRoute route,
                                        OutputPtr output, CancellationToken token);
  static QCoro::Task<bool> boundedPlay(Self self, OutputPtr output, SynthesizedSpeech speech,
                                       InterpreterRoute route, CancellationToken token);
  static QCoro::Task<bool> awaitMoreSpeech(Self self, InterpreterRoute route,
                                           CancellationToken token);
  void endPipeline(InterpreterRoute route, std::int64_t id);
  void loopEnded(InterpreterRoute route, std::int64_t id);
  void halt(InterpreterRoute route);
  void haltAll();
  QCoro::Task<void> stopRoute(InterpreterRoute route);
  void pairChanged();

  void refreshNotices();
  void setSpeaking(InterpreterRoute route, bool speaking);
  void sessionLiveChanged(bool live);
  // Runs a short output task that outlives the call.
  void chore(std::function<QCoro::Task<void>(OutputPtr)> work);
  void keep(TaskHandle task);

  InterpreterSession& session_;
  SettingsStore& settings_;
  DesktopSettingsStore& desktop_;
  VirtualMicDriver& virtualMic_;
  std::function<bool()> microphoneOn_;
  SpeechSynthesizing& synthesizer_;
  OutputProvider output_;
  std::function<SystemAudioPermission()> systemAudioPermission_;
  Clock& clock_;

  std::map<InterpreterRoute, SpeechQueue<Chunk>> queues_;
  std::map<InterpreterRoute, Loop> loops_;
  std::map<InterpreterRoute, Pipeline> pipelines_;
  std::int64_t loopCount_ = 0;
  ClauseReadPlan plan_;
  std::optional<OutputKind> outputKind_;
  bool toThemGone_ = false;
  LanguagePair lastPair_;
  bool wasLive_ = false;
  bool awaitingSystemAudioSettings_ = false;
  std::optional<Instant> configDismissedAt_;
  std::set<InterpreterRoute> speakingRoutes_;
  std::vector<InterpreterNotice> notices_;
  bool isConfigPresented_ = false;
  // A blocked session start opens the popover once the driver's prompt is answered.
  bool configAfterPrompt_ = false;
  std::list<TaskHandle> chores_;
};

}  // namespace quor
