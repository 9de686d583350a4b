// The services over the client against a loopback backend: the app configuration with its
// cache, the device identity, session credentials, image upload, conversations, the quick-prompt
// library and the preset catalogue.

#include "api/config/app_config_service.h"
#include "api/device/device_identity_store.h"
#include "api/endpoints/account_endpoints.h"
#include "api/endpoints/ai_image.h"
#include "api/endpoints/ai_report.h"
#include "api/endpoints/broadcasting_auth.h"
#include "api/endpoints/context_endpoints.h"
#include "api/endpoints/conversation.h"
#include "api/endpoints/fast_action_library.h"
#include "api/session/start_session.h"
#include "core/defaults/defaults_suite.h"
#include "tests/api/support/fake_auth.h"
#include "tools/loopback-servers/backend_test_server.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace quor {

// Stays outside the unnamed namespace: GoogleTest finds PrintTo by argument-dependent lookup in
// quor, which does not look into an unnamed namespace inside it. Otherwise a failed comparison
// would not print this text.
inline void PrintTo(const CredentialError& e, std::ostream* os) {
  *os << toString(e).toStdString();
}

namespace {

using test::BackendTestServer;
using test::FakeAuth;
using test::ScriptedAnswer;

// Runs the event loop until the task is done and returns its result. It takes the task as an
// rvalue, so a task kept in a variable has to be moved in.
template <typename T>
T await(QCoro::Task<T>&& task) {
  return QCoro::waitFor(std::move(task));
}

// The markers are not in parameter order: %1 is the minimum version, %2 the kill switch as a bare
// JSON boolean, %3 the model. The unknown member is there to show that additional members do not
// make the document unreadable.
QByteArray configDocument(const char* model, bool killSwitch, const char* minVersion) {
  return QStringLiteral(R"({"min_version":{"macos":"%1"},"update_url":{},
      "kill_switch":{"enabled":%2,"message":"Down"},
      "realtime":{"model":"%3","enable_endpoint_detection":true,"max_endpoint_delay_ms":900,
                  "endpoint_sensitivity":0.5,"endpoint_latency_adjustment_level":1},
      "languages":["en","de"],"unknown_member":1})")
      .arg(QString::fromLatin1(minVersion), killSwitch ? u"true"_qs : u"false"_qs,
           QString::fromLatin1(model))
      .toUtf8();
}

// Port 0 lets the system pick a free port. The number is read while the probe still listens; once
// the probe is destroyed nothing listens there, so connecting fails quickly, as it would offline.
QUrl refusedURL() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  QUrl url(QStringLiteral("http://127.0.0.1"));
  url.setPort(probe.serverPort());
  return url;  // closed again when probe goes
}

// GoogleTest builds a new fixture for each test, so queued answers, recorded requests and the
// temporary directory do not carry over from one test to the next.
class ServicesTest : public ::testing::Test {
 protected:
  // Moves Qt's standard locations to test directories; without this the suite test below would
  // write to the real configuration of the user.
  void SetUp() override { QStandardPaths::setTestModeEnabled(true); }

  // Each call makes its own HTTP session, so two clients share no connections; what they have in
  // common is the server and the identity headers from auth.
  APIClient clientFor(const QUrl& base, HttpSessionOptions options = {}) const {
    return APIClient(base, APIClient::urlSessionTransport(std::make_shared<HttpSession>(options)),
                     auth.headers());
  }
  APIClient client() const { return clientFor(server.baseURL()); }
  QString iniPath() const { return dir.filePath(QStringLiteral("appconfig.ini")); }

  QTemporaryDir dir;
  BackendTestServer server;
  FakeAuth auth;
};

