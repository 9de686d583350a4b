#pragma once

// The share of the running live session, for the share sheet and the dock's share button. It owns
// the share state and the viewer-language state, feeds both reducers their events and carries out
// their effects: the backend calls through three injected closures, the retry waits and the poll
// on an injected clock, the QR image of the join link, the sheet's presentation and the share log.
// GUI thread only. Tasks hold the model through a QPointer and cancel with it.
//
// The composition root connects it to the live session (see the wiring notes in the report):
//   session.onServerSessionChanged -> serverSessionChanged(id)
//   session.onStateChanged (chained, before the interpreter's) -> sessionStateChanged(state)

#include "QuorFeatures/dependencies/dependencies.h"
#include "core/async/cancellation.h"
#include "core/async/clock.h"
#include "core/async/task.h"
#include "core/localization/localizer.h"
#include "core/session/session_types.h"
#include "core/share/share_languages_reducer.h"
#include "core/share/share_reducer.h"

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>

namespace quor {

class ShareModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Built by the application")
  // "idle", "creating", "ready" or "error".
  Q_PROPERTY(QString phase READ phaseName NOTIFY stateChanged)
  // "network", "notReady" or "rateLimited" while the phase is error; empty otherwise.
  Q_PROPERTY(QString errorKind READ errorKind NOTIFY stateChanged)
  // The code grouped "ABC DEF", and spelled one character at a time for screen readers.
  Q_PROPERTY(QString groupedCode READ groupedCode NOTIFY stateChanged)
  Q_PROPERTY(QString spelledCode READ spelledCode NOTIFY stateChanged)
  // The join link while ready; empty otherwise. What the copy button puts on the clipboard.
  Q_PROPERTY(QString joinLink READ joinLink NOTIFY stateChanged)
  Q_PROPERTY(QString hostLine READ joinLinkText CONSTANT)
  Q_PROPERTY(bool isSheetPresented READ isSheetPresented WRITE setSheetPresented NOTIFY
                 isSheetPresentedChanged)
  Q_PROPERTY(bool isReconnecting READ isReconnecting NOTIFY isReconnectingChanged)
  Q_PROPERTY(bool hidesSecret READ hidesSecret NOTIFY hidesSecretChanged)
  Q_PROPERTY(QImage qrImage READ qrImage NOTIFY qrImageChanged)
  Q_PROPERTY(bool hasQRImage READ hasQRImage NOTIFY qrImageChanged)
  // The dock's share button for the last reported session state.
  Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY buttonChanged)
  Q_PROPERTY(bool buttonSharing READ buttonSharing NOTIFY buttonChanged)

  // The viewer-language block.
  Q_PROPERTY(bool languagesVisible READ languagesVisible NOTIFY languagesChanged)
  Q_PROPERTY(bool languagesLoaded READ languagesLoaded NOTIFY languagesChanged)
  Q_PROPERTY(int maxLanguages READ maxLanguages NOTIFY languagesChanged)
  Q_PROPERTY(bool isAtMax READ isAtMax NOTIFY languagesChanged)
  Q_PROPERTY(bool canAdd READ canAdd NOTIFY languagesChanged)
  Q_PROPERTY(bool canApply READ canApply NOTIFY languagesChanged)
  Q_PROPERTY(bool isApplying READ isApplying NOTIFY languagesChanged)
  Q_PROPERTY(bool hasRemovalWarning READ hasRemovalWarning NOTIFY languagesChanged)
  // The default language's code once loaded; empty before.
  Q_PROPERTY(QString defaultLanguage READ defaultLanguageCode NOTIFY languagesChanged)
  // [{code, isDefault, viewers: "count"|"unknown"|"notApplied", count}]
  Q_PROPERTY(QVariantList languageRows READ languageRows NOTIFY languagesChanged)
  // The failure's case name ("codeGone", "rejected", "network", "featureDisabled", "tooMany",
  // "rateLimited"), empty without one.
  Q_PROPERTY(QString languagesError READ languagesError NOTIFY languagesChanged)
  // [{code, viewers}] while a removal waits for confirmation.
  Q_PROPERTY(QVariantList removalWarning READ removalWarningItems NOTIFY languagesChanged)
  // The codes the picker leaves out.
  Q_PROPERTY(QStringList pickerExcluded READ pickerExcludedCodes NOTIFY languagesChanged)

 public:
  template <typename T, typename E>
  using Async = QCoro::Task<std::expected<T, E>>;
  // One share call: the answered code text, unchecked.
  using SendShare = std::function<Async<QString, ShareFailure>(ShareCall)>;
  using SetLanguages = std::function<Async<ShareLanguagesSaved, ShareLanguagesFailure>(
      SharingCode, QList<LanguageCode>)>;
  using FetchStatus = std::function<Async<ShareStatus, ShareLanguagesFailure>(SharingCode)>;
  // Waits; false when cancelled first.
  using Sleep = std::function<QCoro::Task<bool>(Duration, CancellationToken)>;
  using Now = std::function<Duration()>;
  using LogLine = std::function<void(const QString&)>;

  ShareModel(SendShare send, SetLanguages setLanguages, FetchStatus fetchStatus, QUrl joinBaseURL,
             Sleep sleep, Sleep pollSleep, Now now, LogLine log, QObject* parent = nullptr);
  // The application's: the share endpoints of `deps.api()`, waits and time on `clock` (measured
  // from now), lines into the "share" log.
  static std::unique_ptr<ShareModel> live(const Dependencies& deps, QUrl joinBaseURL,
                                          Clock& clock = ContinuousClock::shared(),
                                          QObject* parent = nullptr);
  ~ShareModel() override;

  const ShareState& state() const { return state_; }
  const ShareLanguagesState& languages() const { return languages_; }
  const SessionState& sessionState() const { return sessionState_; }
  const QUrl& joinBaseURL() const { return joinBaseURL_; }

  // Events.
  void send(const ShareEvent& event);
  void sendLanguages(const ShareLanguagesEvent& event);
  Q_INVOKABLE void open();
  Q_INVOKABLE void retry();
  void serverSessionChanged(const std::optional<QString>& id);
  void sessionStateChanged(const SessionState& state);
  void setCodeVisible(bool visible);
  void activityChanged(bool active);
  Q_INVOKABLE void addLanguage(const QString& code);
  Q_INVOKABLE void removeLanguage(const QString& code);
  Q_INVOKABLE void applyLanguages();
  Q_INVOKABLE void confirmRemoval();
  Q_INVOKABLE void cancelRemoval();

  ShareButtonLook buttonLook(const SessionState& session) const;
  std::optional<QUrl> joinURL() const;
  QString joinLinkText() const;

  bool isSheetPresented() const { return isSheetPresented_; }
  void setSheetPresented(bool presented);
  bool isReconnecting() const { return isReconnecting_; }
  bool hidesSecret() const { return hidesSecret_; }
  QImage qrImage() const { return qrImage_.value_or(QImage()); }
  bool hasQRImage() const { return qrImage_.has_value(); }
  // Bumps each time a new QR image is rendered; for tests.
  int qrRenders() const { return qrRenders_; }

  QString phaseName() const { return state_.phase.logName(); }
  QString errorKind() const;
  QString groupedCode() const;
  QString spelledCode() const;
  QString joinLink() const;
  bool buttonEnabled() const { return buttonLook(sessionState_).isEnabled; }
  bool buttonSharing() const { return buttonLook(sessionState_).isSharing; }

  bool languagesVisible() const { return languages_.isBlockVisible(); }
  bool languagesLoaded() const { return languages_.isLoaded(); }
  int maxLanguages() const { return languages_.maxLanguages(); }
  bool isAtMax() const { return languages_.isAtMax(); }
  bool canAdd() const { return languages_.canAdd(); }
  bool canApply() const { return languages_.canApply(); }
  bool isApplying() const { return languages_.isApplying; }
  bool hasRemovalWarning() const { return languages_.removalWarning.has_value(); }
  QString defaultLanguageCode() const;
  QVariantList languageRows() const;
  QString languagesError() const;
  QVariantList removalWarningItems() const;
  QStringList pickerExcludedCodes() const;

 signals:
  void stateChanged();
  void languagesChanged();
  void isSheetPresentedChanged();
  void isReconnectingChanged();
  void hidesSecretChanged();
  void qrImageChanged();
  void buttonChanged();

 private:
  void runShareEffect(const ShareEffect& effect);
  void runLanguagesEffect(const ShareLanguagesEffect& effect);
  void refreshQRCode();
  void startShareCall(const ShareEffect::Send& send);
  void startStatusFetch(const SharingCode& code, std::int64_t id);
  void startPoll(Duration after);
  void startApply(const SharingCode& code, const QList<LanguageCode>& languages, std::int64_t id);

  static QCoro::Task<void> shareCall(QPointer<ShareModel> self, SendShare send, Sleep sleep,
                                     ShareCall call, std::int64_t id, Duration delay,
                                     CancellationToken token);
  static QCoro::Task<void> statusFetch(QPointer<ShareModel> self, FetchStatus fetch,
                                       SharingCode code, std::int64_t id, CancellationToken token);
  static QCoro::Task<void> pollWait(QPointer<ShareModel> self, Sleep sleep, Duration after,
                                    CancellationToken token);
  static QCoro::Task<void> applyCall(QPointer<ShareModel> self, SetLanguages set, SharingCode code,
                                     QList<LanguageCode> languages, std::int64_t id);

  ShareState state_;
  ShareLanguagesState languages_;
  SessionState sessionState_;
  bool isSheetPresented_ = false;
  std::optional<QImage> qrImage_;
  QUrl joinBaseURL_;
  bool isReconnecting_ = false;
  bool hidesSecret_ = false;
  SendShare send_;
  SetLanguages setLanguages_;
  FetchStatus fetchStatus_;
  Sleep sleep_;
  Sleep pollSleep_;
  Now now_;
  LogLine log_;
  std::optional<SharingCode> renderedCode_;
  int qrRenders_ = 0;
  // A task started from inside another's synchronous answer must not be overwritten by the
  // outer start; these count the starts.
  std::uint64_t requestStarts_ = 0;
  std::uint64_t statusStarts_ = 0;
  std::uint64_t pollStarts_ = 0;
  TaskHandle requestTask_;
  TaskHandle statusTask_;
  TaskHandle applyTask_;
  TaskHandle pollTask_;
};

}  // namespace quor
