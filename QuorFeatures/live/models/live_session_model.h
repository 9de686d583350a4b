#pragma once

// The one object through which the application runs live sessions. It owns the realtime engine
// for its whole life, turns user operations into engine commands under fixed gating rules,
// applies every engine update to its observable state, reports the session's events to the
// interpreter and to sharing through signals, and drives automatic context and the batching of
// context changes. GUI thread only; observers hear of a property only when its value changed.
//
//   LiveSessionModel session(deps, {.account = account});
//   connect(&session, &LiveSessionModel::stateChangedTo, interpreter, ...);
//   co_await session.start(desktop.startContext());

#include "auto_context_optimizer.h"
#include "live_session_seams.h"
#include "pending_context_apply.h"

#include "QuorDesign/subtitle/subtitle_types.h"
#include "QuorFeatures/dependencies/dependencies.h"
#include "QuorFeatures/settings/models/languages_model.h"
#include "QuorFeatures/settings/models/topic_seams.h"
#include "QuorRealtime/engine/live_session_engine.h"
#include "core/async/task.h"
#include "core/context/soniox_context.h"
#include "core/session/audio_source.h"
#include "core/session/session_types.h"
#include "core/session/transcript_types.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quor {

// The notice that a generated context was applied; every notice has its own id.
struct AutoContextNotice {
  enum class Kind { applied };
  QUuid id = QUuid::createUuid();
  Kind kind = Kind::applied;
  bool operator==(const AutoContextNotice&) const = default;
};

class LiveSessionModel : public QObject, public TopicSession {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Built by the application")
  // The state's case name ("live", "reconnecting", ...).
  Q_PROPERTY(QString stateName READ stateName NOTIFY stateChanged)
  Q_PROPERTY(quor::LanguagesModel* languages READ languagesObject CONSTANT)
  Q_PROPERTY(bool canStart READ canStart NOTIFY canStartChanged)
  Q_PROPERTY(bool isRunning READ isRunning NOTIFY stateChanged)
  Q_PROPERTY(bool isSubtitlesRunning READ isSubtitlesRunning NOTIFY isSubtitlesRunningChanged)
  Q_PROPERTY(int segmentCount READ segmentCount NOTIFY segmentsChanged)
  Q_PROPERTY(bool hasLiveLine READ hasLiveLine NOTIFY liveLineChanged)
  Q_PROPERTY(float level READ level NOTIFY levelChanged)
  Q_PROPERTY(bool showNoAudioHint READ showNoAudioHint WRITE setShowNoAudioHint NOTIFY
                 showNoAudioHintChanged)
  Q_PROPERTY(bool keepsScreenAwake READ keepsScreenAwake WRITE setKeepsScreenAwake NOTIFY
                 keepsScreenAwakeChanged)
  Q_PROPERTY(bool isContextApplied READ isContextApplied NOTIFY isContextAppliedChanged)
  Q_PROPERTY(bool isContextRotation READ isContextRotation NOTIFY isContextRotationChanged)
  Q_PROPERTY(int echoPathEpoch READ echoPathEpoch NOTIFY echoPathEpochChanged)
  // The latest automatic-context notice's id; empty before the first.
  Q_PROPERTY(QString autoContextNoticeId READ autoContextNoticeId NOTIFY autoContextNoticeChanged)
  // [{id, original, originalLanguage, translation, translationLanguage, isLive}]
  Q_PROPERTY(QVariantList subtitleLines READ subtitleLineItems NOTIFY subtitleLinesChanged)
  Q_PROPERTY(QString subtitleNotice READ subtitleNoticeText NOTIFY subtitleNoticeChanged)

 public:
  LiveSessionModel(Dependencies deps, LiveSessionSeams seams, QObject* parent = nullptr);
  ~LiveSessionModel() override;

  // Callbacks of the composition root; each runs synchronously on the GUI thread.
  std::function<void()> onSessionStarted;
  std::function<void()> onSessionEnded;
  std::function<void(const std::optional<EchoPath>&)> onEchoPathChanged;

  const Dependencies& deps() const { return deps_; }
  LanguagesModel& languages() { return *languages_; }
  LanguagesModel* languagesObject() const { return languages_.get(); }
  LiveSessionEngine& engine() { return *engine_; }
  LiveSessionAccount* account() const { return seams_.account.get(); }

  // Operations. A refused one changes nothing.
  QCoro::Task<void> start(std::optional<SonioxContext> context = std::nullopt);
  // The phone layout's start: the request as given, a fresh transcript.
  QCoro::Task<void> start(SessionRequest request, AudioSourceKind source, bool conversation);
  QCoro::Task<void> stop();
  QCoro::Task<void> pause();
  QCoro::Task<void> resume();
  QCoro::Task<void> setMicGate(bool on);
  QCoro::Task<void> reselectSource();
  QCoro::Task<void> newSession();
  // For the next account: as newSession, and a session that ended or failed is no longer told, so
  // the workspace shows what a fresh launch shows. The engine starts from either alike.
  QCoro::Task<void> startAfresh();
  QCoro::Task<void> change(SessionRequest request);
  QCoro::Task<void> handleSignedOut();
  void setTopicContext(std::optional<SonioxContext> context, bool applyNow) override;
  void clearTopicContext();

  // Handles one engine update; the updates task calls it for every update in order.
  void apply(const SessionUpdate& update);

