// The adapter against the identity service's emulator: accounts, mails, tokens, the account
// gone, and Google's loopback sign-in with a real HTTP client following the redirect.

#include "QuorFeatures/accounts/models/account_model.h"
#include "QuorFeatures/accounts/models/auth_model.h"
#include "QuorFeatures/accounts/models/desktop_pending_verification.h"
#include "QuorFeatures/accounts/models/email_verification_gate.h"
#include "QuorFirebase/firebase_auth_provider.h"
#include "QuorFirebase/firebase_bootstrap.h"
#include "api/auth/identity_functions.h"
#include "api/http_transport.h"
#include "tests/firebase/identity_emulator.h"
#include "tools/loopback-servers/backend_test_server.h"

#include "tests/support/fake_auth_provider.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWindow>

namespace quor {
namespace {

using test::IdentityEmulator;
using K = AuthError::Kind;

// Tests the sign-in adapter against an emulator that the whole suite shares, with accounts and
// configuration renewed before each test. The adapter's calls are coroutines, and await blocks on
// one while the event loop keeps running, so replies can arrive. For Google sign-in, one fake
// plays the authorization page and token endpoint, and another plays the browser that follows the
// redirect back to the listener. One test goes further and runs the verification gate and the
// account models over the same adapter, with a scripted backend.
template <typename T>
T await(QCoro::Task<T>&& task) {
  return QCoro::waitFor(std::move(task));
}

class EmulatorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    emulator = new IdentityEmulator;
    QString why;
    // The result is kept instead of checked here, so that SetUp can fail each test with the
    // reason.
    started = emulator->start(&why);
    reason = why;
  }
  static void TearDownTestSuite() {
    delete emulator;
    // Cleared so that no test can reach the deleted emulator through the shared pointer.
    emulator = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp keeps the test's body from running, so no test works with an
    // emulator that did not start.
    ASSERT_TRUE(started) << reason.toStdString();
    // Accounts and the privacy setting live in the shared emulator and would otherwise leak from
    // test to test; the first test, for one, turns the setting on.
    emulator->clearAccounts();
    emulator->setImprovedEmailPrivacy(false);
    // The app's configuration is global, so the one before is dropped before the new one is set.
    FirebaseApp::resetForTesting();
    FirebaseApp::configure(emulator->options());
  }
  void TearDown() override { FirebaseApp::resetForTesting(); }

  // Builds an adapter on the fixture's store unless the test brings its own. The window callback
  // points into the fixture, so the adapter must not outlive the test.
  std::unique_ptr<FirebaseAuthProvider> provider(FirebaseAuthProvider::Services services = {}) {
    if (!services.secureStore) services.secureStore = store;
    return std::make_unique<FirebaseAuthProvider>([this] { return &window; }, services);
  }

  // Static because GoogleTest makes a new fixture object for each test, while the emulator is
  // started once.
  static inline IdentityEmulator* emulator = nullptr;
  static inline bool started = false;
  static inline QString reason;
  QWindow window;
  // A new store for each test, so a session saved by one is not found by the next.
  std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
};

