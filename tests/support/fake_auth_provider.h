/*
 * Answers the AuthProviding operations from public fields the test sets beforehand. An operation
 * first logs itself in `calls`, then takes its hook's task if it has one that is set, and
 * otherwise a copy of the plain result. Signing in changes neither `user` nor the streams, so a
 * test that wants a signed-in state sets `user` and calls announce() itself; a successful
 * signOut() can do both. The streams handed out by authStates() share one list of continuations,
 * which announce() and finishStreams() walk.
 */
#pragma once

// A scripted sign-in provider for tests: results are set per operation (a function may replace
// any of them, for results that depend on the call), every call is recorded, and the user
// streams are driven by hand through announce().

#include "core/auth/auth_providing.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quor::test {

class FakeAuthProvider : public AuthProviding {
 public:
  std::optional<AuthUser> user;
  // Results of the operations; a set function wins over the plain value.
  AuthResult<QString> token = QStringLiteral("id-token");
  // Fails until a test sets it: the four sign-in operations and reloadEmailVerification() all
  // answer with it.
  AuthResult<AuthUser> signInResult = std::unexpected(AuthError::of(AuthError::Kind::unknown));
  // Shared by the password reset, the verification mail and the token revocation; signing out has
  // its own result, so it can fail alone.
  AuthResult<void> voidResult{};
  AuthResult<void> signOutResult{};
  // By default a success that carries no code, which is distinct from a failure.
  AuthResult<std::optional<QString>> revocationCode = std::optional<QString>{};
  std::function<QCoro::Task<AuthResult<AuthUser>>()> onSignIn;
  std::function<QCoro::Task<AuthResult<void>>()> onSendVerification;
  std::function<QCoro::Task<AuthResult<AuthUser>>()> onReload;
  std::function<QCoro::Task<AuthResult<std::optional<QString>>>()> onRevocationCode;
  std::function<QCoro::Task<AuthResult<void>>()> onRevoke;
  // Whether signOut() also clears `user` and announces none.
  bool signOutClearsUser = true;

  QStringList calls;
  // The forceRefresh arguments in order: the nth belongs to the nth "idToken" entry in `calls`.
  QList<bool> tokenRequests;
  // Ended streams stay in the list and are skipped here, so the count falls when a reader goes
  // away or finishStreams() runs.
  int openStreams() const {
    int n = 0;
    for (const auto& c : streams_)
      if (!c.isTerminated()) ++n;
    return n;
  }

  // Yields the value on every open stream.
  void announce(const std::optional<AuthUser>& value) {
    for (const auto& c : streams_) c.yield(value);
  }
  void finishStreams() {
    for (const auto& c : streams_) c.finish();
  }

  std::optional<AuthUser> currentUser() const override { return user; }

  AuthStateStream authStates() override {
    calls << QStringLiteral("authStates");
    auto [stream, continuation] = AuthStateStream::make();
    // Yielded before the stream is handed over, so the current user, or none, comes ahead of any
    // later announce().
    if (announceOnSubscribe) continuation.yield(user);
    streams_.append(continuation);
    return std::move(stream);
  }
  bool announceOnSubscribe = false;

  QCoro::Task<AuthResult<QString>> idToken(bool forceRefresh) override {
    calls << QStringLiteral("idToken");
    tokenRequests << forceRefresh;
    AuthResult<QString> result = token;
    co_return result;
  }
  QCoro::Task<AuthResult<AuthUser>> signInWithGoogle() override {
    calls << QStringLiteral("signInWithGoogle");
    return signInAnswer();
  }
  QCoro::Task<AuthResult<AuthUser>> signInWithApple() override {
    calls << QStringLiteral("signInWithApple");
    return signInAnswer();
  }
  QCoro::Task<AuthResult<AuthUser>> signIn(QString email, QString password) override {
    calls << QStringLiteral("signIn %1 %2").arg(email, password);
    return signInAnswer();
  }
  QCoro::Task<AuthResult<AuthUser>> signUp(std::optional<QString> name, QString email,
                                           QString password) override {
    calls << QStringLiteral("signUp %1 %2 %3")
                 .arg(name.value_or(QStringLiteral("-")), email, password);
    return signInAnswer();
  }
  QCoro::Task<AuthResult<void>> sendPasswordReset(QString email) override {
    calls << QStringLiteral("sendPasswordReset %1").arg(email);
    // The verification mail's hook holds the reset mail too.
    if (onSendVerification) co_return co_await onSendVerification();
    AuthResult<void> result = voidResult;
    co_return result;
  }
  QCoro::Task<AuthResult<void>> sendEmailVerification() override {
    calls << QStringLiteral("sendEmailVerification");
    if (onSendVerification) return onSendVerification();
    return ready(voidResult);
  }
  QCoro::Task<AuthResult<AuthUser>> reloadEmailVerification() override {
    calls << QStringLiteral("reloadEmailVerification");
    if (onReload) return onReload();
    return ready(signInResult);
  }
  AuthResult<void> signOut() override {
    calls << QStringLiteral("signOut");
    // A failed sign-out leaves `user` and the streams as they were. On success `user` is cleared
    // before the announcement, so a reader that asks currentUser() on hearing it finds none.
    if (signOutResult && signOutClearsUser) {
      user.reset();
      announce(std::nullopt);
    }
    return signOutResult;
  }
  QCoro::Task<AuthResult<std::optional<QString>>> appleRevocationCode() override {
    calls << QStringLiteral("appleRevocationCode");
    if (onRevocationCode) return onRevocationCode();
    return ready(revocationCode);
  }
  QCoro::Task<AuthResult<void>> revokeAppleToken(QString code) override {
    calls << QStringLiteral("revokeAppleToken %1").arg(code);
    if (onRevoke) return onRevoke();
    return ready(voidResult);
  }

  // The value is taken by copy into the task, so changing the field afterwards does not alter an
  // answer already given.
  template <typename T>
  static QCoro::Task<T> ready(T value) {
    co_return value;
  }

 private:
  QCoro::Task<AuthResult<AuthUser>> signInAnswer() {
    if (onSignIn) return onSignIn();
    return ready(signInResult);
  }
  QList<AuthStateStream::Continuation> streams_;
};

// The stream's next value, waited for: none once it ended.
inline std::optional<std::optional<AuthUser>> nextState(AuthStateStream& stream) {
  // The stream comes in as a parameter, not a capture, since a lambda's captures are not kept in
  // its coroutine's frame. The reference holds because waitFor() returns only once the task is
  // done; on an open stream with nothing to read it keeps waiting.
  auto read = [](AuthStateStream& s) -> QCoro::Task<std::optional<std::optional<AuthUser>>> {
    co_return co_await s.next();
  };
  // The outer optional tells of the stream, the inner of the user: after a sign-out that
  // announces, the result has a value that is itself empty; after finishStreams() and the last
  // value read, it has none.
  return QCoro::waitFor(read(stream));
}

inline AuthUser passwordUser(bool verified, QString uid = QStringLiteral("uid-1"),
                             std::optional<QString> email = QStringLiteral("ann@example.com")) {
  return AuthUser{
      std::move(uid), std::move(email), std::nullopt, {SignInMethod::password}, verified};
}

}  // namespace quor::test
