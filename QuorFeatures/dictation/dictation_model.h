#pragma once

// Dictation into the assistant's composer. The model dictates first on the device and, when that
// run fails before any text for a reason other than a refused permission or silence, moves to
// the speech service once the user has consented to AI processing. It types the recognised text
// after what the draft held when dictation began, replacing what it typed before, and stops when
// anyone else changes the draft. Three timers end a dictation (2 s of unchanged text, 8 s without
// any, 60 s in all), as do the source's own end, a failure and the owner's reasons.
//
// Lives on the GUI thread; every operation runs there. Every task and timer carries the
// generation it was made for and does nothing once it is stale.
//
//   DictationModel model(apple, soniox, settings, isSessionRunning, locale, clock, log);
//   model.attach({[&] { return composer.text(); }, [&](QString t) { composer.setText(t); }});
//   co_await model.toggle();

#include "QuorFeatures/assistant/assistant_clock.h"
#include "core/async/async_stream.h"
#include "core/async/task.h"
#include "core/dictation/dictation_types.h"
#include "core/session/enum_text.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quor {

class SettingsStore;

enum class DictationStopReason {
  tap,
  silence,
  noSpeech,
  noSpeechReported,
  maxDuration,
  send,
  leftScreen,
  background,
  chatSwitch,
  edited,
  failed,
};
QString toString(DictationStopReason reason);
template <>
std::optional<DictationStopReason> fromString<DictationStopReason>(QStringView text);

struct DictationDraft {
  std::function<QString()> read;
  std::function<void(const QString&)> write;
};

class DictationModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isListening READ isListening NOTIFY isListeningChanged)
  // "apple", "soniox", or empty before the first run.
  Q_PROPERTY(QString route READ routeName NOTIFY routeChanged)
  // The failure's case name, or empty.
  Q_PROPERTY(QString failure READ failureName NOTIFY failureChanged)
  Q_PROPERTY(bool needsAudioConsent READ needsAudioConsent NOTIFY needsAudioConsentChanged)
  Q_PROPERTY(bool isMicBusy READ isMicBusy)

 public:
  enum class Route { apple, soniox };

  static constexpr Duration silenceAfterText = std::chrono::seconds(2);
  static constexpr Duration noTextTimeout = std::chrono::seconds(8);
  static constexpr Duration maxDuration = std::chrono::seconds(60);
  static constexpr qsizetype maxCharacters = 32000;

  DictationModel(std::shared_ptr<DictationSource> apple, std::shared_ptr<DictationSource> soniox,
                 SettingsStore& settings, std::function<bool()> isSessionRunning,
                 std::function<QString()> localeIdentifier, AssistantClock clock,
                 std::function<void(const QString&)> log, QObject* parent = nullptr);
  // Cancels the run's reading and the timers; a running source is not stopped.
  ~DictationModel() override;

  bool isListening() const { return isListening_; }
  std::optional<Route> route() const { return route_; }
  QString routeName() const;
  std::optional<DictationFailure> failure() const { return failure_; }
  QString failureName() const;
  bool needsAudioConsent() const { return needsAudioConsent_; }
  bool isMicBusy() const { return isSessionRunning_ && isSessionRunning_(); }

  void attach(DictationDraft draft) { draft_ = std::move(draft); }
  // Starts or stops; returns once a started run has settled.
  QCoro::Task<void> toggle();
  QCoro::Task<void> stop(DictationStopReason reason);
  void draftChanged(const QString& to);
  QCoro::Task<void> audioConsentAnswered(bool agreed);
  void clearFailure() { setFailure(std::nullopt); }

  // The prefix, a space unless the prefix is empty or ends in white space, and the text; at most
  // 32,000 user-perceived characters.
  static QString compose(const QString& prefix, const QString& recognized);

 signals:
  void isListeningChanged();
  void routeChanged();
  void failureChanged();
  void needsAudioConsentChanged();

 private:
  using Self = QPointer<DictationModel>;
  struct Ending {
    int generation = 0;
    std::shared_ptr<DictationSource> source;
  };
  enum class Timer { silence, noText, max };

  void setListening(bool on);
  void setRoute(Route route);
  void setFailure(std::optional<DictationFailure> failure);
  void setNeedsAudioConsent(bool on);

  QCoro::Task<void> settleRun();
  void settle();
  void startRun(Route route);
  void cancelTimers();
  TaskHandle startTimer(Timer timer, Duration deadline);
  std::optional<Ending> beginEnding(DictationStopReason reason);
  static QCoro::Task<void> finishEnding(Self self, Ending ending,
                                        std::optional<DictationFailure> failure);
  static QCoro::Task<void> consume(Self self, std::shared_ptr<DictationStream> stream, Route route,
                                   int generation, CancellationToken token);
  static QCoro::Task<void> handleFailure(Self self, DictationFailure failure, Route route,
                                         int generation);
  static QCoro::Task<void> fire(Self self, Timer timer, int generation);

  const std::shared_ptr<DictationSource> apple_;
  const std::shared_ptr<DictationSource> soniox_;
  SettingsStore& settings_;
  const std::function<bool()> isSessionRunning_;
  const std::function<QString()> localeIdentifier_;
  const AssistantClock clock_;
  const std::function<void(const QString&)> log_;

  bool isListening_ = false;
  std::optional<Route> route_;
  std::optional<DictationFailure> failure_;
  bool needsAudioConsent_ = false;

  std::optional<DictationDraft> draft_;
  QString prefix_;
  QString lastWritten_;
  bool hasRecognizedText_ = false;
  int generation_ = 0;
  std::optional<int> consentGeneration_;
  bool isEnding_ = false;
  std::shared_ptr<DictationSource> currentSource_;
  bool sourceReleased_ = false;
  bool timersArmed_ = false;
  bool runStarted_ = false;
  std::vector<AsyncStream<std::monostate>::Continuation> runWaiters_;
  TaskHandle iteration_;
  TaskHandle silenceTimer_;
  TaskHandle noTextTimer_;
  TaskHandle maxTimer_;
  std::vector<TaskHandle> endings_;
};

QString toString(DictationModel::Route route);

}  // namespace quor
