#pragma once

// A real AppModel over a scripted configuration and a signed-in scripted provider, moved to a
// route by hand: for the views that take the app model, in their tests and shots. A new rig's
// model is launching.

#include "QuorFeatures/app/models/app_model.h"
#include "core/config/app_config.h"
#include "tests/support/fake_auth_provider.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <memory>

namespace quor::testing {

class AppModelRig : public QObject {
  Q_OBJECT
  Q_PROPERTY(quor::AppModel* app READ app CONSTANT)

 public:
  explicit AppModelRig(QObject* parent = nullptr) : QObject(parent) {
    signIn_->user = test::passwordUser(true);
    AppModel::Services services;
    services.platform = QStringLiteral("macos");
    services.appVersion = QStringLiteral("2.4");
    services.refreshConfig = [config = config_] { return answer(config); };
    services.signIn = signIn_;
    app_ = std::make_unique<AppModel>(std::move(services));
  }

  AppModel* app() const { return app_.get(); }

  // Signed in, nothing blocking: "ready".
  Q_INVOKABLE void showReady() {
    *config_ = AppConfig::defaults();
    check();
  }
  // The kill switch with this message at the next check: "blocked".
  Q_INVOKABLE void showBlocked(const QString& message) {
    *config_ = AppConfig::defaults();
    config_->killSwitch.enabled = true;
    config_->killSwitch.message = message;
    check();
  }

 private:
  static QCoro::Task<AppConfig> answer(std::shared_ptr<const AppConfig> config) {
    co_return *config;
  }
  // The first check is the launch, the later ones the application coming back to the front.
  void check() {
    if (!launched_) {
      launched_ = true;
      QCoro::waitFor(app_->launch());
    } else {
      QCoro::waitFor(app_->onForeground());
    }
  }

  std::shared_ptr<AppConfig> config_ = std::make_shared<AppConfig>(AppConfig::defaults());
  std::shared_ptr<test::FakeAuthProvider> signIn_ = std::make_shared<test::FakeAuthProvider>();
  std::unique_ptr<AppModel> app_;
  bool launched_ = false;
};

}  // namespace quor::testing
