#pragma once

// The speech service on loopback (plain ws): it checks each stream's start message and ticket,
// then answers the audio it receives with the frames of a recorded conversation, paced by that
// audio, and with those of its translations that the start message asks for. The end of audio (an
// empty text message) finalizes and finishes the stream; a finalize message makes the pending
// tokens final.

#include "tools/loopback-servers/speech_test_server.h"
#include "tools/quor-local-stack/recorded_conversation.h"
#include "tools/quor-local-stack/ticket_book.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quor::stack {

// Close codes and error frames the way the proxy and the service give them.
inline constexpr std::uint16_t kInvalidTicketClose = 4000;
inline constexpr int kBadRequestError = 400;

// One stream's side of the conversation; a responder of the loopback speech server.
class SpeechSession {
 public:
  // `note` hears one line per stream event (start, refusal, end), on the server's thread.
  using Note = std::function<void(const std::string&)>;
  SpeechSession(std::shared_ptr<TicketBook> tickets, RecordedConversation conversation,
                Note note = {});

  std::vector<test::ServerStep> operator()(const test::ReceivedMessage& message);

  // The audio heard so far on this stream, in milliseconds.
  std::int64_t audioMs() const;

 private:
  std::vector<test::ServerStep> start(const std::string& text);
  std::vector<test::ServerStep> refuse(const std::string& message);
  std::vector<test::ServerStep> frames(std::vector<std::string> texts);

  enum class State { awaitingStart, streaming, ended };

  std::shared_ptr<TicketBook> tickets_;
  RecordedConversation conversation_;
  Note note_;
  State state_ = State::awaitingStart;
  std::int64_t audioBytes_ = 0;
  std::int64_t bytesPerSecond_ = 32000;
};

class SpeechStandIn {
 public:
  // port 0: one the system chooses. Throws when the port cannot be bound.
  SpeechStandIn(std::shared_ptr<TicketBook> tickets, RecordedConversation conversation,
                std::uint16_t port = 0, SpeechSession::Note note = {});

  // ws://127.0.0.1:<port>/ws
  std::string url() const { return server_.url("/ws"); }
  const test::SpeechTestServer& server() const { return server_; }

 private:
  test::SpeechTestServer server_;
};

}  // namespace quor::stack
