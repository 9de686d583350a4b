#pragma once

// The sign-in interface as the application sees it: a password account whose e-mail address is
// not verified does not count as signed in. Such a user is held back (no current user, none on
// every stream, no token) and shown only as `pendingUser`; a reload that finds the address
// verified announces the user on every open stream. Everything else passes through. GUI thread.

#include "core/async/task.h"
#include "core/auth/auth_providing.h"

#include <QObject>

#include <map>
#include <memory>

namespace quor {

class EmailVerificationGate : public QObject, public AuthProviding {
  Q_OBJECT

 public:
  explicit EmailVerificationGate(std::shared_ptr<AuthProviding> provider,
                                 QObject* parent = nullptr);
  ~EmailVerificationGate() override;

  // The provider's current user while it is held back, else none.
  std::optional<AuthUser> pendingUser() const;
  // Open subscriptions, by id; ids only grow.
  std::vector<int> subscriptionIDs() const;

  std::optional<AuthUser> currentUser() const override;
  AuthStateStream authStates() override;
  QCoro::Task<AuthResult<QString>> idToken(bool forceRefresh) override;
  QCoro::Task<AuthResult<AuthUser>> signInWithGoogle() override;
  QCoro::Task<AuthResult<AuthUser>> signInWithApple() override;
  QCoro::Task<AuthResult<AuthUser>> signIn(QString email, QString password) override;
  QCoro::Task<AuthResult<AuthUser>> signUp(std::optional<QString> name, QString email,
                                           QString password) override;
  QCoro::Task<AuthResult<void>> sendPasswordReset(QString email) override;
  QCoro::Task<AuthResult<void>> sendEmailVerification() override;
  QCoro::Task<AuthResult<AuthUser>> reloadEmailVerification() override;
  AuthResult<void> signOut() override;
  QCoro::Task<AuthResult<std::optional<QString>>> appleRevocationCode() override;
  QCoro::Task<AuthResult<void>> revokeAppleToken(QString authorizationCode) override;

 private:
  struct Subscription {
    AuthStateStream::Continuation continuation;
    std::shared_ptr<TaskHandle> relay;
  };

  std::shared_ptr<AuthProviding> provider_;
  std::map<int, Subscription> continuations_;
  int nextSubscriptionID_ = 0;
};

}  // namespace quor
