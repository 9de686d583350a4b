#pragma once

// What dictation sources and the dictation model share: the events of a run, the interface of a
// source, and the rule that decides what follows a failed run.
//
// A run's stream carries DictationStep values: events, and at most one failure, which is then its
// last value. A stream that ends without a failure ended normally (finished, stopped, replaced).
//
//   auto stream = source->start(u"en-US"_s);
//   while (auto step = co_await stream.next(token)) {
//     if (!*step) { handleFailure(step->error()); break; }
//     show(**step);
//   }

#include "core/async/async_stream.h"
#include "core/dictation/dictation_failure.h"

#include <QString>
#include <QStringView>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

namespace quor {

QString toString(DictationFailure failure);

struct DictationEvent {
  // The whole text recognised so far in this run; may still change.
  struct Partial {
    QString text;
    bool operator==(const Partial&) const = default;
  };
  // The run's whole text, no longer changing; the run's last event.
  struct Final {
    QString text{};
    bool operator==(const Final&) const = default;
  };
  // Listening has begun; once per run.
  struct Ready {
    bool operator==(const Ready&) const = default;
  };

  std::variant<Partial, Final, Ready> value;

  static DictationEvent partial(QString text) { return {Partial{std::move(text)}}; }
  static DictationEvent final(QString text) { return {Final{std::move(text)}}; }
  static DictationEvent ready() { return {Ready{}}; }

  // The carried text; none for ready.
  std::optional<QString> text() const;

  bool operator==(const DictationEvent&) const = default;
};

using DictationStep = std::expected<DictationEvent, DictationFailure>;
using DictationStream = AsyncStream<DictationStep>;

// A dictation source runs one run at a time. start returns at once and begins the run in the
// background; a new start ends the run before it (whose stream then ends normally). When the
// reader goes away the source ends that run as if stop had been called, if it is still current.
class DictationSource {
 public:
  virtual ~DictationSource() = default;

  // The stream buffers without limit.
  virtual DictationStream start(const QString& localeIdentifier) = 0;
  // Returns once the current run has been ended; nothing to do without one.
  virtual QCoro::Task<void> stop() = 0;
};

struct DictationRouteDecision {
  struct End {
    // Shown to the user when present; absent ends quietly, keeping the text typed so far.
    std::optional<DictationFailure> failure;
    bool operator==(const End&) const = default;
  };
  struct FallBackToSoniox {
    bool operator==(const FallBackToSoniox&) const = default;
  };

  std::variant<End, FallBackToSoniox> value;

  static DictationRouteDecision end(std::optional<DictationFailure> failure = std::nullopt) {
    return {End{failure}};
  }
  static DictationRouteDecision fallBackToSoniox() { return {FallBackToSoniox{}}; }

  bool operator==(const DictationRouteDecision&) const = default;
};

namespace DictationRoute {

// The on-device recogniser's error domain; compared exactly.
inline constexpr QStringView kRecognizerErrorDomain = u"kAFAssistantErrorDomain";

// An error of the on-device recogniser as a failure; none when the recognition just ended
// (its cancellation codes 216 and 301).
std::optional<DictationFailure> appleFailure(QStringView domain, std::int64_t code);

// What follows a failed run: a fallback from the device to the speech service at most once, and
// only before any text.
DictationRouteDecision afterFailure(DictationFailure failure, bool hadText, bool onSoniox);

}  // namespace DictationRoute
}  // namespace quor
