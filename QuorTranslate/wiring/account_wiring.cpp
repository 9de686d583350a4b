#include "QuorTranslate/wiring/account_wiring.h"

#include "QuorFeatures/accounts/models/account_model.h"
#include "QuorFeatures/accounts/models/auth_model.h"
#include "QuorFeatures/accounts/models/desktop_pending_verification.h"
#include "QuorFeatures/accounts/models/email_verification_gate.h"
#include "QuorFeatures/app/models/app_model.h"
#include "QuorFeatures/live/models/live_session_model.h"

namespace quor {

namespace {

// The system's path monitor, started once the first screen is drawn: loading its backend is no
// part of drawing it, and until the first report the model counts the path as usable anyway.
class PathMonitorAfterFirstScreen final : public NetworkPathMonitor {
 public:
  void start(std::function<void(bool)> onPath) override {
    onPath_ = std::move(onPath);
    if (released_) system_->start(onPath_);
  }
  void cancel() override {
    onPath_ = nullptr;
    system_->cancel();
  }
  void release() {
    released_ = true;
    if (onPath_) system_->start(onPath_);
  }

 private:
  std::shared_ptr<NetworkPathMonitor> system_ = makeSystemPathMonitor();
  std::function<void(bool)> onPath_;
  bool released_ = false;
};

}  // namespace

AccountWiring wireAccount(const AppServices& services) {
  auto* account = new AccountModel(AccountServices::from(*services.deps), services.localizer,
                                   &timeZoneID, services.owner);
  return {account, std::make_shared<AccountBridge>(account)};
}

LiveSessionModel* wireLiveSession(const AppServices& services, const AccountWiring& account) {
  LiveSessionSeams seams;
  seams.account = account.bridge;
  seams.timeZone = &timeZoneID;
  seams.localizer = services.localizer;
  auto monitor = std::make_shared<PathMonitorAfterFirstScreen>();
  seams.pathMonitor = monitor;
  services.afterFirstScreen->add([weak = std::weak_ptr(monitor)] {
    if (auto m = weak.lock()) m->release();
  });
  auto* session = new LiveSessionModel(*services.deps, std::move(seams), services.owner);
  QObject::connect(account.account, &AccountModel::pendingDeletionAtChanged, session,
                   &LiveSessionModel::accountChanged);
  return session;
}

SignInWiring wireSignIn(const AppServices& services, const AccountWiring& account) {
  const std::shared_ptr<AuthProviding>& auth = services.deps->auth();
  AppModel::Services app;
  app.platform = services.environment->platform;
  app.appVersion = services.environment->appVersion;
  std::shared_ptr<AppConfigService> appConfig = services.deps->appConfig();
  app.refreshConfig = [appConfig]() -> QCoro::Task<AppConfig> {
    auto refreshing = appConfig->refresh();
    co_return co_await std::move(refreshing);
  };
  std::shared_ptr<DeviceIdentityStore> deviceIdentity = services.deps->deviceIdentity();
  app.ensureDeviceToken = [deviceIdentity]() -> QCoro::Task<void> {
    // The token is not kept here, and a failure does not hold up the launch.
    auto ensuring = deviceIdentity->ensure();
    (void)co_await std::move(ensuring);
  };
  app.signIn = auth;
  SignInWiring wiring;
  wiring.app = new AppModel(std::move(app), services.owner);
  wiring.auth = new AuthModel(auth, services.localizer, services.owner);
  // The held-back user of the gate puts the sign-in model into verification.
  if (services.gate) {
    wiring.pendingVerification =
        new DesktopPendingVerification(wiring.auth, services.gate.get(), services.owner);
  }
  wiring.app->setAccount(account.bridge);
  return wiring;
}

}  // namespace quor