TEST_F(EmulatorTest, SignUpVerifySignInRefreshAndSignOut) {
  auto auth = provider();
  // Taken before the sign-up, so that the stream also holds the signed-out state that comes first.
  auto states = auth->authStates();
  const QString email = QStringLiteral("ann@example.com");
  auto user = await(auth->signUp(QStringLiteral("Ann Lee"), email, QStringLiteral("secret1")));
  ASSERT_TRUE(user) << user.error().description().toStdString();
  EXPECT_EQ(user->email, email);
  EXPECT_EQ(user->displayName, QStringLiteral("Ann Lee"));
  EXPECT_EQ(user->providers, QList<SignInMethod>{SignInMethod::password});
  EXPECT_TRUE(user->needsEmailVerification());
  EXPECT_EQ(auth->currentUser(), user.value());
  // The listener reports none first (from its registration), then the new account.
  EXPECT_EQ(*test::nextState(states), std::nullopt);
  EXPECT_EQ(test::nextState(states)->value().uid, user->uid);

  EXPECT_EQ(await(auth->signUp(std::nullopt, email, QStringLiteral("other12"))).error(),
            AuthError::of(K::emailInUse));
  EXPECT_EQ(
      await(auth->signUp(std::nullopt, QStringLiteral("bo@example.com"), QStringLiteral("123")))
          .error(),
      AuthError::of(K::weakPassword));
  // A failed attempt leaves the signed-in account alone.
  EXPECT_EQ(auth->currentUser()->uid, user->uid);

  ASSERT_TRUE(await(auth->sendEmailVerification()));
  const auto code = emulator->oobCode(email, QStringLiteral("VERIFY_EMAIL"));
  ASSERT_TRUE(code);
  // The mail has been sent but its code is not used yet, so a reload must still say unverified.
  // Only applying the code, as the link in the mail would, changes the answer.
  EXPECT_FALSE(await(auth->reloadEmailVerification())->isEmailVerified);
  ASSERT_TRUE(emulator->applyOobCode(*code));
  const auto verified = await(auth->reloadEmailVerification());
  ASSERT_TRUE(verified);
  EXPECT_TRUE(verified->isEmailVerified);
  EXPECT_FALSE(verified->needsEmailVerification());
  // The reload minted a token that carries the verified address; cached from then on.
  const QString after = await(auth->idToken(false)).value();
  EXPECT_FALSE(after.isEmpty());
  EXPECT_EQ(await(auth->idToken(false)).value(), after);
  // True asks for a fresh token instead of the cached one, so this also checks that the session
  // can still be refreshed.
  EXPECT_TRUE(await(auth->idToken(true)));

  ASSERT_TRUE(auth->signOut());
  EXPECT_EQ(auth->currentUser(), std::nullopt);
  EXPECT_EQ(*test::nextState(states), std::nullopt);
  // Without a current user, calls that need one fail as invalid credentials, and the saved session
  // is gone from the store.
  EXPECT_EQ(await(auth->idToken(false)).error(), AuthError::of(K::invalidCredentials));
  EXPECT_EQ(await(auth->sendEmailVerification()).error(), AuthError::of(K::invalidCredentials));
  EXPECT_EQ(store->string(IdentityClient::kSessionKey), std::nullopt);

  // Both forms of a refused password.
  EXPECT_EQ(await(auth->signIn(email, QStringLiteral("wrong12"))).error(),
            AuthError::of(K::invalidCredentials));
  // An unknown address gives the same error as a wrong password, so the answer does not tell
  // whether an account exists.
  EXPECT_EQ(
      await(auth->signIn(QStringLiteral("nobody@example.com"), QStringLiteral("wrong12"))).error(),
      AuthError::of(K::invalidCredentials));
  // With this setting the service words the refusal differently; the adapter must map both
  // wordings to one error.
  ASSERT_TRUE(emulator->setImprovedEmailPrivacy(true));
  EXPECT_EQ(await(auth->signIn(email, QStringLiteral("wrong12"))).error(),
            AuthError::of(K::invalidCredentials));

  const auto again = await(auth->signIn(email, QStringLiteral("secret1")));
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->isEmailVerified);
  EXPECT_EQ(again->displayName, QStringLiteral("Ann Lee"));
  // The refused attempts since the sign-out put nothing into the stream, so the next value is this
  // sign-in.
  EXPECT_EQ(test::nextState(states)->value().uid, again->uid);

  EXPECT_TRUE(await(auth->sendPasswordReset(email)));
  EXPECT_TRUE(emulator->oobCode(email, QStringLiteral("PASSWORD_RESET")));
}

TEST_F(EmulatorTest, DeletedAccountsAreReportedGoneAndDisabledOnesAreNot) {
  auto auth = provider();
  QStringList gone;
  // Collects each reported uid, so the checks below see both a missing report and one too many.
  auth->onAccountGone = [&gone](const QString& uid) { gone << uid; };
  const auto disabled = await(
      auth->signUp(std::nullopt, QStringLiteral("dis@example.com"), QStringLiteral("secret1")));
  ASSERT_TRUE(disabled);
  ASSERT_TRUE(emulator->disableUser(disabled->uid));
  // The refresh is forced because a cached token would be returned without asking the service, and
  // the disabling would go unnoticed.
  const auto refused = await(auth->idToken(true));
  EXPECT_EQ(refused.error(), AuthError::unknown(QStringLiteral("ERROR_USER_DISABLED")));
  // A disabled account may come back: what is stored for it stays.
  EXPECT_EQ(gone, QStringList{});
  // The adapter signs nobody out by itself.
  EXPECT_TRUE(auth->currentUser());

  // The new account takes the place of the disabled one as current user, so the next refresh is
  // about this one.
  const auto deleted = await(
      auth->signUp(std::nullopt, QStringLiteral("del@example.com"), QStringLiteral("secret1")));
  ASSERT_TRUE(deleted);
  ASSERT_TRUE(emulator->deleteUser(deleted->uid));
  EXPECT_EQ(await(auth->idToken(true)).error(), AuthError::of(K::invalidCredentials));
  // Compared as a whole list: one report for the deleted account, and still none for the disabled
  // one.
  EXPECT_EQ(gone, QStringList{deleted->uid});
  EXPECT_EQ(await(auth->reloadEmailVerification()).error(), AuthError::of(K::invalidCredentials));
}

