/*
 * Keeps one WebSocket connection to a Pusher-protocol server and routes its events to per-channel
 * callbacks. Public calls may come from any thread: they touch the channel table under a mutex and
 * post the rest to one shared queue, where the connection's own state is changed without a lock.
 * Socket events, timers and authorisation answers return to that queue carrying a generation
 * number, and are ignored once a newer socket or timer has replaced theirs. The channel table
 * outlives a socket, so each successful handshake subscribes again whatever is in it.
 */
#include "stream/pusher/pusher_client.h"

#include "core/async/serial_executor.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "stream/pusher/lone_surrogates.h"

#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace quor::pusher {

namespace {

using namespace std::chrono_literals;

constexpr int kProtocolVersion = 7;
// What Reverb and Pusher answer to a subscription whose signature does not hold.
constexpr int kUnauthorizedCode = 4009;
// Our heart-beat interval unless the options give one; the server may only shorten it.
constexpr std::chrono::milliseconds kDefaultActivity = 120'000ms;
// The shortest interval a server may ask for: below it (0 or less, too) we would ping non-stop.
constexpr double kMinServerActivityMs = 1'000;

// Created on first use and shared by all clients in the process, so a slow callback of one client
// holds up the timers and frames of the others.
SerialExecutor& clientQueue() {
  static SerialExecutor queue(QStringLiteral("io.quortech.translate.pusher"));
  return queue;
}

QByteArray dump(const Json& value) { return json::dump(value); }

std::string utf8(const QString& text) { return text.toStdString(); }

// A string member, or an empty text for anything else.
QString text(const Json& object, std::string_view key) {
  return json::stringOrNone(object, key).value_or(QString());
}

// Callers pass a fixed word, so nothing of the frame's content gets into this log line.
void dropped(const char* reason) {
  log::info(Log::assistant(), "pusher_frame_dropped reason=%1", pub(QString::fromLatin1(reason)));
}

// The name's prefix alone decides whether a subscription needs a signature from the authorizer.
bool isPrivate(const QString& name) {
  return name.startsWith(QLatin1String("private-")) || name.startsWith(QLatin1String("presence-"));
}

}  // namespace

