/*
 * Wraps the channel protocol's client in a set of plain functions that all share one bridge
 * object. Requests go in through the bridge and return at once; their outcomes come back later on
 * the client's thread as delegate and event callbacks, which the bridge turns into signals on a
 * single stream. Authorisation requests travel the other way, to the thread on which the bridge
 * was built. Since several threads meet here, one lock guards the bridge's changing fields, and it
 * is released before any call on the client or the signal stream.
 */
#include "stream/reverb_client.h"

#include "core/async/resume.h"
#include "core/async/task.h"
#include "stream/pusher/pusher_client.h"

#include <memory>
#include <mutex>
#include <set>

namespace quor {

namespace {

// Carries the client's completion into the task that answers it.
struct CompletionBox {
  pusher::AuthCompletion handler;
};

QCoro::Task<void> answerAuthorization(ReverbAuthorize authorize, QString socketId,
                                      QString channelName, std::shared_ptr<CompletionBox> box) {
  std::optional<pusher::AuthAnswer> answer;
  try {
    auto asking = authorize(std::move(socketId), std::move(channelName));
    auto result = co_await std::move(asking);
    if (result) answer = pusher::AuthAnswer{result->auth, std::nullopt, std::nullopt};
  } catch (...) {
    answer.reset();
  }
  // Reached on every path, also after an exception, so the client is never left without an answer;
  // none means the subscription is not authorised.
  box->handler(std::move(answer));
}

// Hands the client's authorisation requests to the application's function, on the thread the
// function belongs to.
class SDKAuthorizer final : public pusher::Authorizer {
 public:
  SDKAuthorizer(ReverbAuthorize authorize, detail::JobReceiver* target)
      : authorize_(std::move(authorize)), target_(target) {}

  // Called on the client's thread and only posts a job, so that thread does not wait for the
  // application to answer.
  void fetchAuth(QString socketId, QString channelName,
                 pusher::AuthCompletion completion) override {
    auto box = std::make_shared<CompletionBox>(CompletionBox{std::move(completion)});
    detail::postJob(target_, [authorize = authorize_, socketId = std::move(socketId),
                              channelName = std::move(channelName), box] {
      // The task holds what it needs; nobody waits for its handle.
      auto task = TaskHandle::start(
          [authorize, socketId, channelName, box](CancellationToken) -> QCoro::Task<void> {
            return answerAuthorization(authorize, socketId, channelName, box);
          });
      (void)task;
    });
  }

