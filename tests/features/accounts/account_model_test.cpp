// The account model over the real backend client against a loopback stand-in, with a scripted
// sign-in provider behind the bearer token.

#include "QuorFeatures/accounts/models/account_model.h"
#include "api/auth/identity_functions.h"
#include "api/http_transport.h"
#include "core/localization/localizer.h"
#include "tests/support/fake_auth_provider.h"
#include "tools/loopback-servers/backend_test_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace quor {
namespace {

using test::BackendTestServer;
using test::FakeAuthProvider;
using test::ScriptedAnswer;
using K = AuthError::Kind;

// QCoro::waitFor runs a nested event loop until the task ends, so replies and timers are still
// handled while the test stands on this line.
void run(QCoro::Task<void>&& task) { QCoro::waitFor(std::move(task)); }
// For work that gives the test no task to wait on, such as the model's reaction to fake->announce.
// Several passes let an event posted in one pass be handled in the next. processEvents does not
// wait for events to come, so this does not cover a delayed answer.
void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The pieces are joined without escaping, so neither argument may hold a quote or a backslash. A
// null at leaves the date field out altogether: refusal("X") gives {"error":"X","message":"no"},
// while refusal("X", "y") adds "deletion_scheduled_at":"y" before the closing brace.
QByteArray refusal(const char* code, const char* at = nullptr) {
  QByteArray body = QByteArray(R"({"error":")") + code + R"(","message":"no")";
  if (at) body += QByteArray(R"(,"deletion_scheduled_at":")") + at + "\"";
  return body + "}";
}

// GoogleTest builds a new fixture for each test, so queued answers and recorded calls never carry
// over. The model gets a plain pointer to localizer and callbacks that capture the fixture; it
// therefore lives in the test body, which ends before these members go.
struct AccountFixture : ::testing::Test {
  BackendTestServer server;
  std::shared_ptr<FakeAuthProvider> fake = std::make_shared<FakeAuthProvider>();
  Localizer localizer;
  // One list for all callbacks, so that a test can check their order and not just that they ran.
  QStringList events;
  QList<QString> nonFatals;

  // Tests start signed in; one that needs no user takes it away itself.
  AccountFixture() { fake->user = test::passwordUser(true); }

  // Each call makes a client with its own HTTP session, but all of them share the server and the
  // fake provider. The device token handed to the headers is the constant device-1, whatever a
  // registration answers.
  APIClient client() {
    AuthHeaders headers{bearerFunction(fake), []() -> QCoro::Task<std::optional<QString>> {
                          co_return QStringLiteral("device-1");
                        }};
    return APIClient(server.baseURL(),
                     APIClient::urlSessionTransport(std::make_shared<HttpSession>()), headers);
  }

  std::unique_ptr<AccountModel> model(bool withIdentity = true) {
    std::shared_ptr<DeviceIdentityStore> identity;
    // The store's secure storage is in memory and new for each model. Its time zone is UTC while
    // the model's is Europe/Berlin, so a check on the query can tell which of the two was sent.
    if (withIdentity)
      identity = std::make_shared<DeviceIdentityStore>(
          client(), std::make_shared<InMemorySecureStore>(), "macos", "1.0",
          [] { return QStringLiteral("UTC"); });
    AccountServices services{
        fake, client(), identity,
        [this](const QString& name, const std::map<QString, QString>&) { nonFatals << name; }};
    auto m = std::make_unique<AccountModel>(services, &localizer,
                                            [] { return QStringLiteral("Europe/Berlin"); });
    // This replaces nothing but is itself replaceable: a test may assign its own callback after
    // model() returns, as the cancel test does with onDeletionStateChange.
    m->onWillSignOut = [this]() -> QCoro::Task<void> {
      events << "willSignOut";
      co_return;
    };
    m->onAccountGone = [this](QString uid) -> QCoro::Task<void> {
      events << "gone " + uid;
      co_return;
    };
    m->onDeletionStateChange = [this] { events << "deletionState"; };
    return m;
  }
  QString text(const char* key) { return localizer.text(QString::fromLatin1(key)); }
};

// The user is removed before the model is built, so the model starts signed out. Having nobody to
// refresh is not a failure, hence idle.
TEST_F(AccountFixture, RefreshWithoutUserSendsNothing) {
  fake->user.reset();
  auto m = model();
  run(m->refresh());
  EXPECT_EQ(m->refreshState(), AccountRefreshState::idle);
  EXPECT_EQ(m->pendingDeletionAt(), std::nullopt);
  EXPECT_TRUE(server.requests().isEmpty());
}

// The requests go GET, POST, GET, though both GET answers are queued before the POST's: an answer
// is matched by method and path, and only answers for the same pair depend on their order.
TEST_F(AccountFixture, InvalidDeviceRegistersOnceAndRetriesOnce) {
  server.enqueue("GET", "/api/v2/me", ScriptedAnswer::json(403, refusal("INVALID_DEVICE")));
  server.enqueue("GET", "/api/v2/me", ScriptedAnswer::json(200, "{}"));
  server.enqueue("POST", "/api/device/register",
                 ScriptedAnswer::json(200, R"({"device_token":"dt-2"})"));
  auto m = model();
  run(m->refresh());
  EXPECT_EQ(m->refreshState(), AccountRefreshState::loaded);
  EXPECT_EQ(server.requestsTo("/api/device/register").size(), 1);
  EXPECT_EQ(server.requestsTo("/api/v2/me").size(), 2);
  EXPECT_EQ(server.requestsTo("/api/v2/me")[0].queryValue("timezone"), "Europe/Berlin");

  // A second refusal after the new registration is a plain failure.
  server.enqueue("GET", "/api/v2/me", ScriptedAnswer::json(403, refusal("INVALID_DEVICE")));
  run(m->refresh());
  EXPECT_EQ(m->refreshState(), AccountRefreshState::failed);
  // The counts run on from the first refresh: 1 registration and 2 GETs, plus the same again, make
  // 2 and 4. The single retry is thus granted anew to each refresh.
  EXPECT_EQ(server.requestsTo("/api/device/register").size(), 2);
  EXPECT_EQ(server.requestsTo("/api/v2/me").size(), 4);
}

TEST_F(AccountFixture, PendingAndDueDeletions) {
  auto m = model();
  server.enqueue("GET", "/api/v2/me",
                 ScriptedAnswer::json(409, refusal("ACCOUNT_DELETION_PENDING")));
  server.enqueue(
      "GET", "/api/v2/me",
      ScriptedAnswer::json(409, refusal("ACCOUNT_DELETION_PENDING", "2025-03-05T14:30:00Z")));
  run(m->refresh());
  // An empty string inside the optional means a deletion is pending with no known date; nullopt
  // would mean that none is pending.
  EXPECT_EQ(m->pendingDeletionAt(), QString());
  EXPECT_EQ(m->refreshState(), AccountRefreshState::idle);
  EXPECT_EQ(events, (QStringList{"willSignOut", "deletionState"}));
  run(m->refresh());
  EXPECT_EQ(m->pendingDeletionAt(), "2025-03-05T14:30:00Z");
  // The second answer brings a date but finds the deletion already pending, so willSignOut is not
  // run again and only the state change is told.
  EXPECT_EQ(events, (QStringList{"willSignOut", "deletionState", "deletionState"}));
  EXPECT_FALSE(fake->calls.contains("signOut"));

  events.clear();
  server.enqueue("GET", "/api/v2/me", ScriptedAnswer::json(410, refusal("ACCOUNT_DELETION_DUE")));
  run(m->refresh());
  EXPECT_TRUE(m->deletionDue());
  EXPECT_EQ(m->pendingDeletionAt(), std::nullopt);
  // The order matters here: the account-gone callback gets the uid before the sign-out steps
  // start. Unlike a pending deletion, a due one also ends the provider's session.
  EXPECT_EQ(events, (QStringList{"gone uid-1", "willSignOut", "deletionState"}));
  EXPECT_TRUE(fake->calls.contains("signOut"));
  settle();
  // Due stays until a refresh for a signed-in user succeeds.
  fake->user = test::passwordUser(true);
  server.enqueue("GET", "/api/v2/me", ScriptedAnswer::json(200, "{}"));
  run(m->refresh());
  EXPECT_FALSE(m->deletionDue());
}

TEST_F(AccountFixture, UnauthorizedSignsOutButAnUnreachableIdentityServiceDoesNot) {
  auto m = model();
  // The token is fetched before the request, so a failure here leaves the server without any. A
  // network error tells nothing about the session, which is therefore kept.
  fake->token = std::unexpected(AuthError::of(K::network));
  run(m->refresh());
  EXPECT_EQ(m->refreshState(), AccountRefreshState::failed);
  EXPECT_FALSE(fake->calls.contains("signOut"));
  EXPECT_TRUE(server.requests().isEmpty());

  // Same step, other kind: refused credentials mean the session is lost, so the model signs out
  // and ends idle instead of failed.
  fake->token = std::unexpected(AuthError::of(K::invalidCredentials));
  run(m->refresh());
  EXPECT_EQ(m->refreshState(), AccountRefreshState::idle);
  EXPECT_EQ(events, QStringList{"willSignOut"});
  EXPECT_TRUE(fake->calls.contains("signOut"));
}

TEST_F(AccountFixture, RequestDeletion) {
  auto m = model();
  // Apple's sheet cancelled: an info message, nothing sent.
  fake->revocationCode = std::unexpected(AuthError::of(K::cancelled));
  run(m->requestDeletion());
  EXPECT_EQ(m->deletionMessage(),
            (DeletionMessage{text("account.delete.cancelled"), DeletionMessage::Tone::info}));
  EXPECT_TRUE(server.requests().isEmpty());
  EXPECT_FALSE(m->isBusy());

  // Scheduled, with the Apple code revoked afterwards; a failed revocation is only reported.
  fake->revocationCode = std::optional<QString>(QStringLiteral("apple-code"));
  // The revocation fails only after the server has accepted the deletion, so the date stands and
  // no message is shown; the failure leaves just its name in nonFatals.
  fake->voidResult = std::unexpected(AuthError::unknown("x"));
  server.enqueue(
      "POST", "/api/v2/account/deletion",
      ScriptedAnswer::json(
          200, R"({"status":"pending_deletion","deletion_scheduled_at":"2025-04-01T00:00:00Z"})"));
  run(m->requestDeletion());
  EXPECT_EQ(m->pendingDeletionAt(), "2025-04-01T00:00:00Z");
  EXPECT_EQ(m->deletionMessage(), std::nullopt);
  EXPECT_TRUE(fake->calls.contains("revokeAppleToken apple-code"));
  EXPECT_EQ(nonFatals, QStringList{"account_deletion_apple_revoke_failed"});
  // The client has a device token to offer, but the deletion request must go without it.
  EXPECT_FALSE(server.requestsTo("/api/v2/account/deletion")[0].header("X-Device-Token"));

  // One answer serves both the request and the cancel. A 429 gives the same text for both, any
  // other failure listed here gives each its own.
  const struct {
    ScriptedAnswer answer;
    const char* requestText;
    const char* cancelText;
  } failures[] = {
      {ScriptedAnswer::json(429, refusal("RATE_LIMITED")), "account.deletion.rateLimited",
       "account.deletion.rateLimited"},
      {ScriptedAnswer::json(500, refusal("BOOM")), "account.delete.failed",
       "pendingDeletion.cancelFailed"},
  };
  // An empty optional is the third outcome beside an error and a code: there is nothing to revoke,
  // and the request goes on to the server.
  fake->revocationCode = std::optional<QString>();
  for (const auto& f : failures) {
    server.enqueue("POST", "/api/v2/account/deletion", f.answer);
    server.enqueue("DELETE", "/api/v2/account/deletion", f.answer);
    run(m->requestDeletion());
    EXPECT_EQ(m->deletionMessage()->text, text(f.requestText));
    run(m->cancelDeletion());
    EXPECT_EQ(m->deletionMessage()->text, text(f.cancelText));
    EXPECT_FALSE(m->isBusy());
  }
}

TEST_F(AccountFixture, RefreshDoesNotUndoADeletionThatStartedMeanwhile) {
  auto m = model();
  fake->revocationCode = std::optional<QString>();
  ScriptedAnswer slow = ScriptedAnswer::json(200, "{}");
  slow.delay = std::chrono::milliseconds(300);
  server.enqueue("GET", "/api/v2/me", slow);
  server.enqueue(
      "POST", "/api/v2/account/deletion",
      ScriptedAnswer::json(
          200, R"({"status":"pending_deletion","deletion_scheduled_at":"2025-04-01T00:00:00Z"})"));
  // A QCoro task starts running when it is called, so the refresh is under way before the deletion
  // request. Its answer is held for 300 ms, so the deletion is scheduled first and the older 200
  // arrives last; it must not clear the date.
  auto refresh = m->refresh();
  run(m->requestDeletion());
  run(std::move(refresh));
  EXPECT_EQ(m->pendingDeletionAt(), "2025-04-01T00:00:00Z");
  EXPECT_EQ(m->refreshState(), AccountRefreshState::loaded);

  // A dropped pending answer leaves the refresh idle, not loading.
  ScriptedAnswer slowPending = ScriptedAnswer::json(409, refusal("ACCOUNT_DELETION_PENDING", "x"));
  slowPending.delay = std::chrono::milliseconds(300);
  server.enqueue("GET", "/api/v2/me", slowPending);
  server.enqueue("DELETE", "/api/v2/account/deletion", ScriptedAnswer::json(500, refusal("BOOM")));
  // The same overlap with a cancel that the server refuses, while the refresh still waits for its
  // 409.
  auto second = m->refresh();
  run(m->cancelDeletion());
  run(std::move(second));
  EXPECT_EQ(m->refreshState(), AccountRefreshState::idle);
}

TEST_F(AccountFixture, CancelDeletionClearsThenRefreshesWhileBusy) {
  auto m = model();
  server.enqueue(
      "GET", "/api/v2/me",
      ScriptedAnswer::json(409, refusal("ACCOUNT_DELETION_PENDING", "2025-04-01T00:00:00Z")));
  run(m->refresh());
  ASSERT_TRUE(m->pendingDeletionAt());
  server.enqueue("DELETE", "/api/v2/account/deletion",
                 ScriptedAnswer::json(200, R"({"status":"active"})"));
  // Meant for the refresh that cancelDeletion starts by itself; the loaded state checked below
  // comes from it.
  server.enqueue("GET", "/api/v2/me", ScriptedAnswer::json(200, "{}"));
  QList<bool> busyWhenCleared;
  m->onDeletionStateChange = [&] { busyWhenCleared << m->isBusy(); };
  run(m->cancelDeletion());
  // A single true shows two things: the deletion is cleared while the cancel is still busy, and
  // the refresh after it does not announce the change again.
  EXPECT_EQ(busyWhenCleared, QList<bool>{true});
  EXPECT_EQ(m->pendingDeletionAt(), std::nullopt);
  EXPECT_EQ(m->refreshState(), AccountRefreshState::loaded);
  EXPECT_FALSE(m->isBusy());
  // Signed out meanwhile: the provider's none clears a known deletion.
  server.enqueue(
      "GET", "/api/v2/me",
      ScriptedAnswer::json(409, refusal("ACCOUNT_DELETION_PENDING", "2025-04-01T00:00:00Z")));
  run(m->refresh());
  fake->announce(std::nullopt);
  settle();
  EXPECT_EQ(m->pendingDeletionAt(), std::nullopt);
}

// The server's message and the decoding detail are left out of the log text: status 429 with code
// RATE and message m gives just "429 RATE".
TEST(AccountLogDescription, Cases) {
  EXPECT_EQ(logDescription(APIError::transport(-1009)), "TRANSPORT_-1009");
  EXPECT_EQ(logDescription(APIError::decoding("x")), "DECODING");
  EXPECT_EQ(logDescription(APIError::unauthorized()), "UNAUTHORIZED");
  EXPECT_EQ(logDescription(APIError::server(429, "RATE", "m")), "429 RATE");
}

}  // namespace
}  // namespace quor
