#include "stream/pusher/pusher_client.h"

#include "core/async/serial_executor.h"
#include "core/log/log.h"
#include "stream/pusher/lone_surrogates.h"

#include <nlohmann/json.hpp>

#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace quor::pusher {

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr int kProtocolVersion = 7;
// What Reverb and Pusher answer to a subscription whose signature does not hold.
constexpr int kUnauthorizedCode = 4009;

SerialExecutor& clientQueue() {
  static SerialExecutor queue(QStringLiteral("io.quortech.translate.pusher"));
  return queue;
}

QByteArray dump(const json& value) { return QByteArray::fromStdString(value.dump()); }

std::string utf8(const QString& text) { return text.toStdString(); }

QString text(const json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

bool isPrivate(const QString& name) {
  return name.startsWith(QLatin1String("private-")) || name.startsWith(QLatin1String("presence-"));
}

}  // namespace

json dataOf(const json& message) {
  auto it = message.find("data");
  if (it == message.end()) return json::object();
  if (it->is_string()) {
    json inner = json::parse(it->get<std::string>(), nullptr, false);
    return inner.is_discarded() ? json::object() : inner;
  }
  return *it;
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

std::vector<EventCallback> Channel::callbacksFor(const QString& eventName) const {
  std::lock_guard lock(mutex_);
  std::vector<EventCallback> found;
  if (auto it = callbacks_.find(eventName); it != callbacks_.end()) {
    for (const auto& entry : it->second) found.push_back(entry.second);
  }
  return found;
}

std::shared_ptr<Client> Client::make(QString key, Options options) {
  return std::shared_ptr<Client>(new Client(std::move(key), std::move(options)));
}

Client::Client(QString key, Options options)
    : key_(std::move(key)),
      options_(std::move(options)),
      activityMs_(options_.activityTimeout ? options_.activityTimeout->count() : 120'000) {}

Client::~Client() = default;

void Client::setDelegate(std::weak_ptr<Delegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<Delegate> Client::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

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
      channels_.erase(it);
    }
  }
  if (!channel) return;
  post([channel](Client& c) {
    const bool wasKnown = channel->subscribed_.exchange(false) || channel->pending_;
    channel->pending_ = false;
    if (wasKnown && c.state_.load() == ConnectionState::connected) {
      c.sendJson(dump(
          json{{"event", "pusher:unsubscribe"}, {"data", {{"channel", utf8(channel->name())}}}}));
    }
  });
}

ChannelTable Client::channels() const {
  std::lock_guard lock(mutex_);
  return channels_;
}

void Client::replaceChannels(ChannelTable table) {
  std::lock_guard lock(mutex_);
  channels_ = std::move(table);
}

void Client::setMaxReconnectAttempts(std::optional<int> attempts) {
  maxReconnectAttempts_.store(attempts ? std::max(*attempts, 0) : -1);
}

void Client::closeWebSocket(int code) {
  (void)code;
  post([](Client& c) {
    if (!c.transport_) return;
    c.transport_.reset();  // sends the close frame
    c.hasSocket_.store(false);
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
  ++reconnectGeneration_;
  setState(ConnectionState::connecting);
  openSocket();
}

void Client::doDisconnect() {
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
  const int generation = ++generation_;
  ++activityGeneration_;
  awaitingPong_ = false;
  socketId_.clear();
  auto factory = options_.transportFactory ? options_.transportFactory : beastWebSocketFactory();
  transport_ = factory([weak = weak_from_this(), generation](WebSocketEvent event) {
    clientQueue().submit([weak, generation, event = std::move(event)]() mutable {
      if (auto self = weak.lock()) self->onTransport(generation, std::move(event));
    });
  });
  hasSocket_.store(true);
  QUrl url;
  url.setScheme(options_.useTLS ? QStringLiteral("wss") : QStringLiteral("ws"));
  url.setHost(options_.host);
  url.setPort(options_.port);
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
  transport_.reset();
  hasSocket_.store(false);
  socketLost(code);
}

void Client::socketLost(std::optional<int> closeCode) {
  ++activityGeneration_;
  awaitingPong_ = false;
  socketId_.clear();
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
    if (limit == 0 || (limit > 0 && c.reconnectAttempts_ > limit)) {
      c.wantConnected_ = false;
      c.setState(ConnectionState::disconnected);
      return;
    }
    c.openSocket();
  });
}

void Client::noteActivity() {
  awaitingPong_ = false;
  const int generation = ++activityGeneration_;
  if (state_.load() != ConnectionState::connected) return;
  later(activityTimeout(), [generation](Client& c) {
    if (generation != c.activityGeneration_ || !c.transport_) return;
    c.awaitingPong_ = true;
    c.sendJson(dump(json{{"event", "pusher:ping"}, {"data", json::object()}}));
    c.later(c.options_.pongTimeout, [generation](Client& c2) {
      if (generation != c2.activityGeneration_ || !c2.awaitingPong_ || !c2.transport_) return;
      log::info(Log::assistant(), "pusher_pong_timeout");
      c2.transport_.reset();
      c2.hasSocket_.store(false);
      c2.socketLost(std::nullopt);
    });
  });
}