TEST_F(EmulatorTest, UnreachableServiceIsANetworkFailure) {
  IdentityOptions options = emulator->options();
  // The test counts on nothing listening at this loopback port, so the connection fails and no
  // service answers.
  options.emulatorHost = QStringLiteral("127.0.0.1:9");
  // SetUp has already configured the app with the emulator's address, so it is reset before the
  // unreachable one is set.
  FirebaseApp::resetForTesting();
  FirebaseApp::configure(options);
  auto auth = provider();
  EXPECT_EQ(await(auth->signIn(QStringLiteral("a@example.com"), QStringLiteral("secret1"))).error(),
            AuthError::of(K::network));
}

// Plain JSON in place of a signed token: the emulator accepts an unsigned one, which lets the test
// choose the Google account's claims.
QString unsignedGoogleToken() {
  return QStringLiteral(
      R"({"sub":"g-4242","email":"gina@example.com","email_verified":true,"name":"Gina G"})");
}

// The authorization page and token endpoint of the identity provider, on loopback.
struct FakeGoogle {
  // Plays both endpoints on one server, told apart by path. The strings below record what the flow
  // sent, for the test to compare afterwards.
  test::BackendTestServer server;
  QString challenge;
  QString exchangedCode;
  QString verifier;
  // What the authorization page sends back: its state is replaced when set, and an error
  // replaces the code.
  std::optional<QString> forgedState;
  std::optional<QString> error;

  FakeGoogle() {
    // The handler reads forgedState and error at each request, so a test can change them between
    // two sign-ins. It captures this, so the object must stay where it was built.
    server.setHandler([this](const test::RecordedRequest& request) {
      if (request.path == "/auth") {
        const QString redirect = *request.queryValue(QStringLiteral("redirect_uri"));
        // Kept so that the test can match it with the verifier, which arrives only later with the
        // token request.
        challenge = *request.queryValue(QStringLiteral("code_challenge"));
        EXPECT_EQ(request.queryValue(QStringLiteral("code_challenge_method")),
                  QStringLiteral("S256"));
        QUrl back(redirect);
        QUrlQuery query;
        if (error)
          query.addQueryItem(QStringLiteral("error"), *error);
        else
          query.addQueryItem(QStringLiteral("code"), QStringLiteral("auth-code-1"));
        // The page has to return the state it was given; that is how the listener knows the answer
        // belongs to its own request. A forged value stands in for a foreign answer.
        query.addQueryItem(QStringLiteral("state"),
                           forgedState.value_or(*request.queryValue(QStringLiteral("state"))));
        back.setQuery(query);
        // The redirect sends the browser to the address the flow passed as redirect_uri, which is
        // its own loopback listener.
        return test::ScriptedAnswer::redirect(302, back);
      }
      if (request.path == "/token") {
        // The token request carries a form in its body, not JSON. The values are fully decoded so
        // that escaped characters do not spoil the comparison.
        const QUrlQuery form(QString::fromUtf8(request.body));
        exchangedCode = form.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
        verifier = form.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded);
        QJsonObject answer{{"id_token", unsignedGoogleToken()}, {"access_token", "at-1"}};
        return test::ScriptedAnswer::json(200,
                                          QJsonDocument(answer).toJson(QJsonDocument::Compact));
      }
      return test::ScriptedAnswer::json(404, "{}");
    });
  }

  // The client id is left unset here; a test that uses GoogleSignIn without the adapter sets it
  // itself. The default limit is long enough to play no part, and the timeout test passes a short
  // one.
  GoogleSignInConfiguration endpoints(std::chrono::milliseconds timeout = std::chrono::minutes(5)) {
    GoogleSignInConfiguration c;
    c.authorizationEndpoint = server.url(QStringLiteral("/auth"));
    c.tokenEndpoint = server.url(QStringLiteral("/token"));
    c.timeout = timeout;
    return c;
  }
};

