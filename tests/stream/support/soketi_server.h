#pragma once

// soketi, a third-party Pusher-protocol channel server (npm, installed by scripts/setup into
// tests/support/channel-peers), run on loopback ports of its own for one test: started, stopped
// gracefully (SIGTERM: it tells every connection to come back shortly, then ends) or killed, and
// started again on the same ports. Events are published through its HTTP API, signed with the
// application's secret as a backend does.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace quor::test {

class SoketiServer {
 public:
  static constexpr char kAppId[] = "quor-test";
  static constexpr char kKey[] = "quorkey";
  static constexpr char kSecret[] = "quorsecret";

  // Throws std::runtime_error when soketi is not installed or does not come up.
  SoketiServer();
  ~SoketiServer();
  SoketiServer(const SoketiServer&) = delete;
  SoketiServer& operator=(const SoketiServer&) = delete;

  std::uint16_t port() const { return port_; }

  void start();
  // SIGTERM, and waits until it has ended.
  void stopGracefully();
  void kill();

  // "<key>:<hex hmac>" for (socket id, channel).
  static std::string sign(const std::string& socketId, const std::string& channel);

  // One event through the HTTP API; the HTTP status (0: no answer).
  int publish(const std::string& channel, const std::string& event, const std::string& data);

  // Its output so far, for a failure's message.
  QByteArray output();

 private:
  void waitUntilListening(std::chrono::milliseconds limit);

  QTemporaryDir dir_;
  std::uint16_t port_ = 0;
  std::unique_ptr<QProcess> process_;
  QByteArray output_;
};

}  // namespace quor::test
