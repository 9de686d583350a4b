/*
 * Turns the channel server's signals into the assistant's reply and state streams, and keeps the
 * current uid's private channel subscribed. One pump task reads the client's signals: events of
 * the current channel are decoded into the event stream, state changes go to the state stream, and
 * subscription answers wake the waiting ensureSubscribed call through a one-shot stream kept per
 * channel name. No lock guards the channel, the flags or the waiters, since one thread uses them
 * all. ensureSubscribed, events and states start the pump first, because the live client drops
 * signals sent before anyone listens.
 */
#include "stream/reverb_assistant_stream.h"

#include "core/async/sleep.h"
#include "core/json/json.h"
#include "stream/pusher/lone_surrogates.h"

#include <unicode/uchar.h>

#include <QTextBoundaryFinder>

namespace quor {

namespace {

constexpr qsizetype kMaxUidCharacters = 128;

// The first answer of the acknowledgement race wins and cancels the other side.
struct Race {
  std::optional<bool> answer;
  TaskHandle listener;
  TaskHandle timer;

  // Both tasks report here and only the first report counts. The answer is stored before the
  // cancel, so the cancelled task's own report finds it set and changes nothing.
  void decide(bool value, bool fromListener) {
    if (answer) return;
    answer = value;
    (fromListener ? timer : listener).cancel();
  }
};

QCoro::Task<void> listen(std::shared_ptr<Race> race, std::shared_ptr<AsyncStream<bool>> stream,
                         CancellationToken token) {
  auto next = stream->next(token);
  const std::optional<bool> value = co_await std::move(next);
  race->decide(value.value_or(false), true);
}

QCoro::Task<void> timeOut(std::shared_ptr<Race> race, Clock* clock, Duration timeout,
                          CancellationToken token) {
  auto sleeping = sleep(*clock, timeout, token);
  (void)co_await std::move(sleeping);
  // Cut short or not, the timer never vouches for a subscription.
  race->decide(false, false);
}

// Holds the stream only weakly while it waits, so the pump never keeps its owner alive. The
// arguments come by value because the coroutine's frame must own them across each wait.
QCoro::Task<void> runPump(std::weak_ptr<ReverbAssistantStream> weak,
                          std::shared_ptr<ReverbSignals> incoming,
                          std::function<void(ReverbAssistantStream&, const ReverbSignal&)> handle,
                          CancellationToken token) {
  for (;;) {
    auto next = incoming->next(token);
    std::optional<ReverbSignal> signal = co_await std::move(next);
    if (!signal) co_return;
    if (auto self = weak.lock()) handle(*self, *signal);
  }
}

bool isLetterOrNumber(char32_t scalar) {
  const auto c = static_cast<UChar32>(scalar);
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
         u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

}  // namespace

std::shared_ptr<ReverbAssistantStream> ReverbAssistantStream::make(ReverbClient client,
                                                                   ReverbAuthorize authorize,
                                                                   LogLine log, Clock& clock) {
  return std::shared_ptr<ReverbAssistantStream>(
      new ReverbAssistantStream(std::move(client), std::move(authorize), std::move(log), clock));
}

ReverbAssistantStream::ReverbAssistantStream(ReverbClient client, ReverbAuthorize authorize,
                                             LogLine log, Clock& clock)
    : client_(std::move(client)),
      authorize_(std::move(authorize)),
      log_(std::move(log)),
      clock_(clock) {
  // Both pairs exist before anyone asks for a stream, and their buffers have no limit, so what the
  // pump yields before the first events() or states() call is kept for that reader.
  auto events = AssistantStreamEvents::make(StreamBuffering::unbounded());
  eventStream_ = std::move(events.first);
  eventProducer_ = events.second;
  auto states = AssistantStreamStates::make(StreamBuffering::unbounded());
  stateStream_ = std::move(states.first);
  stateProducer_ = states.second;
}

// Counts grapheme clusters and tests the first scalar of each, so an "e" with a combining accent
// is one valid character. "user-42" gives "private-assistant.user-42"; "a.b" gives none because of
// the dot, and so do an empty uid and one of 129 characters.
std::optional<QString> ReverbAssistantStream::channelName(const QString& uid) {
  if (uid.isEmpty()) return std::nullopt;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, uid);
  qsizetype start = 0;
  qsizetype count = 0;
  for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
    if (end <= start) continue;
    if (++count > kMaxUidCharacters) return std::nullopt;
    const QStringView cluster = QStringView(uid).mid(start, end - start);
    start = end;
    if (cluster == u"-" || cluster == u"_") continue;
    const auto scalars = cluster.toUcs4();
    if (scalars.isEmpty() || !isLetterOrNumber(scalars.front())) return std::nullopt;
  }
  return QStringLiteral("private-assistant.") + uid;
}

