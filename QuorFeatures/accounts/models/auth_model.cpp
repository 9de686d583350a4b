/*
 * Runs the account operations against the provider and turns their outcomes into observable state.
 * An attempt first checks that a provider exists, clears what the last attempt left behind and
 * turns busy on, then awaits the provider and stores a user, an error text or a pending
 * verification before turning busy off. Separately, a task started in the constructor follows the
 * provider's user stream. A user who still needs e-mail verification goes into the pending
 * verification instead of the user property. Coroutines hold a QPointer to the model and test it
 * after awaiting, since the model may be destroyed while they are suspended.
 */
#include "QuorFeatures/accounts/models/auth_model.h"

#include "QuorFeatures/accounts/account_formatting.h"
#include "QuorFeatures/accounts/auth_forms.h"
#include "core/localization/localizer.h"
#include "core/log/log.h"

#include <QPointer>

namespace quor {

// Without a provider no stream task starts and the user stays empty; operations that need one then
// report the missing configuration. With one, the current user is read first so that the model has
// a value before the stream delivers anything.
AuthModel::AuthModel(std::shared_ptr<AuthProviding> auth, const Localizer* localizer,
                     QObject* parent)
    : QObject(parent), auth_(std::move(auth)), localizer_(localizer) {
  if (!auth_) return;
  user_ = auth_->currentUser();
  auto stream = std::make_shared<AuthStateStream>(auth_->authStates());
  QPointer<AuthModel> self(this);
  authStates_ = TaskHandle::start([self, stream](CancellationToken token) -> QCoro::Task<void> {
    // Two optionals are nested here: an empty outer one means the stream has ended and stops the
    // loop, while an empty inner one is a normal value meaning that nobody is signed in.
    while (auto value = co_await stream->next(token)) {
      if (!self) co_return;
      self->setUser(*value);
      // Counted even when setUser() finds nothing changed. If the user was none and another none
      // arrives, userChanged stays silent, yet listeners of announcementsChanged still learn that
      // a value came in.
      ++self->announcements_;
      emit self->announcementsChanged();
    }
  });
}

AuthModel::~AuthModel() = default;

std::optional<AuthUser> AuthModel::profile() const {
  if (auth_) {
    if (auto current = auth_->currentUser()) return current;
  }
  return user_;
}

// Without a localizer the key itself becomes the text, so a message is still set.
QString AuthModel::localized(const char* key) const {
  const QString k = QString::fromLatin1(key);
  return localizer_ ? localizer_->text(k) : k;
}

std::optional<QString> AuthModel::authErrorText(const AuthError& error) const {
  using K = AuthError::Kind;
  switch (error.kind) {
    // Cancelling is not a failure to show. Passing this empty result to setErrorMessage() leaves
    // no message on display.
    case K::cancelled:
      return std::nullopt;
    case K::invalidCredentials:
      return localized("auth.error.invalidCredentials");
    case K::emailInUse:
      return localized("auth.error.emailInUse");
    case K::weakPassword:
      return localized("auth.error.weakPassword");
    case K::network:
      return localized("auth.error.network");
    case K::requiresRecentLogin:
      return localized("auth.error.requiresRecentLogin");
    case K::tooManyRequests:
      return localized("auth.error.tooManyRequests");
    case K::notConfigured:
      return localized("auth.error.notConfigured");
    case K::unknown:
      return localized("auth.error.unknown");
  }
  return std::nullopt;
}

std::optional<QString> AuthModel::text(const EmailVerification::Notice& notice) const {
  using K = EmailVerification::Notice::Kind;
  switch (notice.kind) {
    case K::required:
      return localized("auth.verify.required");
    case K::sent:
      return localized("auth.verify.sent");
    case K::notVerifiedYet:
      return localized("auth.verify.notYet");
    // Goes through authErrorText(), so a cancelled request yields no text here either.
    case K::failed:
      return authErrorText(notice.error);
  }
  return std::nullopt;
}

// Like the other setters below, it returns early on an equal value, so bindings are notified only
// of real changes.
void AuthModel::setUser(std::optional<AuthUser> user) {
  if (user_ == user) return;
  user_ = std::move(user);
  emit userChanged();
}
void AuthModel::setErrorMessage(std::optional<QString> message) {
  if (errorMessage_ == message) return;
  errorMessage_ = std::move(message);
  emit errorMessageChanged();
}
void AuthModel::setBusy(bool busy) {
  if (isBusy_ == busy) return;
  isBusy_ = busy;
  emit isBusyChanged();
}
void AuthModel::setResetEmailSent(bool sent) {
  if (resetEmailSent_ == sent) return;
  resetEmailSent_ = sent;
  emit resetEmailSentChanged();
}
void AuthModel::setVerification(std::optional<EmailVerification> verification) {
  if (verification_ == verification) return;
  verification_ = std::move(verification);
  // Raised before the signal, so that a binding re-evaluated by verificationChanged already reads
  // the new number.
  ++verificationRevision_;
  emit verificationChanged();
}
void AuthModel::setNotice(std::optional<EmailVerification::Notice> notice) {
  // The verification may have been cleared while a request was running; its late notice is then
  // dropped instead of reopening the address check.
  if (!verification_) return;
  // Edits a copy, because setVerification() compares old with new. Changing the member in place
  // would make both equal and suppress the signal.
  auto next = *verification_;
  next.notice = std::move(notice);
  setVerification(std::move(next));
}

// Returns true after setting the error text, so callers can simply stop. It runs before
// beginAttempt(), which means busy has not been turned on at that point.
bool AuthModel::providerMissing() {
  if (auth_) return false;
  setErrorMessage(localized("auth.error.notConfigured"));
  return true;
}

// Common start of sign-in, sign-up and password reset. It finishes with busy on, and the caller
// has to turn it off on each path where the model still exists.
QCoro::Task<void> AuthModel::beginAttempt() {
  QPointer<AuthModel> self(this);
  setErrorMessage(std::nullopt);
  setResetEmailSent(false);
  // Signs the held-back account out before the new attempt begins. cancelVerification() restores
  // the busy state it found, so from idle it goes on and off again; that is why busy is turned on
  // after it.
  if (verification_) co_await cancelVerification();
  if (self) self->setBusy(true);
}

QCoro::Task<void> AuthModel::runSignIn(SignInKind kind, QString email, QString password) {
  QPointer<AuthModel> self(this);
  if (providerMissing()) co_return;
  co_await beginAttempt();
  if (!self) co_return;
  // The local copy keeps the provider alive during the await even if the model is destroyed.
  auto auth = auth_;
  // Placeholder error, overwritten by whichever case runs.
  AuthResult<AuthUser> result = std::unexpected(AuthError::of(AuthError::Kind::unknown));
  switch (kind) {
    case SignInKind::google:
      result = co_await auth->signInWithGoogle();
      break;
    case SignInKind::apple:
      result = co_await auth->signInWithApple();
      break;
    case SignInKind::password:
      result = co_await auth->signIn(email, password);
      break;
  }
  if (!self) co_return;
  if (!result) {
    // A provider is there, so only Google's own set-up is missing, not sign-in as a whole.
    const bool googleMissing =
        kind == SignInKind::google && result.error().kind == AuthError::Kind::notConfigured;
    setErrorMessage(googleMissing ? std::optional(localized("auth.error.googleNotConfigured"))
                                  : authErrorText(result.error()));
    setBusy(false);
    co_return;
  }
  if (result->needsEmailVerification()) {
    QString address = result->email.value_or(QString());
    // For a password sign-in the typed address stands in when the provider returns none. The other
    // kinds have no typed address, so theirs may stay unknown.
    if (kind == SignInKind::password && !result->email) address = email;
    setVerification(EmailVerification{
        address.isEmpty() ? std::nullopt : std::optional<QString>(address),
        EmailVerification::Notice::of(EmailVerification::Notice::Kind::required)});
  } else {
    setUser(*result);
  }
  setBusy(false);
}

QCoro::Task<void> AuthModel::signInGoogle() { return runSignIn(SignInKind::google, {}, {}); }
QCoro::Task<void> AuthModel::signInApple() { return runSignIn(SignInKind::apple, {}, {}); }
QCoro::Task<void> AuthModel::signIn(QString email, QString password) {
  return runSignIn(SignInKind::password, std::move(email), std::move(password));
}

QCoro::Task<void> AuthModel::signUp(std::optional<QString> name, QString email, QString password) {
  QPointer<AuthModel> self(this);
  if (providerMissing()) co_return;
  co_await beginAttempt();
  if (!self) co_return;
  auto auth = auth_;
  const auto result = co_await auth->signUp(name, email, password);
  if (!self) co_return;
  if (!result) {
    setErrorMessage(authErrorText(result.error()));
    setBusy(false);
    co_return;
  }
  if (result->needsEmailVerification()) {
    // The typed address is used only if the returned user carries none.
    const QString address = result->email.value_or(email);
    const std::optional<QString> shown =
        address.isEmpty() ? std::nullopt : std::optional<QString>(address);
    // The account exists by now, so a failed mail does not undo the sign-up: the address check
    // opens either way, with a notice only on failure.
    const auto sent = co_await auth->sendEmailVerification();
    if (!self) co_return;
    if (sent)
      setVerification(EmailVerification{shown, std::nullopt});
    else
      setVerification(EmailVerification{shown, EmailVerification::Notice::failed(sent.error())});
  } else {
    setUser(*result);
  }
  setBusy(false);
}

QCoro::Task<void> AuthModel::resetPassword(QString email) {
  QPointer<AuthModel> self(this);
  if (providerMissing()) co_return;
  co_await beginAttempt();
  if (!self) co_return;
  auto auth = auth_;
  const auto result = co_await auth->sendPasswordReset(email);
  if (!self) co_return;
  if (result)
    setResetEmailSent(true);
  else
    setErrorMessage(authErrorText(result.error()));
  setBusy(false);
}

QCoro::Task<void> AuthModel::resendVerification() {
  QPointer<AuthModel> self(this);
  // Busy is set before the first await, so a second call made while the request runs ends here.
  if (isBusy_ || !verification_) co_return;
  if (providerMissing()) co_return;
  // Removes the previous notice so that it is not shown beside the running request.
  setNotice(std::nullopt);
  setBusy(true);
  auto auth = auth_;
  const auto result = co_await auth->sendEmailVerification();
  if (!self) co_return;
  if (result)
    setNotice(EmailVerification::Notice::of(EmailVerification::Notice::Kind::sent));
  else
    setNotice(EmailVerification::Notice::failed(result.error()));
  setBusy(false);
}

QCoro::Task<void> AuthModel::checkVerification() {
  QPointer<AuthModel> self(this);
  if (isBusy_ || !verification_) co_return;
  if (providerMissing()) co_return;
  setNotice(std::nullopt);
  setBusy(true);
  auto auth = auth_;
  const auto result = co_await auth->reloadEmailVerification();
  if (!self) co_return;
  if (!result) {
    setNotice(EmailVerification::Notice::failed(result.error()));
  } else if (verification_) {
    if (result->needsEmailVerification()) {
      setNotice(EmailVerification::Notice::of(EmailVerification::Notice::Kind::notVerifiedYet));
    } else {
      // Closes the address check before publishing the user, without waiting for the stream to
      // report the same user.
      setVerification(std::nullopt);
      setUser(*result);
    }
  }
  setBusy(false);
}

QCoro::Task<void> AuthModel::cancelVerification() {
  QPointer<AuthModel> self(this);
  // A repeated call stops here, because the first one clears the verification before it awaits
  // anything.
  if (!verification_) co_return;
  setVerification(std::nullopt);
  // The sign-in page shows at once; busy until the held-back account is signed out, so that a
  // sign-in started meanwhile is not signed out with it. Until then the identity service still
  // holds that account back, and a value of its stream must not bring the address check back.
  const bool wasBusy = isBusy_;
  setBusy(true);
  // While set, promptVerification() ignores requests to open the address check again.
  leavingVerification_ = true;
  if (onWillSignOut) {
    // The copy keeps the callable alive until its task ends, even if the member is reassigned or
    // the model destroyed.
    auto hook = onWillSignOut;
    co_await hook();
    if (!self) co_return;
  }
  if (auth_) {
    const auto done = auth_->signOut();
    if (!done) setErrorMessage(authErrorText(done.error()));
  }
  leavingVerification_ = false;
  // A caller that was already busy keeps its busy state and ends it itself.
  if (!wasBusy) setBusy(false);
}

QCoro::Task<void> AuthModel::signOut() {
  QPointer<AuthModel> self(this);
  // Busy before the clean-up runs, so the sign-out buttons cannot start a second one meanwhile.
  if (isBusy_) co_return;
  setBusy(true);
  if (onWillSignOut) {
    auto hook = onWillSignOut;
    co_await hook();
    if (!self) co_return;
  }
  if (auth_) {
    // The user property is not cleared here; it follows when the stream reports that nobody is
    // signed in.
    const auto done = auth_->signOut();
    if (!done) {
      log::error(Log::auth(), "sign out failed: %1", done.error().description());
      setErrorMessage(authErrorText(done.error()));
    }
  }
  setBusy(false);
}

// An open verification wins, so its notice survives: after a password sign-in has set `required`,
// a prompt for the same user does not replace it with an empty notice.
void AuthModel::promptVerification(const AuthUser& user) {
  if (verification_ || leavingVerification_) return;
  const QString address = user.email.value_or(QString());
  setVerification(EmailVerification{
      address.isEmpty() ? std::nullopt : std::optional<QString>(address), std::nullopt});
}

// The returned task is dropped, as results arrive through the properties. signIn() takes its
// strings by value, so the coroutine does not depend on the caller's references.
void AuthModel::startSignIn(const QString& email, const QString& password) {
  (void)signIn(email, password);
}
void AuthModel::startSignInGoogle() { (void)signInGoogle(); }
void AuthModel::startSignInApple() { (void)signInApple(); }
// The name is passed on as a present optional even when it is blank.
void AuthModel::startSignUp(const QString& name, const QString& email, const QString& password) {
  (void)signUp(name, email, password);
}
void AuthModel::startResetPassword(const QString& email) { (void)resetPassword(email); }
void AuthModel::startResendVerification() { (void)resendVerification(); }
void AuthModel::startCheckVerification() { (void)checkVerification(); }
void AuthModel::startCancelVerification() { (void)cancelVerification(); }
void AuthModel::startSignOut() { (void)signOut(); }

QString AuthModel::profileDisplayName() const {
  const auto p = profile();
  return p ? trimmedWhitespace(p->displayName.value_or(QString())) : QString();
}
QString AuthModel::profileEmail() const {
  const auto p = profile();
  return p ? p->email.value_or(QString()) : QString();
}
bool AuthModel::profileHasEmail() const {
  const auto p = profile();
  return p && p->email;
}
QString AuthModel::profileInitial() const {
  const auto p = profile();
  return AccountFormatting::accountInitial(p ? p->displayName : std::nullopt,
                                           p ? p->email : std::nullopt)
      .value_or(QString());
}

QString AuthModel::verificationAddress() const {
  if (verification_ && verification_->email) return *verification_->email;
  if (auth_) {
    if (const auto current = auth_->currentUser()) return current->email.value_or(QString());
  }
  if (user_ && user_->email) return *user_->email;
  return {};
}

// Only a failed notice depends on the last action, and only when the cause is not the network:
// "check" gives the checkFailed text, while "resend" and "" both give sendFailed.
QVariantMap AuthModel::verifyNotice(const QString& lastAction) const {
  using NK = EmailVerification::Notice::Kind;
  if (!verification_ || !verification_->notice) return {};
  const auto& notice = *verification_->notice;
  switch (notice.kind) {
    case NK::required:
    case NK::notVerifiedYet:
      return {{"kind", "stillUnverified"}, {"message", localized("desktop.verify.still")}};
    case NK::sent:
      return {{"kind", "sent"}, {"message", localized("desktop.verify.sent")}};
    case NK::failed:
      // A cancelled request shows nothing, matching authErrorText().
      if (notice.error.is(AuthError::Kind::cancelled)) return {};
      if (notice.error.is(AuthError::Kind::network))
        return {{"kind", "error"}, {"message", localized("auth.error.network")}};
      return {{"kind", "error"},
              {"message", localized(lastAction == u"check" ? "desktop.verify.checkFailed"
                                                           : "desktop.verify.sendFailed")}};
  }
  return {};
}

}  // namespace quor