TEST_F(ServicesTest, AppConfigKillSwitchAndMinimumVersionAreCachedOnDisk) {
  server.enqueue("GET", "/api/v2/app-config",
                 ScriptedAnswer::json(200, configDocument("m1", true, "2.0")));
  AppConfigService service(client(), std::make_shared<DefaultsSuite>(iniPath()), kAppConfigKey);
  const AppConfig fetched = await(service.refresh());
  EXPECT_TRUE(fetched.killSwitch.enabled);
  EXPECT_EQ(fetched.killSwitch.message, QStringLiteral("Down"));
  // Versions compare by component: 1.9.9 is below the minimum 2.0 and needs an update, while a
  // version equal to the minimum does not.
  EXPECT_TRUE(fetched.requiresUpdate("macos", "1.9.9"));
  EXPECT_FALSE(fetched.requiresUpdate("macos", "2.0"));
  EXPECT_EQ(fetched.realtime.model, "m1");
  // The client does hold identity headers. They stay out because the app-config endpoint asks for
  // neither sign-in nor device.
  EXPECT_FALSE(server.requests().back().header("Authorization"));
  EXPECT_FALSE(server.requests().back().header("X-Device-Token"));

  // A later process, offline, reads the same copy from the suite's file.
  AppConfigService offline(clientFor(refusedURL()), std::make_shared<DefaultsSuite>(iniPath()),
                           kAppConfigKey);
  // This service has its own DefaultsSuite object on the same path, so the value can come from the
  // file alone, not from the memory of the first service.
  EXPECT_EQ(await(offline.refresh()), fetched);
  EXPECT_EQ(offline.current(), fetched);
}

TEST_F(ServicesTest, AppConfigFallsBackWithoutAGoodAnswer) {
  auto defaults = std::make_shared<InMemoryDefaults>();
  AppConfigService offline(clientFor(refusedURL()), defaults, kAppConfigKey);
  // With no server and no cached copy, refresh gives the built-in defaults instead of an error.
  EXPECT_EQ(await(offline.refresh()), AppConfig::defaults());
  // The defaults are not written to the cache, so a stored copy stands for an answer the server
  // really gave.
  EXPECT_FALSE(defaults->data(kAppConfigKey));

  server.enqueue("GET", "/api/v2/app-config",
                 ScriptedAnswer::json(200, configDocument("good", false, "1.0")));
  AppConfigService service(client(), defaults, kAppConfigKey);
  const AppConfig good = await(service.refresh());
  ASSERT_EQ(good.realtime.model, "good");

  // A realtime member missing, an empty body, a refusal: the good copy stays in use.
  QByteArray incomplete = configDocument("bad", false, "1.0");
  // Depends on the exact spelling in configDocument. If that text changes, nothing is removed, the
  // document stays valid and the loop below fails with the model "bad".
  incomplete.replace("\"endpoint_sensitivity\":0.5,", "");
  // Four ways to have no usable answer: a document that lacks a member, two empty bodies with
  // different success codes, and an error status.
  for (const auto& answer : {ScriptedAnswer::json(200, incomplete), ScriptedAnswer::json(204, {}),
                             ScriptedAnswer::json(200, {}), ScriptedAnswer::json(503, "{}")}) {
    server.enqueue("GET", "/api/v2/app-config", answer);
    EXPECT_EQ(await(service.refresh()), good);
  }

  // A cached copy in another form is unreadable: the defaults, until a refresh replaces it.
  defaults->setData(kAppConfigKey, R"({"min_version":{}})");
  // The service was holding a good configuration a moment ago, yet current() reports the defaults:
  // it follows the stored copy and does not hide an unreadable one.
  EXPECT_EQ(service.current(), AppConfig::defaults());
  server.enqueue("GET", "/api/v2/app-config",
                 ScriptedAnswer::json(200, configDocument("again", false, "1.0")));
  EXPECT_EQ(await(service.refresh()).realtime.model, "again");
  EXPECT_EQ(service.current().realtime.model, "again");
}

