// The root route over the real sign-in model and the e-mail verification gate, with a scripted
// provider underneath: signing in and out through the model moves the route, and a password
// account whose address is unverified stays signed out with a pending verification.

#include "QuorFeatures/accounts/models/auth_model.h"
#include "QuorFeatures/accounts/models/email_verification_gate.h"
#include "QuorFeatures/app/models/app_model.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_auth_provider.h"

#include <gtest/gtest.h>

#include <memory>

namespace quor {
namespace {

using testing::pumpUntil;

AuthUser user(bool verified) {
  AuthUser u;
  u.uid = QStringLiteral("u1");
  u.email = QStringLiteral("ann@example.com");
  u.providers = {SignInMethod::password};
  u.isEmailVerified = verified;
  return u;
}

struct Wired {
  std::shared_ptr<test::FakeAuthProvider> provider = std::make_shared<test::FakeAuthProvider>();
  std::shared_ptr<EmailVerificationGate> gate = std::make_shared<EmailVerificationGate>(provider);
  std::unique_ptr<AuthModel> auth;
  std::unique_ptr<AppModel> app;
  int willSignOut = 0;

  Wired() {
    auth = std::make_unique<AuthModel>(gate);
    AppModel::Services services;
    services.platform = QStringLiteral("macos");
    services.appVersion = QStringLiteral("1.0");
    services.refreshConfig = []() -> QCoro::Task<AppConfig> { co_return AppConfig::defaults(); };
    services.ensureDeviceToken = []() -> QCoro::Task<void> { co_return; };
    services.signIn = gate;
    app = std::make_unique<AppModel>(std::move(services));
    auth->onWillSignOut = [this]() -> QCoro::Task<void> {
      ++willSignOut;
      co_return;
    };
    // The provider signs in the way the identity service does: the user, then the streams.
    provider->onSignIn = [p = provider.get()]() -> QCoro::Task<AuthResult<AuthUser>> {
      const AuthResult<AuthUser> answer = p->signInResult;
      if (answer) {
        p->user = *answer;
        p->announce(p->user);
      }
      co_return answer;
    };
  }

  void await(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }
  QString route() const { return app->routeName(); }
};

TEST(SignInRoute, SigningInAndOutThroughTheModelMovesTheRoute) {
  Wired w;
  w.await(w.app->launch());
  EXPECT_EQ(w.route(), QStringLiteral("signedOut"));

  w.provider->signInResult = user(true);
  w.await(w.auth->signIn(QStringLiteral("ann@example.com"), QStringLiteral("secret1")));
  EXPECT_TRUE(w.auth->hasUser());
  ASSERT_TRUE(pumpUntil([&] { return w.route() == QStringLiteral("ready"); }));

  w.await(w.auth->signOut());
  EXPECT_EQ(w.willSignOut, 1);
  ASSERT_TRUE(pumpUntil([&] { return w.route() == QStringLiteral("signedOut"); }));
  EXPECT_FALSE(w.auth->hasUser());
}

TEST(SignInRoute, AnUnverifiedAddressStaysSignedOutWithAPendingVerification) {
  Wired w;
  w.await(w.app->launch());
  w.provider->signInResult = user(false);
  w.await(w.auth->signIn(QStringLiteral("ann@example.com"), QStringLiteral("secret1")));
  testing::drainEvents();
  EXPECT_EQ(w.route(), QStringLiteral("signedOut"));
  EXPECT_TRUE(w.auth->hasVerification());
  EXPECT_EQ(w.auth->verificationAddress(), QStringLiteral("ann@example.com"));
  EXPECT_EQ(w.gate->currentUser(), std::nullopt);
}

TEST(SignInRoute, ASignedInUserAtLaunchIsReadyAndAGoneUserSignsOut) {
  Wired w;
  w.provider->user = user(true);
  w.await(w.app->launch());
  EXPECT_EQ(w.route(), QStringLiteral("ready"));
  // The identity service drops the user on its own (revoked elsewhere).
  w.provider->user.reset();
  w.provider->announce(std::nullopt);
  ASSERT_TRUE(pumpUntil([&] { return w.route() == QStringLiteral("signedOut"); }));
}

}  // namespace
}  // namespace quor
