/*
 * Connects a view to a meeting through Q_PROPERTY getters, grouped change signals and small
 * comparable value types. Collaborators arrive once, through Options; session, speech and sleep
 * are required, while the others may be left out. The view calls the public methods and the owner
 * feeds in states, segments, levels and volume. Each signal stands for a group of getters to read
 * again. Notices, menu targets, shares and AI entries are held as optionals, with an empty one
 * meaning there is none.
 */
#pragma once

// The face-to-face meeting mode: two people on either side of one device, each reading the
// other's captions in their own language on the half of the screen that faces them, with the
// translation read aloud on request. The model sits on the shared live session: it starts,
// pauses, resumes, changes and stops it, derives what the screen shows, keeps the meeting's
// settings, reads aloud with the microphone gated while the device's own voice could reach it,
// and drives the line menu. GUI thread; timers are tasks that wait through the injected sleep
// and act only while the generation or token they captured is current.
//
//   MeetingModel meeting({.session = session, .speech = reader, .tailDelay = 600ms,
//                         .noticeDuration = 3s, .sleep = sleepOn(clock), .warmUp = 2s});
//   meeting.appeared();
//   co_await meeting.micTapped();

#include "../meeting_types.h"
#include "../read_aloud_queue.h"
#include "../speech/external_speech_reader.h"
#include "../speech/phone_sleep.h"
#include "../speech/speech_reader.h"
#include "../speech/voice_activity.h"

#include "QuorDesign/phone/mic_button_rules.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/topic_model.h"
#include "core/assistant/assistant_types.h"
#include "core/async/task.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>

#include <map>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace quor {

class Localizer;

// The enumerator values are the degrees themselves, because topAngleDegrees() and
// bottomAngleDegrees() hand them to the view by a plain cast.
enum class PanelAngle { deg0 = 0, deg90 = 90, deg180 = 180, deg270 = 270 };
std::optional<PanelAngle> panelAngle(int degrees);
PanelAngle successor(PanelAngle angle);
// A quarter turn to either side swaps the panel's width and height, unlike 0 and 180.
inline bool isSideways(PanelAngle angle) {
  return angle == PanelAngle::deg90 || angle == PanelAngle::deg270;
}

// Comparable so that setNotice() can drop a repeat. The value always holds one of the two cases,
// which is why the absence of a notice is expressed by an optional around this type.
struct MeetingNotice {
  // No member initialisers in the first case: the variant default-constructs it.
  struct NoVoice {
    PanelSide side;
    bool operator==(const NoVoice&) const = default;
  };
  struct AutoContext {
    AutoContextNotice::Kind kind = AutoContextNotice::Kind::applied;
    bool operator==(const AutoContext&) const = default;
  };
  // Default construction yields NoVoice with a zero-initialised side, not an empty notice.
  std::variant<NoVoice, AutoContext> value{};
  bool operator==(const MeetingNotice&) const = default;
};

enum class AutoReadButton { disabled, noVoice, off, on };

enum class LineHalf { original, translation };
QString toString(LineHalf half);

// Tells a line in one side's panel from one half of a classic row. The same segment can appear in
// several places, so its id alone does not identify what was tapped.
struct LinePlace {
  // No member initialisers in the first case: the variant default-constructs it.
  struct Panel {
    PanelSide side;
    bool operator==(const Panel&) const = default;
  };
  struct Classic {
    LineHalf half = LineHalf::original;
    bool operator==(const Classic&) const = default;
  };
  std::variant<Panel, Classic> value{};
  bool operator==(const LinePlace&) const = default;
};

// Carries its own copy of the text, so the target still holds the tapped wording if the live
// transcript moves on. Two targets are equal only when segment, place and text all match.
struct LineMenuTarget {
  QUuid segmentID{};
  LinePlace place{};
  QString text{};
  bool operator==(const LineMenuTarget&) const = default;
};

// The id takes part in the comparison, so two shares of identical text under different ids count
// as different.
struct LineShare {
  QUuid id{};
  QString text{};
  bool operator==(const LineShare&) const = default;
};

