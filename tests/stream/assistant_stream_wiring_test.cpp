// The composition root's reply stream: the placeholder without channel settings; with them, the
// live stream authorised through the backend's broadcasting endpoint.

#include "QuorTranslate/wiring/assistant_stream_wiring.h"

#include "api/http_transport.h"
#include "tests/api/support/fake_auth.h"
#include "tests/stream/stream_test_support.h"
#include "tools/loopback-servers/backend_test_server.h"
#include "tools/loopback-servers/pusher_test_server.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace std::chrono_literals;
using Result = std::expected<void, AssistantStreamFailure>;

TEST(AssistantStreamWiring, WithoutChannelSettingsTheAssistantIsNotConfigured) {
  // No server is started in this test, so the answer has to follow from the missing settings
  // alone.
  const APIClient api(QUrl(QStringLiteral("http://127.0.0.1:9")),
                      APIClient::urlSessionTransport(std::make_shared<HttpSession>()),
                      AuthHeaders::none());
  auto stream = makeAssistantStream(std::nullopt, api);
  auto subscribing = testing::start(stream->ensureSubscribed(QStringLiteral("u1"), 1s));
  // There are two layers: the outer optional is empty if the wait itself ran out, and the inner
  // value is the subscription's result.
  EXPECT_EQ(subscribing.wait(),
            std::optional<Result>(std::unexpected(AssistantStreamFailure::notConfigured)));
}

TEST(AssistantStreamWiring, WithChannelSettingsSubscribesWithTheBackendsSignature) {
  // Declared before the backend, whose handler signs through it by reference, so it is still there
  // while the backend can take requests.
  test::PusherTestServer channels(test::PusherTestServer::Options{.tls = false});
  test::BackendTestServer backend;
  backend.setHandler([&](const test::RecordedRequest& request) {
    const auto body = request.json();
    // Any other path, or a body that is not JSON, gets a 404, so the subscription can only succeed
    // through the broadcasting endpoint.
    if (request.path != "/api/broadcasting/auth" || body.is_discarded()) {
      return test::ScriptedAnswer::json(404, "{}");
    }
    // The signature covers this socket and this channel, both taken from the request, so the
    // client has to post the values it really uses. The channel server then checks the result.
    const nlohmann::json answer{
        {"auth", channels.sign(body.value("socket_id", ""), body.value("channel_name", ""))}};
    return test::ScriptedAnswer::json(200, QByteArray::fromStdString(answer.dump()));
  });
  test::FakeAuth auth;
  const APIClient api(backend.baseURL(),
                      APIClient::urlSessionTransport(std::make_shared<HttpSession>()),
                      auth.headers());
  auto stream = makeAssistantStream(
      ReverbSettings{QStringLiteral("localhost"), channels.port(), QStringLiteral("test-key")},
      api);
  auto subscribing = testing::start(stream->ensureSubscribed(QStringLiteral("u1"), 10s));
  EXPECT_EQ(subscribing.wait(), std::optional<Result>(Result()));
  // The channel name is the fixed prefix followed by the user id, u1.
  EXPECT_EQ(channels.acceptedSubscriptions(0), std::vector<std::string>{"private-assistant.u1"});
  // One subscription costs exactly one signing request.
  ASSERT_EQ(backend.requestsTo("/api/broadcasting/auth").size(), 1);
  EXPECT_TRUE(testing::startVoid(stream->disconnect()).wait().has_value());
}

}  // namespace
}  // namespace quor
