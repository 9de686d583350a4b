// A Secret Service that owns its bus name and never answers (tests/core/secure/
// with_silent_keyring.sh): every keyring call comes back within the store's limit, the store
// gives up on the keyring for the run, and what it would have kept stays in memory.

#include "QuorFirebase/firebase_auth_provider.h"
#include "QuorFirebase/firebase_bootstrap.h"
#include "api/device/device_identity_store.h"
#include "core/secure/keychain_store.h"
#include "tests/api/support/fake_auth.h"
#include "tools/loopback-servers/backend_test_server.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdlib>

using namespace std::chrono_literals;

namespace quor {
namespace {

// Blocks the test while an event loop runs the coroutine to its end; a Task can be moved but not
// copied.
template <typename T>
T await(QCoro::Task<T>&& task) {
  return QCoro::waitFor(std::move(task));
}

// Global because a Qt message handler is a plain function pointer and cannot carry the fixture
// along.
QStringList logged;
// Messages are only collected, not passed on to the previous handler.
void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
  logged.append(message);
}

class SilentKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the script the calls would go to whatever keyring the session has. The skip here
    // also keeps the test body from running.
    if (!std::getenv("QUOR_TEST_SILENT_SECRET_SERVICE")) {
      GTEST_SKIP() << "needs tests/core/secure/with_silent_keyring.sh";
    }
    logged.clear();
    previous_ = qInstallMessageHandler(&capture);
  }
  void TearDown() override {
    // TearDown runs after a skip as well; previous_ is then still null and the handler was never
    // replaced.
    if (previous_) qInstallMessageHandler(previous_);
  }

  std::shared_ptr<KeychainStore> makeStore() {
    KeychainStore::Options options;
    // Far below the ten-second bound the tests check, so a slow machine does not fail them.
    options.limit = 300ms;
    // Captures the fixture, so a store must not outlive it; the tests hold theirs in locals.
    options.onUnresponsive = [this] { ++notices; };
    return std::make_shared<KeychainStore>(QStringLiteral("io.quortech.translate.test.silent"),
                                           std::move(options));
  }

  QStringList silentLines() const {
    return logged.filter(QStringLiteral("the keyring did not answer"));
  }

  int notices = 0;
  QtMessageHandler previous_ = nullptr;
};

// libsecret itself waits 25 s for an answer; the caller must not.
constexpr auto kWellBeforeTheBusGivesUp = 10s;

TEST_F(SilentKeyring, CallsComeBackWithinTheLimitAndTheKeyringIsLeftAloneForTheRun) {
  auto store = makeStore();
  const auto start = std::chrono::steady_clock::now();
  // The first call is the one that meets the silence and uses up the limit; the calls after it
  // depend on this having happened.
  EXPECT_EQ(store->string(SecureStoreKey::deviceToken), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kWellBeforeTheBusGivesUp);
  EXPECT_FALSE(store->isResponsive());
  EXPECT_EQ(notices, 1);

  // From now on nothing waits: writes fail as timed out, reads give none.
  const auto written = store->set(QStringLiteral("v"), SecureStoreKey::deviceToken);
  ASSERT_FALSE(written);
  // The domain tells giving up on the keyring apart from other write errors.
  EXPECT_EQ(written.error().domain, QString::fromLatin1(KeychainStore::kTimedOutDomain));
  // Writing nullopt, the removal case, has to report failure too.
  EXPECT_FALSE(store->set(std::nullopt, SecureStoreKey::deviceToken));
  EXPECT_EQ(store->string(SecureStoreKey::deviceToken), std::nullopt);
  // Measured from the same start, so the bound covers all the calls together, not each one alone.
  EXPECT_LT(std::chrono::steady_clock::now() - start, kWellBeforeTheBusGivesUp);
  // Still one notice and one log line after four calls: the later ones did not report again.
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(silentLines().size(), 1);
}

