/*
 * Folds the fetched configuration, the sign-in state and the account's pending deletion into one
 * route that QML reads. decideBlock settles whether the configuration blocks the application, and
 * derivedRoute settles the rest from the current user and account. launch, onForeground,
 * signInChanged and the deletion callback combine the two and write through setRoute, the one
 * place that signals a change. The coroutines hold a QPointer and test it after an await before
 * touching members again, because the model can be destroyed while they are suspended.
 */
#include "QuorFeatures/app/models/app_model.h"

namespace quor {

QString toString(Route::Kind kind) {
  switch (kind) {
    case Route::Kind::blocked:
      return QStringLiteral("blocked");
    case Route::Kind::launching:
      return QStringLiteral("launching");
    case Route::Kind::signedOut:
      return QStringLiteral("signedOut");
    case Route::Kind::ready:
      return QStringLiteral("ready");
    case Route::Kind::pendingDeletion:
      return QStringLiteral("pendingDeletion");
  }
  return {};
}

QString toString(BlockReason::Kind kind) {
  switch (kind) {
    case BlockReason::Kind::forceUpdate:
      return QStringLiteral("forceUpdate");
    case BlockReason::Kind::killSwitch:
      return QStringLiteral("killSwitch");
  }
  return {};
}

std::optional<BlockReason> blockReason(const AppConfig& config, const QString& platform,
                                       const QString& appVersion) {
  if (config.killSwitch.enabled) return BlockReason::killSwitch(config.killSwitch.message);
  if (config.requiresUpdate(platform, appVersion)) {
    // Only an address that may be opened is offered as the way out.
    return BlockReason::forceUpdate(config.secureUpdateURL(platform));
  }
  return std::nullopt;
}

AppModel::AppModel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  // Events may arrive before launch has finished; signInChanged drops them while the route is
  // launching, and launch reads the current user itself when it derives the route.
  observeSignIn();
}

AppModel::~AppModel() = default;

QString AppModel::blockKind() const {
  if (route_.kind != Route::Kind::blocked || !route_.reason) return {};
  return toString(route_.reason->kind);
}

QVariant AppModel::blockPayload() const {
  if (route_.kind != Route::Kind::blocked || !route_.reason) return {};
  const BlockReason& reason = *route_.reason;
  if (reason.kind == BlockReason::Kind::forceUpdate) {
    return reason.url ? QVariant(reason.url->toString()) : QVariant();
  }
  return reason.message ? QVariant(*reason.message) : QVariant();
}

void AppModel::setAccount(std::shared_ptr<AccountDeletionState> account) {
  account_ = std::move(account);
  if (!account_) return;
  QPointer<AppModel> self(this);
  // The account is shared and may outlive the model, hence the QPointer. While launching or
  // blocked a change is ignored: it must neither end the launch early nor lift a block.
  account_->setOnDeletionStateChange([self] {
    if (!self) return;
    const Route::Kind kind = self->route_.kind;
    if (kind == Route::Kind::launching || kind == Route::Kind::blocked) return;
    self->setRoute(self->derivedRoute());
  });
}

QCoro::Task<AppModel::Decision> AppModel::decideBlock() {
  // Numbers follow the order of starting, not of answering. If decisions 1 and 2 are under way and
  // 2 answers first, newestDecisionSeen_ becomes 2 and 1 then comes back stale; in the order 1, 2
  // both count.
  const std::uint64_t number = ++decisionsStarted_;
  QPointer<AppModel> self(this);
  const QString platform = services_.platform;
  const QString version = services_.appVersion;
  AppConfig config = AppConfig::defaults();
  if (services_.refreshConfig) {
    // Named before the co_await: g++ 12 mishandles temporaries inside a co_await expression.
    auto refreshing = services_.refreshConfig();
    config = co_await std::move(refreshing);
  }
  Decision decision{number, blockReason(config, platform, version), false};
  if (!self) {
    decision.stale = true;
    co_return decision;
  }
  // An answer older than one already acted on says nothing about now.
  if (number < self->newestDecisionSeen_) {
    decision.stale = true;
  } else {
    self->newestDecisionSeen_ = number;
  }
  co_return decision;
}