// The two answers arrive in reverse order: the first request gets its reply after 3 seconds, the
// second at once. The late reply must neither replace the stored configuration nor be returned to
// its caller.
TEST_F(ServicesTest, AnOlderConfigAnswerNeverOverwritesANewerOne) {
  auto slow = ScriptedAnswer::json(200, configDocument("older", false, "1.0"));
  // Long enough that the newer answer comes first even on a loaded machine.
  slow.delay = 3s;
  server.enqueue("GET", "/api/v2/app-config", slow);
  server.enqueue("GET", "/api/v2/app-config",
                 ScriptedAnswer::json(200, configDocument("newer", false, "1.0")));
  AppConfigService service(client(), std::make_shared<InMemoryDefaults>(), kAppConfigKey);
  // QCoro tasks start running when they are called, so the request is under way before anyone
  // waits for the result.
  auto first = service.refresh();
  // The first request reaches the server first.
  for (int i = 0; i < 3000 && server.requests().isEmpty(); ++i) QTest::qWait(10);
  ASSERT_EQ(server.requests().size(), 1);
  auto second = service.refresh();
  // The newer request is awaited first, while the older one is still waiting for its delayed
  // answer.
  EXPECT_EQ(QCoro::waitFor(std::move(second)).realtime.model, "newer");
  // The older call finishes with the newer configuration, so both callers end up with the same
  // value.
  EXPECT_EQ(QCoro::waitFor(std::move(first)).realtime.model, "newer");
  EXPECT_EQ(service.current().realtime.model, "newer");
}

TEST_F(ServicesTest, SuiteFileLivesUnderTheConfigDirectory) {
  const auto suite = DefaultsSuite::suite(kAppConfigSuite);
  ASSERT_TRUE(suite->setData(kAppConfigKey, "x"));
  // Spelled out in full rather than built from the suite's own code, so that a change of directory
  // or file name, which would lose existing settings, shows up here.
  const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           u"/io.quortech.translate/io.quortech.translate.appconfig.ini"_qs;
  EXPECT_TRUE(QFile::exists(expected));
  // The test location outlasts the run. A file left behind would let the existence check pass
  // later even if nothing had been written.
  QFile::remove(expected);
}

// Refuses every write, so the store keeps its token in memory only.
class RefusingStore final : public SecureStore {
 public:
  std::optional<QString> string(QStringView key) const override {
    // Counts lookups, including those that find nothing, so a test can tell a remembered answer
    // from a new question to the store.
    ++reads;
    const auto it = values.constFind(key.toString());
    return it == values.constEnd() ? std::nullopt : std::optional<QString>(*it);
  }
  std::expected<void, SecureStoreError> set(const std::optional<QString>& value,
                                            QStringView key) override {
    // Counted before the refusal, so writes gives the number of attempts, not of stored values.
    ++writes;
    if (refuse) return std::unexpected(SecureStoreError{"test", 1, "refused"});
    values.insert(key.toString(), value.value_or(QString()));
    return {};
  }
  // Open to the tests, which can plant or inspect a value without going through set and its
  // refusal.
  QHash<QString, QString> values;
  // Refusing is the starting state; a test that needs a working store switches it off.
  bool refuse = true;
  int writes = 0;
  // Mutable because string() is const and still has to count.
  mutable int reads = 0;
};

