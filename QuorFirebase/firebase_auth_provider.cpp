/*
 * Implements the app's sign-in operations on top of an IdentityClient, which exists only when
 * default Firebase options are found; without it the account operations answer notConfigured.
 * Google and Apple sign-in first obtain a token from their own flow and then exchange it through
 * the client, while the password operations go to the client directly. Results pass through
 * mapUser and foreign errors through mapError, so callers see only the app's own types. The
 * coroutines hold their own shared pointer to the client while they wait, which keeps it alive
 * even if the provider goes away.
 */
#include "QuorFirebase/firebase_auth_provider.h"

#include "QuorFirebase/firebase_bootstrap.h"
#include "core/log/log.h"

#include <qcoro/qcorosignal.h>

#include <QTimer>
#include <QWindow>

namespace quor {
namespace {

// Sign-in asks for name and email; the revocation flow needs only an authorization code and so
// asks for nothing.
const QList<AppleScope> kSignInScopes{AppleScope::fullName, AppleScope::email};
const QList<AppleScope> kNoScopes;

AuthError notConfigured() { return AuthError::of(AuthError::Kind::notConfigured); }

// Carries one callback result into the awaiting coroutine.
class OneShot : public QObject {
  Q_OBJECT
 public:
  // Set before done() is emitted, so the waiter finds it on resuming. A second callback is ignored
  // and cannot replace an answer already being read.
  std::optional<GoogleSignInAnswer> answer;
  void resume(GoogleSignInAnswer value) {
    if (answer) return;
    answer = std::move(value);
    emit done();
  }
 signals:
  void done();
};

}  // namespace

FirebaseAuthProvider::FirebaseAuthProvider(std::function<QObject*()> presentationAnchor)
    : FirebaseAuthProvider(std::move(presentationAnchor), Services()) {}

FirebaseAuthProvider::FirebaseAuthProvider(std::function<QObject*()> presentationAnchor,
                                           Services services)
    : presentationAnchor_(std::move(presentationAnchor)), services_(std::move(services)) {
  // Without options auth_ stays null, and that null is what the operations below test before doing
  // anything else.
  if (const auto options = FirebaseApp::defaultOptions()) {
    auth_ = std::make_shared<IdentityClient>(*options, services_.secureStore, services_.network);
  }
  // A Google service supplied by the caller is kept. An empty Apple controller factory is left
  // alone here, because requestAppleAuthorization falls back to the unsupported controller.
  if (!services_.googleSignIn)
    services_.googleSignIn = std::make_shared<GoogleSignIn>(services_.network);
}

FirebaseAuthProvider::~FirebaseAuthProvider() = default;

bool FirebaseAuthProvider::handle(const QUrl& url) { return GoogleSignIn::handle(url); }

AuthUser FirebaseAuthProvider::mapUser(const IdentityUser& user) {
  // The provider list starts empty and is filled in the order of the ids. Ids other than the three
  // below are dropped, so a user whose only id is "phone" gets an empty list.
  AuthUser mapped{user.uid, user.email, user.displayName, {}, user.emailVerified};
  for (const auto& id : user.providerIds) {
    if (id == u"google.com")
      mapped.providers << SignInMethod::google;
    else if (id == u"apple.com")
      mapped.providers << SignInMethod::apple;
    else if (id == u"password")
      mapped.providers << SignInMethod::password;
  }
  return mapped;
}

// Translates by domain first and code second, because the numeric codes have meaning only within
// their domain. User cancellation and the known identity codes return without logging; whatever is
// left is logged and becomes an unknown error.
AuthError FirebaseAuthProvider::mapError(const ForeignError& error) {
  using K = AuthError::Kind;
  if (error.domain == QLatin1String(kGoogleSignInErrorDomain) &&
      error.code == GoogleSignInCode::canceled)
    return AuthError::of(K::cancelled);
  if (error.domain == QLatin1String(kAppleAuthorizationErrorDomain) &&
      error.code == AppleAuthorizationCode::canceled)
    return AuthError::of(K::cancelled);
  if (error.domain == QLatin1String(kIdentityErrorDomain)) {
    switch (error.code) {
      // Three causes share one answer, so a caller seeing the mapped error cannot tell a missing
      // account from a wrong password. Code that needs the difference must look at the
      // ForeignError, as isAccountGone does.
      case IdentityErrorCode::invalidCredential:
      case IdentityErrorCode::wrongPassword:
      case IdentityErrorCode::userNotFound:
        return AuthError::of(K::invalidCredentials);
      case IdentityErrorCode::emailAlreadyInUse:
        return AuthError::of(K::emailInUse);
      case IdentityErrorCode::tooManyRequests:
        return AuthError::of(K::tooManyRequests);
      case IdentityErrorCode::requiresRecentLogin:
        return AuthError::of(K::requiresRecentLogin);
      case IdentityErrorCode::networkError:
        return AuthError::of(K::network);
      case IdentityErrorCode::weakPassword:
        return AuthError::of(K::weakPassword);
      default:
        break;
    }
    // An identity code without a case above is still reported by name when it has one; otherwise
    // it falls through to the general log line below.
    const QString name = identityCodeName(error.code);
    if (!name.isEmpty()) {
      log::error(Log::auth(), "auth failed: %1", pub(name));
      return AuthError::unknown(name);
    }
  }
  // Apple's notHandled error, for example, ends here: it is logged with code 1003 and returned as
  // unknown, carrying the authorization domain as its detail.
  log::error(Log::auth(), "auth failed: %1 code %2", pub(error.domain), pub(error.code));
  return AuthError::unknown(error.domain);
}

// A disabled account may be switched on again and keeps what is stored for it; only one that
// no longer exists is gone.
bool FirebaseAuthProvider::isAccountGone(const ForeignError& error) {
  return error.domain == QLatin1String(kIdentityErrorDomain) &&
         error.code == IdentityErrorCode::userNotFound;
}

std::optional<AuthUser> FirebaseAuthProvider::currentUser() const {
  if (!auth_) return std::nullopt;
  const auto user = auth_->currentUser();
  if (!user) return std::nullopt;
  return mapUser(*user);
}

AuthStateStream FirebaseAuthProvider::authStates() {
  auto [stream, continuation] = AuthStateStream::make();
  if (!auth_) {
    // With no client the stream reports "no user" once and ends, so a consumer gets a definite
    // state instead of waiting forever.
    continuation.yield(std::nullopt);
    continuation.finish();
    // Names from a structured binding are not moved implicitly on return, so the move must be
    // written out.
    return std::move(stream);
  }
  const int handle =
      auth_->addStateListener([continuation](const std::optional<IdentityUser>& user) {
        continuation.yield(user ? std::optional<AuthUser>(mapUser(*user)) : std::nullopt);
      });
  // The listener holds a producer end; removing it on termination lets it go.
  std::weak_ptr<IdentityClient> client = auth_;
  // Captures the client weakly, so an open stream does not keep it alive and a stream that
  // outlives it has nothing to remove.
  continuation.setOnTermination([client, handle](StreamTermination) {
    auto strong = client.lock();
    if (!strong) return;
    // The removal is queued to the client's own thread instead of running inside the terminating
    // call. The inner lambda locks again because it carries only the weak pointer while it waits
    // in the queue.
    QMetaObject::invokeMethod(
        strong.get(),
        [client, handle] {
          if (auto c = client.lock()) c->removeStateListener(handle);
        },
        Qt::QueuedConnection);
  });
  return std::move(stream);
}

QCoro::Task<AuthResult<QString>> FirebaseAuthProvider::idToken(bool forceRefresh) {
  if (!auth_) co_return std::unexpected(notConfigured());
  const auto user = auth_->currentUser();
  if (!user) co_return std::unexpected(AuthError::of(AuthError::Kind::invalidCredentials));
  // The uid and the callback are copied before the wait, so a report names the account that asked
  // for the token even if the current user has changed by then.
  const QString uid = user->uid;
  const auto gone = onAccountGone;
  auto client = auth_;
  auto token = co_await client->idToken(forceRefresh);
  if (token) co_return *token;
  // Tests the raw error, since mapError would fold userNotFound into invalidCredentials. The
  // callback runs before the caller receives the failure.
  if (isAccountGone(token.error()) && gone) gone(uid);
  co_return std::unexpected(mapError(token.error()));
}

QCoro::Task<AuthResult<AuthUser>> FirebaseAuthProvider::signInWithGoogle() {
  if (!auth_) co_return std::unexpected(notConfigured());
  QObject* anchor = presentationAnchor_ ? presentationAnchor_() : nullptr;
  // The window is checked before the configuration and the browser flow, so a missing window is
  // reported without starting anything.
  if (!anchor || !qobject_cast<QWindow*>(anchor))
    co_return std::unexpected(AuthError::unknown(QStringLiteral("PRESENTATION_ANCHOR")));
  const auto options = FirebaseApp::defaultOptions();
  if (!options || options->googleClientId.isEmpty()) co_return std::unexpected(notConfigured());
  auto client = auth_;
  auto google = services_.googleSignIn;
  // Endpoints come from the injected services and the client id and secret from the app options.
  // The configuration has to be set before signIn is called.
  GoogleSignInConfiguration configuration = services_.googleEndpoints;
  configuration.clientID = options->googleClientId;
  configuration.clientSecret = options->googleClientSecret;
  google->setConfiguration(configuration);

  auto waiter = std::make_shared<OneShot>();
  // The coroutine is the waiter's only lasting owner. If it is destroyed while the sign-in is
  // open, a late answer finds no waiter and is discarded.
  std::weak_ptr<OneShot> weakWaiter = waiter;
  google->signIn([weakWaiter](GoogleSignInAnswer answer) {
    if (auto w = weakWaiter.lock()) w->resume(std::move(answer));
  });
  // signIn may answer before it returns; done() would then have fired already, so the wait is
  // skipped.
  if (!waiter->answer) co_await qCoro(waiter.get(), &OneShot::done);
  const GoogleSignInAnswer answer = *waiter->answer;
  if (!answer) co_return std::unexpected(mapError(answer.error()));
  // A sign-in can succeed without an ID token, but the exchange below cannot be made without one.
  if (!answer->idToken)
    co_return std::unexpected(AuthError::of(AuthError::Kind::invalidCredentials));
  const QString provider = QStringLiteral("google.com");
  auto user = co_await client->signInWithIdp(provider, *answer->idToken, answer->accessToken);
  if (!user) co_return std::unexpected(mapError(user.error()));
  co_return mapUser(*user);
}

QCoro::Task<std::expected<AppleAuthorization, AuthError>> FirebaseAuthProvider::runApple(
    QList<AppleScope> scopes) {
  QObject* anchor = presentationAnchor_ ? presentationAnchor_() : nullptr;
  // With no cancellation token passed, the run ends when the controller answers. The anchor is
  // looked up anew for each run, and a null one is rejected by the callee.
  return requestAppleAuthorization(std::move(scopes), anchor, services_.appleController,
                                   &FirebaseAuthProvider::mapError);
}

QCoro::Task<AuthResult<AuthUser>> FirebaseAuthProvider::signInWithApple() {
  if (!auth_) co_return std::unexpected(notConfigured());
  auto client = auth_;
  auto authorization = co_await runApple(kSignInScopes);
  // Already an AuthError, mapped inside the run, so it is returned as it is.
  if (!authorization) co_return std::unexpected(authorization.error());
  // Stays none when Apple gives neither part, which differs from an empty name. Given "Ana" and an
  // empty family name, the join yields "Ana " and trimming leaves "Ana".
  std::optional<QString> name;
  if (authorization->givenName || authorization->familyName) {
    QStringList parts;
    if (authorization->givenName) parts << *authorization->givenName;
    if (authorization->familyName) parts << *authorization->familyName;
    name = parts.join(QLatin1Char(' ')).trimmed();
  }
  const QString provider = QStringLiteral("apple.com");
  // The raw nonce goes with the token, which was requested with only its hash, so the service can
  // hash the raw value and compare the two.
  auto user = co_await client->signInWithIdp(provider, authorization->idToken, std::nullopt,
                                             authorization->rawNonce, name);
  if (!user) co_return std::unexpected(mapError(user.error()));
  co_return mapUser(*user);
}

// The arguments are taken by value so that they live in the coroutine's frame across the wait;
// references could dangle.
QCoro::Task<AuthResult<AuthUser>> FirebaseAuthProvider::signIn(QString email, QString password) {
  if (!auth_) co_return std::unexpected(notConfigured());
  auto client = auth_;
  auto user = co_await client->signInWithPassword(email, password);
  if (!user) co_return std::unexpected(mapError(user.error()));
  co_return mapUser(*user);
}

QCoro::Task<AuthResult<AuthUser>> FirebaseAuthProvider::signUp(std::optional<QString> name,
                                                               QString email, QString password) {
  if (!auth_) co_return std::unexpected(notConfigured());
  auto client = auth_;
  auto user = co_await client->createUser(email, password);
  if (!user) co_return std::unexpected(mapError(user.error()));
  if (name && !name->isEmpty()) {
    const auto updated = co_await client->updateDisplayName(*name);
    // The account already exists at this point, so a failed name update is only logged and the
    // sign-up still succeeds.
    if (!updated) log::error(Log::auth(), "display_name_update_failed");
  }
  // The client's current user is read again to pick up the new display name. The uid check guards
  // against another account having become current during the wait; in that case the user from
  // createUser is returned.
  const auto fresh = client->currentUser();
  co_return mapUser(fresh && fresh->uid == user->uid ? *fresh : *user);
}

// Needs a configured client but no signed-in user, unlike the email verification calls below.
QCoro::Task<AuthResult<void>> FirebaseAuthProvider::sendPasswordReset(QString email) {
  if (!auth_) co_return std::unexpected(notConfigured());
  auto client = auth_;
  auto sent = co_await client->sendPasswordReset(email);
  if (!sent) co_return std::unexpected(mapError(sent.error()));
  co_return AuthResult<void>{};
}

QCoro::Task<AuthResult<void>> FirebaseAuthProvider::sendEmailVerification() {
  if (!auth_) co_return std::unexpected(notConfigured());
  if (!auth_->currentUser())
    co_return std::unexpected(AuthError::of(AuthError::Kind::invalidCredentials));
  auto client = auth_;
  auto sent = co_await client->sendEmailVerification();
  if (!sent) co_return std::unexpected(mapError(sent.error()));
  co_return AuthResult<void>{};
}

QCoro::Task<AuthResult<AuthUser>> FirebaseAuthProvider::reloadEmailVerification() {
  if (!auth_) co_return std::unexpected(notConfigured());
  if (!auth_->currentUser())
    co_return std::unexpected(AuthError::of(AuthError::Kind::invalidCredentials));
  auto client = auth_;
  auto reloaded = co_await client->reload();
  if (!reloaded) co_return std::unexpected(mapError(reloaded.error()));
  if (reloaded->emailVerified) {
    // A token minted now carries the verified address to the backend.
    auto token = co_await client->idToken(true);
    // A failed refresh fails the whole call, even though the reload itself succeeded. An address
    // still unverified skips the refresh and is not an error.
    if (!token) co_return std::unexpected(mapError(token.error()));
  }
  const auto current = client->currentUser();
  co_return mapUser(current ? *current : *reloaded);
}

// Runs synchronously, unlike the other account operations. A pending Google sign-in is cancelled
// first, and this happens even if the sign-out then fails.
AuthResult<void> FirebaseAuthProvider::signOut() {
  if (!auth_) return std::unexpected(notConfigured());
  // An abandoned browser sign-in must not complete into a signed-out app.
  if (services_.googleSignIn && services_.googleSignIn->isPending())
    services_.googleSignIn->cancel();
  const auto done = auth_->signOut();
  if (!done) return std::unexpected(mapError(done.error()));
  return {};
}

QCoro::Task<AuthResult<std::optional<QString>>> FirebaseAuthProvider::appleRevocationCode() {
  if (!auth_) co_return std::unexpected(notConfigured());
  const auto user = auth_->currentUser();
  if (!user) co_return std::unexpected(AuthError::of(AuthError::Kind::invalidCredentials));
  // Success with an empty optional means the account has no Apple link and there is nothing to
  // revoke. The caller must tell this apart from an error.
  if (!user->providerIds.contains(QStringLiteral("apple.com"))) co_return std::optional<QString>{};
  // Opens a new Apple authorization just to get a fresh code; its identity token is not used here.
  // The code returned is what revokeAppleToken takes as its argument.
  auto authorization = co_await runApple(kNoScopes);
  if (!authorization) co_return std::unexpected(authorization.error());
  if (!authorization->authorizationCode)
    co_return std::unexpected(AuthError::of(AuthError::Kind::invalidCredentials));
  co_return authorization->authorizationCode;
}

QCoro::Task<AuthResult<void>> FirebaseAuthProvider::revokeAppleToken(QString authorizationCode) {
  if (!auth_) co_return std::unexpected(notConfigured());
  // The user must still be signed in when the code is redeemed, so revocation has to come before
  // signOut.
  if (!auth_->currentUser())
    co_return std::unexpected(AuthError::of(AuthError::Kind::invalidCredentials));
  auto client = auth_;
  auto revoked = co_await client->revokeAppleToken(authorizationCode);
  if (!revoked) co_return std::unexpected(mapError(revoked.error()));
  co_return AuthResult<void>{};
}

}  // namespace quor

#include "firebase_auth_provider.moc"
