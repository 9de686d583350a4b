#include "QuorFeatures/accounts/models/desktop_pending_verification.h"

namespace quor {

DesktopPendingVerification::DesktopPendingVerification(AuthModel* auth, EmailVerificationGate* gate,
                                                       QObject* parent)
    : QObject(parent), auth_(auth), gate_(gate) {
  checkHeldBackUser();
  // Queued: the check runs after the model has finished applying the value.
  connect(auth, &AuthModel::announcementsChanged, this,
          &DesktopPendingVerification::checkHeldBackUser, Qt::QueuedConnection);
}

void DesktopPendingVerification::checkHeldBackUser() {
  if (!auth_ || !gate_) return;
  const auto user = gate_->pendingUser();
  if (!user) return;
  heldBackEmail_ = user->email;
  auth_->promptVerification(*user);
}

}  // namespace quor