TEST_F(ServicesTest, DeviceRegistersOnceAndItsTokenGoesWithLaterCalls) {
  server.enqueue("POST", "/api/device/register",
                 ScriptedAnswer::json(200, R"({"device_token":"dt-1"})"));
  server.enqueue("GET", "/api/v2/me", ScriptedAnswer::json(200, "{}"));
  auto secure = std::make_shared<InMemorySecureStore>();
  auto identity =
      std::make_shared<DeviceIdentityStore>(clientFor(server.baseURL()), secure, "macos", "1.4.0",
                                            [] { return QStringLiteral("Etc/GMT+5"); });

  EXPECT_EQ(await(identity->ensure()), QStringLiteral("dt-1"));
  // The second call is answered from the token already held: the server still counts one
  // registration.
  EXPECT_EQ(await(identity->ensure()), QStringLiteral("dt-1"));
  ASSERT_EQ(server.requestsTo("/api/device/register").size(), 1);
  const test::RecordedRequest registration = server.requestsTo("/api/device/register")[0];
  EXPECT_EQ(
      registration.json(),
      Json::parse(R"({"timezone":"Etc/GMT+5","extension_version":"1.4.0","platform":"macos"})"));
  // Registration is what produces the device token, so it cannot depend on one; the sign-in header
  // stays out too, although this client has it.
  EXPECT_FALSE(registration.header("Authorization"));
  EXPECT_FALSE(registration.header("X-Device-Token"));
  EXPECT_EQ(secure->string(SecureStoreKey::deviceToken), QStringLiteral("dt-1"));

  // The client reads the token from the store before each call that carries it.
  AuthHeaders headers = auth.headers();
  // Replaces the fake's device token with the identity's own. It is asked at call time, not copied
  // now, so a token registered later would be used without building a new client.
  headers.deviceToken = [identity]() -> QCoro::Task<std::optional<QString>> {
    std::optional<QString> token = identity->current();
    co_return token;
  };
  const APIClient api(server.baseURL(),
                      APIClient::urlSessionTransport(std::make_shared<HttpSession>()), headers);
  ASSERT_TRUE(await(api.send(GetMe("UTC"))));
  // The value dt-1 comes from the registration above; the fake's own token would have been
  // device-1.
  EXPECT_EQ(server.requestsTo("/api/v2/me")[0].header("X-Device-Token"), QByteArray("dt-1"));
}

