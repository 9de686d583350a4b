/*
 * Drops account-bound state in one coroutine, run(), which the constructor's handler also starts
 * by itself when a user that was present disappears.
 */
#include "QuorTranslate/sign_out_cleanup.h"

namespace quor {

SignOutCleanup::SignOutCleanup(DesktopSettingsStore* desktop, LiveSessionModel* session,
                               AuthModel* auth, QObject* parent)
    : QObject(parent), desktop_(desktop), session_(session), auth_(auth) {
  if (!auth) return;
  hadUser_ = auth->hasUser();
  // A user that goes without a sign-out of ours (revoked, deleted elsewhere) leaves the same.
  connect(auth, &AuthModel::userChanged, this, [this] {
    const bool has = auth_ && auth_->hasUser();
    const bool gone = hadUser_ && !has;
    // Updated before run(), so a userChanged raised during the cleanup does not count as a second
    // loss and start it again.
    hadUser_ = has;
    if (gone) (void)run();
  });
}

QCoro::Task<void> SignOutCleanup::run() {
  if (desktop_) desktop_->forgetAccountData();
  if (auth_) auth_->setVerification(std::nullopt);
  if (turnMicrophoneOff) turnMicrophoneOff();
  QPointer<LiveSessionModel> session = session_;
  if (!session) co_return;
  auto stopping = session->handleSignedOut();
  co_await std::move(stopping);
}

}  // namespace quor
