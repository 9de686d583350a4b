/*
 * Runs the account operations as coroutines and turns backend replies into model state. Two things
 * can change while one is suspended: the model may be destroyed, so a QPointer is tested before
 * members are used again, and the user may change, so requests and cancellations compare the uid
 * again. A deletion counter, the epoch, marks refresh replies that a deletion operation has
 * overtaken. Refusals from refresh and from the deletion calls meet in handleAccountGone() once
 * the deletion is due. State changes go through setters that signal only on a real change.
 */
#include "QuorFeatures/accounts/models/account_model.h"

#include "api/endpoints/account_endpoints.h"
#include "core/localization/localizer.h"
#include "core/log/log.h"

#include <QPointer>
#include <QTimeZone>

namespace quor {
namespace {

// Compared with the server's error code in fetchAccount(), together with status 403.
constexpr QStringView kInvalidDevice = u"INVALID_DEVICE";

}  // namespace

AccountModel::AccountModel(AccountServices services, const Localizer* localizer,
                           TimeZoneName timeZone, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      localizer_(localizer),
      timeZone_(timeZone ? std::move(timeZone) : TimeZoneName([] {
        return QString::fromUtf8(QTimeZone::systemTimeZoneId());
      })) {
  if (!services_.auth) return;
  auto stream = std::make_shared<AuthStateStream>(services_.auth->authStates());
  QPointer<AccountModel> self(this);
  authStates_ = TaskHandle::start([self, stream](CancellationToken token) -> QCoro::Task<void> {
    while (auto value = co_await stream->next(token)) {
      if (!self) co_return;
      // A state without a user means nobody is signed in, so the former user's pending deletion
      // must not stay visible.
      if (!value->has_value()) self->setPendingDeletionAt(std::nullopt);
    }
  });
}

AccountModel::~AccountModel() = default;

QString AccountModel::localized(const char* key) const {
  const QString k = QString::fromLatin1(key);
  // Without a localizer the key itself becomes the text.
  return localizer_ ? localizer_->text(k) : k;
}

void AccountModel::setRefreshState(AccountRefreshState state) {
  if (refreshState_ == state) return;
  refreshState_ = state;
  emit refreshStateChanged();
}
// No value means no pending deletion, while an empty string means one whose date is unknown; the
// two compare as different. Views are signalled before the hook runs, so both see the new value.
void AccountModel::setPendingDeletionAt(std::optional<QString> value) {
  if (pendingDeletionAt_ == value) return;
  pendingDeletionAt_ = std::move(value);
  emit pendingDeletionAtChanged();
  if (onDeletionStateChange) onDeletionStateChange();
}
void AccountModel::setDeletionDue(bool due) {
  if (deletionDue_ == due) return;
  deletionDue_ = due;
  emit deletionDueChanged();
}
void AccountModel::setBusy(bool busy) {
  if (isBusy_ == busy) return;
  isBusy_ = busy;
  emit isBusyChanged();
}
void AccountModel::setDeletionMessage(std::optional<DeletionMessage> message) {
  if (deletionMessage_ == message) return;
  deletionMessage_ = std::move(message);
  emit deletionMessageChanged();
}

// Asks the auth service afresh at each call, because the user may have signed out or changed
// during a co_await.
bool AccountModel::sameUser(const QString& uid) const {
  if (!services_.auth) return false;
  const auto user = services_.auth->currentUser();
  return user && user->uid == uid;
}

// Sends the request, and if the backend does not know this device, registers it again and retries
// once. The second reply is returned whatever it is, so a repeated refusal cannot loop.
QCoro::Task<APIResult<EmptyResponse>> AccountModel::fetchAccount() {
  QPointer<AccountModel> self(this);
  // Copies live in the coroutine frame, so they stay usable if the model goes away during a wait.
  const APIClient api = services_.api;
  const auto identity = services_.deviceIdentity;
  auto reply = co_await api.send(GetMe(timeZone_()));
  if (reply) co_return *reply;
  const auto* server = reply.error().as<APIError::Server>();
  if (!server || server->status != 403 || server->code != kInvalidDevice || !identity)
    co_return std::unexpected(reply.error());
  log::error(Log::api(), "device token is unknown to the backend; registering this device again");
  auto registered = co_await identity->reregister();
  if (!registered) co_return std::unexpected(registered.error());
  // The retry reads timeZone_, a member, so a destroyed model ends here with a cancelled error.
  if (!self) co_return std::unexpected(APIError::transport(URLError::cancelled));
  co_return co_await api.send(GetMe(timeZone_()));
}

QCoro::Task<void> AccountModel::refresh() {
  QPointer<AccountModel> self(this);
  const auto user = services_.auth ? services_.auth->currentUser() : std::nullopt;
  if (!user) {
    setPendingDeletionAt(std::nullopt);
    setRefreshState(AccountRefreshState::idle);
    co_return;
  }
  lastKnownUID_ = user->uid;
  // Remembered before the wait. If a refresh starts at epoch 4 and a deletion request then moves
  // it to 5, the reply is older than the request and must not clear its pending date.
  const qint64 epoch = deletionEpoch_;
  setRefreshState(AccountRefreshState::loading);
  const auto reply = co_await fetchAccount();
  if (!self) co_return;
  if (reply) {
    if (deletionEpoch_ == epoch) {
      setPendingDeletionAt(std::nullopt);
      setDeletionDue(false);
    }
    setRefreshState(AccountRefreshState::loaded);
    co_return;
  }
  const APIError& error = reply.error();
  // The session is no longer accepted, so the user is signed out and no failed state is shown.
  if (error.as<APIError::Unauthorized>()) {
    log::error(Log::api(), "account refresh was unauthorized");
    setRefreshState(AccountRefreshState::idle);
    co_await signOut();
  } else if (const auto* deletion = error.as<APIError::AccountDeletion>()) {
    log::error(Log::account(), "account refresh refused: %1 %2", pub(deletion->status),
               pub(deletion->code));
    co_await applyDeletionRefusal(error, epoch);
    // A result dropped because a deletion operation moved on leaves nothing loading.
    if (self && deletionEpoch_ != epoch && refreshState_ == AccountRefreshState::loading)
      setRefreshState(AccountRefreshState::idle);
  } else {
    log::error(Log::api(), "account refresh failed: %1", toString(error));
    setRefreshState(AccountRefreshState::failed);
  }
}

// Takes the error by value, since the pointer into it is used after a suspension. A due deletion
// ends the session; any other code records a pending one.
QCoro::Task<void> AccountModel::applyDeletionRefusal(APIError error, qint64 epoch) {
  QPointer<AccountModel> self(this);
  const auto* deletion = error.as<APIError::AccountDeletion>();
  if (deletionEpoch_ != epoch || !deletion) co_return;
  if (deletion->code == AccountDeletionCode::due) {
    co_await handleAccountGone(deletion->deletionScheduledAt);
    co_return;
  }
  const auto at = deletion->deletionScheduledAt;
  // The hook runs only when the pending deletion is news; later refreshes that find it already
  // known skip it.
  if (!pendingDeletionAt_ && onWillSignOut) {
    // The copy keeps the callable alive while it is suspended, even if the member is replaced or
    // the model destroyed.
    auto hook = onWillSignOut;
    co_await hook();
    // The epoch is tested again because a deletion operation may have started during the hook.
    if (!self || deletionEpoch_ != epoch) co_return;
  }
  // A refusal without a date still counts as pending, stored as an empty string.
  setPendingDeletionAt(at.value_or(QString()));
  setRefreshState(AccountRefreshState::idle);
}

// Publishes the due state first, then lets the application react for the uid, and signs out last.
QCoro::Task<void> AccountModel::handleAccountGone(std::optional<QString> deletionScheduledAt) {
  QPointer<AccountModel> self(this);
  setDeletionDue(true);
  setRefreshState(AccountRefreshState::idle);
  // Prefers the date just received, then the one already known, then an empty string.
  setPendingDeletionAt(deletionScheduledAt ? deletionScheduledAt
                                           : pendingDeletionAt_.value_or(QString()));
  std::optional<QString> uid;
  if (services_.auth) {
    if (const auto user = services_.auth->currentUser()) uid = user->uid;
  }
  // The auth service may have dropped the user already; the uid noted by the last operation still
  // identifies whose account is gone.
  if (!uid) uid = lastKnownUID_;
  if (uid && onAccountGone) {
    auto hook = onAccountGone;
    co_await hook(*uid);
    if (!self) co_return;
  }
  co_await signOut();
  if (!self) co_return;
  // If signing out failed and a user remains, the pending state stays set.
  if (!services_.auth || !services_.auth->currentUser()) setPendingDeletionAt(std::nullopt);
}

// The hook finishes before the session ends, so it can still work as the signed-in user. A failed
// sign-out is only logged.
QCoro::Task<void> AccountModel::signOut() {
  QPointer<AccountModel> self(this);
  if (onWillSignOut) {
    auto hook = onWillSignOut;
    co_await hook();
    if (!self) co_return;
  }
  if (!services_.auth) co_return;
  const auto done = services_.auth->signOut();
  if (!done) log::error(Log::api(), "sign out failed: %1", done.error().description());
}

void AccountModel::revocationFailure(const AuthError& error) {
  // Cancelling the Apple step is the user's choice, so it is shown as information and not logged
  // as an error.
  if (error.is(AuthError::Kind::cancelled)) {
    setDeletionMessage(
        DeletionMessage{localized("account.delete.cancelled"), DeletionMessage::Tone::info});
    return;
  }
  log::error(Log::account(), "apple revocation code failed: %1", pub(error.description()));
  setDeletionMessage(DeletionMessage{error.is(AuthError::Kind::network)
                                         ? localized("auth.error.network")
                                         : localized("account.delete.failed"),
                                     DeletionMessage::Tone::error});
}

// Due and unauthorized errors end the session without a message; the rest become an error text.
// The flag only selects the log word and the fallback text.
QCoro::Task<void> AccountModel::deletionFailure(APIError error, bool cancelling) {
  log::error(Log::account(), "account deletion %1 failed: %2",
             pub(QString::fromLatin1(cancelling ? "cancel" : "request")),
             pub(logDescription(error)));
  const auto* deletion = error.as<APIError::AccountDeletion>();
  if (deletion && deletion->code == AccountDeletionCode::due) {
    co_await handleAccountGone(deletion->deletionScheduledAt);
    co_return;
  }
  if (error.as<APIError::Unauthorized>()) {
    co_await signOut();
    co_return;
  }
  QString text;
  if (error.as<APIError::Transport>()) {
    text = localized("auth.error.network");
  } else if (const auto* s = error.as<APIError::Server>(); s && s->status == 429) {
    text = localized("account.deletion.rateLimited");
  } else {
    text =
        cancelling ? localized("pendingDeletion.cancelFailed") : localized("account.delete.failed");
  }
  setDeletionMessage(DeletionMessage{text, DeletionMessage::Tone::error});
}

// The Apple code is fetched before the backend is asked, so cancelling that step leaves nothing
// scheduled. The token is revoked only after the deletion has been accepted.
QCoro::Task<void> AccountModel::requestDeletion() {
  QPointer<AccountModel> self(this);
  if (!services_.auth || isBusy_) co_return;
  const auto user = services_.auth->currentUser();
  if (!user) co_return;
  const QString uid = user->uid;
  lastKnownUID_ = uid;
  setBusy(true);
  setDeletionMessage(std::nullopt);
  ++deletionEpoch_;
  const auto auth = services_.auth;
  const APIClient api = services_.api;
  // Once busy is set, each exit with a live model must pass through here, or the buttons stay
  // blocked. The second epoch step also drops the result of a refresh begun during the operation.
  const auto finish = [self] {
    if (!self) return;
    ++self->deletionEpoch_;
    self->setBusy(false);
  };

  if (onWillSignOut) {
    auto hook = onWillSignOut;
    co_await hook();
    if (!self) co_return;
  }
  if (!sameUser(uid)) co_return finish();
  const auto code = co_await auth->appleRevocationCode();
  if (!self) co_return;
  if (!code) {
    if (sameUser(uid)) revocationFailure(code.error());
    co_return finish();
  }
  if (!sameUser(uid)) co_return finish();
  const auto scheduled = co_await api.send(RequestAccountDeletion());
  if (!self) co_return;
  if (!scheduled) {
    if (sameUser(uid)) co_await deletionFailure(scheduled.error(), false);
    co_return finish();
  }
  if (!sameUser(uid)) co_return finish();
  // An empty code means there is no Apple token to revoke.
  if (*code) {
    const auto revoked = co_await auth->revokeAppleToken(**code);
    if (!self) co_return;
    if (!revoked) {
      log::error(Log::account(), "apple token revoke failed: %1",
                 pub(revoked.error().description()));
      // The deletion is already scheduled, so a failed revoke is reported and the operation still
      // succeeds.
      if (services_.reportNonFatal)
        services_.reportNonFatal(QStringLiteral("account_deletion_apple_revoke_failed"), {});
    }
  }
  if (!sameUser(uid)) co_return finish();
  setPendingDeletionAt(scheduled->deletionScheduledAt);
  finish();
}

QCoro::Task<void> AccountModel::cancelDeletion() {
  QPointer<AccountModel> self(this);
  if (!services_.auth || isBusy_) co_return;
  const auto user = services_.auth->currentUser();
  if (!user) co_return;
  const QString uid = user->uid;
  lastKnownUID_ = uid;
  setBusy(true);
  setDeletionMessage(std::nullopt);
  ++deletionEpoch_;
  const APIClient api = services_.api;
  const auto cancelled = co_await api.send(CancelAccountDeletion());
  if (!self) co_return;
  if (cancelled) {
    if (sameUser(uid)) {
      setPendingDeletionAt(std::nullopt);
      ++deletionEpoch_;
      co_await refresh();
      if (!self) co_return;
    }
  } else if (sameUser(uid)) {
    co_await deletionFailure(cancelled.error(), true);
    if (!self) co_return;
  }
  ++deletionEpoch_;
  setBusy(false);
}

}  // namespace quor
