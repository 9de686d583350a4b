/*
 * Plays the server side of the Pusher protocol on top of a scripted test server. Each connection
 * follows a script that greets it with a socket id made from its index, then answers its pings and
 * subscriptions. Tests can also push messages to a connection by index, and read back what it
 * sent. The answering closures and the setters share one state under a mutex, so a test can change
 * the behaviour while connections are open. Signatures are checked with the same function that
 * makes them.
 */
#include "tests/stream/support/pusher_test_server.h"

#include "stream/pusher/pusher_client.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <nlohmann/json.hpp>

#include <cstdio>

namespace quor::test {

namespace {

using nlohmann::json;

// Enough distinct greetings for any test's reconnections; later connections reuse the last.
constexpr std::size_t kScripts = 32;

// rfind from position 0 can match only at the start, so this is a prefix test. Channels with
// neither prefix need no signature.
bool isPrivate(const std::string& channel) {
  return channel.rfind("private-", 0) == 0 || channel.rfind("presence-", 0) == 0;
}

// The protocol carries data as a string holding JSON, hence the inner dump: a pong is
// {"data":"{}","event":"pusher:pong"}. The channel is left out when empty, as for messages about
// the connection itself.
std::string message(const std::string& event, const json& data, const std::string& channel = {}) {
  json out{{"event", event}, {"data", data.dump()}};
  if (!channel.empty()) out["channel"] = channel;
  return out.dump();
}

}  // namespace

PusherTestServer::PusherTestServer() : PusherTestServer(Options{}) {}

PusherTestServer::PusherTestServer(Options options)
    : options_(std::move(options)),
      server_(SpeechTestServer::Options{.tls = options_.tls, .port = options_.port}) {
  std::vector<ConnectionScript> scripts;
  // Script i is bound to the socket id of connection i, which is what lets signatures be checked
  // by index.
  for (std::size_t i = 0; i < kScripts; ++i) scripts.push_back(scriptFor(i));
  server_.setScripts(std::move(scripts));
}

// Index 0 gives "1000.1", index 1 "1000.2".
std::string PusherTestServer::socketId(std::size_t index) {
  return "1000." + std::to_string(index + 1);
}

// Gives the key, a colon and the HMAC-SHA256 of "socketId:channel" in lower-case hex. It is a free
// function so that the answering closure can use it without the server object.
static std::string signature(const std::string& key, const std::string& secret,
                             const std::string& socketId, const std::string& channel) {
  const std::string text = socketId + ":" + channel;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
  std::string hex;
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    // Two digits for each byte, with the leading zero kept: 10 becomes "0a". The third char of
    // pair is for the terminating null.
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return key + ":" + hex;
}

std::string PusherTestServer::sign(const std::string& socketId, const std::string& channel) const {
  return sign(options_, socketId, channel);
}

// Needs only the options, so a test can sign without a server at hand.
std::string PusherTestServer::sign(const Options& options, const std::string& socketId,
                                   const std::string& channel) {
  return signature(options.key, options.secret, socketId, channel);
}

// A public channel passes whatever its auth says.
bool PusherTestServer::validSignature(std::size_t index, const std::string& channel,
                                      const std::string& auth) const {
  return !isPrivate(channel) || auth == sign(socketId(index), channel);
}

ConnectionScript PusherTestServer::scriptFor(std::size_t index) const {
  ConnectionScript script;
  const json greeting{{"socket_id", socketId(index)},
                      {"activity_timeout", options_.activityTimeoutSeconds}};
  // A greeting given in the options replaces the whole message, so a test can send one that is not
  // valid at all.
  script.steps.emplace_back(step::SendText{
      options_.greeting.value_or(message("pusher:connection_established", greeting))});
  // The options are copied when the script is made, but the shared state is read at every message,
  // so setSilent() and setAnswerPings() also reach connections already open.
  script.respond = [shared = shared_, options = options_,
                    index](const ReceivedMessage& received) -> std::vector<ServerStep> {
    // With exceptions off, bad JSON parses to a discarded value, which is not an object, so it
    // gets no answer instead of throwing.
    const json parsed = json::parse(received.data, nullptr, false);
    if (received.binary || !parsed.is_object()) return {};
    const std::string event = parsed.value("event", "");
    if (event == "pusher:ping") {
      std::lock_guard lock(shared->mutex);
      // Silence here lets a test see what the client does when its ping goes unanswered.
      if (!shared->answerPings) return {};
      return {step::SendText{message("pusher:pong", json::object())}};
    }
    if (event != "pusher:subscribe") return {};
    const json data = pusher::dataOf(parsed);
    const std::string channel = data.value("channel", "");
    const std::string auth = data.value("auth", "");
    // Checked against this connection's own socket id, so a signature kept from an earlier
    // connection is refused.
    if (isPrivate(channel) &&
        auth != signature(options.key, options.secret, socketId(index), channel)) {
      // As Reverb answers a subscription it cannot authorise.
      return {step::SendText{message(
          "pusher:error", json{{"code", 4009}, {"message", "Connection is unauthorized"}})}};
    }
    std::lock_guard lock(shared->mutex);
    // Comes after the signature check: a silent channel with a bad signature still gets the error.
    // acknowledge() can send the missing answer later.
    if (shared->silent.contains(channel)) return {};
    return {
        step::SendText{message("pusher_internal:subscription_succeeded", json::object(), channel)}};
  };
  return script;
}

// Replaces the whole set, and counts for subscriptions that arrive from now on.
void PusherTestServer::setSilent(std::set<std::string> channels) {
  std::lock_guard lock(shared_->mutex);
  shared_->silent = std::move(channels);
}

void PusherTestServer::setAnswerPings(bool answer) {
  std::lock_guard lock(shared_->mutex);
  shared_->answerPings = answer;
}

// Puts data in as the string it is, without going through message(), which would encode it again.
// It may therefore be text that is not JSON.
void PusherTestServer::trigger(std::size_t connection, const std::string& channel,
                               const std::string& event, const std::string& data) {
  const json out{{"event", event}, {"channel", channel}, {"data", data}};
  server_.perform(connection, step::SendText{out.dump()});
}

// Sends the confirmation unasked, for example for a channel that setSilent() keeps unanswered.
void PusherTestServer::acknowledge(std::size_t connection, const std::string& channel) {
  server_.perform(connection, step::SendText{message("pusher_internal:subscription_succeeded",
                                                     json::object(), channel)});
}

// The text goes out without an envelope, so it can be malformed.
void PusherTestServer::send(std::size_t connection, const std::string& text) {
  server_.perform(connection, step::SendText{text});
}

void PusherTestServer::ping(std::size_t connection) {
  server_.perform(connection, step::SendText{message("pusher:ping", json::object())});
}

void PusherTestServer::close(std::size_t connection, std::uint16_t code) {
  server_.perform(connection, step::Close{code, "closing"});
}

void PusherTestServer::drop(std::size_t connection) { server_.perform(connection, step::Drop{}); }

// Keeps the order of arrival. Binary messages and those that are not JSON objects are skipped; an
// object without an event gives an empty name.
std::vector<std::string> PusherTestServer::events(const ConnectionRecord& record) {
  std::vector<std::string> names;
  for (const auto& received : record.messages) {
    const json parsed = json::parse(received.data, nullptr, false);
    if (!received.binary && parsed.is_object()) names.push_back(parsed.value("event", ""));
  }
  return names;
}

// Judged from the recorded messages and not from the answers, so silent channels are included, and
// a channel subscribed twice is listed twice.
std::vector<std::string> PusherTestServer::acceptedSubscriptions(std::size_t index) const {
  std::vector<std::string> accepted;
  for (const auto& received : server_.connection(index).messages) {
    const json parsed = json::parse(received.data, nullptr, false);
    if (received.binary || !parsed.is_object() || parsed.value("event", "") != "pusher:subscribe") {
      continue;
    }
    const json data = pusher::dataOf(parsed);
    const std::string channel = data.value("channel", "");
    if (validSignature(index, channel, data.value("auth", ""))) accepted.push_back(channel);
  }
  return accepted;
}

bool PusherTestServer::waitForEvent(std::size_t index, const std::string& event, std::size_t count,
                                    std::chrono::milliseconds timeout) const {
  return server_.waitFor(
      [&](const std::vector<ConnectionRecord>& records) {
        // The connection may not have been made yet; that counts as not seen, and the wait goes
        // on.
        if (records.size() <= index) return false;
        std::size_t seen = 0;
        for (const auto& name : events(records[index])) seen += name == event ? 1 : 0;
        // At least count, so events beyond that number do not make the wait fail.
        return seen >= count;
      },
      timeout);
}

}  // namespace quor::test