// A real HTTP client in the browser's place: it follows the redirect to our listener.
struct FollowingBrowser {
  QNetworkAccessManager network;
  // One entry for each page opened, holding the status at the end of the redirects and not the 302
  // on the way.
  QList<int> statuses;
  bool open(const QUrl& url) {
    QNetworkRequest request(url);
    // Follows redirects but refuses to go from https to http. The pages here are plain http
    // throughout, so the way back to the listener is open.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    // Returns before the reply is there: the request goes on while the test runs the event loop.
    // The reply is also the context object, so the connection ends with it.
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
      statuses << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      reply->deleteLater();
    });
    return true;
  }
};

TEST_F(EmulatorTest, GoogleLoopbackSignInEndToEnd) {
  FakeGoogle google;
  FollowingBrowser browser;
  FirebaseAuthProvider::Services services;
  services.googleSignIn = std::make_shared<GoogleSignIn>();
  services.googleSignIn->setBrowser([&browser](const QUrl& url) { return browser.open(url); });
  services.googleEndpoints = google.endpoints();
  auto auth = provider(services);

  // Covers the whole exchange: page, redirect, listener, token request, and then the sign-in at
  // the emulator with the Google token.
  const auto user = await(auth->signInWithGoogle());
  ASSERT_TRUE(user) << user.error().description().toStdString();
  EXPECT_EQ(user->email, QStringLiteral("gina@example.com"));
  EXPECT_EQ(user->providers, QList<SignInMethod>{SignInMethod::google});
  // The token says email_verified, so a Google account needs no verification mail.
  EXPECT_FALSE(user->needsEmailVerification());
  EXPECT_EQ(google.exchangedCode, QStringLiteral("auth-code-1"));
  // The proof key check a real provider makes: hashing the verifier from the token request must
  // give the challenge the page was sent.
  EXPECT_EQ(pkceChallenge(google.verifier), google.challenge);
  EXPECT_EQ(browser.statuses, QList<int>{200});
  // Port 0 means that no listener is open once the sign-in is over.
  EXPECT_EQ(services.googleSignIn->listenerPort(), 0);
  EXPECT_TRUE(await(auth->idToken(false)));
}

TEST_F(EmulatorTest, GoogleLoopbackRefusesForgedStatesAndSecondRequests) {
  FakeGoogle google;
  google.forgedState = QStringLiteral("forged");
  FollowingBrowser browser;
  GoogleSignIn flow;
  // The flow is used on its own here, without the adapter, so the client id is filled in by hand.
  flow.setConfiguration([&] {
    auto c = google.endpoints();
    c.clientID = QStringLiteral("test-client");
    return c;
  }());
  flow.setBrowser([&browser](const QUrl& url) { return browser.open(url); });
  std::optional<GoogleSignInAnswer> answer;
  flow.signIn([&answer](GoogleSignInAnswer a) { answer = std::move(a); });
  // Remembered to check below that the refused answer left the same listener open.
  const quint16 port = flow.listenerPort();
  ASSERT_NE(port, 0);
  QEventLoop loop;
  QTimer::singleShot(1500, &loop, &QEventLoop::quit);
  while (browser.statuses.isEmpty() && loop.processEvents(QEventLoop::WaitForMoreEvents)) {
  }
  // The forged answer is refused and the flow still waits for the real one.
  EXPECT_EQ(browser.statuses, QList<int>{400});
  EXPECT_FALSE(answer);
  EXPECT_EQ(flow.listenerPort(), port);
  // A new sign-in ends the pending one as cancelled and closes its listener.
  std::optional<GoogleSignInAnswer> second;
  // The second sign-in gets its own state back and can succeed.
  google.forgedState.reset();
  flow.signIn([&second](GoogleSignInAnswer a) { second = std::move(a); });
  // No events are processed in between, so the pending sign-in must get its answer inside the
  // second signIn call.
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->error().code, GoogleSignInCode::canceled);
  QTcpSocket stale;
  stale.connectToHost(QHostAddress::LocalHost, port);
  EXPECT_FALSE(stale.waitForConnected(1000) && flow.listenerPort() == port);
  while (!second) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  ASSERT_TRUE(*second);
  // Used once: the listener is closed after the answer.
  QTcpSocket late;
  late.connectToHost(QHostAddress::LocalHost, port);
  EXPECT_FALSE(late.waitForConnected(1000));
}

