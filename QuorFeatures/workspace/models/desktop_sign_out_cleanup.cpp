/*
 * Runs the sign-out steps and starts them itself when a signed-in user disappears. `run` and the
 * watch share `steps`, a static coroutine holding a `QPointer`, so it can notice that the object
 * has gone. Each armed observation allows one check, and `watchFired` arms the next before
 * deciding whether to clean up.
 */
#include "desktop_sign_out_cleanup.h"

#include "core/async/sleep.h"
#include "core/log/log.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace quor {

DesktopSignOutCleanup::DesktopSignOutCleanup(Dependencies deps, Clock& clock, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), clock_(clock) {
  arm();
}

// Records the state the next check will compare against; a missing callback counts as signed out.
void DesktopSignOutCleanup::arm() {
  armedSignedIn_ = deps_.isSignedIn && deps_.isSignedIn();
  observing_ = true;
}

QCoro::Task<void> DesktopSignOutCleanup::run() {
  auto work = steps(QPointer(this));
  co_await std::move(work);
}

QCoro::Task<void> DesktopSignOutCleanup::steps(QPointer<DesktopSignOutCleanup> self) {
  if (!self) co_return;
  if (self->deps_.forgetAccountData) self->deps_.forgetAccountData();
  if (self->deps_.clearVerification) self->deps_.clearVerification();
  if (self->turnMicrophoneOff) self->turnMicrophoneOff();

  if (self->deps_.handleSignedOut) {
    // The session's sign-out races a time limit; whichever ends first lets the clean-up go on.
    CancellationSource finished;
    // Copied so that the running task does not reach into this object's dependencies.
    auto handleSignedOut = self->deps_.handleSignedOut;
    TaskHandle session = TaskHandle::start(
        [handleSignedOut, finished](CancellationToken) mutable -> QCoro::Task<void> {
          auto signingOut = handleSignedOut();
          co_await std::move(signingOut);
          // Ends the sleep early, so a quick sign-out does not wait out the limit.
          finished.cancel();
        });
    Clock& clock = self->clock_;
    auto limit = sleep(clock, kSessionSignOutLimit, finished.token());
    const bool timedOut = co_await std::move(limit);
    if (timedOut) log::error(Log::app(), "sign_out_session_timeout");
    // The object may have been destroyed during the wait, so it is checked again before the last
    // step.
    if (!self) co_return;
  }

  if (self->deps_.assistantSignedOut) self->deps_.assistantSignedOut();
}

void DesktopSignOutCleanup::noteUserChanged() {
  // One report per armed observation; later changes are read when the watch re-arms.
  if (!observing_) return;
  observing_ = false;
  // With `this` as context, the timer does not fire once the object is destroyed.
  QTimer::singleShot(0, this, [this] {
    std::erase_if(watchTasks_, [](const TaskHandle& task) { return task.isFinished(); });
    watchTasks_.push_back(
        TaskHandle::start([self = QPointer(this)](CancellationToken) { return watchFired(self); }));
  });
}

QCoro::Task<void> DesktopSignOutCleanup::watchFired(QPointer<DesktopSignOutCleanup> self) {
  if (!self) co_return;
  // Read before `arm` overwrites it. A user who was signed in and now has no profile triggers the
  // steps; one who was already signed out does not.
  const bool wasSignedIn = self->armedSignedIn_;
  self->arm();
  if (!wasSignedIn) co_return;
  if (self->deps_.hasProfile && self->deps_.hasProfile()) co_return;
  auto work = steps(self);
  co_await std::move(work);
}

// The completions are collected before the first wait, so tasks added meanwhile neither disturb
// the loop nor are waited for.
QCoro::Task<void> DesktopSignOutCleanup::watchIdle() const {
  std::vector<QCoro::Task<void>> waits;
  for (const auto& task : watchTasks_) waits.push_back(task.completion());
  for (auto& wait : waits) co_await std::move(wait);
}

}  // namespace quor
