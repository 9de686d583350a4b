#pragma once

// The main window's root route: blocked by the remote configuration, launching, signed out,
// ready, or showing an account whose deletion is pending. Decided at launch, again whenever the
// application becomes active, on every sign-in change and on every change of the account's
// scheduled deletion.
//
// Launch, re-evaluations and sign-in events interleave at their awaits. Two rules keep a late
// finisher from undoing a newer decision: a configuration answer older than one already acted on
// is dropped, and a route derived after an await is not written over a block.

#include "QuorFeatures/app/models/app_seams.h"
#include "core/async/task.h"
#include "core/auth/auth_providing.h"
#include "core/config/app_config.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quor {

struct BlockReason {
  enum class Kind { forceUpdate, killSwitch };
  Kind kind = Kind::forceUpdate;
  std::optional<QUrl> url;         // forceUpdate: the platform's update address
  std::optional<QString> message;  // killSwitch: the server's message

  static BlockReason forceUpdate(std::optional<QUrl> url) {
    return {Kind::forceUpdate, std::move(url), std::nullopt};
  }
  static BlockReason killSwitch(std::optional<QString> message) {
    return {Kind::killSwitch, std::nullopt, std::move(message)};
  }
  bool operator==(const BlockReason&) const = default;
};

struct Route {
  enum class Kind { blocked, launching, signedOut, ready, pendingDeletion };
  Kind kind = Kind::launching;
  std::optional<BlockReason> reason;  // only for blocked

  static Route blocked(BlockReason reason) { return {Kind::blocked, std::move(reason)}; }
  static Route of(Kind kind) { return {kind, std::nullopt}; }
  bool operator==(const Route&) const = default;
};
QString toString(Route::Kind kind);
QString toString(BlockReason::Kind kind);

// The block decision on a configuration: the kill switch first, then the minimum version.
std::optional<BlockReason> blockReason(const AppConfig& config, const QString& platform,
                                       const QString& appVersion);

class AppModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Built by the application")
  Q_PROPERTY(QString route READ routeName NOTIFY routeChanged)
  // "forceUpdate" or "killSwitch" while blocked, else empty.
  Q_PROPERTY(QString blockKind READ blockKind NOTIFY routeChanged)
  // The update address (text) or the kill switch's message; undefined when the reason has none.
  Q_PROPERTY(QVariant blockPayload READ blockPayload NOTIFY routeChanged)

 public:
  struct Services {
    QString platform;
    QString appVersion;
    // The freshly fetched configuration, else the cached one, else the defaults.
    std::function<QCoro::Task<AppConfig>()> refreshConfig;
    // Returns the stored device token or registers the device; the answer is not used.
    std::function<QCoro::Task<void>()> ensureDeviceToken;
    // None when sign-in is not configured.
    std::shared_ptr<AuthProviding> signIn;
  };

  explicit AppModel(Services services, QObject* parent = nullptr);
  ~AppModel() override;

  const Route& currentRoute() const { return route_; }
  QString routeName() const { return toString(route_.kind); }
  QString blockKind() const;
  QVariant blockPayload() const;

  // Set once by the composition root; installs the deletion-state callback.
  void setAccount(std::shared_ptr<AccountDeletionState> account);

  QCoro::Task<void> launch();
  QCoro::Task<void> onForeground();

 signals:
  void routeChanged();

 private:
  struct Decision {
    std::uint64_t number = 0;
    std::optional<BlockReason> reason;
    bool stale = false;
  };
  QCoro::Task<Decision> decideBlock();
  Route derivedRoute() const;
  void setRoute(Route route);
  // A route derived after an await: never written over a block.
  void setDerivedAfterAwait();
  bool hasUser() const { return services_.signIn && services_.signIn->currentUser().has_value(); }
  void observeSignIn();
  QCoro::Task<void> signInChanged(bool present);

  Services services_;
  std::shared_ptr<AccountDeletionState> account_;
  Route route_;
  TaskHandle authStates_;
  std::uint64_t decisionsStarted_ = 0;
  std::uint64_t newestDecisionSeen_ = 0;
};

}  // namespace quor
