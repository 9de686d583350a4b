#pragma once

// The one sign-in interface: who is signed in, the changes of the signed-in account, the
// account's token for the backend, and every sign-in operation. Implementations are shared
// objects used on the GUI thread only; every failing operation fails with AuthError.
//
//   auto stream = auth->authStates();
//   while (auto user = co_await stream.next(token)) { /* *user: the user, or none */ }

#include "core/async/async_stream.h"
#include "core/auth/auth_types.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <expected>
#include <optional>

namespace quor {

template <typename T>
using AuthResult = std::expected<T, AuthError>;

using AuthStateStream = AsyncStream<std::optional<AuthUser>>;

class AuthProviding {
 public:
  virtual ~AuthProviding() = default;

  // The signed-in user right now; none when signed out or when sign-in is off.
  virtual std::optional<AuthUser> currentUser() const = 0;
  // A new stream per call, unbounded: the user (or none) each time the signed-in account
  // changes. Ending the read ends the subscription.
  virtual AuthStateStream authStates() = 0;
  // The signed-in user's ID token; forceRefresh mints a new one.
  virtual QCoro::Task<AuthResult<QString>> idToken(bool forceRefresh) = 0;
  virtual QCoro::Task<AuthResult<AuthUser>> signInWithGoogle() = 0;
  virtual QCoro::Task<AuthResult<AuthUser>> signInWithApple() = 0;
  virtual QCoro::Task<AuthResult<AuthUser>> signIn(QString email, QString password) = 0;
  // A non-empty name becomes the new account's display name.
  virtual QCoro::Task<AuthResult<AuthUser>> signUp(std::optional<QString> name, QString email,
                                                   QString password) = 0;
  virtual QCoro::Task<AuthResult<void>> sendPasswordReset(QString email) = 0;
  virtual QCoro::Task<AuthResult<void>> sendEmailVerification() = 0;
  // The signed-in user fresh from the identity service.
  virtual QCoro::Task<AuthResult<AuthUser>> reloadEmailVerification() = 0;
  // When it succeeds, currentUser() is none already; the streams report it afterwards.
  virtual AuthResult<void> signOut() = 0;
  // A fresh Apple authorization code for an Apple-linked account; none for every other one.
  virtual QCoro::Task<AuthResult<std::optional<QString>>> appleRevocationCode() = 0;
  virtual QCoro::Task<AuthResult<void>> revokeAppleToken(QString authorizationCode) = 0;
};

}  // namespace quor