TEST_F(SilentKeyring, AWriteThatNeverReturnsGivesUpToo) {
  auto store = makeStore();
  const auto start = std::chrono::steady_clock::now();
  // The write comes first here, so giving up cannot rest on an earlier read.
  EXPECT_FALSE(store->set(QStringLiteral("v"), SecureStoreKey::deviceToken));
  EXPECT_LT(std::chrono::steady_clock::now() - start, kWellBeforeTheBusGivesUp);
  EXPECT_EQ(notices, 1);
}

// The launch reads the session without hanging; a sign-in lasts for the run.
TEST_F(SilentKeyring, TheSignInIsKeptInMemory) {
  test::BackendTestServer server;
  const QByteArray base = "/identitytoolkit.googleapis.com/v1/";
  // Sign-in takes two requests: the password call yields the tokens, the lookup yields the uid
  // "u9" expected below.
  server.enqueue("POST", base + "accounts:signInWithPassword",
                 test::ScriptedAnswer::json(
                     200, R"({"idToken":"t1","refreshToken":"r1","expiresIn":"3600"})"));
  server.enqueue("POST", base + "accounts:lookup",
                 test::ScriptedAnswer::json(
                     200, R"({"users":[{"localId":"u9","email":"a@b.c","emailVerified":true}]})"));
  // The configuration is shared by the whole process, so it is cleared before the test and again
  // at its end.
  FirebaseApp::resetForTesting();
  FirebaseApp::configure(
      IdentityOptions{"k", "p", {}, {}, QStringLiteral("127.0.0.1:%1").arg(server.serverPort())});
  FirebaseAuthProvider::Services services;
  services.secureStore = makeStore();
  const auto start = std::chrono::steady_clock::now();
  FirebaseAuthProvider auth([] { return nullptr; }, services);
  // Reading the stored session meets the silent keyring and counts as signed out.
  EXPECT_EQ(auth.currentUser(), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kWellBeforeTheBusGivesUp);

  ASSERT_TRUE(await(auth.signIn("a@b.c", "secret1")));
  EXPECT_EQ(auth.currentUser()->uid, "u9");
  // The token came with a lifetime of 3600 seconds, so it is served as it is; no refresh answer is
  // scripted.
  EXPECT_EQ(await(auth.idToken(false)).value(), "t1");
  // The launch read already raised the one notice; saving the sign-in adds none.
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(silentLines().size(), 1);
  // Signing out must succeed even though the keyring cannot confirm a removal.
  ASSERT_TRUE(auth.signOut());
  EXPECT_EQ(auth.currentUser(), std::nullopt);
  FirebaseApp::resetForTesting();
}

// The device token is registered once and carried by every later call.
TEST_F(SilentKeyring, TheDeviceRegistersOnce) {
  test::BackendTestServer server;
  // Only one registration is scripted, so a second would have no token to return.
  server.enqueue("POST", "/api/device/register",
                 test::ScriptedAnswer::json(200, R"({"device_token":"dt-1"})"));
  test::FakeAuth auth;
  const APIClient api(server.baseURL(),
                      APIClient::urlSessionTransport(std::make_shared<HttpSession>()),
                      auth.headers());
  DeviceIdentityStore identity(api, makeStore(), "linux", "1.0",
                               [] { return QStringLiteral("UTC"); });
  const auto start = std::chrono::steady_clock::now();
  // The keyring keeps nothing, so the second and third rounds can get "dt-1" only from memory.
  for (int check = 0; check < 3; ++check) {
    EXPECT_EQ(await(identity.ensure()), QStringLiteral("dt-1"));
    EXPECT_EQ(identity.current(), QStringLiteral("dt-1"));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, kWellBeforeTheBusGivesUp);
  // Registering on each ensure() would give 3 here.
  EXPECT_EQ(server.requestsTo("/api/device/register").size(), 1);
  EXPECT_EQ(notices, 1);
}

}  // namespace
}  // namespace quor
