#pragma once

// The reply stream's five needs of the channel server (connect, disconnect, subscribe,
// unsubscribe and a stream of what happens), and the live implementation over our Pusher
// client. The record's functions are safe to call from any thread.

#include "core/assistant/assistant_stream.h"
#include "core/async/async_stream.h"
#include "core/config/app_environment.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>

#include <array>
#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <variant>

namespace quor {

// The backend's signature for one private-channel subscription.
struct ReverbAuthorization {
  QString auth;
  bool operator==(const ReverbAuthorization&) const = default;
};

// Asks the backend to authorise (socket id, channel name); the error text is for the log only.
using ReverbAuthorize = std::function<QCoro::Task<std::expected<ReverbAuthorization, QString>>(
    QString socketId, QString channelName)>;

struct ReverbSignal {
  struct State {
    AssistantStreamState state;
    bool operator==(const State&) const = default;
  };
  struct Subscribed {
    QString channel;
    bool operator==(const Subscribed&) const = default;
  };
  struct SubscriptionFailed {
    QString channel;
    bool operator==(const SubscriptionFailed&) const = default;
  };
  struct Event {
    QString channel;
    QString name;
    QByteArray payload;  // the event's data text in UTF-8
    bool operator==(const Event&) const = default;
  };

  std::variant<State, Subscribed, SubscriptionFailed, Event> value;
  bool operator==(const ReverbSignal&) const = default;
};

using ReverbSignals = AsyncStream<ReverbSignal>;

enum class ReverbEventName { textDelta, streamDone, streamError };

inline constexpr std::array kAllReverbEventNames{
    ReverbEventName::textDelta, ReverbEventName::streamDone, ReverbEventName::streamError};

// "AssistantTextDelta", "AssistantStreamDone", "AssistantStreamError".
QString toString(ReverbEventName name);
// The case whose text is exactly `text`.
std::optional<ReverbEventName> reverbEventNameFrom(QStringView text);

// Knobs of the live client that the product leaves at their defaults; tests turn them.
struct ReverbClientTuning {
  QByteArray extraCaPem;  // a test server's own certificate authority
  std::optional<std::chrono::milliseconds> activityTimeout;
  std::chrono::milliseconds pongTimeout{30'000};
  std::chrono::milliseconds reconnectDelay{1'000};
};

struct ReverbClient {
  std::function<QCoro::Task<void>(ReverbAuthorize)> connect;
  std::function<QCoro::Task<void>()> disconnect;
  std::function<QCoro::Task<void>(QString)> subscribe;
  std::function<QCoro::Task<void>(QString)> unsubscribe;
  // Each call replaces the stream that signals go to; the earlier one just gets no more.
  // (Not "signals": Qt takes that word.)
  std::function<ReverbSignals()> signalStream;

  // Over a Pusher-protocol client with automatic reconnection, over TLS except to a loopback
  // host. The authorisation
  // function runs on the thread that calls this (it must run an event loop).
  static ReverbClient live(ReverbSettings settings, ReverbClientTuning tuning = {});
};

}  // namespace quor
