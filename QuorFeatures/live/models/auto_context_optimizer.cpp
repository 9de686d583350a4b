/*
 * Drives at most one context request per session through the phases in phase_. sessionStarted sets
 * Waiting, a tick with enough live time and text moves on to Requesting, and the answer leads to
 * Submitted or Done; only another sessionStarted leaves Done. The two free functions prepare the
 * input: the excerpt to send and the delay to wait. An answer can arrive late, so it is checked
 * against the current session and phase before use.
 */
#include "auto_context_optimizer.h"

#include "core/log/log.h"
#include "core/text/text.h"

#include <QStringList>

#include <charconv>
#include <limits>
#include <ranges>
#include <utility>

namespace quor {

std::optional<QString> autoContextExcerpt(const QList<TranscriptSegment>& segments, int minChars,
                                          int maxChars) {
  if (maxChars <= 0) return std::nullopt;
  QStringList collected;
  qint64 total = 0;
  for (const TranscriptSegment& segment : segments | std::views::reverse) {
    QString text = text::trimmed(segment.original.text);
    if (text.isEmpty()) continue;
    // Adds one for the line feed that join will insert. With maxChars 10, a newest text "hello"
    // gives 5 and an older "abcdefgh" brings 5 + 8 + 1 = 14, which ends the walk; dropping 4 from
    // the front leaves "efgh", a line feed and "hello", exactly 10.
    total += text::scalarCount(text) + (collected.isEmpty() ? 0 : 1);
    collected.prepend(std::move(text));
    if (total >= maxChars) break;
  }
  if (total < minChars) return std::nullopt;
  QString joined = collected.join(QLatin1Char('\n'));
  if (total <= maxChars) return joined;
  // Drop scalars from the front until maxChars remain.
  qint64 toDrop = total - maxChars;
  qsizetype cut = 0;
  while (toDrop > 0 && cut < joined.size()) {
    // A surrogate pair is one scalar but two QChars, so both halves go together and count as one
    // drop.
    const bool pair = joined[cut].isHighSurrogate() && cut + 1 < joined.size() &&
                      joined[cut + 1].isLowSurrogate();
    cut += pair ? 2 : 1;
    --toDrop;
  }
  return joined.mid(cut);
}

AutoContextConfig delayAfter(const AutoContextConfig& config, const QString& key,
                             const QStringList& arguments) {
  const qsizetype at = arguments.indexOf(key);
  if (at < 0 || at + 1 >= arguments.size()) return config;
  const QByteArray digits = arguments[at + 1].toLatin1();
  if (arguments[at + 1].size() != digits.size() || digits.isEmpty()) return config;
  const char* begin = digits.constData();
  const char* end = begin + digits.size();
  // from_chars accepts no plus sign, so one is skipped here: +90 gives 90, while ++90, 90s, -5 and
  // an overflowing number leave the configuration unchanged.
  if (*begin == '+') ++begin;
  if (begin == end || *begin == '+') return config;
  std::int64_t seconds = 0;
  const auto [ptr, error] = std::from_chars(begin, end, seconds);
  if (error != std::errc() || ptr != end || seconds <= 0) return config;
  // Keep the nanosecond count in range.
  constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / 1'000'000'000;
  AutoContextConfig copy = config;
  copy.delay = std::chrono::seconds(std::min(seconds, kMaxSeconds));
  return copy;
}

AutoContextOptimizer::AutoContextOptimizer(AutoContextConfig config, ClockReading clock,
                                           std::function<bool()> isEnabled,
                                           std::function<QList<TranscriptSegment>()> segments,
                                           std::function<std::optional<SessionRequest>()> request,
                                           Generate generate,
                                           std::function<void(SonioxContext, int)> submit,
                                           std::function<void()> withdraw,
                                           std::function<QString()> timeZone)
    : config_(config),
      clock_(std::move(clock)),
      isEnabled_(std::move(isEnabled)),
      segments_(std::move(segments)),
      request_(std::move(request)),
      generate_(std::move(generate)),
      submit_(std::move(submit)),
      withdraw_(std::move(withdraw)),
      timeZone_(std::move(timeZone)),
      self_(std::make_shared<AutoContextOptimizer*>(this)) {}

// Request tasks share this pointer cell, so one that resumes later reads null and drops its
// result.
AutoContextOptimizer::~AutoContextOptimizer() { *self_ = nullptr; }

void AutoContextOptimizer::sessionStarted(int session) {
  requestTask_.cancel();
  session_ = session;
  phase_ = Waiting{};
  liveRunning_ = false;
  liveElapsed_ = Duration::zero();
  liveStartedAt_ = Duration::zero();
}

void AutoContextOptimizer::stateChanged(const SessionState& state) {
  if (state.is<SessionState::Stopping>() || state.is<SessionState::Ended>() ||
      state.is<SessionState::Failed>()) {
    requestTask_.cancel();
    stopLiveClock();
    phase_ = Done{};
  } else if (state.is<SessionState::Live>()) {
    // A repeated Live state must not restart the stretch, or the time since liveStartedAt_ would
    // be lost.
    if (!liveRunning_) {
      liveRunning_ = true;
      liveStartedAt_ = clock_();
    }
    tick();
  } else {
    stopLiveClock();
  }
}

void AutoContextOptimizer::stopLiveClock() {
  if (!liveRunning_) return;
  liveElapsed_ += clock_() - liveStartedAt_;
  liveRunning_ = false;
}

// Closed stretches plus the open one: 40 s live, a pause, then 30 s live gives 70 s, so pauses do
// not count towards the delay.
Duration AutoContextOptimizer::liveTime() const {
  return liveElapsed_ + (liveRunning_ ? clock_() - liveStartedAt_ : Duration::zero());
}

// After a submission this also means that disabling the feature later no longer calls withdraw_,
// since tick does so only in Submitted.
void AutoContextOptimizer::end() {
  requestTask_.cancel();
  phase_ = Done{};
}

void AutoContextOptimizer::tick() {
  const Duration now = clock_();
  // While disabled, Waiting is left alone, so enabling the feature again can still lead to a
  // request; a running request or a submitted context ends in Done instead.
  if (!(isEnabled_ && isEnabled_())) {
    requestTask_.cancel();
    if (std::holds_alternative<Submitted>(phase_)) {
      if (withdraw_) withdraw_();
      phase_ = Done{};
    } else if (std::holds_alternative<Requesting>(phase_)) {
      phase_ = Done{};
    }
    return;
  }
  if (std::holds_alternative<Waiting>(phase_)) {
    if (liveTime() < config_.delay) return;
    const std::optional<SessionRequest> request = request_ ? request_() : std::nullopt;
    // The phase stays Waiting here and for a missing excerpt below, so the next tick tries again.
    if (!request) return;
    auto excerpt = autoContextExcerpt(segments_ ? segments_() : QList<TranscriptSegment>{},
                                      config_.minChars, config_.maxChars);
    if (!excerpt) return;
    startRequest(*request, std::move(*excerpt), now);
  } else if (const auto* requesting = std::get_if<Requesting>(&phase_)) {
    if (now - requesting->startedAt < config_.requestTimeout) return;
    requestTask_.cancel();
    phase_ = Done{};
    log::notice(Log::autoContext(), "auto_context request timed out");
  }
}

void AutoContextOptimizer::startRequest(const SessionRequest& request, QString excerpt,
                                        Duration now) {
  GenerateContext endpoint(std::move(excerpt), request.pair().target, request.pair().source.code(),
                           timeZone_ ? timeZone_() : QString());
  // Set before the task starts, because generate may finish without suspending and handleResult
  // accepts results only in Requesting.
  phase_ = Requesting{now};
  auto self = self_;
  auto generate = generate_;
  const int session = session_;
  TaskHandle task = TaskHandle::start([self, generate, endpoint = std::move(endpoint),
                                       session](CancellationToken token) -> QCoro::Task<void> {
    if (token.isCancelled()) co_return;
    auto result = co_await generate(endpoint);
    if (AutoContextOptimizer* optimizer = *self) {
      optimizer->handleResult(std::move(result), session, token.isCancelled());
    }
  });
  if (!task.isFinished()) requestTask_ = std::move(task);
}

void AutoContextOptimizer::handleResult(std::expected<SonioxContext, APIError> result, int session,
                                        bool cancelled) {
  // Drops answers from an earlier session and those arriving after a timeout, end or disabling has
  // moved the phase on.
  if (session != session_ || !std::holds_alternative<Requesting>(phase_)) return;
  if (result) {
    SonioxContext bounded = result->sanitized();
    if (bounded.isEmpty()) {
      phase_ = Done{};
      return;
    }
    phase_ = Submitted{};
    if (submit_) submit_(std::move(bounded), session);
    return;
  }
  // A cancelled request logs nothing and leaves the phase to the code that cancelled it.
  if (cancelled) return;
  phase_ = Done{};
  log::notice(Log::autoContext(), "auto_context request failed: %1",
              pub(logDescription(result.error())));
}

}  // namespace quor
