// The verification gate and the sign-in model over a scripted provider, and the watcher of
// held-back users.

#include "QuorFeatures/accounts/models/auth_model.h"
#include "QuorFeatures/accounts/models/desktop_pending_verification.h"
#include "QuorFeatures/accounts/models/email_verification_gate.h"
#include "core/localization/localizer.h"
#include "tests/support/fake_auth_provider.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

namespace quor {
namespace {

using test::FakeAuthProvider;
using test::passwordUser;
using K = AuthError::Kind;
using Notice = EmailVerification::Notice;

void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

void run(QCoro::Task<void>&& task) { QCoro::waitFor(std::move(task)); }

TEST(EmailVerificationGate, HidesUnverifiedPasswordUsers) {
  auto fake = std::make_shared<FakeAuthProvider>();
  fake->user = passwordUser(false);
  fake->announceOnSubscribe = true;
  EmailVerificationGate gate(fake);
  EXPECT_EQ(gate.currentUser(), std::nullopt);
  EXPECT_EQ(gate.pendingUser(), fake->user);
  for (const bool force : {false, true})
    EXPECT_EQ(QCoro::waitFor(gate.idToken(force)).error(), AuthError::of(K::invalidCredentials));
  EXPECT_TRUE(fake->tokenRequests.isEmpty());
  auto first = gate.authStates();
  EXPECT_EQ(*test::nextState(first), std::nullopt);

  // A Google user whose address is unverified passes.
  fake->user = AuthUser{"g", "g@x.io", {}, {SignInMethod::google}, false};
  EXPECT_EQ(gate.currentUser(), fake->user);
  EXPECT_TRUE(QCoro::waitFor(gate.idToken(false)));

  // Sign-in answers the held-back user unchanged.
  fake->user.reset();
  fake->signInResult = passwordUser(false);
  EXPECT_EQ(QCoro::waitFor(gate.signIn("a", "b")).value(), passwordUser(false));
}

TEST(EmailVerificationGate, VerifiedReloadReachesEveryOpenStream) {
  auto fake = std::make_shared<FakeAuthProvider>();
  EmailVerificationGate gate(fake);
  auto a = gate.authStates(), b = gate.authStates();
  {
    auto c = gate.authStates();
    EXPECT_EQ(gate.subscriptionIDs(), (std::vector<int>{0, 1, 2}));
  }
  settle();
  EXPECT_EQ(gate.subscriptionIDs(), (std::vector<int>{0, 1}));
  auto d = gate.authStates();
  EXPECT_EQ(gate.subscriptionIDs(), (std::vector<int>{0, 1, 3}));

  fake->signInResult = passwordUser(false);
  EXPECT_EQ(QCoro::waitFor(gate.reloadEmailVerification()).value(), passwordUser(false));
  fake->signInResult = passwordUser(true);
  EXPECT_TRUE(QCoro::waitFor(gate.reloadEmailVerification()));
  for (auto* stream : {&a, &b, &d}) EXPECT_EQ(*test::nextState(*stream), passwordUser(true));
  // The provider's own values are relayed with held-back users replaced by none.
  fake->announce(passwordUser(false));
  EXPECT_EQ(*test::nextState(a), std::nullopt);
  fake->finishStreams();
  EXPECT_EQ(*test::nextState(b), std::nullopt);
  EXPECT_EQ(test::nextState(b), std::nullopt);
}

struct ModelFixture : ::testing::Test {
  std::shared_ptr<FakeAuthProvider> fake = std::make_shared<FakeAuthProvider>();
  Localizer localizer;
  std::unique_ptr<AuthModel> model() { return std::make_unique<AuthModel>(fake, &localizer); }
  QString text(const char* key) { return localizer.text(QString::fromLatin1(key)); }
};

TEST_F(ModelFixture, WithoutProviderEverythingSaysNotConfigured) {
  AuthModel model(nullptr, &localizer);
  run(model.signIn("a@b.c", "secret"));
  EXPECT_EQ(model.errorMessage(), text("auth.error.notConfigured"));
  EXPECT_FALSE(model.isBusy());
  EXPECT_EQ(model.user(), std::nullopt);
  run(model.signOut());  // silently nothing
  EXPECT_FALSE(model.isBusy());
}

TEST_F(ModelFixture, GoogleNotSetUpDoesNotSayThatSignInIsOff) {
  auto m = model();
  fake->signInResult = std::unexpected(AuthError::of(K::notConfigured));
  run(m->signInGoogle());
  EXPECT_EQ(m->errorMessage(), text("auth.error.googleNotConfigured"));
  EXPECT_NE(text("auth.error.googleNotConfigured"), text("auth.error.notConfigured"));
  EXPECT_FALSE(m->isBusy());
  // E-mail sign-in goes on working.
  fake->signInResult = passwordUser(true);
  run(m->signIn("a@b.c", "secret"));
  EXPECT_EQ(m->errorMessage(), std::nullopt);
  EXPECT_TRUE(m->hasUser());
}

TEST_F(ModelFixture, SignInOutcomes) {
  auto m = model();
  fake->signInResult = std::unexpected(AuthError::of(K::cancelled));
  run(m->signInGoogle());
  EXPECT_EQ(m->errorMessage(), std::nullopt);
  EXPECT_FALSE(m->isBusy());

  fake->signInResult = std::unexpected(AuthError::unknown("ERROR_X"));
  run(m->signIn("a@b.c", "secret"));
  EXPECT_EQ(m->errorMessage(), text("auth.error.unknown"));

  // An unverified password user without an address: the typed one is shown.
  fake->signInResult = passwordUser(false, "u", std::nullopt);
  run(m->signIn("typed@b.c", "secret"));
  EXPECT_EQ(m->verification(),
            (EmailVerification{"typed@b.c", Notice::of(Notice::Kind::required)}));
  EXPECT_EQ(m->user(), std::nullopt);
  EXPECT_EQ(m->errorMessage(), std::nullopt);

  // A new attempt first signs the held-back user out through the clean-up.
  QStringList order;
  m->onWillSignOut = [&order]() -> QCoro::Task<void> {
    order << "cleanup";
    co_return;
  };
  fake->onSignIn = [&]() -> QCoro::Task<AuthResult<AuthUser>> {
    order << QStringLiteral("signIn verification=%1").arg(m->hasVerification());
    co_return AuthUser{"g", "", {}, {SignInMethod::google, SignInMethod::password}, false};
  };
  run(m->signInGoogle());
  EXPECT_EQ(order, (QStringList{"cleanup", "signIn verification=0"}));
  EXPECT_TRUE(fake->calls.contains("signOut"));
  // An empty address becomes none.
  EXPECT_EQ(m->verification(),
            (EmailVerification{std::nullopt, Notice::of(Notice::Kind::required)}));

  fake->onSignIn = nullptr;
  fake->signInResult = AuthUser{"g", "g@x.io", {}, {SignInMethod::google}, false};
  run(m->signInGoogle());
  EXPECT_EQ(m->user(), fake->signInResult.value());
}

TEST_F(ModelFixture, SignUpResetAndVerification) {
  auto m = model();
  fake->signInResult = passwordUser(false);
  fake->voidResult = std::unexpected(AuthError::of(K::network));
  run(m->signUp("Ann", "ann@example.com", "secret"));
  EXPECT_EQ(m->verification(),
            (EmailVerification{"ann@example.com", Notice::failed(AuthError::of(K::network))}));
  EXPECT_EQ(m->errorMessage(), std::nullopt);

  fake->voidResult = {};
  run(m->resendVerification());
  EXPECT_EQ(m->verification()->notice, Notice::of(Notice::Kind::sent));
  m->promptVerification(passwordUser(false, "other", "x@y.z"));
  EXPECT_EQ(m->verification()->notice, Notice::of(Notice::Kind::sent));

  fake->signInResult = passwordUser(false);
  run(m->checkVerification());
  EXPECT_EQ(m->verification()->notice, Notice::of(Notice::Kind::notVerifiedYet));
  EXPECT_EQ(m->user(), std::nullopt);
  fake->signInResult = passwordUser(true);
  run(m->checkVerification());
  EXPECT_EQ(m->verification(), std::nullopt);
  EXPECT_EQ(m->user(), passwordUser(true));
  // Without a pending verification both do nothing.
  const int calls = fake->calls.size();
  run(m->resendVerification());
  run(m->checkVerification());
  EXPECT_EQ(fake->calls.size(), calls);

  run(m->resetPassword("ann@example.com"));
  EXPECT_TRUE(m->resetEmailSent());
  fake->voidResult = std::unexpected(AuthError::of(K::tooManyRequests));
  run(m->resetPassword("ann@example.com"));
  EXPECT_FALSE(m->resetEmailSent());
  EXPECT_EQ(m->errorMessage(), text("auth.error.tooManyRequests"));
  // An address without an account gets the same text as any refused credential, so the reset
  // tells nobody which addresses have an account.
  fake->voidResult = std::unexpected(AuthError::of(K::invalidCredentials));
  run(m->resetPassword("nobody@example.com"));
  EXPECT_EQ(m->errorMessage(), text("auth.error.invalidCredentials"));
}

TEST_F(ModelFixture, StreamValuesAndSignOut) {
  auto m = model();
  QSignalSpy users(m.get(), &AuthModel::userChanged);
  fake->announce(passwordUser(true));
  fake->announce(passwordUser(true));
  settle();
  EXPECT_EQ(m->announcements(), 2);
  EXPECT_EQ(users.count(), 1);

  // Busy from before the clean-up until the provider signed out; a second sign-out meanwhile
  // does nothing.
  std::shared_ptr<QCoro::Task<void>> second;
  QList<bool> busyDuringCleanup;
  m->onWillSignOut = [&]() -> QCoro::Task<void> {
    busyDuringCleanup << m->isBusy();
    co_return;
  };
  fake->user = passwordUser(true);
  run(m->signOut());
  EXPECT_EQ(busyDuringCleanup, QList<bool>{true});
  EXPECT_FALSE(m->isBusy());
  settle();
  EXPECT_EQ(m->user(), std::nullopt);
  EXPECT_EQ(m->announcements(), 3);
  fake->signOutResult = std::unexpected(AuthError::of(K::network));
  run(m->signOut());
  EXPECT_EQ(m->errorMessage(), text("auth.error.network"));
  // Leaving the address check shows the sign-in page at once, but it takes no sign-in until the
  // held-back account is signed out, or that sign-out would end the new sign-in. Meanwhile a
  // value of the user stream that still holds the account back does not bring the check back.
  m->promptVerification(passwordUser(false));
  ASSERT_TRUE(m->hasVerification());
  busyDuringCleanup.clear();
  m->onWillSignOut = [&]() -> QCoro::Task<void> {
    busyDuringCleanup << m->isBusy();
    m->promptVerification(passwordUser(false));
    co_return;
  };
  run(m->cancelVerification());
  EXPECT_EQ(busyDuringCleanup, QList<bool>{true});
  EXPECT_FALSE(m->hasVerification());
  EXPECT_FALSE(m->isBusy());
  m->promptVerification(passwordUser(false));
  EXPECT_TRUE(m->hasVerification());
}

TEST_F(ModelFixture, PendingVerificationWatcherPromptsForHeldBackUsers) {
  fake->user = passwordUser(false);
  auto gate = std::make_shared<EmailVerificationGate>(fake);
  AuthModel m(gate, &localizer);
  DesktopPendingVerification watcher(&m, gate.get());
  EXPECT_EQ(m.verification(), (EmailVerification{"ann@example.com", std::nullopt}));
  EXPECT_EQ(watcher.heldBackEmail(), "ann@example.com");
  // A later value while pending changes nothing.
  m.setVerification(EmailVerification{"ann@example.com", Notice::of(Notice::Kind::sent)});
  fake->announce(fake->user);
  settle();
  EXPECT_EQ(m.verification()->notice, Notice::of(Notice::Kind::sent));
  // Nobody held back: nothing changes, the last address stays.
  m.clearVerification();
  fake->user.reset();
  fake->announce(std::nullopt);
  settle();
  EXPECT_EQ(m.verification(), std::nullopt);
  EXPECT_EQ(watcher.heldBackEmail(), "ann@example.com");
  // One restored later is prompted after the stream's value.
  fake->user = passwordUser(false, "u2", "bo@example.com");
  fake->announce(fake->user);
  settle();
  EXPECT_EQ(m.verification(), (EmailVerification{"bo@example.com", std::nullopt}));
}

}  // namespace
}  // namespace quor