TEST_F(EmulatorTest, GoogleConsentRefusedIsCancelledAndOtherErrorsAreUnknown) {
  FakeGoogle google;
  FollowingBrowser browser;
  FirebaseAuthProvider::Services services;
  services.googleSignIn = std::make_shared<GoogleSignIn>();
  services.googleSignIn->setBrowser([&browser](const QUrl& url) { return browser.open(url); });
  services.googleEndpoints = google.endpoints();
  auto auth = provider(services);
  // One adapter serves both sign-ins; changing this field is enough, since the page reads it at
  // each request.
  google.error = QStringLiteral("access_denied");
  // access_denied is the OAuth answer for a user who says no, so it counts as cancelled and not as
  // a failure.
  EXPECT_EQ(await(auth->signInWithGoogle()).error(), AuthError::of(K::cancelled));
  google.error = QStringLiteral("server_error");
  // Any other error keeps the sign-in domain as its text, so that it can be told from a refusal by
  // the user.
  EXPECT_EQ(await(auth->signInWithGoogle()).error(),
            AuthError::unknown(QString::fromLatin1(kGoogleSignInErrorDomain)));
  EXPECT_EQ(auth->currentUser(), std::nullopt);
  // An error answer carries no code, so there must have been nothing to exchange at the token
  // endpoint.
  EXPECT_TRUE(google.exchangedCode.isEmpty());
}

TEST_F(EmulatorTest, AbandonedGoogleSignInTimesOutAsCancelled) {
  FakeGoogle google;
  FirebaseAuthProvider::Services services;
  services.googleSignIn = std::make_shared<GoogleSignIn>();
  services.googleSignIn->setBrowser([](const QUrl&) { return true; });  // never comes back
  // The browser above claims to have opened the page, so the flow waits for an answer until these
  // 300 ms are over.
  services.googleEndpoints = google.endpoints(std::chrono::milliseconds(300));
  auto auth = provider(services);
  EXPECT_EQ(await(auth->signInWithGoogle()).error(), AuthError::of(K::cancelled));
  // The time limit must also close the listener, not just end the call.
  EXPECT_EQ(services.googleSignIn->listenerPort(), 0);
}

}  // namespace
}  // namespace quor

