#pragma once

// A stand-in for the speech service on loopback: plain ws or wss with a certificate made at
// start-up. It records what each client sends and answers each connection from a script.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quor::test {

// One step of a connection's script; steps run in order once the upgrade has been accepted.
namespace step {
struct SendText {
  std::string text{};
};
struct SendBinary {
  std::string data{};
};
// Waits until the connection has received this many messages (text and binary together).
struct AwaitMessages {
  std::size_t count = 1;
};
// Waits until a text message with exactly this content has been received (at any time before).
struct AwaitText {
  std::string text{};
};
struct Pause {
  std::chrono::milliseconds duration{0};
};
// A close frame with this code; the script ends.
struct Close {
  std::uint16_t code = 1000;
  std::string reason{};
};
// Drops TCP without a close frame; the script ends.
struct Drop {};
}  // namespace step

using ServerStep = std::variant<step::SendText, step::SendBinary, step::AwaitMessages,
                                step::AwaitText, step::Pause, step::Close, step::Drop>;

struct ReceivedMessage;

struct ConnectionScript {
  // Answer the upgrade with this HTTP status instead of accepting it.
  std::optional<int> refuseStatus{};
  // After the last step the server stays silent and keeps reading until the client goes.
  std::vector<ServerStep> steps{};
  // Called on the server's thread with every message the connection receives; the steps it
  // returns are appended to the script. Every connection gets its own
  // copy, so a responder may keep the state of its connection.
  std::function<std::vector<ServerStep>(const ReceivedMessage&)> respond{};
};

// Texts of service frames, for scripts.
struct FrameToken {
  std::string text{};
  bool isFinal = false;
  std::optional<std::string> translationStatus{};
  std::optional<std::string> language{};
  std::optional<std::string> speaker{};
  std::optional<std::int64_t> startMs{};
  std::optional<std::int64_t> endMs{};
};
std::string tokenFrame(const std::vector<FrameToken>& tokens, bool finished = false);
std::string finishedFrame();
std::string errorFrame(int code, const std::string& type, const std::string& message);

struct ReceivedMessage {
  bool binary = false;
  std::string data{};
  bool operator==(const ReceivedMessage&) const = default;
};

// What the server saw on one connection.
struct ConnectionRecord {
  std::string target;  // path and query of the upgrade request
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<int> refusedWith;
  std::vector<ReceivedMessage> messages;  // in arrival order
  std::optional<int> closeCode;           // the code of the client's close frame, if one came
  bool ended = false;                     // the connection is gone

  std::optional<std::string> header(const std::string& name) const;  // case-insensitive
  std::optional<std::string> startMessage() const;                   // the first text message
  std::vector<std::string> audioFrames() const;                      // binary messages
  std::vector<std::string> controlMessages() const;  // text messages after the first
};

class SpeechTestServer {
 public:
  struct Options {
    bool tls = false;
    // Names the certificate is valid for.
    std::vector<std::string> certificateNames{"localhost", "127.0.0.1"};
    // 0: one the system chooses. A port that cannot be bound throws boost::system::system_error.
    std::uint16_t port = 0;
    // False: binary messages are recorded without their bytes (a long-running server).
    bool keepAudio = true;
  };

  SpeechTestServer();
  explicit SpeechTestServer(Options options);
  ~SpeechTestServer();
  SpeechTestServer(const SpeechTestServer&) = delete;
  SpeechTestServer& operator=(const SpeechTestServer&) = delete;

  std::uint16_t port() const;
  // "ws://127.0.0.1:<port><resource>" or "wss://localhost:<port><resource>".
  std::string url(const std::string& resource = "/") const;
  // The certificate to trust as the client's extra certificate authority (wss only).
  std::string certificatePem() const;

  // Connection i follows scripts[min(i, size - 1)]; with none, connections are accepted and
  // left silent.
  void setScripts(std::vector<ConnectionScript> scripts);
  void setScript(ConnectionScript script) { setScripts({std::move(script)}); }
  // Makes each connection's script from its index and the target of its upgrade request, in
  // place of the scripts above.
  using ScriptFactory = std::function<ConnectionScript(std::size_t index, const std::string&)>;
  void setScriptFactory(ScriptFactory factory);

  // Appends a step to a live connection's script; it runs once the steps before it have.
  // Ignored for a connection that has ended or was refused.
  void perform(std::size_t connection, ServerStep step);

  std::size_t connectionCount() const;
  ConnectionRecord connection(std::size_t index) const;
  std::vector<ConnectionRecord> connections() const;

  // Waits until pred holds for the records seen so far; false on time-out.
  bool waitFor(const std::function<bool(const std::vector<ConnectionRecord>&)>& pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool waitForMessages(std::size_t index, std::size_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool waitForEnd(std::size_t index,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  class Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace quor::test
