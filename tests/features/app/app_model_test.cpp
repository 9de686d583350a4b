/*
 * Drives an AppModel through launches, returns to the foreground, sign-in changes and deletion
 * changes, and checks the route it settles on. Fixture builds the model over fakes that the test
 * also holds: Backend scripts and counts the service calls, FakeSignIn holds the user and
 * FakeAccount the pending deletion. A test sets up the fakes first, then calls launch() or
 * foreground(), which run the event loop until the task ends and return the route. Delays in the
 * fakes let two operations overlap, which the last two tests depend on.
 */
#include "QuorFeatures/app/models/app_model.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_auth_provider.h"

#include <qcoro/qcorotimer.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::pumpUntil;

// The scripted provider with a switch for who is signed in; change() also tells the streams.
struct FakeSignIn final : test::FakeAuthProvider {
  // Leaves the streams silent, so a test can prepare what the next launch or foreground will read
  // without also starting the sign-in handling.
  void setSignedIn(bool present) {
    user = present ? std::optional<AuthUser>(AuthUser{QStringLiteral("u1")}) : std::nullopt;
  }
  void change(bool present) {
    setSignedIn(present);
    announce(user);
  }
};

// Writing pending directly is silent, while setPending() also calls the registered handler,
// synchronously. Tests pick one or the other depending on whether the model should hear of the
// change.
struct FakeAccount final : AccountDeletionState {
  bool pending = false;
  int refreshes = 0;
  std::chrono::milliseconds refreshDelay{0};
  std::function<void()> onChange;
  QCoro::Task<void> refresh() override {
    // Counted before the wait, so a test can tell that a refresh has begun while it is still
    // suspended.
    ++refreshes;
    if (refreshDelay > std::chrono::milliseconds(0)) co_await QCoro::sleepFor(refreshDelay);
  }
  bool hasPendingDeletion() const override { return pending; }
  void setOnDeletionStateChange(std::function<void()> handler) override { onChange = handler; }
  void setPending(bool on) {
    pending = on;
    if (onChange) onChange();
  }
};

// Each refresh answers the next scripted configuration after its delay; the last one repeats.
struct Backend {
  struct Answer {
    AppConfig config;
    std::chrono::milliseconds delay{0};
  };
  std::deque<Answer> answers{{AppConfig::defaults(), 0ms}};
  int fetches = 0;
  int registrations = 0;
};

AppConfig killSwitch(std::optional<QString> message) {
  AppConfig config = AppConfig::defaults();
  config.killSwitch.enabled = true;
  config.killSwitch.message = std::move(message);
  return config;
}

// The minimum is entered for "macos" only, the platform that Fixture and the block decision test
// pass in.
AppConfig minimum(const QString& version, std::optional<QUrl> update = std::nullopt) {
  AppConfig config = AppConfig::defaults();
  config.minVersion[QStringLiteral("macos")] = version;
  if (update) config.updateURL[QStringLiteral("macos")] = *update;
  return config;
}

struct Fixture {
  std::shared_ptr<Backend> backend = std::make_shared<Backend>();
  std::shared_ptr<FakeSignIn> signIn = std::make_shared<FakeSignIn>();
  std::shared_ptr<FakeAccount> account = std::make_shared<FakeAccount>();
  std::unique_ptr<AppModel> model;

  explicit Fixture(bool withSignIn = true, QString version = QStringLiteral("1.2")) {
    AppModel::Services services;
    services.platform = QStringLiteral("macos");
    services.appVersion = version;
    // The lambdas share ownership of the backend through this copy instead of capturing the
    // fixture.
    std::shared_ptr<Backend> b = backend;
    services.refreshConfig = [b]() -> QCoro::Task<AppConfig> {
      ++b->fetches;
      // The answer is copied and removed from the queue before the wait, so overlapping calls get
      // their answers in the order they began, not the order they finish. With answers of 300 ms
      // and 0 ms, the first caller gets the first answer even though the second caller finishes
      // earlier.
      const Backend::Answer answer = b->answers.front();
      if (b->answers.size() > 1) b->answers.pop_front();
      if (answer.delay > 0ms) co_await QCoro::sleepFor(answer.delay);
      co_return answer.config;
    };
    services.ensureDeviceToken = [b]() -> QCoro::Task<void> {
      ++b->registrations;
      co_return;
    };
    // Without this the model has no sign-in service at all, which differs from having one with
    // nobody signed in.
    if (withSignIn) services.signIn = signIn;
    model = std::make_unique<AppModel>(std::move(services));
    model->setAccount(account);
  }