void Client::sendJson(const QByteArray& text) {
  if (transport_) transport_->sendText(text);
}

void Client::handleText(const QByteArray& bytes) {
  json message = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (message.is_discarded()) {
    // A lone surrogate escape is legal JSON that a strict parser refuses; keep the frame.
    const QByteArray repaired = withLoneSurrogatesReplaced(bytes);
    message = json::parse(repaired.begin(), repaired.end(), nullptr, false);
  }
  if (message.is_discarded() || !message.is_object()) return;
  const QString event = text(message.value("event", json()));
  const QString channelName = text(message.value("channel", json()));

  if (event == QLatin1String("pusher:connection_established")) {
    const json data = dataOf(message);
    socketId_ = text(data.value("socket_id", json()));
    if (socketId_.isEmpty()) return;
    auto interval = std::chrono::milliseconds(120'000);
    if (auto it = data.find("activity_timeout"); it != data.end() && it->is_number()) {
      interval = std::chrono::milliseconds(static_cast<long long>(it->get<double>() * 1000));
    }
    if (options_.activityTimeout) interval = std::min(interval, *options_.activityTimeout);
    activityMs_.store(std::max<long long>(interval.count(), 1));
    reconnectAttempts_ = 0;
    immediateRetries_ = 0;
    setState(ConnectionState::connected);
    noteActivity();
    for (const auto& [name, channel] : channels()) {
      channel->pending_ = false;
      subscribeNow(name);
    }
    return;
  }
  if (event == QLatin1String("pusher:ping")) {
    sendJson(dump(json{{"event", "pusher:pong"}, {"data", json::object()}}));
    return;
  }
  if (event == QLatin1String("pusher:pong")) return;
  if (event == QLatin1String("pusher:error")) {
    const json data = dataOf(message);
    const auto code = data.value("code", json());
    log::info(Log::assistant(), "pusher_error code=%1",
              pub(code.is_number_integer() ? QString::number(code.get<long long>()) : QString()));
    if (code.is_number_integer() && code.get<long long>() == kUnauthorizedCode) {
      // The refusal names no channel: every subscription still waiting was refused.
      for (const auto& [name, channel] : channels()) {
        if (channel->pending_) {
          failSubscription(channel, 401, QString(), text(data.value("message", json())));
        }
      }
    }
    return;
  }
  if (event == QLatin1String("pusher_internal:subscription_succeeded")) {
    auto channel = findChannel(channelName);
    if (!channel || !channel->pending_) return;
    channel->pending_ = false;
    channel->subscribed_.store(true);
    if (auto d = delegate()) d->subscribedToChannel(channelName);
    return;
  }
  if (event == QLatin1String("pusher:subscription_error")) {
    auto channel = findChannel(channelName);
    if (!channel) return;
    const json data = dataOf(message);
    std::optional<int> status;
    if (auto it = data.find("status"); it != data.end() && it->is_number_integer()) {
      status = it->get<int>();
    }
    failSubscription(channel, status, QString::fromStdString(data.dump()),
                     text(data.value("error", json())));
    return;
  }
  if (event.startsWith(QLatin1String("pusher"))) return;
  auto channel = findChannel(channelName);
  if (!channel) return;
  Event delivered{event, channelName, std::nullopt};
  if (auto it = message.find("data"); it != message.end()) {
    delivered.data = it->is_string() ? QString::fromStdString(it->get<std::string>())
                                     : QString::fromStdString(it->dump());
  }
  for (const auto& callback : channel->callbacksFor(event)) callback(delivered);
}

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
    if (auto d = delegate()) d->subscribedToChannel(name);
    return;
  }
  if (channel->pending_) return;
  channel->pending_ = true;
  if (!isPrivate(name)) {
    sendJson(dump(json{{"event", "pusher:subscribe"}, {"data", {{"channel", utf8(name)}}}}));
    return;
  }
  if (!options_.authorizer) {
    failSubscription(channel, std::nullopt, QString(), QStringLiteral("no authoriser"));
    return;
  }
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
  if (!channel || !channel->pending_) return;
  if (!answer) {
    failSubscription(channel, std::nullopt, QString(), QStringLiteral("authorisation failed"));
    return;
  }
  json data{{"channel", utf8(name)}, {"auth", utf8(answer->auth)}};
  if (answer->channelData) data["channel_data"] = utf8(*answer->channelData);
  sendJson(dump(json{{"event", "pusher:subscribe"}, {"data", data}}));
}

}  // namespace quor::pusher