 private:
  const ReverbAuthorize authorize_;
  detail::JobReceiver* const target_;
};

AssistantStreamState mapState(pusher::ConnectionState state) {
  switch (state) {
    case pusher::ConnectionState::connecting:
      return AssistantStreamState::connecting;
    case pusher::ConnectionState::connected:
      return AssistantStreamState::connected;
    case pusher::ConnectionState::reconnecting:
      return AssistantStreamState::reconnecting;
    // Both become disconnected, so a reader may see that state twice for one shutdown.
    case pusher::ConnectionState::disconnecting:
    case pusher::ConnectionState::disconnected:
      return AssistantStreamState::disconnected;
  }
  return AssistantStreamState::disconnected;
}

class PusherBridge final : public pusher::Delegate,
                           public std::enable_shared_from_this<PusherBridge> {
 public:
  PusherBridge(ReverbSettings settings, ReverbClientTuning tuning)
      : settings_(std::move(settings)),
        tuning_(std::move(tuning)),
        authThread_(detail::currentResumeTarget()) {}

  // When a client is already in place, only its revival is tried and the authorize passed in is
  // not used; the first one stays in force until disconnect.
  void connect(ReverbAuthorize authorize) {
    std::shared_ptr<pusher::Client> existing;
    {
      std::lock_guard lock(lock_);
      signedOut_ = false;
      closed_.reset();
      existing = pusher_;
    }
    if (existing) {
      reviveIfAllowed(*existing);
      return;
    }
    pusher::Options options;
    options.authorizer = std::make_shared<SDKAuthorizer>(std::move(authorize), authThread_);
    options.attemptToReturnJSONObject = true;
    options.autoReconnect = true;
    options.host = settings_.host;
    options.port = settings_.port;
    // TLS everywhere but on this machine, where the local stack serves every service plain.
    options.useTLS = !isLoopbackHost(settings_.host);
    options.activityTimeout = tuning_.activityTimeout;
    options.pongTimeout = tuning_.pongTimeout;
    options.reconnectDelay = tuning_.reconnectDelay;
    WebSocketTransportOptions transport;
    transport.extraCaPem = tuning_.extraCaPem;
    options.transportFactory = beastWebSocketFactory(transport);
    auto client = pusher::Client::make(settings_.key, std::move(options));
    // The bridge owns the client, so the client may refer back only weakly. It is set before
    // connect so that no state change is missed.
    client->setDelegate(weak_from_this());
    {
      std::lock_guard lock(lock_);
      // Another connect got there first: keep its client, never start this one.
      if (pusher_) return;
      pusher_ = client;
    }
    // Started only once pusher_ holds it, as the handling of a refusal looks the client up there.
    client->connect();
  }

  void disconnect() {
    std::shared_ptr<pusher::Client> old;
    {
      std::lock_guard lock(lock_);
      signedOut_ = true;
      old = std::move(pusher_);
      pusher_.reset();
    }
    if (!old) return;
    const auto state = old->state();
    {
      std::lock_guard lock(lock_);
      closed_ = old;
    }
    old->replaceChannels({});
    {
      std::lock_guard lock(lock_);
      // The next client starts with fresh channels; a name left here would count as bound already,
      // and its events would get no handler.
      boundChannels_.clear();
    }
    // Must come before closeWebSocket, which the client treats as a lost connection and could
    // answer by reconnecting.
    old->setMaxReconnectAttempts(0);
    if (state == pusher::ConnectionState::connected) {
      old->disconnect();
    } else if (old->hasWebSocket()) {
      // For a socket that is open or opening outside the connected state. A client waiting between
      // attempts has none; closeLeftoverConnection deals with it if it stirs again.
      old->closeWebSocket(1000);
    }
  }

  void subscribe(const QString& name) {
    std::shared_ptr<pusher::Client> client;
    bool isNew = false;
    {
      std::lock_guard lock(lock_);
      client = pusher_;
      if (!client) return;
      // True only the first time a name is noted. A repeated subscribe gets the same channel back
      // with its handlers, and binding them again would deliver each event twice.
      isNew = boundChannels_.insert(name).second;
    }
    // After the server refused the connection for good, nothing will answer: say so at once.
    // (Checked after noting the channel, so the sweep of the refusal or this check sees it.)
    if (client->refusedWith()) {
      yield(ReverbSignal{ReverbSignal::SubscriptionFailed{name}});
      return;
    }
    reviveIfAllowed(*client);
    auto channel = client->subscribe(name);
    if (!isNew) return;
    for (const auto eventName : kAllReverbEventNames) {
      const QString text = toString(eventName);
      // The callback lives in a channel that the client holds, and the bridge holds the client; a
      // strong reference here would close that circle and keep all three alive.
      channel->bind(text, [weak = weak_from_this(), name, text](const pusher::Event& event) {
        auto bridge = weak.lock();
        if (!bridge) return;
        bridge->yield(ReverbSignal{
            ReverbSignal::Event{name, text, event.data ? event.data->toUtf8() : QByteArray()}});
      });
    }
  }

  void unsubscribe(const QString& name) {
    std::shared_ptr<pusher::Client> client;
    {
      std::lock_guard lock(lock_);
      boundChannels_.erase(name);
      client = pusher_;
    }
    if (!client) return;
    client->unsubscribe(name);
    auto table = client->channels();
    // Takes the channel, with its handlers, out of the client's table. The name has left
    // boundChannels_ too, so a later subscribe gets a new channel and binds it once.
    if (table.erase(name) > 0) client->replaceChannels(std::move(table));
  }

  // Each call replaces the continuation, so only the latest stream receives signals. Those yielded
  // before the first call are dropped.
  ReverbSignals signalStream() {
    auto [stream, continuation] = ReverbSignals::make(StreamBuffering::unbounded());
    std::lock_guard lock(lock_);
    continuation_ = std::move(continuation);
    return std::move(stream);
  }

  void changedConnectionState(pusher::ConnectionState, pusher::ConnectionState now) override {
    // The state goes out first, so a refused connection reads as disconnected and then as one
    // failure for each bound channel.
    yield(ReverbSignal{ReverbSignal::State{mapState(now)}});
    if (now != pusher::ConnectionState::disconnected) {
      closeLeftoverConnection();
      return;
    }
    failSubscriptionsIfRefused();
  }

  void subscribedToChannel(const QString& name) override {
    yield(ReverbSignal{ReverbSignal::Subscribed{name}});
  }

  void failedToSubscribeToChannel(const QString& name, std::optional<int>, const QString&,
                                  const QString&) override {
    yield(ReverbSignal{ReverbSignal::SubscriptionFailed{name}});
  }

 private:
  // Copies the continuation under the lock but yields after releasing it, so a reader that resumes
  // at once can call back into the bridge without a deadlock.
  void yield(ReverbSignal signal) {
    std::optional<ReverbSignals::Continuation> continuation;
    {
      std::lock_guard lock(lock_);
      continuation = continuation_;
    }
    if (continuation) continuation->yield(std::move(signal));
  }

  // A client that stopped without being refused for good (its attempts ran out) may try again
  // when asked; one the server refused stays down until the next connect after disconnect.
  static void reviveIfAllowed(pusher::Client& client) {
    if (client.state() == pusher::ConnectionState::disconnected && !client.refusedWith()) {
      client.connect();
    }
  }

  // The server refused the connection for good: every channel still wanted fails now rather
  // than at the end of its waiter's time-out.
  void failSubscriptionsIfRefused() {
    std::shared_ptr<pusher::Client> client;
    std::set<QString> bound;
    {
      std::lock_guard lock(lock_);
      client = pusher_;
      // Copied, because yield takes the same non-recursive lock and so cannot be called while this
      // one is held.
      bound = boundChannels_;
    }
    if (!client || !client->refusedWith()) return;
    for (const auto& name : bound) yield(ReverbSignal{ReverbSignal::SubscriptionFailed{name}});
  }

  // Keeps a client that disconnect took down from coming back by itself.
  void closeLeftoverConnection() {
    std::shared_ptr<pusher::Client> closed;
    {
      std::lock_guard lock(lock_);
      // connect() clears the flag, so the states of a newly started client pass through here
      // without effect.
      if (!signedOut_) return;
      closed = closed_;
    }
    if (!closed) return;
    closed->setMaxReconnectAttempts(0);
    if (closed->hasWebSocket()) closed->closeWebSocket(1000);
  }

  const ReverbSettings settings_;
  const ReverbClientTuning tuning_;
  detail::JobReceiver* const authThread_;

  std::mutex lock_;
  std::shared_ptr<pusher::Client> pusher_;
  std::optional<ReverbSignals::Continuation> continuation_;
  std::set<QString> boundChannels_;
  bool signedOut_ = false;
  std::shared_ptr<pusher::Client> closed_;
};

// A task with nothing to wait for. Its end means the request was handed over, not that it
// succeeded; that is told by the signals.
QCoro::Task<void> finished() { co_return; }

}  // namespace

QString toString(ReverbEventName name) {
  switch (name) {
    case ReverbEventName::textDelta:
      return QStringLiteral("AssistantTextDelta");
    case ReverbEventName::streamDone:
      return QStringLiteral("AssistantStreamDone");
    case ReverbEventName::streamError:
      return QStringLiteral("AssistantStreamError");
  }
  return {};
}

// Goes through toString so that the names bound and the names recognised cannot drift apart. The
// match is exact and case-sensitive: "AssistantTextDelta" is found, "assistanttextdelta" gives
// none.
std::optional<ReverbEventName> reverbEventNameFrom(QStringView text) {
  for (const auto name : kAllReverbEventNames) {
    if (text == toString(name)) return name;
  }
  return std::nullopt;
}

// Must be called on the thread where the authorise function is to run, as the bridge notes the
// current one when built. Copies of the returned client share the bridge and its connection, and
// the bridge lives at least as long as one of them does.
ReverbClient ReverbClient::live(ReverbSettings settings, ReverbClientTuning tuning) {
  auto bridge = std::make_shared<PusherBridge>(std::move(settings), std::move(tuning));
  ReverbClient client;
  client.connect = [bridge](ReverbAuthorize authorize) {
    bridge->connect(std::move(authorize));
    return finished();
  };
  client.disconnect = [bridge] {
    bridge->disconnect();
    return finished();
  };
  client.subscribe = [bridge](QString name) {
    bridge->subscribe(name);
    return finished();
  };
  client.unsubscribe = [bridge](QString name) {
    bridge->unsubscribe(name);
    return finished();
  };
  client.signalStream = [bridge] { return bridge->signalStream(); };
  return client;
}

}  // namespace quor
