#pragma once

// The speech-stream tickets the backend stand-in issued: each one opens one stream, once, before
// it expires. Shared by both stand-ins, which run on different threads.

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace quor::stack {

class TicketBook {
 public:
  using Clock = std::chrono::system_clock;
  static constexpr std::chrono::minutes kLifetime{5};

  struct Ticket {
    std::string value;
    Clock::time_point expiresAt;
  };

  Ticket issue(const std::string& sessionId);
  // True for an issued ticket not used before and not expired; it is then used up.
  bool redeem(const std::string& ticket);

 private:
  std::mutex mutex_;
  std::map<std::string, Clock::time_point> open_;
};

// Random lower-case hex of `bytes` bytes.
std::string randomHex(int bytes);

}  // namespace quor::stack
