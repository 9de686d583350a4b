// The request pipeline against a loopback backend: identity headers, the 401 retry, response
// caps, decoding, network failures, TLS and redirects.

#include "api/api_client.h"
#include "api/endpoints/account_endpoints.h"
#include "api/endpoints/broadcasting_auth.h"
#include "api/endpoints/context_endpoints.h"
#include "api/session/start_session.h"
#include "tests/api/support/fake_auth.h"
#include "tests/support/silent_server.h"
#include "tools/loopback-servers/backend_test_server.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

namespace quor {
namespace {

using test::BackendTestServer;
using test::FakeAuth;
using test::ScriptedAnswer;

// A small answer type for the pipeline's own checks.
struct Echo {
  // The pipeline puts this name into its own error text: an empty answer to this call fails as
  // "empty body for Echo".
  static constexpr std::string_view kTypeName = "Echo";
  QString value;
  static Decoded<Echo> fromJson(const Json& v) {
    // The key is camelCase although the scripted bodies say echo_value, because keys are converted
    // before decoding. Error texts therefore name the converted key: {"echo_value":5} fails with
    // member "echoValue".
    auto value = json::requireString(v, "echoValue");
    if (!value) return std::unexpected(value.error());
    return Echo{*value};
  }
};

// Lets a test pick the two identity requirements and the size cap one by one; leaving out the
// limit leaves maxResponseBytes unset.
struct EchoCall : Endpoint {
  using Response = Echo;
  EchoCall(bool auth, bool device, std::optional<std::int64_t> limit = std::nullopt) {
    path = QStringLiteral("/api/echo");
    requiresAuth = auth;
    requiresDevice = device;
    maxResponseBytes = limit;
  }
};

// Pairs with EmptyResponse, which needs nothing from the body, so a failure of this call comes
// from the status or the transport and not from decoding.
struct EmptyCall : Endpoint {
  using Response = EmptyResponse;
  EmptyCall() {
    path = QStringLiteral("/api/echo");
    requiresAuth = true;
  }
};

// Runs a Qt event loop until the coroutine finishes, so the tests can stay ordinary functions. The
// task is taken by rvalue and used up, which means one await for each send.
template <typename T>
T await(QCoro::Task<T>&& task) {
  return QCoro::waitFor(std::move(task));
}

// GoogleTest builds a new fixture for each test, so the request log, the scripted answers and the
// token state start fresh. Within one test they accumulate, which is why the expected request
// counts grow from step to step.
class ApiClientTest : public ::testing::Test {
 protected:
  // Each call makes a new client with its own HttpSession. Consecutive calls share just the server
  // and the fake identity, so a test about state kept in a session must hold on to one client.
  APIClient client(HttpSessionOptions options = {}) const { return clientFor(server, options); }
  APIClient clientFor(const BackendTestServer& s, HttpSessionOptions options = {}) const {
    return APIClient(s.baseURL(),
                     APIClient::urlSessionTransport(std::make_shared<HttpSession>(options)),
                     auth.headers());
  }