void ReverbAssistantStream::startPump() {
  if (pumpStarted_) return;
  pumpStarted_ = true;
  // Asked for once in the stream's life: with the live client a further call would divert the
  // signals to a new stream and leave this pump without any.
  auto incoming = std::make_shared<ReverbSignals>(client_.signalStream());
  std::weak_ptr<ReverbAssistantStream> weak = weak_from_this();
  auto handle = [](ReverbAssistantStream& self, const ReverbSignal& signal) {
    self.handleSignal(signal);
  };
  pump_ = TaskHandle::start([weak, incoming, handle](CancellationToken token) {
    return runPump(weak, incoming, handle, std::move(token));
  });
}

// Ends the wait for one channel. An answer nobody waits for, such as one after the time-out, finds
// no entry and is ignored.
void ReverbAssistantStream::answer(const QString& channel, bool value) {
  auto it = acknowledgements_.find(channel);
  if (it == acknowledgements_.end()) return;
  // Copied and erased before the yield, so the waiter may resume at once without meeting its own
  // entry in the map.
  auto producer = it->second;
  acknowledgements_.erase(it);
  producer.yield(value);
  producer.finish();
}

void ReverbAssistantStream::handleSignal(const ReverbSignal& signal) {
  if (const auto* state = std::get_if<ReverbSignal::State>(&signal.value)) {
    log_(QStringLiteral("assistant_stream ") + logName(state->state));
    // A dropped connection loses the subscription until the client's own resubscription
    // is confirmed again by the next ensureSubscribed.
    if (state->state == AssistantStreamState::disconnected ||
        state->state == AssistantStreamState::reconnecting) {
      subscribed_ = false;
    }
    stateProducer_.yield(state->state);
  } else if (const auto* subscribed = std::get_if<ReverbSignal::Subscribed>(&signal.value)) {
    // Only wakes the waiter; ensureSubscribed sets subscribed_ itself, once it has checked that
    // the channel is still the wanted one.
    answer(subscribed->channel, true);
  } else if (const auto* failed = std::get_if<ReverbSignal::SubscriptionFailed>(&signal.value)) {
    // A refusal for another channel leaves the current subscription alone but still has to reach
    // its own waiter.
    if (channel_ == failed->channel) subscribed_ = false;
    answer(failed->channel, false);
  } else if (const auto* event = std::get_if<ReverbSignal::Event>(&signal.value)) {
    decodeEvent(event->channel, event->name, event->payload);
  }
}

void ReverbAssistantStream::decodeEvent(const QString& channel, const QString& name,
                                        const QByteArray& payload) {
  if (!channel_ || *channel_ != channel) {
    log_(QStringLiteral("assistant_event_dropped foreign_channel"));
    return;
  }
  // Tested before parsing: 131,072 bytes still pass, 131,073 do not.
  if (payload.size() > kMaxEventBytes) {
    log_(QStringLiteral("assistant_event_dropped oversized"));
    return;
  }
  const auto eventName = reverbEventNameFrom(name);
  if (!eventName) {
    log_(QStringLiteral("assistant_event_dropped unknown_event"));
    return;
  }
  std::optional<Json> parsed = json::parse(payload);
  if (!parsed) {
    // A lone surrogate escape is legal JSON that a strict parser refuses; keep the event.
    const QByteArray repaired = pusher::withLoneSurrogatesReplaced(payload);
    if (repaired != payload) parsed = json::parse(repaired);
  }
  const QString malformed = QStringLiteral("assistant_event_dropped malformed_payload");
  if (!parsed || !parsed->is_object()) {
    log_(malformed);
    return;
  }
  const Json& data = *parsed;
  const auto stringField = [&data](std::string_view key) { return json::stringOrNone(data, key); };
  const auto requestId = stringField("request_id");
  // Stays empty when a field the event needs is missing: a text delta with "request_id" and
  // "delta" but no "accumulated" is dropped as malformed.
  std::optional<AssistantStreamEvent> decoded;
  switch (*eventName) {
    case ReverbEventName::textDelta: {
      const auto delta = stringField("delta");
      const auto accumulated = stringField("accumulated");
      if (requestId && delta && accumulated) {
        decoded =
            AssistantStreamEvent{AssistantStreamEvent::Delta{*requestId, *delta, *accumulated}};
      }
      break;
    }
    case ReverbEventName::streamDone:
      if (requestId) decoded = AssistantStreamEvent{AssistantStreamEvent::Done{*requestId}};
      break;
    case ReverbEventName::streamError: {
      const auto code = stringField("error");
      if (requestId && code) {
        decoded = AssistantStreamEvent{AssistantStreamEvent::Error{*requestId, *code}};
      }
      break;
    }
  }
  if (!decoded) {
    log_(malformed);
    return;
  }
  eventProducer_.yield(std::move(*decoded));
}