// Pairs the assistant's focus with the run it belongs to. As with LineShare, a different id makes
// an otherwise identical entry unequal.
struct MeetingAIEntry {
  QUuid id{};
  QString runId{};
  AssistantFocus focus{};
  bool operator==(const MeetingAIEntry&) const = default;
};

// The properties share a few notify signals, so one displayChanged makes bindings re-read the
// phase, ripple, meta text, language buttons and volume hint together. A new derived property must
// name a signal that is emitted whenever one of its inputs changes.
class MeetingModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString micPhase READ micPhaseName NOTIFY displayChanged)
  Q_PROPERTY(bool showsMicRipple READ showsMicRipple NOTIFY displayChanged)
  Q_PROPERTY(QString metaText READ metaText NOTIFY displayChanged)
  Q_PROPERTY(bool areLanguagesEnabled READ areLanguagesEnabled NOTIFY displayChanged)
  Q_PROPERTY(bool showsVolumeHint READ showsVolumeHint NOTIFY displayChanged)
  Q_PROPERTY(int topAngle READ topAngleDegrees NOTIFY anglesChanged)
  Q_PROPERTY(int bottomAngle READ bottomAngleDegrees NOTIFY anglesChanged)
  Q_PROPERTY(bool isExitConfirmationPresented READ isExitConfirmationPresented NOTIFY sheetsChanged)
  Q_PROPERTY(bool isSettingsPresented READ isSettingsPresented WRITE setSettingsPresented NOTIFY
                 sheetsChanged)
  Q_PROPERTY(bool isTopicSheetPresented READ isTopicSheetPresented WRITE setTopicSheetPresented
                 NOTIFY sheetsChanged)
  Q_PROPERTY(
      bool isTranscriptConsentPresented READ isTranscriptConsentPresented NOTIFY sheetsChanged)
  Q_PROPERTY(bool isMicGated READ isMicGated NOTIFY readAloudChanged)
  Q_PROPERTY(int copyCount READ copyCount NOTIFY menuChanged)

 public:
  // Meant for designated initialisers, which C++ requires in declaration order; moving a field can
  // therefore break callers. The pointers are borrowed, not owned.
  struct Options {
    LiveSessionModel* session = nullptr;
    SpeechReader* speech = nullptr;
    Duration tailDelay{};
    Duration noticeDuration{};
    // Has no usable default: timers wait through it, and the constructor asserts that it is set.
    PhoneSleep sleep;
    // Called with true to gate the microphone and false to open it. When empty, the constructor
    // substitutes the session engine's own gate.
    std::function<QCoro::Task<void>(bool)> micGate{};
    // When null, topicName() is empty and session requests carry no context.
    TopicModel* topics = nullptr;
    // When empty, text goes to the system clipboard.
    std::function<void(const QString&)> copyText{};
    std::function<void(const QString&)> log{};
    Duration warmUp{};
    // When null, only the built-in reader gets a finish handler.
    ExternalSpeechReader* externalReader = nullptr;
    // When empty, announcements are written to the log.
    std::function<void(const QString&)> announce{};
    // When null, texts appear as their raw keys.
    const Localizer* localizer = nullptr;
  };

  static constexpr float lowVolume = 0.3F;

  explicit MeetingModel(Options options, QObject* parent = nullptr);
  ~MeetingModel() override;

  // Visiting the screen.
  void appeared();
  // The run id of the visit that ends; none when there was none.
  std::optional<QString> endVisit();

  // Session control.
  QCoro::Task<void> micTapped();
  // A failed session stays owned, so a tap leads to start(). The call is nothing more than a tap:
  // on a live session it would pause, so offer it only after a failure.
  QCoro::Task<void> retry() { return micTapped(); }
  // False means that the caller must stay on the screen, because a confirmation is now showing;
  // true means that it may leave at once.
  bool requestExit();
  // Call this once the user agrees to leave. It completes when the session's stop has completed,
  // or immediately if the session is not owned.
  QCoro::Task<void> confirmExit();
  // For callers such as QML that cannot await a task: it starts micTapped() in the background and
  // returns.
  Q_INVOKABLE void tapMic();

  // What the screen shows.
  SessionState displayedState() const;
  // Differs from displayedState() only during a context rotation, which it reports as Live. Use it
  // for what the user sees.
  SessionState effectiveState() const;
  std::optional<SessionFailure> failure() const;
  // The static overload is a pure mapping from state to phase and can be checked without a
  // session; this one feeds it the current effective state.
  design::MicButton::Phase micPhase() const { return micPhase(effectiveState()); }
  static design::MicButton::Phase micPhase(const SessionState& state);
  bool showsMicRipple() const;
  QString metaText() const { return metaText(effectiveState(), localizer_); }
  static QString metaText(const SessionState& state, const Localizer* localizer);
  bool areLanguagesEnabled() const;
  void levelChanged(float level);
  // Backs the micPhase property, so QML compares strings and does not need the enum.
  QString micPhaseName() const { return QString::fromLatin1(design::toString(micPhase())); }

  // Language pair and topic.
  MeetingPair pair() const;
  LanguageCode language(PanelSide side) const;
  // Saves the choice in any case and also changes a running session if this screen owns it.
  // Choosing the other side's language swaps the two.
  QCoro::Task<void> chooseLanguage(LanguageCode code, PanelSide side);
  std::optional<QString> topicName() const;
  SessionRequest makeSessionRequest(const MeetingPair& pair) const;

  // Notices and inputs from the owner.
  const std::optional<MeetingNotice>& notice() const { return notice_; }
  void autoContextNoticed(AutoContextNotice::Kind kind);
  void sessionStateChanged(const SessionState& state);
  void segmentsCommitted(const QList<TranscriptSegment>& segments);
  void echoPathChanged(const std::optional<EchoPath>& path);
  void outputVolumeChanged(float volume);

  // Clock and time labels.
  QDateTime now() const;
  static QString timeLabel(const QDateTime& date, const QLocale& locale, const QTimeZone& timeZone);

  // Panels, rows and display settings.
  PanelAngle topAngle() const { return topAngle_; }
  PanelAngle bottomAngle() const { return bottomAngle_; }
  int topAngleDegrees() const { return static_cast<int>(topAngle_); }
  int bottomAngleDegrees() const { return static_cast<int>(bottomAngle_); }
  void rotate(PanelSide side);
  // Not const, because a miss stores the new projection. Call it on the GUI thread like the rest
  // of the model.
  PanelContent content(PanelSide side);
  QList<ClassicRow> rows();
  MeetingDisplay display() const;
  void setDisplay(const MeetingDisplay& display);
  // Layout and scroll sync are read from the stored settings on each call; the model keeps no copy
  // that could go stale.
  bool isScrollSyncOn() const { return display().scrollSync; }
  void setScrollSyncOn(bool on);
  MeetingLayout layout() const { return display().layout; }
  void resetDisplay();
  // Counts cache misses of content() and rows() together. After both panels and the rows are first
  // read it stands at 3, and reading them again with nothing changed leaves it at 3.
  int projectionCount() const { return projectionCount_; }

  // Read-aloud, microphone gate and volume hint.
  AutoReadButton autoReadButton(PanelSide side) const;
  QString autoReadAccessibilityLabel(PanelSide side) const;
  QCoro::Task<void> autoReadTapped(PanelSide side);
  bool showsVolumeHint() const;
  void closeVolumeHint();
  const std::set<PanelSide>& autoRead() const { return autoRead_; }
  std::optional<PanelSide> speakingSide() const { return speakingSide_; }
  bool isMicGated() const { return isMicGated_; }
  bool isWarmingUp() const { return isWarmingUp_; }
  const ReadAloudQueue& queue() const { return queue_; }
  float outputVolume() const { return outputVolume_; }
  bool volumeHintClosed() const { return volumeHintClosed_; }
  bool sentEchoCancellation() const { return sentEchoCancellation_; }
  // Resumes once every echo-cancellation setting decided so far has reached the reader.
  QCoro::Task<void> echoCancellationSettled() const;

  // The line menu.
  void tapLine(const MeetingLine& line, PanelSide side);
  void tapHalf(const ClassicRow& row, LineHalf half);
  void closeMenu() { setMenuTarget(std::nullopt); }
  void lineLeftScreen(const QUuid& id);
  void transcriptCountChanged(int oldCount, int newCount);
  void copy(const LineMenuTarget& target);
  void share(const LineMenuTarget& target);
  void askAI(const LineMenuTarget& target);
  void agreeTranscriptConsent();
  void declineTranscriptConsent();
  void transcriptConsentDidDismiss();
  std::optional<QList<AssistantContextLine>> transcriptLines(const QString& runId) const;

  const std::optional<LineMenuTarget>& menuTarget() const { return menuTarget_; }
  int copyCount() const { return copyCount_; }
  const std::optional<LineShare>& lineShare() const { return lineShare_; }
  bool isTranscriptConsentPresented() const { return isTranscriptConsentPresented_; }
  const std::optional<MeetingAIEntry>& aiEntry() const { return aiEntry_; }
  // Renewed on each fresh visit by appeared(), but kept when the screen continues an earlier
  // visit.
  const std::optional<QString>& meetingRunId() const { return meetingRunId_; }

  // Sheets.
  bool isExitConfirmationPresented() const { return isExitConfirmationPresented_; }
  bool isSettingsPresented() const { return isSettingsPresented_; }
  void setSettingsPresented(bool shown);
  bool isTopicSheetPresented() const { return isTopicSheetPresented_; }
  void setTopicSheetPresented(bool shown);

  bool ownsSession() const { return ownsSession_; }
  bool hasSound() const { return hasSound_; }
  // The sharing model for the screen to present; the meeting never calls it.
  QObject* share() const { return share_; }
  void setShare(QObject* share) { share_ = share; }
  LiveSessionModel& session() const { return *session_; }

 signals:
  // Emitted without comparing old and new values, so a receiver may find nothing changed when it
  // reads again.
  void displayChanged();
  void anglesChanged();
  void sheetsChanged();
  void readAloudChanged();
  void menuChanged();
  void noticeChanged();
  void aiEntryChanged();
  void lineShareChanged();

 private:
  // Holds the inputs that decide whether a cached projection is still valid. An input added to the
  // projection has to be added here too, or content() and rows() will return old results.
  struct ProjectionKey {
    bool ownsSession = false;
    qsizetype segmentCount = 0;
    std::optional<QUuid> lastSegmentID{};
    // Changes while someone is speaking, so each update of the live line leads to a new projection
    // even though no segment was committed.
    std::optional<LiveLine> liveLine{};
    bool operator==(const ProjectionKey&) const = default;
  };
  struct Projection {
    // Kept beside the key because it differs per side. Changing one side's language leaves the
    // other side's cached panel valid.
    LanguageCode language;
    ProjectionKey key;
    PanelContent content;
  };
  struct RowsCache {
    ProjectionKey key;
    QList<ClassicRow> rows;
  };
  struct Current {
    ReadAloudItem item;
    int token = 0;
    bool external = false;
  };

  static bool isActive(const SessionState& state);
  QCoro::Task<void> start();
  ProjectionKey projectionKey() const;
  void updateSettings(const std::function<void(AppSettings&)>& change);

  // Read-aloud machinery.
  bool readsExternally() const;
  bool needsMicGate() const;
  std::optional<ReadAloudItem> latestItem(PanelSide side) const;
  QCoro::Task<void> speakNext();
  void startWarmUp();
  QCoro::Task<void> warmUpEnded(int token);
  void readerFinished();
  void stopCurrentItem();
  void syncEchoCancellation();
  void updateVolumeHint();
  void setAutoRead(std::set<PanelSide> sides);
  void resetReading();
  void startNoticeTimer();
  void setNotice(std::optional<MeetingNotice> notice);
  void setMicGated(bool gated);
  void setSpeakingSide(std::optional<PanelSide> side);
  void setMenuTarget(std::optional<LineMenuTarget> target);
  void openAI(const LineMenuTarget& target);
  void logLine(const QString& line) const;
  // Runs `body` on its own; the handle is kept until the model goes.
  void detach(std::function<QCoro::Task<void>(QPointer<MeetingModel>)> body);

  // Not owned. The session and the readers must outlive the model, because the destructor still
  // clears the readers' finish handlers.
  LiveSessionModel* session_;
  SpeechReader* speech_;
  ExternalSpeechReader* externalReader_;
  TopicModel* topics_;
  const Localizer* localizer_;
  Duration tailDelay_;
  Duration noticeDuration_;
  Duration warmUp_;
  PhoneSleep sleep_;
  std::function<QCoro::Task<void>(bool)> micGate_;
  std::function<void(const QString&)> copyText_;
  std::function<void(const QString&)> log_;
  std::function<void(const QString&)> announce_;

  // The panels start half a turn apart so that each faces its own reader; appeared() restores
  // exactly these values on a fresh visit.
  PanelAngle topAngle_ = PanelAngle::deg180;
  PanelAngle bottomAngle_ = PanelAngle::deg0;
  bool isExitConfirmationPresented_ = false;
  bool isSettingsPresented_ = false;
  // Emptied when the session ends or fails, so reading aloud has to be switched on again for the
  // next one.
  std::set<PanelSide> autoRead_;
  std::optional<PanelSide> speakingSide_;
  std::optional<MeetingNotice> notice_;
  bool isMicGated_ = false;
  // The guard for all session control: set by start() only when the session can start, cleared by
  // a fresh visit. While it is false, the model neither pauses, stops nor changes the session.
  bool ownsSession_ = false;
  bool hasSound_ = false;
  bool isTopicSheetPresented_ = false;
  std::optional<LineMenuTarget> menuTarget_;
  int copyCount_ = 0;
  std::optional<LineShare> lineShare_;
  bool isTranscriptConsentPresented_ = false;
  std::optional<MeetingAIEntry> aiEntry_;
  std::optional<QString> meetingRunId_;
  // Cleared by start(), so closing the hint lasts for one session only.
  bool volumeHintClosed_ = false;
  float outputVolume_ = 1.0F;

  QPointer<QObject> share_;
  // Consumed by the next appeared(), which then skips its reset.
  bool returnsFromAI_ = false;
  std::optional<LineMenuTarget> pendingAITarget_;
  bool transcriptConsentAgreed_ = false;
  int projectionCount_ = 0;
  // Keeps state between levels, so it must see them in order and without gaps.
  VoiceActivity voice_;
  // Raised by start() and again when the session ends or fails, so a delayed gate change from
  // before can tell that it is out of date.
  int gateGeneration_ = 0;
  std::optional<int> warmUpEpoch_;
  bool isWarmingUp_ = false;
  int warmUpToken_ = 0;
  bool hintShown_ = false;
  ReadAloudQueue queue_;
  std::optional<Current> current_;
  int nextToken_ = 0;
  bool sentEchoCancellation_ = false;
  std::shared_ptr<TaskHandle> echoCancellationTask_;
  QString endReason_ = QStringLiteral("finished");
  // Identifies the latest notice timer; older ones find a different number when they wake and
  // leave the notice alone.
  int noticeGeneration_ = 0;
  // Holds one projection per side, replaced on a miss, so the cache does not grow with the
  // transcript's history.
  std::map<PanelSide, Projection> projections_;
  std::optional<RowsCache> rowsCache_;
  // Declared last and therefore destroyed first, while the members that its tasks use still exist.
  // Keep new members above it.
  std::vector<TaskHandle> detached_;
};

}  // namespace quor