namespace quor {
namespace {

// The whole road on the emulator: sign-up, the held-back user, verification, the account's
// token at the backend, and sign-out, through the gate and the two models.
TEST_F(EmulatorTest, SignUpVerifySignInRefreshSignOutThroughTheModels) {
  auto adapter = std::shared_ptr<FirebaseAuthProvider>(provider());
  // The models get the gate and not the adapter, so they see a user only when the gate lets one
  // through.
  auto gate = std::make_shared<EmailVerificationGate>(adapter);
  test::BackendTestServer backend;
  // One answer only, for the refresh after the verification. The refresh before it must send no
  // request.
  backend.enqueue("GET", "/api/v2/me", test::ScriptedAnswer::json(200, "{}"));
  // The bearer comes from the gate as well, so a held-back user has no token for the backend.
  AuthHeaders headers{bearerFunction(gate), []() -> QCoro::Task<std::optional<QString>> {
                        co_return QStringLiteral("device-1");
                      }};
  APIClient api(backend.baseURL(), APIClient::urlSessionTransport(std::make_shared<HttpSession>()),
                headers);
  AuthModel auth(gate);
  AccountModel account(AccountServices{gate, api, nullptr, {}});
  DesktopPendingVerification watcher(&auth, gate.get());

  const QString email = QStringLiteral("road@example.com");
  QCoro::waitFor(auth.signUp(QStringLiteral("Road"), email, QStringLiteral("secret1")));
  ASSERT_TRUE(auth.verification());
  EXPECT_EQ(auth.verification()->email, email);
  EXPECT_EQ(auth.verification()->notice, std::nullopt);
  // The adapter has signed the user in, but the gate keeps it as pending: neither the model nor
  // the gate's current user shows it.
  EXPECT_EQ(auth.user(), std::nullopt);
  EXPECT_EQ(gate->currentUser(), std::nullopt);
  ASSERT_TRUE(gate->pendingUser());
  // Held back: no token, so the backend is not asked.
  QCoro::waitFor(account.refresh());
  // Having no token is not an error: the refresh goes back to idle instead of failed.
  EXPECT_EQ(account.refreshState(), AccountRefreshState::idle);
  EXPECT_TRUE(backend.requests().isEmpty());

  // Asked too early on purpose: the code is not used yet, so the user stays held back and gets a
  // notice.
  QCoro::waitFor(auth.checkVerification());
  EXPECT_EQ(auth.verification()->notice,
            EmailVerification::Notice::of(EmailVerification::Notice::Kind::notVerifiedYet));
  const auto code = emulator->oobCode(email, QStringLiteral("VERIFY_EMAIL"));
  ASSERT_TRUE(code);
  ASSERT_TRUE(emulator->applyOobCode(*code));
  QCoro::waitFor(auth.checkVerification());
  EXPECT_EQ(auth.verification(), std::nullopt);
  ASSERT_TRUE(auth.user());
  EXPECT_TRUE(auth.user()->isEmailVerified);
  // After verification the gate and the model must name the same user.
  EXPECT_EQ(gate->currentUser()->uid, auth.user()->uid);

  QCoro::waitFor(account.refresh());
  EXPECT_EQ(account.refreshState(), AccountRefreshState::loaded);
  ASSERT_EQ(backend.requestsTo("/api/v2/me").size(), 1);
  const auto bearer = backend.requestsTo("/api/v2/me")[0].header("Authorization");
  ASSERT_TRUE(bearer);
  // Without a forced refresh the gate hands out the cached token, so it can be compared with the
  // one the request carried.
  EXPECT_EQ(*bearer, "Bearer " + QCoro::waitFor(gate->idToken(false)).value().toUtf8());

  QCoro::waitFor(auth.signOut());
  EXPECT_EQ(gate->currentUser(), std::nullopt);
  // The model learns of the sign-out through the event loop. Ten rounds at most, so a missing
  // update fails the check below instead of hanging the test.
  for (int i = 0; i < 10 && auth.user(); ++i) QCoreApplication::processEvents();
  EXPECT_EQ(auth.user(), std::nullopt);

  // Signing in again gives the verified user at once.
  QCoro::waitFor(auth.signIn(email, QStringLiteral("secret1")));
  ASSERT_TRUE(auth.user());
  // The name was given at sign-up only, so it has to come back from the service.
  EXPECT_EQ(auth.user()->displayName, QStringLiteral("Road"));
  EXPECT_FALSE(auth.hasVerification());
}

TEST_F(EmulatorTest, LoopbackListenerIsNotReachableFromOtherAddresses) {
  GoogleSignIn flow;
  GoogleSignInConfiguration c;
  c.clientID = QStringLiteral("test-client");
  // These endpoints are not contacted: the browser callback below opens nothing, so the flow just
  // keeps its listener open for the test.
  c.authorizationEndpoint = QUrl(QStringLiteral("http://127.0.0.1:9/auth"));
  c.tokenEndpoint = QUrl(QStringLiteral("http://127.0.0.1:9/token"));
  flow.setConfiguration(c);
  flow.setBrowser([](const QUrl&) { return true; });
  flow.signIn([](GoogleSignInAnswer) {});
  const quint16 port = flow.listenerPort();
  ASSERT_NE(port, 0);
  int tried = 0;
  for (const auto& address : QNetworkInterface::allAddresses()) {
    // Loopback is where the listener is meant to be reached, so it is left out, as are addresses
    // other than IPv4.
    if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol) continue;
    QTcpSocket socket;
    socket.connectToHost(address, port);
    // A refusal and a second of silence both pass; only a connection that opens fails the test.
    EXPECT_FALSE(socket.waitForConnected(1000)) << address.toString().toStdString();
    ++tried;
  }
  // With no other IPv4 address nothing was tried, so the test is marked as skipped and not as
  // passed.
  if (tried == 0) GTEST_SKIP() << "no address besides loopback";
  flow.cancel();
}

}  // namespace
}  // namespace quor
