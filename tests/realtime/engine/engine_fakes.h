/*
 * Hand-driven doubles that record what the engine asks of them and let a test decide when each
 * answer comes. Starting a source, asking for a credential and connecting all note the call first,
 * then wait at an optional gate, then look for a set failure, and succeed last, so a test can see
 * a request that is still pending. Each stream has a read end for the engine and a continuation
 * kept by the fake, through which the test pushes events or ends it. The log collects the engine's
 * updates in a task of its own while the test pumps the event loop.
 */
#pragma once

// Stand-ins for the engine's outside world: a source the test feeds, a credential provider that
// counts what it hands out, and a channel whose streams the test drives. All live on the test's
// thread.

#include "QuorRealtime/engine/live_session_engine.h"
#include "core/async/async_stream.h"
#include "core/async/task.h"
#include "core/session/audio_source.h"
#include "core/session/session_types.h"
#include "tests/support/event_loop.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace quor::testing {

// A one-shot gate the fakes' coroutines wait on until the test opens it.
class Gate {
 public:
  // The flag goes up before the waiters are released, so a wait() that begins from then on returns
  // at once.
  void open() {
    opened_ = true;
    for (auto& waiter : waiters_) waiter.finish();
    waiters_.clear();
  }
  QCoro::Task<void> wait() {
    if (opened_) co_return;
    // Each waiter gets its own stream, which carries no value: next() returns because open()
    // finishes it.
    auto [stream, continuation] = AsyncStream<std::monostate>::make();
    waiters_.push_back(continuation);
    co_await stream.next();
  }

 private:
  bool opened_ = false;
  std::vector<AsyncStream<std::monostate>::Continuation> waiters_;
};

class FakeSource final : public AudioSource {
 public:
  // Stays set, so each start() is refused until the test clears it. The failure queues of the
  // other fakes are used up one by one instead.
  std::optional<AudioError> refusal;
  int starts = 0;
  int stops = 0;
  // Set once start() is past its gate and refusal, so it stays false while a start is held.
  bool running = false;
  // Whether start() was ever called while the source ran already.
  bool startedTwice = false;
  // While set, start() waits until the gate opens.
  std::shared_ptr<Gate> hold;

  AudioSourceKind kind() const override { return AudioSourceKind::microphone; }

  QCoro::Task<std::expected<AudioEventStream, AudioError>> start() override {
    ++starts;
    if (running) startedTwice = true;
    // The local copy keeps the gate alive through the wait, even if the test replaces hold
    // meanwhile.
    if (auto gate = hold) co_await gate->wait();
    if (refusal) co_return std::unexpected(*refusal);
    // Each successful start makes a new stream, and push() writes to the latest one.
    auto [stream, continuation] = AudioEventStream::make();
    continuation_ = continuation;
    running = true;
    co_return std::move(stream);
  }

  QCoro::Task<void> stop() override {
    ++stops;
    running = false;
    continuation_.finish();
    co_return;
  }

  void push(AudioEvent event) { continuation_.yield(std::move(event)); }
  void chunk(char tag, float rms = 0.5f) {
    push(AudioEvent{AudioEvent::Chunk{AudioChunk{QByteArray(4, tag), rms, 100}}});
  }

 private:
  AudioEventStream::Continuation continuation_;
};

class FakeCredentials final : public SessionCredentialProviding {
 public:
  // Failures handed out before (in place of) the next credentials, in order.
  std::deque<CredentialError> failures;
  std::vector<SessionRequest> asked;
  // While set, every request waits until the gate opens.
  std::shared_ptr<Gate> hold;

  QCoro::Task<std::expected<SessionCredential, CredentialError>> credential(
      SessionRequest request) override {
    asked.push_back(request);
    // Taken before the wait, so numbers follow the order of asking, not of answering. A request
    // that fails uses up its number too: after one failure the next credential is ticket-2.
    const int number = static_cast<int>(asked.size());
    if (auto gate = hold) co_await gate->wait();
    // Read after the wait, so a failure queued while requests are held goes to the first one that
    // resumes.
    if (!failures.empty()) {
      auto error = failures.front();
      failures.pop_front();
      co_return std::unexpected(error);
    }
    SessionCredential credential;
    credential.endpoint = QUrl(QStringLiteral("wss://speech.test/ws"));
    credential.ticket = QStringLiteral("ticket-%1").arg(number);
    credential.serverSessionId = QStringLiteral("server-%1").arg(number);
    co_return credential;
  }
};

class FakeConnection final : public ChannelConnection {
 public:
  FakeConnection() {
    auto [stream, continuation] = AsyncStream<ChannelEvent>::make();
    events_ = std::move(stream);
    continuation_ = continuation;
  }

  std::vector<QByteArray> audio;
  std::vector<ControlMessage> controls;
  int endAudioCalls = 0;
  bool closed = false;

