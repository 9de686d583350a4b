/*
 * Plays a Pusher channel server by giving the SpeechTestServer it owns a script for every upgrade
 * request. That server calls scriptFor() on its network thread; the script opens with a greeting
 * or a refusal, and after a greeting its respond function answers what the client sends.
 * Subscriptions recorded there sit in shared_ under its mutex, where publish() reads them from the
 * caller's thread. Frames the owner sends go through server_.perform(), which queues them behind
 * the connection's earlier steps.
 */
#include "tools/loopback-servers/pusher_test_server.h"

#include "stream/pusher/pusher_client.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <random>

namespace quor::test {

namespace {

using nlohmann::json;

bool isPrivate(const std::string& channel) {
  return channel.rfind("private-", 0) == 0 || channel.rfind("presence-", 0) == 0;
}

// The data field is a JSON text inside the JSON frame, so data is dumped once by itself and once
// more with the frame: an empty object goes out as "data":"{}". An empty channel leaves that field
// out.
std::string message(const std::string& event, const json& data, const std::string& channel = {}) {
  json out{{"event", event}, {"data", data.dump()}};
  if (!channel.empty()) out["channel"] = channel;
  return out.dump();
}

// The key of an upgrade target "/app/<key>?protocol=7&...".
std::string keyOf(const std::string& target) {
  const std::string prefix = "/app/";
  const auto at = target.find(prefix);
  if (at == std::string::npos) return {};
  const auto begin = at + prefix.size();
  // For "/app/test-key?protocol=7", begin is 5 and the "?" is at 13, so 8 characters are taken.
  // With no "?" or "/" after the key, the count is huge and substr stops at the end of the target.
  return target.substr(begin, target.find_first_of("?/", begin) - begin);
}

std::string signature(const std::string& key, const std::string& secret,
                      const std::string& socketId, const std::string& channel) {
  const std::string text = socketId + ":" + channel;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
  std::string hex;
  // Room for two hex digits and the terminating zero. The format pads with a zero, so byte 10
  // becomes "0a" and the 32 bytes of a SHA-256 digest give 64 characters.
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return key + ":" + hex;
}

}  // namespace

PusherTestServer::PusherTestServer() : PusherTestServer(Options{}) {}

// The prefix is a random nine-digit number, from 100000000 to 999999999. The argument has been
// moved from by the time server_ is built, so the later initialisers read options_, which is
// declared first.
PusherTestServer::PusherTestServer(Options options)
    : options_(std::move(options)),
      socketPrefix_(std::to_string(std::random_device{}() % 900'000'000 + 100'000'000)),
      server_(SpeechTestServer::Options{.tls = options_.tls, .port = options_.port}) {
  server_.setScriptFactory(
      [this](std::size_t index, const std::string& target) { return scriptFor(index, target); });
}

// Numbered from one: connection 0 of a server with prefix 123456789 is "123456789.1".
std::string PusherTestServer::socketId(std::size_t index) const {
  return socketPrefix_ + "." + std::to_string(index + 1);
}

std::string PusherTestServer::sign(const std::string& socketId, const std::string& channel) const {
  return sign(options_, socketId, channel);
}

std::string PusherTestServer::sign(const Options& options, const std::string& socketId,
                                   const std::string& channel) {
  return signature(options.key, options.secret, socketId, channel);
}

// A public channel passes whatever auth says. For the others the signature covers this
// connection's socket id, so one made for another connection does not match.
bool PusherTestServer::validSignature(std::size_t index, const std::string& channel,
                                      const std::string& auth) const {
  return !isPrivate(channel) || auth == sign(socketId(index), channel);
}

// The key is checked before the closing flag, so a wrong key gets 4001 even while the server is
// closing. Both refusals complete the upgrade first and then send an error frame and a close; they
// set no respond function, so nothing the client sends is answered.
ConnectionScript PusherTestServer::scriptFor(std::size_t index, const std::string& target) const {
  ConnectionScript script;
  if (keyOf(target) != options_.key) {
    script.steps.emplace_back(step::SendText{message(
        "pusher:error",
        json{{"code", 4001}, {"message", "App key " + keyOf(target) + " does not exist."}})});
    script.steps.emplace_back(step::Close{4001, "unknown application key"});
    return script;
  }
  bool closing = false;
  {
    std::lock_guard lock(shared_->mutex);
    closing = shared_->closing;
  }
  if (closing) {
    script.steps.emplace_back(step::SendText{message(
        "pusher:error",
        json{{"code", 4200}, {"message", "Server is closing. Please reconnect shortly."}})});
    script.steps.emplace_back(step::Close{4200, "closing"});
    return script;
  }
  const std::string id = socketId(index);
  const json greeting{{"socket_id", id}, {"activity_timeout", options_.activityTimeoutSeconds}};
  script.steps.emplace_back(step::SendText{
      options_.greeting.value_or(message("pusher:connection_established", greeting))});
  // Runs on the server's network thread for each message received. It holds copies of the options
  // and id and a share of the state, and does not use the PusherTestServer itself.
  script.respond = [shared = shared_, options = options_, index,
                    id](const ReceivedMessage& received) -> std::vector<ServerStep> {
    // With exceptions turned off, malformed text parses to a discarded value, which is not an
    // object, so it is ignored just as binary frames are. An event that is missing or not a string
    // becomes empty and matches none of the cases below.
    const json parsed = json::parse(received.data, nullptr, false);
    if (received.binary || !parsed.is_object()) return {};
    const auto eventField = parsed.find("event");
    const std::string event = eventField != parsed.end() && eventField->is_string()
                                  ? eventField->get<std::string>()
                                  : std::string();
    if (event == "pusher:ping") {
      std::lock_guard lock(shared->mutex);
      if (!shared->answerPings) return {};
      return {step::SendText{message("pusher:pong", json::object())}};
    }
    const json data = pusher::dataOf(parsed);
    // Gives an empty string when the object is not one, the key is missing or its value is not a
    // string, so a subscription without auth fails the signature check instead of throwing.
    const auto textOf = [&](const json& object, const char* key) {
      const auto it = object.is_object() ? object.find(key) : object.end();
      return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // A client event names its channel beside the event, not inside data, so it is read from the
    // outer object.
    if (event.rfind("client-", 0) == 0) {
      return {step::SendText{message(
          "pusher:error",
          json{{"code", 4301}, {"message", "The app does not have client messaging enabled."}},
          textOf(parsed, "channel"))}};
    }
    const std::string channel = textOf(data, "channel");
    if (event == "pusher:unsubscribe") {
      std::lock_guard lock(shared->mutex);
      // Harmless for a channel that was not subscribed: the lookup makes an empty set if need be,
      // and there is nothing to erase. The client gets no answer.
      shared->subscribed[index].erase(channel);
      return {};
    }
    if (event != "pusher:subscribe") return {};
    // A refused subscription returns before it is recorded, so publish() does not reach this
    // connection on that channel.
    if (isPrivate(channel) &&
        textOf(data, "auth") != signature(options.key, options.secret, id, channel)) {
      return {step::SendText{message(
          "pusher:subscription_error",
          json{
              {"type", "AuthError"}, {"error", "The connection is unauthorized."}, {"status", 401}},
          channel)}};
    }
    std::lock_guard lock(shared->mutex);
    // Recorded before the silent check, so a silent channel already receives what publish() sends
    // although the client has had no confirmation. Subscribing twice leaves one entry but is
    // answered twice.
    shared->subscribed[index].insert(channel);
    if (shared->silent.contains(channel)) return {};
    return {
        step::SendText{message("pusher_internal:subscription_succeeded", json::object(), channel)}};
  };
  return script;
}

void PusherTestServer::setSilent(std::set<std::string> channels) {
  std::lock_guard lock(shared_->mutex);
  shared_->silent = std::move(channels);
}

void PusherTestServer::setClosing(bool closing) {
  std::lock_guard lock(shared_->mutex);
  shared_->closing = closing;
}

void PusherTestServer::setAnswerPings(bool answer) {
  std::lock_guard lock(shared_->mutex);
  shared_->answerPings = answer;
}

// Data goes out as the string it is, not dumped again as message() would do, so the caller passes
// text that is already serialised. Whether the connection is subscribed is not checked.
void PusherTestServer::trigger(std::size_t connection, const std::string& channel,
                               const std::string& event, const std::string& data) {
  const json out{{"event", event}, {"channel", channel}, {"data", data}};
  server_.perform(connection, step::SendText{out.dump()});
}

std::size_t PusherTestServer::publish(const std::string& channel, const std::string& event,
                                      const std::string& data) {
  // The targets are copied out so that the mutex is free while frames are queued. The result
  // counts recorded subscriptions, not deliveries.
  std::vector<std::size_t> targets;
  {
    std::lock_guard lock(shared_->mutex);
    for (const auto& [index, channels] : shared_->subscribed) {
      if (channels.contains(channel)) targets.push_back(index);
    }
  }
  // A connection that has ended meanwhile ignores it.
  for (const auto index : targets) trigger(index, channel, event, data);
  return targets.size();
}

// Sends the same frame a normal subscription gets. It changes no state, because a silent
// subscription was recorded when it arrived.
void PusherTestServer::acknowledge(std::size_t connection, const std::string& channel) {
  server_.perform(connection, step::SendText{message("pusher_internal:subscription_succeeded",
                                                     json::object(), channel)});
}

void PusherTestServer::send(std::size_t connection, const std::string& text) {
  server_.perform(connection, step::SendText{text});
}

void PusherTestServer::ping(std::size_t connection) {
  server_.perform(connection, step::SendText{message("pusher:ping", json::object())});
}

// Queued like any other step, so frames queued earlier go out first; steps queued after it do not
// run.
void PusherTestServer::close(std::size_t connection, std::uint16_t code) {
  server_.perform(connection, step::Close{code, "closing"});
}

void PusherTestServer::drop(std::size_t connection) { server_.perform(connection, step::Drop{}); }

// Keeps the order of arrival and repeats. Binary and malformed messages are skipped, and an object
// without an event adds an empty name.
std::vector<std::string> PusherTestServer::events(const ConnectionRecord& record) {
  std::vector<std::string> names;
  for (const auto& received : record.messages) {
    const json parsed = json::parse(received.data, nullptr, false);
    if (!received.binary && parsed.is_object()) names.push_back(parsed.value("event", ""));
  }
  return names;
}

// Worked out again from the recorded messages, not from the current subscriptions, so a channel
// stays listed after an unsubscribe and appears twice if subscribed twice.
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
        // The connection may not have been accepted yet, so its record must exist before it is
        // read. The predicate runs again after each change to the records, and a timeout gives
        // false unless it holds by then.
        if (records.size() <= index) return false;
        std::size_t seen = 0;
        for (const auto& name : events(records[index])) seen += name == event ? 1 : 0;
        return seen >= count;
      },
      timeout);
}

}  // namespace quor::test