  // State.
  SessionState state() const override { return state_; }
  std::optional<SessionRequest> request() const override { return request_; }
  const std::optional<SonioxContext>& manualContext() const { return manualContext_; }
  const QList<TranscriptSegment>& segments() const { return segments_; }
  const std::optional<LiveLine>& liveLine() const { return liveLine_; }
  const std::optional<EchoPath>& echoPath() const { return echoPath_; }
  const std::optional<AutoContextNotice>& autoContextNotice() const { return autoContextNotice_; }
  std::optional<QDateTime> segmentStart(const QUuid& id) const;
  const QHash<QUuid, QDateTime>& segmentStarts() const { return segmentStarts_; }
  std::optional<int> sessionNumber() const { return sessionNumber_; }
  AudioSourceKind sourceKind() const;
  void setSourceKind(AudioSourceKind kind);
  // The parts tests and the composition root look into.
  AutoContextOptimizer& autoContext() { return *autoContext_; }
  PendingContextApply& pendingApply() { return *pendingApply_; }

  QString stateName() const { return state_.logName(); }
  bool canStart() const;
  bool isRunning() const;
  bool isSubtitlesRunning() const;
  int segmentCount() const { return static_cast<int>(segments_.size()); }
  bool hasLiveLine() const { return liveLine_.has_value(); }
  float level() const { return level_; }
  bool showNoAudioHint() const { return showNoAudioHint_; }
  void setShowNoAudioHint(bool shown);
  bool keepsScreenAwake() const { return keepsScreenAwake_; }
  void setKeepsScreenAwake(bool on);
  bool isContextApplied() const { return isContextApplied_; }
  bool isContextRotation() const { return isContextRotation_; }
  int echoPathEpoch() const { return echoPathEpoch_; }
  QString autoContextNoticeId() const;

  QList<design::SubtitleLine> subtitleLines() const;
  std::optional<QString> subtitleNotice() const;
  QString exportText() const;

  QVariantList subtitleLineItems() const;
  QString subtitleNoticeText() const { return subtitleNotice().value_or(QString()); }

  // QML forms of the operations; they run to their end on their own.
  Q_INVOKABLE void startSession();
  Q_INVOKABLE void stopSession();
  Q_INVOKABLE void pauseSession();
  Q_INVOKABLE void resumeSession();
  // The account's pending deletion changed: canStart is read again.
  void accountChanged();

 signals:
  void stateChanged();
  // The session's events, in the order the engine reports them; several features listen.
  void stateChangedTo(const quor::SessionState& state);
  void segmentsCommitted(const QList<quor::TranscriptSegment>& segments);
  void liveTranslationArrived(const quor::LiveTranslation& translation);
  void serverSessionChanged(const std::optional<QString>& id);
  void canStartChanged();
  void isSubtitlesRunningChanged();
  void requestChanged();
  void manualContextChanged();
  void segmentsChanged();
  void liveLineChanged();
  void levelChanged();
  void showNoAudioHintChanged();
  void keepsScreenAwakeChanged();
  void isContextAppliedChanged();
  void isContextRotationChanged();
  void echoPathChanged();
  void echoPathEpochChanged();
  void autoContextNoticeChanged();
  void subtitleLinesChanged();
  void subtitleNoticeChanged();

 private:
  void handleStateChange();
  void markAIContextApplied();
  void applyKeepAwake();
  void recordStarts(const QList<TranscriptSegment>& segments);
  void clearTranscript();
  std::shared_ptr<AudioSource> makeAudioSource(AudioSourceKind kind) const;
  std::shared_ptr<SessionCredentialProviding> makeCredentials() const;
  SessionRequest desktopRequest(std::optional<SonioxContext> context) const;
  Duration sessionClockNow() const;
  void pathUpdated(bool satisfied);
  void runDetached(std::function<QCoro::Task<void>()> body);

  void setState(SessionState state);
  void setRequest(std::optional<SessionRequest> request);
  void setManualContext(std::optional<SonioxContext> context);
  void setSegments(QList<TranscriptSegment> segments);
  void setLiveLine(std::optional<LiveLine> line);
  void setContextApplied(bool applied);
  void setEchoPath(std::optional<EchoPath> path);
  // Emits the derived values' signals when their inputs changed.
  void notifyDerived();

  Dependencies deps_;
  LiveSessionSeams seams_;
  std::unique_ptr<LanguagesModel> languages_;
  std::unique_ptr<LiveSessionEngine> engine_;
  Instant clockOrigin_;

  std::optional<SessionRequest> request_{};
  std::optional<SonioxContext> manualContext_{};
  bool keepsScreenAwake_ = false;
  SessionState state_{SessionState::Idle{}};
  bool isContextRotation_ = false;
  QList<TranscriptSegment> segments_{};
  std::optional<LiveLine> liveLine_{};
  float level_ = 0;
  std::optional<EchoPath> echoPath_{};
  int echoPathEpoch_ = 0;
  bool showNoAudioHint_ = false;
  std::optional<AutoContextNotice> autoContextNotice_{};
  bool isContextApplied_ = false;
  bool conversation_ = false;
  std::optional<int> sessionNumber_{};
  bool noticeAIAfterLive_ = false;
  bool aiAppliedThisSession_ = false;
  bool hasNetwork_ = true;
  bool acceptsTranscript_ = true;
  // A start handed to the engine whose session has not been reported yet.
  bool startInFlight_ = false;
  QHash<QUuid, QDateTime> segmentStarts_{};

  std::unique_ptr<PendingContextApply> pendingApply_;
  std::unique_ptr<AutoContextOptimizer> autoContext_;
  std::shared_ptr<NetworkPathMonitor> pathMonitor_;

  // Last seen values of the derived properties, so they notify only on change.
  bool shownCanStart_ = true;
  bool shownSubtitlesRunning_ = false;
  std::optional<QString> shownNotice_{};

  TaskHandle updatesTask_{};
  TaskHandle ticksTask_{};
  std::vector<TaskHandle> detached_{};
};

}  // namespace quor