QCoro::Task<bool> ReverbAssistantStream::awaitAcknowledgement(AsyncStream<bool> acknowledgement,
                                                              std::chrono::milliseconds timeout,
                                                              Clock& clock) {
  auto race = std::make_shared<Race>();
  auto stream = std::make_shared<AsyncStream<bool>>(std::move(acknowledgement));
  Clock* const clockRef = &clock;
  const Duration limit = timeout;
  race->listener = TaskHandle::start(
      [race, stream](CancellationToken token) { return listen(race, stream, std::move(token)); });
  race->timer = TaskHandle::start([race, clockRef, limit](CancellationToken token) {
    return timeOut(race, clockRef, limit, std::move(token));
  });
  // Waits for both tasks, not just the winner, so that neither still runs or uses the clock after
  // the result is returned. The loser has been cancelled by then.
  auto listenerDone = race->listener.completion();
  co_await std::move(listenerDone);
  auto timerDone = race->timer.completion();
  co_await std::move(timerDone);
  const bool result = race->answer.value_or(false);
  co_return result;
}

QCoro::Task<std::expected<void, AssistantStreamFailure>> ReverbAssistantStream::ensureSubscribed(
    QString uid, std::chrono::milliseconds timeout) {
  const auto keep = shared_from_this();
  using Result = std::expected<void, AssistantStreamFailure>;
  const Result unavailable = std::unexpected(AssistantStreamFailure::channelUnavailable);
  startPump();
  const std::optional<QString> name = channelName(uid);
  if (!name) {
    log_(QStringLiteral("assistant_event_dropped invalid_uid"));
    co_return unavailable;
  }
  // After a time-out channel_ already has this name but subscribed_ is false, so a repeated call
  // subscribes afresh.
  if (channel_ == name && subscribed_) co_return Result();
  // A call for a channel whose answer is still awaited fails at once rather than replacing the
  // first call's producer.
  if (acknowledgements_.contains(*name)) co_return unavailable;
  if (!connected_) {
    // Set before the wait, so that an operation let in meanwhile does not connect again. It
    // records that connect was asked for, not that the connection is up.
    connected_ = true;
    auto connecting = client_.connect(authorize_);
    co_await std::move(connecting);
  }
  if (channel_ && channel_ != name) {
    const QString old = *channel_;
    auto leaving = client_.unsubscribe(old);
    co_await std::move(leaving);
  }
  // Set before subscribing, so events that arrive ahead of the acknowledgement pass decodeEvent's
  // channel check.
  channel_ = *name;
  subscribed_ = false;
  auto acknowledgement = AsyncStream<bool>::make(StreamBuffering::unbounded());
  // Registered before the request goes out: an answer that comes quickly is buffered until the
  // race below reads it.
  acknowledgements_[*name] = std::move(acknowledgement.second);
  auto subscribing = client_.subscribe(*name);
  co_await std::move(subscribing);
  auto waiting = awaitAcknowledgement(std::move(acknowledgement.first), timeout, clock_);
  const bool acknowledged = co_await std::move(waiting);
  // Another uid or a disconnect may have replaced channel_ during the wait; the acknowledgement
  // then no longer counts.
  if (acknowledged && channel_ == name) {
    subscribed_ = true;
    acknowledgements_.erase(*name);
    co_return Result();
  }
  // After a time-out the entry is still there and would make the next call for this uid fail at
  // the contains check.
  acknowledgements_.erase(*name);
  co_return unavailable;
}

namespace {

// Each stream is handed out once; asking again ends the one handed out and starts a fresh one.
template <class Stream, class Producer>
Stream handOut(bool& handedOut, Stream& stream, Producer& producer) {
  // The first stream has been moved out by now, so a new pair is needed. The producer is a
  // reference to the member, which sends later yields to the new reader.
  if (handedOut) {
    producer.finish();
    auto fresh = Stream::make(StreamBuffering::unbounded());
    stream = std::move(fresh.first);
    producer = fresh.second;
  }
  handedOut = true;
  return std::move(stream);
}

}  // namespace

QCoro::Task<AssistantStreamEvents> ReverbAssistantStream::events() {
  const auto keep = shared_from_this();
  startPump();
  AssistantStreamEvents out = handOut(handedOutEvents_, eventStream_, eventProducer_);
  co_return out;
}

QCoro::Task<AssistantStreamStates> ReverbAssistantStream::states() {
  const auto keep = shared_from_this();
  startPump();
  AssistantStreamStates out = handOut(handedOutStates_, stateStream_, stateProducer_);
  co_return out;
}

// Leaves the pump running and the handed-out streams open, so ensureSubscribed can connect again
// later with the same readers.
QCoro::Task<void> ReverbAssistantStream::disconnect() {
  const auto keep = shared_from_this();
  if (channel_) {
    const QString name = *channel_;
    auto leaving = client_.unsubscribe(name);
    co_await std::move(leaving);
  }
  channel_.reset();
  subscribed_ = false;
  connected_ = false;
  // Taken out of the member first, because a waiter woken by the yield erases its entry from
  // acknowledgements_, which must not be the map being walked. The false lets it return without
  // running into its time-out.
  auto waiting = std::move(acknowledgements_);
  acknowledgements_.clear();
  for (auto& entry : waiting) {
    entry.second.yield(false);
    entry.second.finish();
  }
  auto closing = client_.disconnect();
  co_await std::move(closing);
}

}  // namespace quor