// The payload may be an object or a string that itself holds JSON: both {"code":1} and
// "{\"code\":1}" give the same object. Anything else, including a missing member or text that does
// not parse, gives an empty object, so callers can look members up without checking first.
Json dataOf(const Json& message) {
  const Json* data = json::member(message, "data");
  if (!data) return Json::object();
  if (data->is_string()) {
    const auto& text = data->get_ref<const std::string&>();
    auto inner = json::parse(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return inner && inner->is_object() ? std::move(*inner) : Json::object();
  }
  return data->is_object() ? *data : Json::object();
}

QString toString(ConnectionState state) {
  switch (state) {
    case ConnectionState::connecting:
      return QStringLiteral("connecting");
    case ConnectionState::connected:
      return QStringLiteral("connected");
    case ConnectionState::disconnecting:
      return QStringLiteral("disconnecting");
    case ConnectionState::disconnected:
      return QStringLiteral("disconnected");
    case ConnectionState::reconnecting:
      return QStringLiteral("reconnecting");
  }
  // Reached only by a value outside the enumerators; without a default case the compiler can warn
  // when a new state is not handled above.
  return {};
}

QString Channel::bind(const QString& eventName, EventCallback callback) {
  std::lock_guard lock(mutex_);
  QString id = QString::number(++nextId_);
  callbacks_[eventName].emplace_back(id, std::move(callback));
  return id;
}

void Channel::unbindAll() {
  std::lock_guard lock(mutex_);
  callbacks_.clear();
}

// Returns copies so that the callbacks run after the lock is released and may bind or unbind on
// the same channel. The price is that unbindAll during a delivery does not stop callbacks already
// copied for it.
std::vector<EventCallback> Channel::callbacksFor(const QString& eventName) const {
  std::lock_guard lock(mutex_);
  std::vector<EventCallback> found;
  if (auto it = callbacks_.find(eventName); it != callbacks_.end()) {
    for (const auto& entry : it->second) found.push_back(entry.second);
  }
  return found;
}

// The client must be owned by a shared_ptr: posted jobs and timers hold weak_from_this(), which
// would be empty otherwise, and they would silently do nothing.
std::shared_ptr<Client> Client::make(QString key, Options options) {
  return std::shared_ptr<Client>(new Client(std::move(key), std::move(options)));
}

// activityMs_ reads options_, not the moved-from parameter, so options_ has to be declared before
// it in the class.
Client::Client(QString key, Options options)
    : key_(std::move(key)),
      options_(std::move(options)),
      activityMs_(options_.activityTimeout.value_or(kDefaultActivity).count()) {}

Client::~Client() = default;

void Client::setDelegate(std::weak_ptr<Delegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

// Gives a strong reference and releases the lock before the caller uses it, so the delegate stays
// alive during the call and may call back into the client.
std::shared_ptr<Delegate> Client::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

// The job holds the client weakly: queued work does not keep it alive, and is skipped if the
// client is gone by the time it runs.
void Client::post(std::function<void(Client&)> job) {
  clientQueue().submit([weak = weak_from_this(), job = std::move(job)] {
    if (auto self = weak.lock()) job(*self);
  });
}

void Client::later(std::chrono::milliseconds delay, std::function<void(Client&)> job) {
  // Called on the client's thread, whose event loop runs the timer.
  QTimer::singleShot(delay, clientQueue().context(), [weak = weak_from_this(), job] {
    if (auto self = weak.lock()) job(*self);
  });
}

void Client::connect() {
  post([](Client& c) { c.doConnect(); });
}

void Client::disconnect() {
  post([](Client& c) { c.doDisconnect(); });
}

// Works in any connection state. The channel is stored at once, and if there is no connection yet
// the posted job does nothing and the next handshake subscribes it. Asking twice for a name
// returns the same Channel with its callbacks.
std::shared_ptr<Channel> Client::subscribe(const QString& name) {
  std::shared_ptr<Channel> channel;
  {
    std::lock_guard lock(mutex_);
    auto& entry = channels_[name];
    if (!entry) entry = std::make_shared<Channel>(name);
    channel = entry;
  }
  post([name](Client& c) { c.subscribeNow(name); });
  return channel;
}

void Client::unsubscribe(const QString& name) {
  std::shared_ptr<Channel> channel;
  {
    std::lock_guard lock(mutex_);
    if (auto it = channels_.find(name); it != channels_.end()) {
      channel = it->second;
      // Taken out of the table right away, so frames handled from now on find no channel and reach
      // no callback; the job below keeps the object alive through its capture.
      channels_.erase(it);
    }
  }
  if (!channel) return;
  post([channel](Client& c) {
    // A channel still waiting for its answer counts as known too, or the server could go on to
    // confirm a subscription nobody wants. Nothing is sent when not connected, as a new socket
    // starts without subscriptions.
    const bool wasKnown = channel->subscribed_.exchange(false) || channel->pending_;
    channel->pending_ = false;
    if (wasKnown && c.state_.load() == ConnectionState::connected) {
      c.sendJson(dump(
          Json{{"event", "pusher:unsubscribe"}, {"data", {{"channel", utf8(channel->name())}}}}));
    }
  });
}

// Returns a copy, so loops over it hold no lock while they call the delegate, which may itself
// subscribe or unsubscribe.
ChannelTable Client::channels() const {
  std::lock_guard lock(mutex_);
  return channels_;
}

// Only swaps the table and sends nothing: new entries are subscribed at the next handshake or by a
// call to subscribe().
void Client::replaceChannels(ChannelTable table) {
  std::lock_guard lock(mutex_);
  channels_ = std::move(table);
}

void Client::setMaxReconnectAttempts(std::optional<int> attempts) {
  // -1 stands for no limit, so a negative argument is raised to 0, which means no retry at all.
  maxReconnectAttempts_.store(attempts ? std::max(*attempts, 0) : -1);
}

void Client::closeWebSocket(int code) {
  (void)code;
  post([](Client& c) {
    if (!c.transport_) return;
    c.transport_.reset();  // sends the close frame
    c.hasSocket_.store(false);
    // With no close code this counts as a lost connection, so the usual reconnection rules apply.
    // The transport is reset first, and a late event from it is then ignored instead of reporting
    // the loss twice.
    c.socketLost(std::nullopt);
  });
}

std::chrono::milliseconds Client::activityTimeout() const {
  return std::chrono::milliseconds(activityMs_.load());
}

std::shared_ptr<Channel> Client::findChannel(const QString& name) const {
  std::lock_guard lock(mutex_);
  auto it = channels_.find(name);
  return it == channels_.end() ? nullptr : it->second;
}

// Tells the delegate only of real changes, directly on the calling thread, so code after a
// setState call runs once the delegate has returned.
void Client::setState(ConnectionState now) {
  const ConnectionState old = state_.exchange(now);
  if (old == now) return;
  if (auto d = delegate()) d->changedConnectionState(old, now);
}

void Client::doConnect() {
  const auto current = state_.load();
  if (current == ConnectionState::connected || current == ConnectionState::connecting) return;
  wantConnected_ = true;
  refusedWith_.store(0);
  reconnectAttempts_ = 0;
  immediateRetries_ = 0;
  // Cancels a retry that is still waiting: connecting by hand while reconnecting opens the socket
  // now, and the old timer then finds a newer number and does nothing.
  ++reconnectGeneration_;
  setState(ConnectionState::connecting);
  openSocket();
}

void Client::doDisconnect() {
  // Cleared before anything else, so that the coming close is not taken for a loss to recover
  // from. The new generation stops a waiting retry as well.
  wantConnected_ = false;
  ++reconnectGeneration_;
  if (transport_) {
    setState(ConnectionState::disconnecting);
    transport_->close();  // the end arrives as the transport's closed event
    return;
  }
  setState(ConnectionState::disconnected);
}

void Client::openSocket() {
  // Stamps the events of this socket. Those of an earlier one, perhaps already queued, carry a
  // lower number and are dropped in onTransport.
  const int generation = ++generation_;
  ++activityGeneration_;
  awaitingPong_ = false;
  socketId_.clear();
  auto factory = options_.transportFactory ? options_.transportFactory : beastWebSocketFactory();
  transport_ = factory([weak = weak_from_this(), generation](WebSocketEvent event) {
    // Queued rather than handled in place, so the transport is never destroyed from inside its own
    // callback.
    clientQueue().submit([weak, generation, event = std::move(event)]() mutable {
      if (auto self = weak.lock()) self->onTransport(generation, std::move(event));
    });
  });
  hasSocket_.store(true);
  QUrl url;
  url.setScheme(options_.useTLS ? QStringLiteral("wss") : QStringLiteral("ws"));
  url.setHost(options_.host);
  url.setPort(options_.port);
  // The optional path is a prefix: "/ws" with key "abc" gives "/ws/app/abc", and no path gives
  // "/app/abc".
  url.setPath(options_.path.value_or(QString()) + QStringLiteral("/app/") + key_);
  url.setQuery(
      QStringLiteral("protocol=%1&client=quor-cpp&version=1.0&flash=false").arg(kProtocolVersion));
  transport_->open(url, {});
}

void Client::onTransport(int generation, WebSocketEvent event) {
  if (generation != generation_ || !transport_) return;
  if (auto* message = std::get_if<WebSocketText>(&event)) {
    noteActivity();
    handleText(message->text);
    return;
  }
  // An open socket is not yet a connection: the state becomes connected only with the server's
  // connection_established message. Whatever gets past this check ends the socket.
  if (std::holds_alternative<WebSocketOpened>(event) ||
      std::holds_alternative<WebSocketBinary>(event)) {
    return;
  }
  std::optional<int> code;
  if (auto* closed = std::get_if<WebSocketClosed>(&event)) code = closed->code;
  if (auto* failed = std::get_if<WebSocketFailed>(&event)) {
    log::info(Log::assistant(), "pusher_connect_failed reason=%1", pub(failed->reason));
  }
  if (auto* refused = std::get_if<WebSocketRefused>(&event)) {
    log::info(Log::assistant(), "pusher_connect_refused status=%1", pub(refused->httpStatus));
  }
  // Must be empty before the loss is handled, since a scheduled retry does nothing while a
  // transport exists.
  transport_.reset();
  hasSocket_.store(false);
  socketLost(code);
}

void Client::socketLost(std::optional<int> closeCode) {
  ++activityGeneration_;
  awaitingPong_ = false;
  socketId_.clear();
  // The channels stay in the table; only their flags are cleared, because subscribeNow sends
  // nothing for a channel that is already subscribed or pending.
  for (const auto& [name, channel] : channels()) {
    channel->subscribed_.store(false);
    channel->pending_ = false;
  }
  if (!wantConnected_ || state_.load() == ConnectionState::disconnecting) {
    wantConnected_ = false;
    setState(ConnectionState::disconnected);
    return;
  }
  // 4000-4099: the server refuses us for good; 4100-4199: come back later; 4200-4299: come
  // back at once. Anything else counts as a lost connection.
  const auto backOff =
      std::chrono::milliseconds(options_.reconnectDelay.count() << std::min(reconnectAttempts_, 5));
  std::chrono::milliseconds delay = std::min(options_.maxReconnectGap, backOff);
  if (closeCode && *closeCode >= 4000 && *closeCode <= 4099) {
    log::info(Log::assistant(), "pusher_closed code=%1 reconnect=false", pub(*closeCode));
    wantConnected_ = false;
    refusedWith_.store(*closeCode);
    setState(ConnectionState::disconnected);
    return;
  }
  // A server that restarts answers every connection with a 4200-range close until it stops:
  // those retries are no failures of ours and must not grow the back-off, but after the first
  // one they are spaced.
  const bool immediate = closeCode && *closeCode >= 4200 && *closeCode <= 4299;
  if (immediate) delay = immediateRetries_ == 0 ? 0ms : options_.reconnectDelay;
  const int limit = maxReconnectAttempts_.load();
  // Counts retries already made: with a limit of 3, the fourth loss in a row ends in disconnected.
  // Immediate retries are not counted, but a limit of 0 stops them too.
  if (!options_.autoReconnect || (limit >= 0 && reconnectAttempts_ >= limit)) {
    wantConnected_ = false;
    setState(ConnectionState::disconnected);
    return;
  }
  if (immediate) {
    ++immediateRetries_;
  } else {
    ++reconnectAttempts_;
  }
  setState(ConnectionState::reconnecting);
  scheduleReconnect(delay);
}

void Client::scheduleReconnect(std::chrono::milliseconds delay) {
  const int generation = ++reconnectGeneration_;
  later(delay, [generation](Client& c) {
    if (generation != c.reconnectGeneration_ || !c.wantConnected_ || c.transport_) return;
    // The limit may have been lowered while we waited.
    const int limit = c.maxReconnectAttempts_.load();
    // This retry is already in reconnectAttempts_, hence > and not >=: with a limit of 3 the third
    // retry still runs. Zero is tested apart because an immediate retry leaves the count at 0,
    // which would pass.
    if (limit == 0 || (limit > 0 && c.reconnectAttempts_ > limit)) {
      c.wantConnected_ = false;
      c.setState(ConnectionState::disconnected);
      return;
    }
    c.openSocket();
  });
}

// Restarts the quiet period. The new number disarms the earlier ping timer and any wait for a
// pong, so each incoming text frame, not just a pong, proves the connection alive.
void Client::noteActivity() {
  awaitingPong_ = false;
  const int generation = ++activityGeneration_;
  if (state_.load() != ConnectionState::connected) return;
  later(activityTimeout(), [generation](Client& c) {
    if (generation != c.activityGeneration_ || !c.transport_) return;
    c.awaitingPong_ = true;
    c.sendJson(dump(Json{{"event", "pusher:ping"}, {"data", Json::object()}}));
    // The ping does not change the generation, so the same number still holds here unless a frame
    // has come in since. If none has, the socket is given up as lost.
    c.later(c.options_.pongTimeout, [generation](Client& c2) {
      if (generation != c2.activityGeneration_ || !c2.awaitingPong_ || !c2.transport_) return;
      log::info(Log::assistant(), "pusher_pong_timeout");
      c2.transport_.reset();
      c2.hasSocket_.store(false);
      c2.socketLost(std::nullopt);
    });
  });
}

// Text is dropped, not kept for later, when there is no transport; subscriptions are sent again
// after the handshake instead.
void Client::sendJson(const QByteArray& text) {
  if (transport_) transport_->sendText(text);
}

void Client::handleText(const QByteArray& bytes) {
  // Nothing of a frame is trusted: every read below refuses a wrong type instead of throwing,
  // and the parser refuses nesting that a later dump would recurse through.
  std::optional<Json> parsed = json::parse(bytes);
  if (!parsed) {
    // A lone surrogate escape is legal JSON that a strict parser refuses; keep the frame.
    const QByteArray repaired = withLoneSurrogatesReplaced(bytes);
    if (repaired != bytes) parsed = json::parse(repaired);
  }
  if (!parsed || !parsed->is_object()) {
    dropped("unreadable");
    return;
  }
  const Json& message = *parsed;
  const QString event = text(message, "event");
  const QString channelName = text(message, "channel");

  if (event == QLatin1String("pusher:connection_established")) {
    const Json data = dataOf(message);
    const QString socketId = text(data, "socket_id");
    if (socketId.isEmpty()) {
      dropped("handshake");
      // Without a socket id no channel can be subscribed: a socket still waiting for its
      // handshake is given up as lost, and the reconnection rule (with its back-off) decides.
      if (socketId_.isEmpty() && transport_) {
        transport_.reset();
        hasSocket_.store(false);
        socketLost(std::nullopt);
      }
      return;
    }
    socketId_ = socketId;
    // The floor of 1 ms matters when our own option is 0 or less, as that value can come through
    // serverActivity unchanged.
    activityMs_.store(std::max<long long>(serverActivity(data).count(), 1));
    reconnectAttempts_ = 0;
    immediateRetries_ = 0;
    // The socket id and the state have to be set before the next steps: noteActivity starts no
    // timer and subscribeNow sends nothing unless connected.
    setState(ConnectionState::connected);
    noteActivity();
    for (const auto& [name, channel] : channels()) {
      channel->pending_ = false;
      subscribeNow(name);
    }
    return;
  }
  if (event == QLatin1String("pusher:ping")) {
    sendJson(dump(Json{{"event", "pusher:pong"}, {"data", Json::object()}}));
    return;
  }
  // Nothing left to do: onTransport called noteActivity before this, which ended the wait.
  if (event == QLatin1String("pusher:pong")) return;
  if (event == QLatin1String("pusher:error")) {
    const Json data = dataOf(message);
    const auto code = json::numberOrNone<long long>(data, "code");
    log::info(Log::assistant(), "pusher_error code=%1",
              pub(code ? QString::number(*code) : QString()));
    if (code == kUnauthorizedCode) {
      // The refusal names no channel: every subscription still waiting was refused.
      for (const auto& [name, channel] : channels()) {
        // The frame brings no status of its own, so 401 is given to the delegate.
        if (channel->pending_) failSubscription(channel, 401, QString(), text(data, "message"));
      }
    }
    return;
  }
  if (event == QLatin1String("pusher_internal:subscription_succeeded")) {
    auto channel = findChannel(channelName);
    // A confirmation nobody waits for is ignored, for instance after an unsubscribe, so the
    // delegate does not hear of it.
    if (!channel || !channel->pending_) return;
    channel->pending_ = false;
    channel->subscribed_.store(true);
    if (auto d = delegate()) d->subscribedToChannel(channelName);
    return;
  }
  if (event == QLatin1String("pusher:subscription_error")) {
    auto channel = findChannel(channelName);
    if (!channel) return;
    const Json data = dataOf(message);
    failSubscription(channel, json::numberOrNone<int>(data, "status"),
                     QString::fromUtf8(json::dump(data)), text(data, "error"));
    return;
  }
  // Other protocol messages stop here, so callbacks bound to a name starting with "pusher" are
  // never called.
  if (event.startsWith(QLatin1String("pusher"))) return;
  auto channel = findChannel(channelName);
  if (!channel) return;
  Event delivered{event, channelName, std::nullopt};
  if (const Json* data = json::member(message, "data")) {
    // A string is delivered as its content, without JSON quotes; any other value is delivered as
    // JSON text. With no data member the field stays empty, which tells it apart from an empty
    // string.
    delivered.data =
        data->is_string() ? json::toQString(*data) : QString::fromUtf8(json::dump(*data));
  }
  // Runs on the client's queue in the order of binding.
  for (const auto& callback : channel->callbacksFor(event)) callback(delivered);
}

// Our interval is the upper bound and wins over the 1 s floor. With 120 s of our own, a server
// value of 30 gives 30 s, 300 gives 120 s and 0 gives 1 s.
std::chrono::milliseconds Client::serverActivity(const Json& handshake) const {
  const auto ours = options_.activityTimeout.value_or(kDefaultActivity);
  const auto seconds = json::numberOrNone<double>(handshake, "activity_timeout");
  if (!seconds) return ours;
  // In double, so that any finite value compares and converts without overflow.
  const double ms = std::min(std::max(*seconds * 1000.0, kMinServerActivityMs),
                             static_cast<double>(ours.count()));
  return std::chrono::milliseconds(static_cast<long long>(ms));
}

// The channel stays in the table with its flags cleared, so the next handshake or subscribe() call
// tries again.
void Client::failSubscription(const std::shared_ptr<Channel>& channel, std::optional<int> status,
                              const QString& data, const QString& error) {
  channel->pending_ = false;
  channel->subscribed_.store(false);
  if (auto d = delegate()) d->failedToSubscribeToChannel(channel->name(), status, data, error);
}

void Client::subscribeNow(const QString& name) {
  auto channel = findChannel(name);
  if (!channel || state_.load() != ConnectionState::connected || socketId_.isEmpty()) return;
  if (channel->subscribed_.load()) {
    // Asking again for a live subscription still gets an answer, without a second frame to the
    // server.
    if (auto d = delegate()) d->subscribedToChannel(name);
    return;
  }
  if (channel->pending_) return;
  // Set before the authorizer is asked, so that a repeated call does not fetch a second signature,
  // and authorized() can tell that the answer is still wanted.
  channel->pending_ = true;
  if (!isPrivate(name)) {
    sendJson(dump(Json{{"event", "pusher:subscribe"}, {"data", {{"channel", utf8(name)}}}}));
    return;
  }
  if (!options_.authorizer) {
    failSubscription(channel, std::nullopt, QString(), QStringLiteral("no authoriser"));
    return;
  }
  // The signature is fetched for this socket id, so the answer is tied to the socket that was
  // current when it was requested.
  const int generation = generation_;
  options_.authorizer->fetchAuth(
      socketId_, name,
      [weak = weak_from_this(), generation, name](std::optional<AuthAnswer> answer) {
        clientQueue().submit([weak, generation, name, answer = std::move(answer)]() mutable {
          if (auto self = weak.lock()) self->authorized(generation, name, std::move(answer));
        });
      });
}

void Client::authorized(int generation, const QString& name, std::optional<AuthAnswer> answer) {
  // An answer for an earlier socket is useless: the new one subscribes with a new signature.
  if (generation != generation_ || !transport_) return;
  auto channel = findChannel(name);
  // The channel may have been unsubscribed or refused while the answer was on its way; nothing is
  // sent then.
  if (!channel || !channel->pending_) return;
  if (!answer) {
    failSubscription(channel, std::nullopt, QString(), QStringLiteral("authorisation failed"));
    return;
  }
  Json data{{"channel", utf8(name)}, {"auth", utf8(answer->auth)}};
  if (answer->channelData) data["channel_data"] = utf8(*answer->channelData);
  // pending_ stays set: the channel counts as subscribed only when the server confirms it.
  sendJson(dump(Json{{"event", "pusher:subscribe"}, {"data", data}}));
}

}  // namespace quor::pusher
