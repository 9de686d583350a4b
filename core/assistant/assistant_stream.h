#pragma once

// The assistant's reply stream: answers come back not in the question's response but piece by
// piece on the user's private channel. This is what the stream hands out (events tagged with the
// request they answer, and the connection's states), how subscribing fails, and the interface
// every implementation offers.
//
//   auto subscribing = stream->ensureSubscribed(uid, 15s);
//   if (auto subscribed = co_await std::move(subscribing); !subscribed) { /* .error() */ }
//   auto handing = stream->events();
//   AssistantStreamEvents events = co_await std::move(handing);
//   while (auto event = co_await events.next(token)) { ... }

#include "core/async/async_stream.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <chrono>
#include <expected>
#include <variant>

namespace quor {

// One event of the reply stream. The stream does not match events to questions; whoever asked
// does, by request id.
struct AssistantStreamEvent {
  // A new piece of the answer and the whole answer so far.
  struct Delta {
    QString requestId;
    QString delta;
    QString accumulated;
    bool operator==(const Delta&) const = default;
  };
  // The answer is complete.
  struct Done {
    QString requestId;
    bool operator==(const Done&) const = default;
  };
  // The answer failed with the server's error code.
  struct Error {
    QString requestId;
    QString code;
    bool operator==(const Error&) const = default;
  };

  std::variant<Delta, Done, Error> value;

  const QString& requestId() const;

  bool operator==(const AssistantStreamEvent&) const = default;
};

enum class AssistantStreamState { disconnected, connecting, connected, reconnecting };

// The case name, as the log writes it ("connected").
QString logName(AssistantStreamState state);

enum class AssistantStreamFailure {
  // The user's private channel cannot be subscribed: refused, timed out, or the user id is not
  // acceptable as a channel name.
  channelUnavailable,
  // No reply-stream service is configured in this build.
  notConfigured,
};

// The case name ("notConfigured").
QString toString(AssistantStreamFailure failure);

using AssistantStreamEvents = AsyncStream<AssistantStreamEvent>;
using AssistantStreamStates = AsyncStream<AssistantStreamState>;

// Implementations are shared objects whose operations are awaited on the GUI thread; they run
// one at a time on the implementation's own side.
class AssistantStreaming {
 public:
  virtual ~AssistantStreaming() = default;

  // Returns once the user's private reply channel is subscribed; fails with
  // AssistantStreamFailure, and nothing else, when that cannot happen within `timeout`.
  virtual QCoro::Task<std::expected<void, AssistantStreamFailure>> ensureSubscribed(
      QString uid, std::chrono::milliseconds timeout) = 0;
  // The events of every subscribed channel, unbounded, for one reader.
  virtual QCoro::Task<AssistantStreamEvents> events() = 0;
  // The connection's state changes, unbounded, for one reader.
  virtual QCoro::Task<AssistantStreamStates> states() = 0;
  // Leaves the channel and closes the connection; returns when that is done. Never fails.
  virtual QCoro::Task<void> disconnect() = 0;
};

}  // namespace quor
