#pragma once

// Watches for a held-back user (signed in at the identity service, e-mail not verified) and
// puts the sign-in model into the pending-verification state, at start-up and after every value
// of the user stream. GUI thread.

#include "QuorFeatures/accounts/models/auth_model.h"
#include "QuorFeatures/accounts/models/email_verification_gate.h"

#include <QObject>
#include <QPointer>

namespace quor {

class DesktopPendingVerification : public QObject {
  Q_OBJECT

 public:
  DesktopPendingVerification(AuthModel* auth, EmailVerificationGate* gate,
                             QObject* parent = nullptr);

  const std::optional<QString>& heldBackEmail() const { return heldBackEmail_; }

 private:
  void checkHeldBackUser();

  QPointer<AuthModel> auth_;
  QPointer<EmailVerificationGate> gate_;
  std::optional<QString> heldBackEmail_;
};

}  // namespace quor