  BackendTestServer server;
  FakeAuth auth;
};

// The rows cover no identity, account token alone, and account token with device token. Both
// presence and absence are checked, so a header sent where it is not wanted fails the row as well.
TEST_F(ApiClientTest, IdentityHeadersFollowTheEndpoint) {
  struct Row {
    const char* name;
    // A plain Endpoint has no response type, which lets different calls share one table. The loop
    // uses sendReturningErrors for the same reason: it hands back the raw answer, so "{}" does for
    // every row.
    Endpoint endpoint;
    bool authorization;
    bool deviceToken;
  };
  const Row rows[] = {
      {"app config", GetAppConfig(), false, false},
      {"account deletion", RequestAccountDeletion(), true, false},
      {"channel auth", BroadcastingAuth("1.2", "private-assistant.u"), true, false},
      {"me", GetMe("Europe/Berlin"), true, true},
      {"context presets", ListContextPresets(std::nullopt), true, true},
  };
  server.setHandler([](const auto&) { return ScriptedAnswer::json(200, "{}"); });
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Comparing with the count from before the call proves that the row caused exactly one
    // request, and that back() is that request and not one left by an earlier row.
    const auto before = server.requests().size();
    ASSERT_TRUE(await(client().sendReturningErrors(row.endpoint)).has_value());
    ASSERT_EQ(server.requests().size(), before + 1);
    const auto& request = server.requests().back();
    EXPECT_EQ(request.header("Accept"), QByteArray("application/json"));
    EXPECT_EQ(request.header("Authorization").has_value(), row.authorization);
    if (row.authorization) {
      EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer token-1"));
    }

    EXPECT_EQ(request.header("X-Device-Token").has_value(), row.deviceToken);
    if (row.deviceToken) {
      EXPECT_EQ(request.header("X-Device-Token"), QByteArray("device-1"));
    }
    // Content-Type must appear exactly when the endpoint has a body, so a request without one does
    // not announce a type.
    EXPECT_EQ(request.header("Content-Type").has_value(), row.endpoint.body.has_value());
    // Puts the token list back to its single first entry, so that every row can expect the same
    // bearer value.
    auth.state->tokens = {QStringLiteral("token-1")};
  }
  // The app configuration never even asks for the tokens.
  auth.state->bearerCalls.clear();
  // The rows above have used both records, so they are reset before the call that must leave them
  // untouched. Its result is dropped because "{}" need not decode as an app configuration.
  auth.state->deviceCalls = 0;
  (void)await(client().send(GetAppConfig()));
  EXPECT_TRUE(auth.state->bearerCalls.isEmpty());
  EXPECT_EQ(auth.state->deviceCalls, 0);
}

TEST_F(ApiClientTest, BodyIsSnakeCaseJsonAndQueryKeepsPlus) {
  server.setHandler([](const auto&) { return ScriptedAnswer::json(200, "{}"); });
  ASSERT_TRUE(await(client().sendReturningErrors(
                        StartSession("Europe/Berlin", std::nullopt, LanguageCode("de"))))
                  .has_value());
  const auto body = server.requests().back().json();
  // The whole value is compared, so the argument passed as nullopt must leave no member at all,
  // not even a null one.
  EXPECT_EQ(body, Json::parse(R"({"timezone":"Europe/Berlin","target_language":"de"})"));

  ASSERT_TRUE(await(client().sendReturningErrors(GetMe("Etc/GMT+5"))).has_value());
  const auto& me = server.requests().back();
  EXPECT_EQ(me.path, "/api/v2/me");
  EXPECT_EQ(me.queryValue("timezone"), QStringLiteral("Etc/GMT+5"));
  // Form decoding commonly reads a bare plus in a query as a space, which would turn "Etc/GMT+5"
  // into "Etc/GMT 5". The raw query is checked too, because the decoded value alone would not show
  // how the plus was sent.
  EXPECT_FALSE(me.rawQuery.contains('+'));
}

TEST_F(ApiClientTest, NoQueryMeansNoQuestionMarkAndBasePathStaysInFront) {
  server.setHandler([](const auto&) { return ScriptedAnswer::json(200, "{}"); });
  QUrl base = server.baseURL();
  // The base ends in a slash and the endpoint path starts with one; they must join with a single
  // slash, giving /prefix/api/v2/app-config.
  base.setPath(QStringLiteral("/prefix/"));
  const APIClient prefixed(base, APIClient::urlSessionTransport(std::make_shared<HttpSession>()),
                           auth.headers());
  ASSERT_TRUE(await(prefixed.sendReturningErrors(GetAppConfig())).has_value());
  EXPECT_EQ(server.requests().back().path, "/prefix/api/v2/app-config");
  EXPECT_TRUE(server.requests().back().rawQuery.isEmpty());
}

// The two answers queued for the same method and path are served in order, so the first attempt
// sees the 401 and the retry sees the 200.
TEST_F(ApiClientTest, A401IsRetriedOnceWithARefreshedToken) {
  server.enqueue("GET", "/api/echo", ScriptedAnswer::json(401, "{}"));
  server.enqueue("GET", "/api/echo", ScriptedAnswer::json(200, R"({"echo_value":"ok"})"));
  const auto result = await(client().send(EchoCall(true, true)));
  ASSERT_TRUE(result.has_value()) << toString(result.error()).toStdString();
  EXPECT_EQ(result->value, "ok");
  // The flag records whether a refresh was asked for: false for the first attempt, true for the
  // retry. Without the refresh the retry would repeat the token that was just refused.
  EXPECT_EQ(auth.state->bearerCalls, (QList<bool>{false, true}));
  ASSERT_EQ(server.requests().size(), 2);
  EXPECT_EQ(server.requests()[0].header("Authorization"), QByteArray("Bearer token-1"));
  EXPECT_EQ(server.requests()[1].header("Authorization"), QByteArray("Bearer token-2"));
  // The device token is fetched for each attempt, since the retry collects its identity headers
  // anew.
  EXPECT_EQ(auth.state->deviceCalls, 2);
}

TEST_F(ApiClientTest, UnauthorizedCases) {
  // A second 401 ends the call.
  server.enqueue("GET", "/api/echo", ScriptedAnswer::json(401, "{}"));
  // One queued 401 is enough for this whole test, because the server keeps giving the last answer
  // queued for a path.
  EXPECT_EQ(await(client().send(EchoCall(true, false))).error(), APIError::unauthorized());
  // Two requests are the first attempt and its one retry. The count must then stay at 2 through
  // the token failures below, which end the call before anything is sent.
  EXPECT_EQ(server.requests().size(), 2);

  // No token to be had: nothing is sent.
  auth.state->fails = true;
  EXPECT_EQ(await(client().send(EchoCall(true, false))).error(), APIError::unauthorized());
  EXPECT_EQ(server.requests().size(), 2);
  // An identity service out of reach is a lost connection, not a refused account.
  auth.state->failure = BearerUnavailable::Reason::unreachable;
  // The reason given by the token source decides the error: unreachable becomes a transport error,
  // while the reason used before it becomes unauthorized.
  EXPECT_EQ(await(client().send(EchoCall(true, false))).error(),
            APIError::transport(URLError::notConnectedToInternet));
  EXPECT_EQ(server.requests().size(), 2);
  // The token source is still set to fail, yet the next call goes out, because an endpoint without
  // requiresAuth does not ask for a token.
  auth.state->failure = BearerUnavailable::Reason::unauthorized;

  // Without the account token, a 401 is an ordinary refusal and is not retried.
  EXPECT_EQ(await(client().send(EchoCall(false, false))).error(),
            APIError::server(401, "HTTP_401", httpReasonPhrase(401)));
  // One more than the 2 above, so this 401 was not retried.
  EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(ApiClientTest, NoAccountTokenSendsWithoutAuthorization) {
  // An empty list means there is no token to give, which is different from a failing token source:
  // the request is still sent, just without the header.
  auth.state->tokens.clear();
  server.enqueue("GET", "/api/echo", ScriptedAnswer::json(200, R"({"echo_value":"x"})"));
  ASSERT_TRUE(await(client().send(EchoCall(true, true))).has_value());
  EXPECT_FALSE(server.requests().back().header("Authorization"));
}

TEST_F(ApiClientTest, CapIsEnforcedWhileTheBodyArrives) {
  // 64 MiB against a cap of 4096 bytes: far more than the connection is expected to buffer, so the
  // server can finish only if the client goes on reading.
  constexpr std::int64_t kStreamed = 64 * 1024 * 1024;
  ScriptedAnswer huge;
  huge.streamBytes = kStreamed;
  server.enqueue("GET", "/api/echo", huge);
  const auto result = await(client().send(EchoCall(true, true, 4096)));
  EXPECT_EQ(result.error(), APIError::decoding("response exceeds 4096 bytes"));
  // The client hung up long before the server could send it all.
  for (int i = 0; i < 3000 && !server.streamInterrupted(); ++i) QTest::qWait(10);
  // The server learns of the closed connection with some delay, so the loop above polls every 10
  // ms, up to 3000 times, or about 30 seconds. It stops as soon as the interruption is seen.
  EXPECT_TRUE(server.streamInterrupted());
  EXPECT_LT(server.streamedBytes(), kStreamed);
}

TEST_F(ApiClientTest, CapBoundaryAndOversized401) {
  // The JSON around the value takes 17 bytes, 15 before it and 2 after it. With 4096 - 17 = 4079
  // letters the body is exactly 4096 bytes, which the next assertion confirms.
  const QByteArray exact = R"({"echo_value":")" + QByteArray(4096 - 17, 'a') + "\"}";
  ASSERT_EQ(exact.size(), 4096);
  server.enqueue("GET", "/api/echo", ScriptedAnswer::json(200, exact));
  // The cap is inclusive: 4096 bytes pass a limit of 4096, and the same body fails a limit of
  // 4095.
  EXPECT_TRUE(await(client().send(EchoCall(true, false, 4096))).has_value());
  EXPECT_EQ(await(client().send(EchoCall(true, false, 4095))).error(),
            APIError::decoding("response exceeds 4095 bytes"));

  // An oversized 401 fails on its size and is not retried.
  BackendTestServer other;
  other.enqueue("GET", "/api/echo", ScriptedAnswer::json(401, QByteArray(5000, ' ')));
  const APIClient c(other.baseURL(),
                    APIClient::urlSessionTransport(std::make_shared<HttpSession>()),
                    auth.headers());
  EXPECT_EQ(await(c.send(EchoCall(true, false, 4096))).error(),
            APIError::decoding("response exceeds 4096 bytes"));
  // The endpoint requires the account token, so a 401 of normal size would have led to a second
  // request. One request shows that the size failure comes before the retry decision.
  EXPECT_EQ(other.requests().size(), 1);
}

TEST_F(ApiClientTest, AnswersThatDoNotDecode) {
  struct Row {
    int status;
    QByteArray body;
    APIError expected;
  };
  // The first five rows fail in decoding, and a 204 counts as empty whatever body it is scripted
  // with. The 304 is an error for a typed call. In the last row the status wins: an unreadable
  // error body gives the generic HTTP_500, not a decoding error.
  const Row rows[] = {
      {200, "not json", APIError::decoding("The given data was not valid JSON.")},
      {200, R"({"echo_value":5})", APIError::decoding("member \"echoValue\" is not a string")},
      {200, R"({"other":1})", APIError::decoding("No value associated with key \"echoValue\".")},
      {200, "", APIError::decoding("empty body for Echo")},
      {204, R"({"echo_value":"x"})", APIError::decoding("empty body for Echo")},
      {304, "", APIError::server(304, "HTTP_304", httpReasonPhrase(304))},
      // Nesting this deep would overflow the stack of the key conversion.
      {200, R"({"a":)" + QByteArray(32'764, '[') + QByteArray(32'764, ']') + "}",
       APIError::decoding("The given data was not valid JSON.")},
      {500, QByteArray(32'764, '[') + QByteArray(32'764, ']'),
       APIError::server(500, "HTTP_500", httpReasonPhrase(500))},
  };
  for (const auto& row : rows) {
    // Just the start of the body goes into the trace, since the nested rows are over 65,000
    // characters long.
    SCOPED_TRACE(row.body.left(40).toStdString());
    server.enqueue("GET", "/api/echo", ScriptedAnswer::json(row.status, row.body));
    const auto result = await(client().send(EchoCall(false, false)));
    // Reading error() from an expected that holds a value is undefined, so the test stops here if
    // a call succeeds.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), row.expected);
  }
}

// The typed send accepts a 204 for an empty response. sendUnparsed passes a 304 through but turns
// a 409 into an error, and sendReturningErrors hands even the 409 back as an answer with its body
// unchanged.
TEST_F(ApiClientTest, EntryPointsTreatStatusesDifferently) {
  server.enqueue("GET", "/api/echo", ScriptedAnswer::json(204, "ignored"));
  EXPECT_TRUE(await(client().send(EmptyCall())).has_value());

  server.enqueue("GET", "/api/x", ScriptedAnswer::json(304, ""));
  Endpoint raw;
  raw.path = QStringLiteral("/api/x");
  // A 304 is a meaningful answer to a conditional request, such as ListContextPresets with a known
  // version, so this entry point must let the caller see it.
  EXPECT_EQ(await(client().sendUnparsed(raw))->status, 304);

  server.enqueue("GET", "/api/y", ScriptedAnswer::json(409, R"({"error":"E","message":"m"})"));
  raw.path = QStringLiteral("/api/y");
  EXPECT_EQ(await(client().sendUnparsed(raw)).error(), APIError::server(409, "E", "m"));
  const auto returned = await(client().sendReturningErrors(raw));
  ASSERT_TRUE(returned.has_value());
  EXPECT_EQ(returned->status, 409);
  EXPECT_EQ(returned->body, R"({"error":"E","message":"m"})");
}

TEST_F(ApiClientTest, EndpointHeadersAndTheirLimits) {
  server.setHandler([](const auto&) { return ScriptedAnswer::json(200, "{}"); });
  Endpoint e;
  e.path = QStringLiteral("/api/h");
  e.requiresAuth = true;
  // Three different outcomes: the endpoint's Accept replaces the default, its Authorization loses
  // to the account token, and the value with a line break is dropped whole. A line break ends a
  // header, so the rest of that value would otherwise be read as a header of its own.
  e.headers = {{"Accept", "text/plain"}, {"Authorization", "mine"}, {"X-Bad", "a\r\nInjected: 1"}};
  ASSERT_TRUE(await(client().sendReturningErrors(e)).has_value());
  const auto& r = server.requests().back();
  EXPECT_EQ(r.header("Accept"), QByteArray("text/plain"));
  EXPECT_EQ(r.header("Authorization"), QByteArray("Bearer token-1"));
  EXPECT_FALSE(r.header("X-Bad"));
  EXPECT_FALSE(r.header("Injected"));

  // A device token from outside with a line break never reaches the wire.
  auth.state->deviceToken = QStringLiteral("dev\r\nX-Evil: 1");
  // The call still succeeds; only the unusable header is left out.
  ASSERT_TRUE(await(client().sendReturningErrors(GetMe("UTC"))).has_value());
  EXPECT_FALSE(server.requests().back().header("X-Device-Token"));
  EXPECT_FALSE(server.requests().back().header("X-Evil"));

  // A catalogue version that could not go into a header is left out.
  EXPECT_TRUE(ListContextPresets(QStringLiteral("v1\n")).headers.empty());
  // The version is wrapped in double quotes because HTTP entity tags are quoted strings.
  EXPECT_EQ(ListContextPresets(QStringLiteral("2025-06-01")).headers.at("If-None-Match"),
            QByteArray("\"2025-06-01\""));
}

TEST_F(ApiClientTest, NetworkFailures) {
  ScriptedAnswer hang;
  hang.hang = true;
  server.enqueue("GET", "/api/echo", hang);
  HttpSessionOptions quick;
  // Shortens the wait for both timeout cases. The silent server needs a session with this option
  // too, since nothing else would end that call quickly.
  quick.timeoutOverride = 300ms;
  EXPECT_EQ(await(client(quick).send(EchoCall(false, false))).error(),
            APIError::transport(URLError::timedOut));
  // A server that accepts the connection and never reads a byte.
  testing::SilentServer silent;
  const APIClient silentClient(silent.url(QStringLiteral("/")),
                               APIClient::urlSessionTransport(std::make_shared<HttpSession>(quick)),
                               auth.headers());
  EXPECT_EQ(await(silentClient.send(GetAppConfig())).error(),
            APIError::transport(URLError::timedOut));

  // Listening on port 0 makes the system pick a free port. The number is read while the probe is
  // open, and the probe closes at the end of its block, so connections to that port are then
  // refused.
  quint16 closedPort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  QUrl refused = server.baseURL();
  refused.setPort(closedPort);
  const APIClient nobody(refused, APIClient::urlSessionTransport(std::make_shared<HttpSession>()),
                         auth.headers());
  EXPECT_EQ(await(nobody.send(GetAppConfig())).error(),
            APIError::transport(URLError::cannotConnectToHost));
}

TEST_F(ApiClientTest, ABodyPastTheDecompressionLimitIsATransportError) {
  // 64 MiB of zeros in a few kilobytes: Qt stops decompressing it and reports an error while the
  // status stays 200.
  ScriptedAnswer bomb = ScriptedAnswer::json(200, qCompress(QByteArray(64 << 20, '\0'), 9).mid(4));
  // qCompress puts a 4-byte length before the zlib stream, and mid(4) removes it, because HTTP's
  // "deflate" coding is the bare zlib stream.
  bomb.headers.append(std::pair<QByteArray, QByteArray>("Content-Encoding", "deflate"));
  server.enqueue("GET", "/api/echo", bomb);
  // EmptyCall comes first because it ignores the body: nothing but the check for a transport error
  // can make this call fail when the status is 200.
  const auto empty = await(client().send(EmptyCall()));
  ASSERT_FALSE(empty.has_value()) << "an empty answer is not a success";
  EXPECT_EQ(empty.error(), APIError::transport(URLError::cannotDecodeContentData));
  EXPECT_EQ(await(client().send(EchoCall(false, false))).error(),
            APIError::transport(URLError::cannotDecodeContentData));

  // An error status is still the backend's answer.
  server.enqueue("GET", "/api/y", ScriptedAnswer::json(404, R"({"error":"E","message":"m"})"));
  Endpoint raw;
  raw.path = QStringLiteral("/api/y");
  // Qt reports a 404 as a reply error as well, so a reply error alone must not be turned into a
  // transport error; the status and body have to reach the error mapping.
  EXPECT_EQ(await(client().sendUnparsed(raw)).error(), APIError::server(404, "E", "m"));
}

TEST_F(ApiClientTest, ACookieSetByTheBackendIsNeverSentBack) {
  ScriptedAnswer setting = ScriptedAnswer::json(200, R"({"echo_value":"x"})");
  setting.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "session=secret; Path=/"));
  server.enqueue("GET", "/api/echo", setting);
  // One client is kept for both sends. With client() called twice, the second request would come
  // from a new session, and a missing cookie would prove nothing.
  const APIClient c = client();
  ASSERT_TRUE(await(c.send(EchoCall(false, false))).has_value());
  ASSERT_TRUE(await(c.send(EchoCall(false, false))).has_value());
  ASSERT_EQ(server.requests().size(), 2);
  EXPECT_FALSE(server.requests().back().header("Cookie").has_value());
}

TEST_F(ApiClientTest, PlainHttpIsRefusedExceptOnLoopback) {
  // The loopback servers in this file speak plain HTTP, so the refusal has to depend on the host.
  // badURL, and not a lookup or connection error, shows that the address itself was turned down.
  const APIClient remote(QUrl(QStringLiteral("http://backend.example")),
                         APIClient::urlSessionTransport(std::make_shared<HttpSession>()),
                         auth.headers());
  EXPECT_EQ(await(remote.send(EchoCall(true, true))).error(),
            APIError::transport(URLError::badURL));
}

TEST_F(ApiClientTest, HttpsWithTheTestAuthorityAndWithoutIt) {
  BackendTestServer secure(BackendTestServer::Scheme::https);
  secure.enqueue("GET", "/api/echo", ScriptedAnswer::json(200, R"({"echo_value":"tls"})"));
  HttpSessionOptions trusting;
  trusting.extraCaCertificates = BackendTestServer::caCertificates();
  const APIClient good(secure.baseURL(),
                       APIClient::urlSessionTransport(std::make_shared<HttpSession>(trusting)),
                       auth.headers());
  const auto result = await(good.send(EchoCall(true, true)));
  ASSERT_TRUE(result.has_value()) << toString(result.error()).toStdString();
  EXPECT_EQ(result->value, "tls");

  const APIClient untrusting(secure.baseURL(),
                             APIClient::urlSessionTransport(std::make_shared<HttpSession>()),
                             auth.headers());
  const auto refused = await(untrusting.send(EchoCall(true, true)));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), APIError::transport(URLError::serverCertificateUntrusted));
  // Still the one request from the trusting client: the handshake fails before a request, and with
  // it the tokens, can be sent.
  EXPECT_EQ(secure.requests().size(), 1);
}