  Route run(QCoro::Task<void> task) {
    bool done = false;
    // The flag is a parameter, not a capture: the lambda object is gone after this statement,
    // while parameters live on in the coroutine's frame.
    auto waiting = [](QCoro::Task<void> t, bool* flag) -> QCoro::Task<void> {
      co_await std::move(t);
      *flag = true;
    }(std::move(task), &done);
    EXPECT_TRUE(pumpUntil([&] { return done; }));
    return model->currentRoute();
  }
  Route launch() { return run(model->launch()); }
  Route foreground() { return run(model->onForeground()); }
};

// Version parts compare as numbers and missing parts count as zero: "1.10" is above "1.9",
// although as text it would sort below, and "1.2" equals "1.2.0". An update address that is not
// https is dropped, but the block itself stays.
TEST(AppModelBlockDecision, KillSwitchWinsThenMinimumVersion) {
  struct Case {
    const char* name;
    AppConfig config;
    QString version;
    std::optional<BlockReason> expected;
  };
  const QUrl update(QStringLiteral("https://quortech.io/download"));
  const Case cases[] = {
      {"kill switch over outdated",
       [&] {
         AppConfig c = minimum(QStringLiteral("9.0"), update);
         c.killSwitch = {true, QStringLiteral("down")};
         return c;
       }(),
       QStringLiteral("1.0"), BlockReason::killSwitch(QStringLiteral("down"))},
      {"kill switch without message", killSwitch(std::nullopt), QStringLiteral("1.0"),
       BlockReason::killSwitch(std::nullopt)},
      {"outdated without address", minimum(QStringLiteral("1.2.1")), QStringLiteral("1.2"),
       BlockReason::forceUpdate(std::nullopt)},
      {"outdated with address", minimum(QStringLiteral("2"), update), QStringLiteral("1.9"),
       BlockReason::forceUpdate(update)},
      {"an address that is not https is not offered",
       minimum(QStringLiteral("2"), QUrl(QStringLiteral("file:///etc/passwd"))),
       QStringLiteral("1.9"), BlockReason::forceUpdate(std::nullopt)},
      {"1.10 is above 1.9", minimum(QStringLiteral("1.9")), QStringLiteral("1.10"), std::nullopt},
      {"1.2 equals 1.2.0", minimum(QStringLiteral("1.2.0")), QStringLiteral("1.2"), std::nullopt},
      {"no minimum for the platform", AppConfig::defaults(), QStringLiteral("0.0.1"), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(blockReason(c.config, QStringLiteral("macos"), c.version), c.expected) << c.name;
  }
}

TEST(AppModelRoute, LaunchDerivesTheRouteFromSignInAndDeletion) {
  struct Case {
    const char* name;
    bool withSignIn;
    bool signedIn;
    bool pendingDeletion;
    Route::Kind expected;
  };
  const Case cases[] = {
      {"no sign-in configured", false, false, false, Route::Kind::signedOut},
      {"nobody signed in", true, false, false, Route::Kind::signedOut},
      {"signed in", true, true, false, Route::Kind::ready},
      {"deletion pending", true, true, true, Route::Kind::pendingDeletion},
  };
  for (const Case& c : cases) {
    Fixture f(c.withSignIn);
    f.signIn->setSignedIn(c.signedIn);
    f.account->pending = c.pendingDeletion;
    EXPECT_EQ(f.model->currentRoute().kind, Route::Kind::launching) << c.name;
    EXPECT_EQ(f.launch().kind, c.expected) << c.name;
    // The device token is ensured on every unblocked launch, even with nobody signed in, whereas
    // the account is refreshed only for a signed-in user.
    EXPECT_EQ(f.backend->registrations, 1) << c.name;
    EXPECT_EQ(f.account->refreshes, c.signedIn ? 1 : 0) << c.name;
  }
}

TEST(AppModelRoute, ABlockedLaunchFetchesNoTokenAndForegroundLiftsIt) {
  Fixture f;
  f.signIn->setSignedIn(true);
  // The launch takes the first answer and the later foreground the second, which lifts the block.
  f.backend->answers = {{killSwitch(QStringLiteral("maintenance")), 0ms},
                        {AppConfig::defaults(), 0ms}};
  EXPECT_EQ(f.launch(), Route::blocked(BlockReason::killSwitch(QStringLiteral("maintenance"))));
  EXPECT_EQ(f.backend->registrations, 0);
  EXPECT_EQ(f.account->refreshes, 0);
  EXPECT_EQ(f.model->blockKind(), QStringLiteral("killSwitch"));
  EXPECT_EQ(f.model->blockPayload().toString(), QStringLiteral("maintenance"));

  // Sign-in events and deletion changes leave a block alone.
  f.signIn->change(false);
  f.account->setPending(true);
  // Lets the announced sign-out reach the model first; without it the check below could pass
  // merely because nothing had been delivered yet.
  testing::drainEvents();
  EXPECT_EQ(f.model->currentRoute().kind, Route::Kind::blocked);

  // Both are set silently, so the move to ready can come only from the foreground call.
  f.signIn->setSignedIn(true);
  f.account->pending = false;
  EXPECT_EQ(f.foreground().kind, Route::Kind::ready);
  // The re-evaluation refreshes the account but does not ensure the device token.
  EXPECT_EQ(f.backend->registrations, 0);
  EXPECT_EQ(f.account->refreshes, 1);
}

TEST(AppModelRoute, SignInChangesMoveTheRouteOnceReady) {
  Fixture f;
  f.signIn->setSignedIn(true);
  ASSERT_EQ(f.launch().kind, Route::Kind::ready);
  // Counts are noted after the launch, so the checks below measure only what the sign-in changes
  // add.
  const int registrations = f.backend->registrations;
  const int fetches = f.backend->fetches;

  f.signIn->change(false);
  ASSERT_TRUE(pumpUntil([&] { return f.model->currentRoute().kind == Route::Kind::signedOut; }));
  // Signing out makes no network call.
  EXPECT_EQ(f.backend->registrations, registrations);
  EXPECT_EQ(f.backend->fetches, fetches);

  // Set before the sign-in is announced and without notifying, so the sign-in handling itself has
  // to find the pending deletion.
  f.account->pending = true;
  f.signIn->change(true);
  ASSERT_TRUE(
      pumpUntil([&] { return f.model->currentRoute().kind == Route::Kind::pendingDeletion; }));
  EXPECT_EQ(f.backend->registrations, registrations + 1);

  f.account->setPending(false);
  // No event loop runs in between: the deletion handler moves the route within the setPending()
  // call.
  EXPECT_EQ(f.model->currentRoute().kind, Route::Kind::ready);
}

TEST(AppModelRoute, AnEqualRouteNotifiesNoOne) {
  Fixture f;
  f.signIn->setSignedIn(true);
  f.launch();
  // Attached after the launch, whose own route changes would otherwise be counted. Both steps
  // below arrive at ready again, so not even a passing detour through another route may be
  // signalled.
  QSignalSpy changes(f.model.get(), &AppModel::routeChanged);
  f.account->setPending(false);
  f.foreground();
  EXPECT_EQ(changes.count(), 0);
}

TEST(AppModelRoute, AStaleLaunchNeverLiftsANewerBlock) {
  Fixture f;
  f.signIn->setSignedIn(true);
  // The launch's answer (not blocked) comes late; the foreground's (kill switch) first.
  f.backend->answers = {{AppConfig::defaults(), 300ms}, {killSwitch(std::nullopt), 0ms}};
  bool launched = false;
  // The coroutine starts running when called, so the launch has already taken the slow answer and
  // is waiting when foreground() asks for its own.
  auto launch = [](AppModel* m, bool* flag) -> QCoro::Task<void> {
    auto launching = m->launch();
    co_await std::move(launching);
    *flag = true;
  }(f.model.get(), &launched);
  f.foreground();
  ASSERT_EQ(f.model->currentRoute().kind, Route::Kind::blocked);
  // The route is checked again only after the launch has finished, since its late, unblocked
  // answer is what could wrongly replace the block.
  ASSERT_TRUE(pumpUntil([&] { return launched; }));
  EXPECT_EQ(f.model->currentRoute(), Route::blocked(BlockReason::killSwitch(std::nullopt)));
}

TEST(AppModelRoute, ASignInFinishingAfterABlockLeavesTheBlock) {
  Fixture f;
  ASSERT_EQ(f.launch().kind, Route::Kind::signedOut);
  // The sign-in handling awaits the account refresh; a block lands meanwhile.
  f.backend->answers = {{killSwitch(std::nullopt), 0ms}};
  // The launch above ran signed out and refreshed nothing, so the delay affects only the sign-in
  // that follows.
  f.account->refreshDelay = 200ms;
  f.signIn->change(true);
  // A count of 1 means that the handling has entered its 200 ms refresh, so the block from
  // foreground() lands while it is suspended.
  ASSERT_TRUE(pumpUntil([&] { return f.account->refreshes == 1; }));
  f.foreground();
  EXPECT_EQ(f.model->currentRoute().kind, Route::Kind::blocked);
  // The condition is never true, so events run for the full 400 ms, long enough for the 200 ms
  // refresh to end and the sign-in handling to finish.
  testing::pumpUntil([] { return false; }, 400ms);
  EXPECT_EQ(f.model->currentRoute().kind, Route::Kind::blocked);
}

}  // namespace
}  // namespace quor
