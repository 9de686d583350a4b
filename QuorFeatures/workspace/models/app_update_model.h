#pragma once

// The update that is ready to install, and the one place its install hand-off runs. A badge
// click installs at once, or while a session is under way (stopping included) asks first; a
// confirmed install stops the session and waits for it to end, up to a time limit, before the
// hand-off runs. Each hand-off runs at most once. Also says whether a manual check can start.

#include "core/async/clock.h"
#include "core/async/task.h"
#include "core/session/session_types.h"

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace quor {

class AppUpdateModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Built by the application")
  Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
  Q_PROPERTY(QString pendingVersion READ pendingVersionText NOTIFY pendingVersionChanged)
  Q_PROPERTY(bool isBadgeVisible READ isBadgeVisible NOTIFY pendingVersionChanged)
  Q_PROPERTY(bool isConfirmingInstall READ isConfirmingInstall WRITE setConfirmingInstall NOTIFY
                 isConfirmingInstallChanged)
  Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

 public:
  using SessionStateReader = std::function<SessionState()>;
  using StopSession = std::function<QCoro::Task<void>()>;

  static constexpr std::chrono::milliseconds kSessionEndPoll{100};
  static constexpr std::chrono::seconds kSessionEndLimit{10};

  AppUpdateModel(QString currentVersion, SessionStateReader sessionState, StopSession stopSession,
                 Clock& clock, QObject* parent = nullptr);

  QString currentVersion() const { return currentVersion_; }
  std::optional<QString> pendingVersion() const { return pendingVersion_; }
  QString pendingVersionText() const { return pendingVersion_.value_or(QString()); }
  bool isBadgeVisible() const { return pendingVersion_.has_value(); }
  bool isConfirmingInstall() const { return isConfirmingInstall_; }
  void setConfirmingInstall(bool confirming);
  bool canCheckForUpdates() const { return canCheckForUpdates_; }

  // The framework's ready callback: replaces the hand-off and shows the version.
  void updateReady(const QString& version, std::function<void()> installNow);
  void attachChecker(std::function<void()> checker);
  void setCanCheckForUpdates(bool canCheck);
  Q_INVOKABLE void checkForUpdates();

  Q_INVOKABLE void badgeTapped();
  QCoro::Task<void> confirmInstall();
  // The dialog's confirm: runs confirmInstall to its end on its own.
  Q_INVOKABLE void confirmInstallNow();
  Q_INVOKABLE void cancelInstall() { setConfirmingInstall(false); }
  // The restart action: true when a hand-off is stored (and then it takes over).
  bool installIfPending();

  // The key that opened the confirmation from the badge, held down, must not confirm it: its
  // auto-repeats reach the dialog. The badge reports its key; the dialog asks before it
  // confirms by key and reports releases.
  Q_INVOKABLE void noteOpeningKey(int key);
  Q_INVOKABLE bool acceptsConfirmKey(int key, bool isAutoRepeat) const;
  Q_INVOKABLE void keyReleased(int key);

  // Whether the session counts as under way: anything but idle, ended or failed.
  static bool isUnderWay(const SessionState& state);

 signals:
  void pendingVersionChanged();
  void isConfirmingInstallChanged();
  void canCheckForUpdatesChanged();

 private:
  void runInstall();
  void setCanCheck(bool value);
  static QCoro::Task<void> awaitSessionEnd(QPointer<AppUpdateModel> self);

  QString currentVersion_;
  SessionStateReader sessionState_;
  StopSession stopSession_;
  Clock& clock_;
  std::optional<QString> pendingVersion_{};
  bool isConfirmingInstall_ = false;
  bool canCheckForUpdates_ = false;
  std::function<void()> installNow_{};
  bool handOffRan_ = false;
  bool isAwaitingSessionEnd_ = false;
  std::function<void()> checker_{};
  bool lastCanCheck_ = false;
  bool hasChecker_ = false;
  std::optional<int> openingKey_{};
  TaskHandle confirming_{};
};

}  // namespace quor