TEST_F(ServicesTest, DeviceTokenStaysInMemoryWhenTheStoreRefuses) {
  server.enqueue("POST", "/api/device/register",
                 ScriptedAnswer::json(200, R"({"device_token":"dt-1"})"));
  auto secure = std::make_shared<RefusingStore>();
  DeviceIdentityStore identity(client(), secure, "macos", "1.0",
                               [] { return QStringLiteral("UTC"); });
  // Every call asks for the token; the store is asked once (a keyring may be slow to answer).
  for (int i = 0; i < 3; ++i) EXPECT_EQ(identity.current(), std::nullopt);
  // The "not found" answer is remembered too: three calls, one lookup.
  EXPECT_EQ(secure->reads, 1);
  EXPECT_EQ(await(identity.ensure()), QStringLiteral("dt-1"));
  EXPECT_EQ(secure->reads, 1);
  // Two attempts to write have been made and refused by now. The registration still succeeds,
  // since the token is kept in memory.
  EXPECT_EQ(secure->writes, 2);
  EXPECT_EQ(identity.current(), QStringLiteral("dt-1"));
  EXPECT_EQ(await(identity.ensure()), QStringLiteral("dt-1"));
  // The second ensure found the token in memory; without that, a store that refuses would cause a
  // new registration on every call.
  EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(ServicesTest, AFreshRegistrationWinsOverAStaleStoredToken) {
  // A single answer is queued, and both reregister calls below are expected to return its token.
  server.enqueue("POST", "/api/device/register",
                 ScriptedAnswer::json(200, R"({"device_token":"new"})"));
  auto secure = std::make_shared<RefusingStore>();
  // Goes straight into the map because set would refuse it: the store has an old token that it can
  // hand out but not replace.
  secure->values.insert(SecureStoreKey::deviceToken.toString(), "stale");
  DeviceIdentityStore identity(client(), secure, "macos", "1.0",
                               [] { return QStringLiteral("UTC"); });
  // Reads the old token first, so the test covers a value the identity has already taken over, not
  // just one waiting in the store.
  EXPECT_EQ(identity.current(), QStringLiteral("stale"));
  EXPECT_EQ(await(identity.reregister()), QStringLiteral("new"));
  // The store still holds "stale" at this point, so the new token must come from memory, and
  // memory must come before the store.
  EXPECT_EQ(identity.current(), QStringLiteral("new"));
  EXPECT_EQ(await(identity.ensure()), QStringLiteral("new"));

  // With a working store the write replaces the stale value.
  secure->refuse = false;
  EXPECT_EQ(await(identity.reregister()), QStringLiteral("new"));
  // Looks at the map itself; current() would answer "new" from memory even if the write had not
  // happened.
  EXPECT_EQ(secure->values.value(SecureStoreKey::deviceToken.toString()), "new");
}

TEST_F(ServicesTest, AFailedRegistrationChangesNothing) {
  // Three answers for three calls: an empty success, a success with the wrong key, and a proper
  // one.
  server.enqueue("POST", "/api/device/register", ScriptedAnswer::json(204, {}));
  server.enqueue("POST", "/api/device/register", ScriptedAnswer::json(200, R"({"token":"x"})"));
  server.enqueue("POST", "/api/device/register",
                 ScriptedAnswer::json(200, R"({"device_token":"ok"})"));
  auto secure = std::make_shared<InMemorySecureStore>();
  DeviceIdentityStore identity(client(), secure, "macos", "1.0",
                               [] { return QStringLiteral("UTC"); });
  // A success status is not enough; without a body there is no token, and the error names the type
  // that could not be read.
  EXPECT_EQ(await(identity.ensure()).error(),
            APIError::decoding("empty body for RegisterDeviceResponse"));
  EXPECT_TRUE(await(identity.ensure()).error().as<APIError::Decoding>());
  // Neither failure left anything behind, so the next ensure registers again instead of returning
  // an error or an empty token.
  EXPECT_EQ(identity.current(), std::nullopt);
  EXPECT_EQ(await(identity.ensure()), QStringLiteral("ok"));
  // One request for each call: a failed ensure does not retry by itself.
  EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(ServicesTest, CredentialsFromTheSessionStart) {
  // One character more than 64. It is used further down as a session id that is too long to keep.
  const QString longId(65, u'x');
  // The answer also names an endpoint of its own. It has to be ignored: the credential must point
  // to the configured proxy, as the comparison below checks.
  server.enqueue("POST", "/api/v2/session/start",
                 ScriptedAnswer::json(200, R"({"session_id":"sess-1","ws_ticket":"ticket-1",
                                               "expires_at":"2030-01-01T00:00:00Z","endpoint":"wss://evil"})"));
  const QUrl proxy(QStringLiteral("wss://proxy.example/ws"));
  ProxyCredentialProvider provider(client(), proxy, [] { return QStringLiteral("Europe/Berlin"); });
  // An automatic source has no language code, so source_language is left out of the request; the
  // later request with a specific source sends "en".
  const SessionRequest automatic({SourceLanguage::automatic(), "de"}, TranslationMode::subtitles);
  const auto credential = await(provider.credential(automatic));
  ASSERT_TRUE(credential);
  EXPECT_EQ(*credential, (SessionCredential{proxy, "ticket-1", QStringLiteral("sess-1")}));
  const auto& start = server.requests().back();
  EXPECT_EQ(start.json(), Json::parse(R"({"timezone":"Europe/Berlin","target_language":"de"})"));
  EXPECT_EQ(start.header("Authorization"), QByteArray("Bearer token-1"));
  EXPECT_EQ(start.header("X-Device-Token"), QByteArray("device-1"));

  server.enqueue("POST", "/api/v2/session/start",
                 ScriptedAnswer::json(
                     200, QStringLiteral(R"({"session_id":"%1","ws_ticket":"t","expires_at":"e"})")
                              .arg(longId)
                              .toUtf8()));
  const SessionRequest specific({SourceLanguage::specific("en"), "de"},
                                TranslationMode::conversation);
  // The 65-character id does not make the start fail. The credential is still usable with its
  // ticket, just without a server session id.
  const auto unnamed = await(provider.credential(specific));
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->serverSessionId, std::nullopt);
  EXPECT_EQ(server.requests().back().json().at("source_language"), "en");

  // The remaining cases pin the translation of errors: 401 becomes "not signed in", an unreadable
  // success becomes a server error with the code DECODING, and a refused connection becomes a
  // network error.
  server.enqueue("POST", "/api/v2/session/start", ScriptedAnswer::json(401, {}));
  EXPECT_EQ(await(provider.credential(specific)).error(), CredentialError::notSignedIn());
  server.enqueue("POST", "/api/v2/session/start", ScriptedAnswer::json(204, {}));
  EXPECT_EQ(await(provider.credential(specific)).error(), CredentialError::server("DECODING"));

  ProxyCredentialProvider offline(clientFor(refusedURL()), proxy,
                                  [] { return QStringLiteral("UTC"); });
  EXPECT_EQ(await(offline.credential(specific)).error(), CredentialError::network());
}

TEST_F(ServicesTest, ImageSlotThenUploadWithoutIdentity) {
  // An upload URL has to be https or the slot is refused, so this test needs a second server with
  // TLS, and a session that accepts the test certificate authority.
  BackendTestServer secure(BackendTestServer::Scheme::https);
  HttpSessionOptions trusting;
  trusting.extraCaCertificates = BackendTestServer::caCertificates();
  const APIClient api = clientFor(secure.baseURL(), trusting);
  // The upload URL points back to the same server, so both the slot request and the upload can be
  // inspected there.
  secure.enqueue("POST", "/api/ai/images",
                 ScriptedAnswer::json(
                     200, QStringLiteral(R"({"image_id":"0f8fad5b-d9cb-469f-a165-70867728950e",
                     "upload_url":"%1","upload_method":"POST","upload_fields":{"key":"k"},
                     "expires_at":"2030-01-01T00:00:00Z"})")
                              .arg(secure.url("/storage").toString())
                              .toUtf8()));
  secure.enqueue("POST", "/storage", ScriptedAnswer::json(204, {}));
  const auto slot = await(requestAIImageSlot(api, 4));
  ASSERT_TRUE(slot) << toString(slot.error()).toStdString();
  // The second argument of requestAIImageSlot is the size in bytes: 4 is the length of "JPEG", the
  // content uploaded next.
  EXPECT_EQ(secure.requests()[0].json(),
            Json::parse(R"({"mime_type":"image/jpeg","size_bytes":4})"));
  ASSERT_TRUE(await(uploadAIImage(api, "JPEG", *slot)));

  const auto& upload = secure.requests().back();
  // The same client signed the slot request, but the upload goes to a storage URL named in an
  // answer, so the user's token and the device token must stay out of it.
  EXPECT_FALSE(upload.header("Authorization"));
  EXPECT_FALSE(upload.header("X-Device-Token"));
  EXPECT_FALSE(upload.header("Accept"));
  // The boundary contains a new UUID in upper case, so the test can check its form but not its
  // value.
  static const QRegularExpression boundary(QStringLiteral(
      "^multipart/form-data; "
      "boundary=quor-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
  EXPECT_TRUE(boundary.match(QString::fromLatin1(*upload.header("Content-Type"))).hasMatch());
  EXPECT_TRUE(upload.body.contains("\r\n\r\nJPEG\r\n"));

  // Storage answers in XML, not in the service's JSON error form. The status is kept, the code is
  // a fixed one, and the body is not passed on as a message.
  secure.enqueue("POST", "/storage", ScriptedAnswer::json(403, "<Error/>"));
  EXPECT_EQ(await(uploadAIImage(api, "JPEG", *slot)).error(),
            APIError::server(403, "STORAGE_UPLOAD_FAILED", {}));

  // One byte above the limit of 16384. The body is blank and would not parse either; the error
  // names the size, so the limit is applied before the content is read.
  secure.enqueue("POST", "/api/ai/images", ScriptedAnswer::json(200, QByteArray(16385, ' ')));
  EXPECT_EQ(await(requestAIImageSlot(api, 4)).error(),
            APIError::decoding("response exceeds 16384 bytes"));
  // For a slot, 304 has no meaning and counts as malformed, unlike in the preset catalogue, where
  // it is a regular answer.
  secure.enqueue("POST", "/api/ai/images", ScriptedAnswer::json(304, {}));
  EXPECT_EQ(await(requestAIImageSlot(api, 4)).error(),
            APIError::decoding("ai_image_slot_malformed"));
}

TEST_F(ServicesTest, ConversationOutcomes) {
  // The request id is in upper case and has to come back exactly so; it is checked as a UUID but
  // not rewritten.
  constexpr char kAccepted[] =
      R"({"request_id":"0F8FAD5B-D9CB-469F-A165-70867728950E","channel":"assistant.u1","status":"queued"})";
  struct Row {
    int status;
    QByteArray body;
    std::optional<ConversationOutcome> outcome;  // none: the malformed error
  };
  // An accepted answer needs the status 202, a UUID and a channel that starts with "assistant.";
  // "x.assistant.u1" merely contains it, and a 200 with the right body is refused. An error status
  // is an ordinary outcome, with a code when the body has one and none for HTML.
  const Row rows[] = {
      {202, kAccepted,
       ConversationOutcome::accepted(
           {"0F8FAD5B-D9CB-469F-A165-70867728950E", "assistant.u1", "queued"})},
      {202, R"({"request_id":"nope","channel":"assistant.u1","status":"queued"})", std::nullopt},
      {202,
       R"({"request_id":"0f8fad5b-d9cb-469f-a165-70867728950e","channel":"x.assistant.u1","status":"q"})",
       std::nullopt},
      {200, kAccepted, std::nullopt},
      {500, "<html>oops</html>", ConversationOutcome::rejected(500, std::nullopt)},
      {400, R"({"error":"IMAGE_EXPIRED"})",
       ConversationOutcome::rejected(400, QStringLiteral("IMAGE_EXPIRED"))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.body.toStdString());
    server.enqueue("POST", "/api/conversation", ScriptedAnswer::json(row.status, row.body));
    // An empty request is enough, since the scripted server does not look at it; what varies is
    // the answer.
    const auto result = await(startConversation(client(), ConversationRequestBody{}));
    if (row.outcome) {
      ASSERT_TRUE(result);
      EXPECT_EQ(*result, *row.outcome);
    } else {
      EXPECT_EQ(result.error(), APIError::decoding("conversation_202_malformed"));
    }
  }
  // The size limit comes before the status: a 400 with 5000 bytes is a decoding error, not a
  // rejected outcome.
  server.enqueue("POST", "/api/conversation", ScriptedAnswer::json(400, QByteArray(5000, ' ')));
  EXPECT_EQ(await(startConversation(client(), {})).error(),
            APIError::decoding("response exceeds 4096 bytes"));
}

TEST_F(ServicesTest, QuickPromptLibraryKeepsTheFirst200UsableItems) {
  Json actions = Json::array();
  // Of the 250 items every tenth, 3, 13 and so on up to 243, has an empty name. That leaves 225
  // usable ones, more than the 200 kept, so the test covers both the skipping and the cut.
  for (int i = 0; i < 250; ++i) {
    const bool empty = i % 10 == 3;
    actions.push_back({{"id", i},
                       {"icon", "i"},
                       {"name", empty ? "" : (i == 5 ? " " : "n")},
                       {"description", "d"},
                       {"prompt", "p"},
                       {"usage_count", 1}});
  }
  server.enqueue(
      "GET", "/api/ai/fast-actions/library",
      ScriptedAnswer::json(200, QByteArray::fromStdString(Json{{"actions", actions}}.dump())));
  const auto items = await(fastActionLibrary(client()));
  ASSERT_TRUE(items);
  // Skipped items do not use up places: the limit counts usable items, not the first 200 of the
  // answer.
  ASSERT_EQ(items->size(), 200);
  EXPECT_EQ(items->first().id, 0);
  EXPECT_EQ(items->at(4).id, 5);     // 3 skipped, the one-space name kept
  EXPECT_EQ(items->back().id, 221);  // 22 empty ones among the first 222

  server.enqueue("POST", "/api/ai/fast-actions/library/42/add",
                 ScriptedAnswer::json(200, R"({"usage_count":9})"));
  // The call returns the new usage count from the answer, not just success.
  EXPECT_EQ(await(addFastActionFromLibrary(client(), 42)), 9);
  // No body is sent and therefore no Content-Type either; the action is identified by the path
  // alone.
  EXPECT_TRUE(server.requests().back().body.isEmpty());
  EXPECT_FALSE(server.requests().back().header("Content-Type"));
}

TEST_F(ServicesTest, ChannelAuthorizationAndAnswerReport) {
  server.enqueue("POST", "/api/broadcasting/auth",
                 ScriptedAnswer::json(200, R"({"auth":"key:signature","channel_data":"x"})"));
  // The caller gets the signature text alone; channel_data in the answer is ignored.
  EXPECT_EQ(await(channelAuthorization(client(), "123.456", "private-assistant.abc")),
            QStringLiteral("key:signature"));
  const auto& auth = server.requests().back();
  EXPECT_EQ(auth.json(),
            Json::parse(R"({"socket_id":"123.456","channel_name":"private-assistant.abc"})"));
  // Authorising a channel depends on the signed-in user, not on the device, so one header is
  // present and the other is not, although the client has both.
  EXPECT_TRUE(auth.header("Authorization"));
  EXPECT_FALSE(auth.header("X-Device-Token"));

  // 201 counts as success just as 200 does; what the reader insists on is the id and the status
  // "received".
  server.enqueue("POST", "/api/v2/ai/reports",
                 ScriptedAnswer::json(201, R"({"report_id":"rep-1","status":"received"})"));
  const auto receipt = await(sendAIReport(client(), {"req", "model", AIReportReason::offensive,
                                                     std::nullopt, "q", "a", "macos", "1.0"}));
  ASSERT_TRUE(receipt);
  EXPECT_EQ(receipt->reportId, "rep-1");
  // The reason travels as its name in lower case, not as a number.
  EXPECT_EQ(server.requests().back().json().at("reason"), "offensive");
}

TEST_F(ServicesTest, PresetCatalogueIsConditional) {
  // The body of a 304 must not be read: "ignored" is not JSON and would fail to decode.
  server.enqueue("GET", "/api/v2/context-presets", ScriptedAnswer::json(304, "ignored"));
  EXPECT_EQ(await(listContextPresets(client(), QStringLiteral("2025-06-01"))),
            ContextPresetsAnswer::notModified());
  // If-None-Match takes an entity tag, which HTTP writes in double quotes, so the plain version
  // gets them added.
  EXPECT_EQ(server.requests().back().header("If-None-Match"), QByteArray("\"2025-06-01\""));

  // A success without a body means an empty catalogue here, with 200 as well as with 204, whereas
  // device registration treats an empty body as an error.
  server.enqueue("GET", "/api/v2/context-presets", ScriptedAnswer::json(200, {}));
  EXPECT_EQ(await(listContextPresets(client(), std::nullopt)), ContextPresetsAnswer::catalog({}));
  // Without a known version the request is unconditional, so the server has no reason to answer
  // 304.
  EXPECT_FALSE(server.requests().back().header("If-None-Match"));
  server.enqueue("GET", "/api/v2/context-presets", ScriptedAnswer::json(204, {}));
  EXPECT_EQ(await(listContextPresets(client(), std::nullopt)), ContextPresetsAnswer::catalog({}));
  // 65537 bytes, one above the limit. The content is not JSON either, so the error text shows that
  // the size decided.
  server.enqueue("GET", "/api/v2/context-presets",
                 ScriptedAnswer::json(200, QByteArray(65537, 'x')));
  EXPECT_EQ(await(listContextPresets(client(), std::nullopt)).error(),
            APIError::decoding("response exceeds 65536 bytes"));
  server.enqueue("GET", "/api/v2/context-presets",
                 ScriptedAnswer::json(403, R"({"error":"INVALID_DEVICE","message":"m"})"));
  // The code and the message from the error body reach the caller unchanged, next to the status.
  EXPECT_EQ(await(listContextPresets(client(), std::nullopt)).error(),
            APIError::server(403, "INVALID_DEVICE", "m"));
}

}  // namespace
}  // namespace quor