  // Lends out a member by reference, so the connection has to outlive whoever reads from it.
  AsyncStream<ChannelEvent>& events() override { return events_; }
  QCoro::Task<ChannelSendResult> sendAudio(QByteArray pcm) override {
    audio.push_back(pcm);
    co_return ChannelSendResult{};
  }
  QCoro::Task<ChannelSendResult> sendControl(ControlMessage message) override {
    controls.push_back(message);
    co_return ChannelSendResult{};
  }
  // Counts the call and leaves the stream open; the test decides when and how the connection
  // answers.
  QCoro::Task<ChannelSendResult> endAudio() override {
    ++endAudioCalls;
    co_return ChannelSendResult{};
  }
  // The one place that sets closed. finish(), closeWith() and end() end the stream without it, so
  // the flag shows whether close() was called.
  void close() override {
    closed = true;
    continuation_.finish();
  }

  void push(ChannelEvent event) { continuation_.yield(std::move(event)); }
  void tokens(QList<TranscriptToken> tokens) { push(ChannelEvent{ChannelEvent::Tokens{tokens}}); }
  void finish() {
    push(ChannelEvent{ChannelEvent::Finished{}});
    push(ChannelEvent{ChannelEvent::Closed{CloseReason::finished}});
    continuation_.finish();
  }
  void closeWith(CloseReason reason) {
    push(ChannelEvent{ChannelEvent::Closed{reason}});
    continuation_.finish();
  }
  // The stream ends without a word.
  void end() { continuation_.finish(); }

 private:
  AsyncStream<ChannelEvent> events_;
  AsyncStream<ChannelEvent>::Continuation continuation_;
};

class FakeChannel final : public TranslationChannel {
 public:
  // One entry for each connect(), failed ones included. connections holds just those that opened,
  // so its indexes fall behind after a failure.
  std::vector<SessionCredential> credentials;
  std::vector<SessionRequest> requests;
  std::vector<std::shared_ptr<FakeConnection>> connections;
  // Reasons for the next connects to fail with, in order.
  std::deque<CloseReason> failures;
  std::shared_ptr<Gate> hold;

  QCoro::Task<std::expected<OpenedConnection, ChannelError>> connect(
      SessionRequest request, SessionCredential credential) override {
    requests.push_back(request);
    credentials.push_back(credential);
    if (auto gate = hold) co_await gate->wait();
    if (!failures.empty()) {
      auto reason = failures.front();
      failures.pop_front();
      co_return std::unexpected(ChannelError::connectFailed(reason));
    }
    auto connection = std::make_shared<FakeConnection>();
    connections.push_back(connection);
    co_return OpenedConnection{connection};
  }

  // Needs at least one opened connection, since back() on an empty vector is undefined.
  FakeConnection& last() { return *connections.back(); }
};

// Ticks that come only when the test says so.
class TestTicks {
 public:
  // The returned maker captures this, so it must not be called after this object is gone. tick()
  // reaches the stream made last.
  LiveSessionEngine::MakeTicks factory() {
    return [this] {
      auto [stream, continuation] = AsyncStream<LiveSessionEngine::Tick>::make();
      continuation_ = continuation;
      return std::move(stream);
    };
  }
  void tick() { continuation_.yield(LiveSessionEngine::Tick{}); }

 private:
  AsyncStream<LiveSessionEngine::Tick>::Continuation continuation_;
};

// Everything the engine reports, in order.
class UpdateLog {
 public:
  explicit UpdateLog(AsyncStream<SessionUpdate>& updates)
      : task_(TaskHandle::start([updates = &updates, seen = seen_](CancellationToken token) {
          return read(updates, seen, std::move(token));
        })) {}

  const std::vector<SessionUpdate>& all() const { return *seen_; }
  std::vector<SessionState> states() const {
    std::vector<SessionState> out;
    for (const auto& u : *seen_) {
      if (auto* s = std::get_if<SessionUpdate::State>(&u.value)) out.push_back(s->state);
    }
    return out;
  }
  template <typename Case>
  std::vector<Case> of() const {
    std::vector<Case> out;
    for (const auto& u : *seen_) {
      if (auto* c = std::get_if<Case>(&u.value)) out.push_back(*c);
    }
    return out;
  }
  // Skips other kinds of update, so a level or a commit after the last state does not hide it.
  std::optional<SessionState> lastState() const {
    auto s = states();
    if (s.empty()) return std::nullopt;
    return s.back();
  }
  // Compares the last state alone: one passed through between two checks is missed, and one left
  // over from before is accepted.
  bool waitForState(const SessionState& state) const {
    return pumpUntil([&] { return lastState() == state; });
  }

 private:
  // Static, with its arguments copied into the coroutine frame, so the reader depends neither on
  // the log object nor on the lambda that started it.
  static QCoro::Task<void> read(AsyncStream<SessionUpdate>* updates,
                                std::shared_ptr<std::vector<SessionUpdate>> seen,
                                CancellationToken token) {
    while (auto update = co_await updates->next(token)) seen->push_back(std::move(*update));
  }

  // Declared before task_, whose initialiser copies it.
  std::shared_ptr<std::vector<SessionUpdate>> seen_ =
      std::make_shared<std::vector<SessionUpdate>>();
  TaskHandle task_;
};

}  // namespace quor::testing
