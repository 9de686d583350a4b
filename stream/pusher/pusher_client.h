#pragma once

// A Pusher Channels protocol (version 7) client over our websocket transport: connection
// states, private-channel subscriptions signed by an authoriser, event callbacks per channel,
// heart-beats and the protocol's reconnection rules for close codes 4000-4299.
//
//   auto client = pusher::Client::make(key, options);
//   client->setDelegate(delegate);
//   client->connect();
//   client->subscribe("private-x")->bind("SomeEvent", [](const pusher::Event& e) { ... });
//
// Every public call is safe from any thread and returns at once. The client's work, the
// delegate's callbacks and the event callbacks run on one serial thread of its own.

#include "QuorRealtime/transport/websocket_connection.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quor::pusher {

enum class ConnectionState { connecting, connected, disconnecting, disconnected, reconnecting };

QString toString(ConnectionState state);

// A protocol message's data object: Pusher sends it as a JSON text, some servers the object
// itself; anything unreadable, or not an object, is an empty object.
nlohmann::json dataOf(const nlohmann::json& message);

// What an authoriser answers for one private-channel subscription.
struct AuthAnswer {
  QString auth;
  std::optional<QString> channelData;
  std::optional<QString> sharedSecret;
};

// Called once, on any thread; none means the subscription is not authorised.
using AuthCompletion = std::function<void(std::optional<AuthAnswer>)>;

class Authorizer {
 public:
  virtual ~Authorizer() = default;
  virtual void fetchAuth(QString socketId, QString channelName, AuthCompletion completion) = 0;
};

struct Event {
  QString eventName;
  QString channelName;
  std::optional<QString> data;  // the event's data text; none when the message had no data
};

using EventCallback = std::function<void(const Event&)>;

class Channel {
 public:
  explicit Channel(QString name) : name_(std::move(name)) {}

  const QString& name() const { return name_; }
  bool isSubscribed() const { return subscribed_.load(); }

  // Returns the registration's id.
  QString bind(const QString& eventName, EventCallback callback);
  void unbindAll();

 private:
  friend class Client;
  std::vector<EventCallback> callbacksFor(const QString& eventName) const;

  const QString name_;
  std::atomic<bool> subscribed_{false};
  bool pending_ = false;  // a subscribe is on its way; touched on the client's thread only
  mutable std::mutex mutex_;
  std::map<QString, std::vector<std::pair<QString, EventCallback>>> callbacks_;
  int nextId_ = 0;
};

using ChannelTable = std::map<QString, std::shared_ptr<Channel>>;

class Delegate {
 public:
  virtual ~Delegate() = default;
  virtual void changedConnectionState(ConnectionState old, ConnectionState now) = 0;
  virtual void subscribedToChannel(const QString& name) = 0;
  // status: an HTTP-like status where one is known; data and error describe the refusal.
  virtual void failedToSubscribeToChannel(const QString& name, std::optional<int> status,
                                          const QString& data, const QString& error) = 0;
};

struct Options {
  std::shared_ptr<Authorizer> authorizer;
  // Events keep their data text either way; the flag is carried for callers that read it.
  bool attemptToReturnJSONObject = true;
  bool autoReconnect = true;
  QString host;
  int port = 443;
  std::optional<QString> path;  // put before "/app/<key>"
  bool useTLS = true;
  // Silence after which we ping (120 s when none). The server's value counts where it is
  // shorter, but never below a second.
  std::optional<std::chrono::milliseconds> activityTimeout;
  std::chrono::milliseconds pongTimeout{30'000};
  std::chrono::milliseconds reconnectDelay{1'000};  // first back-off step, doubled per attempt
  std::chrono::milliseconds maxReconnectGap{30'000};
  WebSocketTransportFactory transportFactory;  // empty: the Beast transport
};

class Client : public std::enable_shared_from_this<Client> {
 public:
  static std::shared_ptr<Client> make(QString key, Options options);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void setDelegate(std::weak_ptr<Delegate> delegate);

  void connect();
  void disconnect();

  // Gives back the table's channel of that name, or adds a new one. It is subscribed once the
  // connection is up (at once when it is); a channel already subscribed is acknowledged again.
  std::shared_ptr<Channel> subscribe(const QString& name);
  void unsubscribe(const QString& name);

  // The connection's side.
  ConnectionState state() const { return state_.load(); }
  ChannelTable channels() const;
  void replaceChannels(ChannelTable table);
  // None: no limit. 0: never reconnect.
  void setMaxReconnectAttempts(std::optional<int> attempts);
  // Whether a websocket is open or opening.
  bool hasWebSocket() const { return hasSocket_.load(); }
  // The 4000-4099 close code that ended the connection for good (the server will refuse the same
  // connection again), until the next connect().
  std::optional<int> refusedWith() const {
    const int code = refusedWith_.load();
    return code == 0 ? std::nullopt : std::optional<int>(code);
  }
  // Closes the current websocket as a lost connection; what follows is the reconnection rule.
  // The transport sends its own close code (1001) whatever `code` says.
  void closeWebSocket(int code);

  // The heart-beat interval in use (server's and ours); for tests.
  std::chrono::milliseconds activityTimeout() const;

 private:
  Client(QString key, Options options);

  void post(std::function<void(Client&)> job);
  void later(std::chrono::milliseconds delay, std::function<void(Client&)> job);

  void doConnect();
  void doDisconnect();
  void openSocket();
  void onTransport(int generation, WebSocketEvent event);
  void handleText(const QByteArray& text);
  void socketLost(std::optional<int> closeCode);
  void setState(ConnectionState now);
  void sendJson(const QByteArray& text);
  void subscribeNow(const QString& name);
  void authorized(int generation, const QString& name, std::optional<AuthAnswer> answer);
  void failSubscription(const std::shared_ptr<Channel>& channel, std::optional<int> status,
                        const QString& data, const QString& error);
  void noteActivity();
  // The heart-beat interval a connection handshake asks for, within our bounds.
  std::chrono::milliseconds serverActivity(const nlohmann::json& handshake) const;
  void scheduleReconnect(std::chrono::milliseconds delay);
  std::shared_ptr<Channel> findChannel(const QString& name) const;
  std::shared_ptr<Delegate> delegate() const;

  const QString key_;
  const Options options_;

  std::atomic<ConnectionState> state_{ConnectionState::disconnected};
  std::atomic<int> maxReconnectAttempts_{-1};  // -1: no limit
  std::atomic<bool> hasSocket_{false};
  std::atomic<int> refusedWith_{0};
  std::atomic<long long> activityMs_;

  mutable std::mutex mutex_;  // the channel table and the delegate
  ChannelTable channels_;
  std::weak_ptr<Delegate> delegate_;

  // The client's thread only.
  std::unique_ptr<WebSocketTransport> transport_;
  int generation_ = 0;  // of the websocket; stale transport events and answers are dropped
  int activityGeneration_ = 0;
  int reconnectGeneration_ = 0;
  QString socketId_;
  bool wantConnected_ = false;
  bool awaitingPong_ = false;
  int reconnectAttempts_ = 0;
  int immediateRetries_ = 0;  // 4200-range closes since the last established connection
};

}  // namespace quor::pusher
