/*
 * Keeps the latest install hand-off and decides when it may run. The badge, the confirmed dialog
 * and the restart action all end in runInstall, which handOffRan_ limits to one run per delivered
 * hand-off. The confirmed path suspends while the session ends, so it holds the model through a
 * QPointer and tests it after each wait.
 */
#include "app_update_model.h"

#include "core/async/sleep.h"
#include "core/log/log.h"

#include <QPointer>

namespace quor {

AppUpdateModel::AppUpdateModel(QString currentVersion, SessionStateReader sessionState,
                               StopSession stopSession, Clock& clock, QObject* parent)
    : QObject(parent),
      currentVersion_(std::move(currentVersion)),
      sessionState_(std::move(sessionState)),
      stopSession_(std::move(stopSession)),
      clock_(clock) {}

bool AppUpdateModel::isUnderWay(const SessionState& state) {
  return !(state.is<SessionState::Idle>() || state.is<SessionState::Ended>() ||
           state.is<SessionState::Failed>());
}

void AppUpdateModel::setConfirmingInstall(bool confirming) {
  if (isConfirmingInstall_ == confirming) return;
  isConfirmingInstall_ = confirming;
  // Forgetting the key on close lets the same key confirm the next time the dialog opens.
  if (!confirming) openingKey_.reset();
  emit isConfirmingInstallChanged();
}

void AppUpdateModel::updateReady(const QString& version, std::function<void()> installNow) {
  installNow_ = std::move(installNow);
  // A new hand-off may run even if the previous one did, also when the version is unchanged and no
  // signal is sent.
  handOffRan_ = false;
  log::info(Log::update(), "update_ready %1", pub(version));
  if (pendingVersion_ != version) {
    pendingVersion_ = version;
    emit pendingVersionChanged();
  }
}

void AppUpdateModel::setCanCheck(bool value) {
  if (canCheckForUpdates_ == value) return;
  canCheckForUpdates_ = value;
  emit canCheckForUpdatesChanged();
}

void AppUpdateModel::attachChecker(std::function<void()> checker) {
  checker_ = std::move(checker);
  hasChecker_ = true;
  // Applies an answer that came before the checker: setCanCheckForUpdates(true) without a checker
  // leaves the property false, and attaching one then turns it true.
  setCanCheck(lastCanCheck_);
}

void AppUpdateModel::setCanCheckForUpdates(bool canCheck) {
  lastCanCheck_ = canCheck;
  setCanCheck(canCheck && hasChecker_);
}

void AppUpdateModel::checkForUpdates() {
  if (canCheckForUpdates_ && checker_) checker_();
}

void AppUpdateModel::runInstall() {
  if (handOffRan_ || !installNow_) return;
  // Set before the call, so a nested runInstall stops at the guard and an updateReady made during
  // the call can clear the flag for its new hand-off.
  handOffRan_ = true;
  log::info(Log::update(), "update_install_now");
  // A copy: the hand-off may deliver a new one.
  const auto handOff = installNow_;
  handOff();
}

void AppUpdateModel::badgeTapped() {
  if (!installNow_ || handOffRan_ || isAwaitingSessionEnd_) return;
  if (sessionState_ && isUnderWay(sessionState_())) {
    setConfirmingInstall(true);
    return;
  }
  runInstall();
}

QCoro::Task<void> AppUpdateModel::confirmInstall() {
  if (!isConfirmingInstall_) co_return;
  setConfirmingInstall(false);
  isAwaitingSessionEnd_ = true;
  // The wait runs in a static coroutine that owns a QPointer, and nothing after it touches this,
  // as the model may be destroyed meanwhile.
  auto waiting = awaitSessionEnd(QPointer(this));
  co_await std::move(waiting);
}

void AppUpdateModel::confirmInstallNow() {
  if (!isConfirmingInstall_) return;
  confirming_ = TaskHandle::start([self = QPointer(this)](CancellationToken) -> QCoro::Task<void> {
    if (!self) co_return;
    auto confirming = self->confirmInstall();
    co_await std::move(confirming);
  });
}

QCoro::Task<void> AppUpdateModel::awaitSessionEnd(QPointer<AppUpdateModel> self) {
  if (self->stopSession_) {
    auto stopping = self->stopSession_();
    co_await std::move(stopping);
    if (!self) co_return;
  }
  // Stop only hands the stop to the engine; the installer must not quit a session mid-flush.
  Clock& clock = self->clock_;
  // Looks at the session every 100 ms for up to 10 s. On a timeout the loop ends with a logged
  // error and the install still goes ahead.
  const Instant limit = clock.now() + kSessionEndLimit;
  while (self->sessionState_ && isUnderWay(self->sessionState_())) {
    if (clock.now() >= limit) {
      log::error(Log::update(), "update_session_end_timeout");
      break;
    }
    auto pause = sleep(clock, kSessionEndPoll);
    co_await std::move(pause);
    if (!self) co_return;
  }
  self->isAwaitingSessionEnd_ = false;
  self->runInstall();
}

bool AppUpdateModel::installIfPending() {
  if (!installNow_) return false;
  runInstall();
  return true;
}

void AppUpdateModel::noteOpeningKey(int key) {
  if (isConfirmingInstall_) openingKey_ = key;
}

bool AppUpdateModel::acceptsConfirmKey(int key, bool isAutoRepeat) const {
  if (isAutoRepeat) return false;
  // An empty openingKey_ differs from every key, so a fresh press is accepted when no opening key
  // is held.
  return openingKey_ != key;
}

void AppUpdateModel::keyReleased(int key) {
  if (openingKey_ == key) openingKey_.reset();
}

}  // namespace quor