QCoro::Task<void> AppModel::launch() {
  QPointer<AppModel> self(this);
  auto deciding = decideBlock();
  const Decision decision = co_await std::move(deciding);
  if (!self) co_return;
  if (!decision.stale && decision.reason) {
    self->setRoute(Route::blocked(*decision.reason));
    co_return;
  }
  // A stale answer leaves a block set by a newer decision in place; over another route the launch
  // goes on, so that launching still ends.
  if (decision.stale && self->route_.kind == Route::Kind::blocked) co_return;
  if (self->services_.ensureDeviceToken) {
    auto ensuring = self->services_.ensureDeviceToken();
    co_await std::move(ensuring);
    if (!self) co_return;
  }
  if (self->hasUser() && self->account_) {
    // The local copy keeps the account alive through the refresh even if setAccount replaces it
    // meanwhile.
    auto account = self->account_;
    auto refreshing = account->refresh();
    co_await std::move(refreshing);
    if (!self) co_return;
  }
  self->setDerivedAfterAwait();
}

QCoro::Task<void> AppModel::onForeground() {
  QPointer<AppModel> self(this);
  auto deciding = decideBlock();
  const Decision decision = co_await std::move(deciding);
  if (!self || decision.stale) co_return;
  if (decision.reason) {
    self->setRoute(Route::blocked(*decision.reason));
    co_return;
  }
  // Written directly, not through setDerivedAfterAwait, since a current answer without a reason is
  // what lifts an earlier block.
  self->setRoute(self->derivedRoute());
  // A deletion change found by this refresh reaches the route through the callback from
  // setAccount.
  if (self->hasUser() && self->account_) {
    auto account = self->account_;
    auto refreshing = account->refresh();
    co_await std::move(refreshing);
  }
}

Route AppModel::derivedRoute() const {
  if (!hasUser()) return Route::of(Route::Kind::signedOut);
  if (account_ && account_->hasPendingDeletion()) return Route::of(Route::Kind::pendingDeletion);
  return Route::of(Route::Kind::ready);
}

void AppModel::setRoute(Route route) {
  // The comparison includes the reason, so a kill switch whose message changes from A to B still
  // signals and blockPayload is read again.
  if (route == route_) return;
  route_ = std::move(route);
  emit routeChanged();
}

void AppModel::setDerivedAfterAwait() {
  if (route_.kind == Route::Kind::blocked) return;
  setRoute(derivedRoute());
}

void AppModel::observeSignIn() {
  if (!services_.signIn) return;
  QPointer<AppModel> self(this);
  authStates_ = TaskHandle::start([self, stream = services_.signIn->authStates()](
                                      CancellationToken token) mutable -> QCoro::Task<void> {
    // The outer optional ends the loop when the stream is over; the inner one is the user, empty
    // for signed out. The next event is taken only after this one is handled.
    while (auto user = co_await stream.next(token)) {
      if (!self) co_return;
      auto handling = self->signInChanged(user->has_value());
      co_await std::move(handling);
      if (!self) co_return;
    }
  });
}

QCoro::Task<void> AppModel::signInChanged(bool present) {
  const Route::Kind kind = route_.kind;
  if (kind == Route::Kind::launching || kind == Route::Kind::blocked) co_return;
  // The event may lag behind: if it says absent but a user is signed in by now, the current user
  // counts and the path below runs.
  if (!present && !hasUser()) {
    setRoute(Route::of(Route::Kind::signedOut));
    co_return;
  }
  QPointer<AppModel> self(this);
  if (services_.ensureDeviceToken) {
    auto ensuring = services_.ensureDeviceToken();
    co_await std::move(ensuring);
    if (!self) co_return;
  }
  if (self->account_) {
    auto account = self->account_;
    auto refreshing = account->refresh();
    co_await std::move(refreshing);
    if (!self) co_return;
  }
  // Launching again cannot happen; a block set meanwhile stays.
  if (self->route_.kind == Route::Kind::launching) co_return;
  self->setDerivedAfterAwait();
}

}  // namespace quor