TEST_F(ApiClientTest, RedirectsKeepIdentityOnlyOnTheirOrigin) {
  // A second server listens on another port, and a different port already makes a different
  // origin, even on the same host.
  BackendTestServer elsewhere;
  elsewhere.setHandler(
      [](const auto&) { return ScriptedAnswer::json(200, R"({"echo_value":"b"})"); });
  server.enqueue("GET", "/api/echo", ScriptedAnswer::redirect(302, elsewhere.url("/api/moved")));
  const auto crossed = await(client().send(EchoCall(true, true)));
  ASSERT_TRUE(crossed.has_value()) << toString(crossed.error()).toStdString();
  ASSERT_EQ(elsewhere.requests().size(), 1);
  EXPECT_FALSE(elsewhere.requests()[0].header("Authorization"));
  EXPECT_FALSE(elsewhere.requests()[0].header("X-Device-Token"));
  EXPECT_EQ(elsewhere.requests()[0].header("Accept"), QByteArray("application/json"));

  BackendTestServer home;
  // The target is relative, so it resolves against the server that sent it and stays on the same
  // origin. Both identity headers must then survive the redirect.
  home.enqueue("GET", "/api/echo", ScriptedAnswer::redirect(307, QUrl("/api/same")));
  home.enqueue("GET", "/api/same", ScriptedAnswer::json(200, R"({"echo_value":"a"})"));
  ASSERT_TRUE(await(clientFor(home).send(EchoCall(true, true))).has_value());
  ASSERT_EQ(home.requests().size(), 2);
  const auto& same = home.requests().back();
  EXPECT_EQ(same.path, "/api/same");
  EXPECT_TRUE(same.header("Authorization"));
  EXPECT_TRUE(same.header("X-Device-Token"));
}

TEST_F(ApiClientTest, RedirectFromHttpsToPlainHttpIsRefused) {
  BackendTestServer secure(BackendTestServer::Scheme::https);
  secure.enqueue("GET", "/api/echo", ScriptedAnswer::redirect(302, server.url("/api/echo")));
  HttpSessionOptions trusting;
  trusting.extraCaCertificates = BackendTestServer::caCertificates();
  // The target is the fixture's loopback server, where plain HTTP is otherwise allowed. The step
  // down from HTTPS is refused all the same, and the empty request log below shows that the target
  // was not contacted.
  EXPECT_EQ(await(clientFor(secure, trusting).send(EchoCall(true, true))).error(),
            APIError::transport(URLError::badServerResponse));
  EXPECT_TRUE(server.requests().isEmpty());
}

}  // namespace
}  // namespace quor
