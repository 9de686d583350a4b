#pragma once

// A Pusher-protocol (version 7) channel server on loopback, over wss with a certificate made at
// start-up (or plain ws). As a real server does, it refuses another application's key (4001),
// greets each connection with a socket id of its own, checks private-channel signatures
// (HMAC-SHA256 of "<socket id>:<channel>" with the application's secret) and refuses a bad one with
// a subscription error naming the channel, refuses client events (4301: they are off), answers
// pings, and lets its owner publish events, acknowledge late, close or drop.

#include "tools/loopback-servers/speech_test_server.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quor::test {

class PusherTestServer {
 public:
  struct Options {
    std::string key = "test-key";
    std::string secret = "test-secret";
    int activityTimeoutSeconds = 120;
    // The handshake's text as sent, in place of the well-formed one.
    std::optional<std::string> greeting{};
    bool tls = true;
    // 0: one the system chooses. A port that cannot be bound throws boost::system::system_error.
    std::uint16_t port = 0;
  };

  PusherTestServer();
  explicit PusherTestServer(Options options);

  std::uint16_t port() const { return server_.port(); }
  std::string certificatePem() const { return server_.certificatePem(); }
  const Options& options() const { return options_; }

  // The socket id the server gives connection `index`; no two connections share one.
  std::string socketId(std::size_t index) const;
  // The signature the server accepts for that socket and channel: "<key>:<hex hmac>".
  std::string sign(const std::string& socketId, const std::string& channel) const;
  // The same from the application's key and secret alone, for signers that may outlive a server.
  static std::string sign(const Options& options, const std::string& socketId,
                          const std::string& channel);

  // Subscriptions of these channels are checked but never answered (until acknowledge()).
  void setSilent(std::set<std::string> channels);
  // Whether pusher:ping is answered.
  void setAnswerPings(bool answer);
  // While on, every new connection is told to come back at once (4200), as a server that stops
  // gracefully answers.
  void setClosing(bool closing);

  void trigger(std::size_t connection, const std::string& channel, const std::string& event,
               const std::string& data);
  // To every connection subscribed to the channel now; how many that was.
  std::size_t publish(const std::string& channel, const std::string& event,
                      const std::string& data);
  void acknowledge(std::size_t connection, const std::string& channel);
  // One text frame exactly as given.
  void send(std::size_t connection, const std::string& text);
  void ping(std::size_t connection);
  void close(std::size_t connection, std::uint16_t code);
  void drop(std::size_t connection);

  std::size_t connectionCount() const { return server_.connectionCount(); }
  ConnectionRecord connection(std::size_t index) const { return server_.connection(index); }

  // What the client sent on a connection, by event name; and the channels whose subscription
  // carried a valid signature (or needed none).
  static std::vector<std::string> events(const ConnectionRecord& record);
  std::vector<std::string> acceptedSubscriptions(std::size_t index) const;

  bool waitFor(const std::function<bool(const std::vector<ConnectionRecord>&)>& pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    return server_.waitFor(pred, timeout);
  }
  // Until connection `index` has sent an event of that name `count` times.
  bool waitForEvent(std::size_t index, const std::string& event, std::size_t count = 1,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool waitForEnd(std::size_t index,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    return server_.waitForEnd(index, timeout);
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::set<std::string> silent;
    bool answerPings = true;
    bool closing = false;
    std::map<std::size_t, std::set<std::string>> subscribed;  // by connection
  };

  ConnectionScript scriptFor(std::size_t index, const std::string& target) const;
  bool validSignature(std::size_t index, const std::string& channel, const std::string& auth) const;

  Options options_;
  std::string socketPrefix_;  // this server's own, so ids of another run never match
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  SpeechTestServer server_;
};

}  // namespace quor::test
