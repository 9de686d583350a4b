/*
 * Wraps a provider and filters what it says about the signed-in user, so that one with an
 * unverified address appears as none. Each call reads the provider afresh; the gate's own state is
 * just the table of open subscriptions. A subscription has a relay task that reads its own
 * provider stream, filters the values and passes them on. The table also lets a successful reload
 * reach the subscribers directly.
 */
#include "QuorFeatures/accounts/models/email_verification_gate.h"

#include <QPointer>

namespace quor {
namespace {

// The single test for holding a user back. No user at all counts as not hidden.
bool isHidden(const std::optional<AuthUser>& user) {
  return user && user->needsEmailVerification();
}

std::optional<AuthUser> visible(std::optional<AuthUser> user) {
  if (isHidden(user)) return std::nullopt;
  return user;
}

}  // namespace

EmailVerificationGate::EmailVerificationGate(std::shared_ptr<AuthProviding> provider,
                                             QObject* parent)
    : QObject(parent), provider_(std::move(provider)) {}

EmailVerificationGate::~EmailVerificationGate() = default;

std::optional<AuthUser> EmailVerificationGate::pendingUser() const {
  auto user = provider_->currentUser();
  if (isHidden(user)) return user;
  return std::nullopt;
}

std::vector<int> EmailVerificationGate::subscriptionIDs() const {
  std::vector<int> ids;
  for (const auto& [id, s] : continuations_) ids.push_back(id);
  return ids;
}

std::optional<AuthUser> EmailVerificationGate::currentUser() const {
  return visible(provider_->currentUser());
}

AuthStateStream EmailVerificationGate::authStates() {
  auto [stream, continuation] = AuthStateStream::make();
  auto source = std::make_shared<AuthStateStream>(provider_->authStates());
  // The relay captures the source and the continuation but not the gate, so it never touches a
  // destroyed gate.
  auto relay = std::make_shared<TaskHandle>(
      TaskHandle::start([source, continuation](CancellationToken token) -> QCoro::Task<void> {
        while (auto value = co_await source->next(token)) continuation.yield(visible(*value));
        continuation.finish();
      }));
  const int id = nextSubscriptionID_++;
  // Weak, so that the termination handler does not itself keep the relay alive.
  std::weak_ptr<TaskHandle> weakRelay = relay;
  QPointer<EmailVerificationGate> self(this);
  continuation.setOnTermination([weakRelay, self, id](StreamTermination) {
    if (auto r = weakRelay.lock()) r->cancel();
    if (!self) return;
    // The entry is erased later from the event loop. Erasing at once could invalidate the loop in
    // reloadEmailVerification() if a stream ended during a yield. The gate may be gone by then,
    // hence the second test.
    QMetaObject::invokeMethod(
        self.data(),
        [self, id] {
          if (self) self->continuations_.erase(id);
        },
        Qt::QueuedConnection);
  });
  if (!continuation.isTerminated()) continuations_.emplace(id, Subscription{continuation, relay});
  // A structured binding is not moved implicitly on return, so the move is spelled out.
  return std::move(stream);
}

QCoro::Task<AuthResult<QString>> EmailVerificationGate::idToken(bool forceRefresh) {
  const auto user = provider_->currentUser();
  // Refused before the provider is asked, so a held-back account obtains no token through the
  // gate.
  if (!user || isHidden(user))
    co_return std::unexpected(AuthError::of(AuthError::Kind::invalidCredentials));
  auto provider = provider_;
  co_return co_await provider->idToken(forceRefresh);
}

// Sign-in and sign-up results are not filtered: the caller receives the held-back user and has to
// test needsEmailVerification() itself.
QCoro::Task<AuthResult<AuthUser>> EmailVerificationGate::signInWithGoogle() {
  return provider_->signInWithGoogle();
}
QCoro::Task<AuthResult<AuthUser>> EmailVerificationGate::signInWithApple() {
  return provider_->signInWithApple();
}
QCoro::Task<AuthResult<AuthUser>> EmailVerificationGate::signIn(QString email, QString password) {
  return provider_->signIn(std::move(email), std::move(password));
}
QCoro::Task<AuthResult<AuthUser>> EmailVerificationGate::signUp(std::optional<QString> name,
                                                                QString email, QString password) {
  return provider_->signUp(std::move(name), std::move(email), std::move(password));
}
QCoro::Task<AuthResult<void>> EmailVerificationGate::sendPasswordReset(QString email) {
  return provider_->sendPasswordReset(std::move(email));
}
QCoro::Task<AuthResult<void>> EmailVerificationGate::sendEmailVerification() {
  return provider_->sendEmailVerification();
}

QCoro::Task<AuthResult<AuthUser>> EmailVerificationGate::reloadEmailVerification() {
  QPointer<EmailVerificationGate> self(this);
  auto provider = provider_;
  auto user = co_await provider->reloadEmailVerification();
  if (!user) co_return user;
  // Subscribers last saw none for this user, so the gate announces the verified one itself. If the
  // gate is gone, the caller still gets the result.
  if (self && !user->needsEmailVerification()) {
    for (const auto& [id, subscription] : self->continuations_)
      subscription.continuation.yield(std::optional<AuthUser>(*user));
  }
  co_return user;
}

AuthResult<void> EmailVerificationGate::signOut() { return provider_->signOut(); }
QCoro::Task<AuthResult<std::optional<QString>>> EmailVerificationGate::appleRevocationCode() {
  return provider_->appleRevocationCode();
}
QCoro::Task<AuthResult<void>> EmailVerificationGate::revokeAppleToken(QString authorizationCode) {
  return provider_->revokeAppleToken(std::move(authorizationCode));
}

}  // namespace quor
