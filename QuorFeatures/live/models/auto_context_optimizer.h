#pragma once

// Asks the backend once per session for a recogniser context written from what has been said,
// after the session has been live for the configured time, and hands the answer to the context
// batcher. Everything reaches the outside world through the closures it is built with; time
// comes from the owner's clock and the owner's ticks. Lives on the GUI thread.
//
//   AutoContextOptimizer optimizer(config, clock, isEnabled, segments, request, generate,
//                                  submit, withdraw, timeZone);
//   optimizer.sessionStarted(1);
//   optimizer.stateChanged(SessionState{SessionState::Live{}});
//   optimizer.tick();  // once a second

#include "QuorFeatures/dependencies/dependencies.h"
#include "api/api_error.h"
#include "api/endpoints/context_endpoints.h"
#include "core/async/task.h"
#include "core/context/soniox_context.h"
#include "core/session/session_types.h"
#include "core/session/transcript_types.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace quor {

// The newest original texts, trimmed and joined oldest first by line feeds, within maxChars
// Unicode scalars (the oldest text cut at its front); none below minChars. Walks only as far
// back as the budget reaches.
std::optional<QString> autoContextExcerpt(const QList<TranscriptSegment>& segments, int minChars,
                                          int maxChars);

// A copy of the configuration whose delay is the whole number of seconds after the first `key`
// in `arguments`, when that is a positive decimal; unchanged otherwise.
AutoContextConfig delayAfter(const AutoContextConfig& config, const QString& key,
                             const QStringList& arguments);

class AutoContextOptimizer {
 public:
  using ClockReading = std::function<Duration()>;
  using Generate =
      std::function<QCoro::Task<std::expected<SonioxContext, APIError>>(GenerateContext)>;

  struct Requesting {
    Duration startedAt{};
    bool operator==(const Requesting&) const = default;
  };
  struct Idle {
    bool operator==(const Idle&) const = default;
  };
  struct Waiting {
    bool operator==(const Waiting&) const = default;
  };
  struct Submitted {
    bool operator==(const Submitted&) const = default;
  };
  struct Done {
    bool operator==(const Done&) const = default;
  };
  using Phase = std::variant<Requesting, Idle, Waiting, Submitted, Done>;

  AutoContextOptimizer(AutoContextConfig config, ClockReading clock,
                       std::function<bool()> isEnabled,
                       std::function<QList<TranscriptSegment>()> segments,
                       std::function<std::optional<SessionRequest>()> request, Generate generate,
                       std::function<void(SonioxContext, int)> submit,
                       std::function<void()> withdraw, std::function<QString()> timeZone);
  ~AutoContextOptimizer();
  AutoContextOptimizer(const AutoContextOptimizer&) = delete;
  AutoContextOptimizer& operator=(const AutoContextOptimizer&) = delete;

  void sessionStarted(int session);
  void stateChanged(const SessionState& state);
  void tick();
  // The owner ends automatic context for this session (its topic was cleared); nothing is
  // withdrawn here.
  void end();

  const Phase& phase() const { return phase_; }
  int session() const { return session_; }
  // Live time of the session so far.
  Duration liveTime() const;

 private:
  void stopLiveClock();
  void startRequest(const SessionRequest& request, QString excerpt, Duration now);
  void handleResult(std::expected<SonioxContext, APIError> result, int session, bool cancelled);

  const AutoContextConfig config_;
  const ClockReading clock_;
  const std::function<bool()> isEnabled_;
  const std::function<QList<TranscriptSegment>()> segments_;
  const std::function<std::optional<SessionRequest>()> request_;
  const Generate generate_;
  const std::function<void(SonioxContext, int)> submit_;
  const std::function<void()> withdraw_;
  const std::function<QString()> timeZone_;

  Phase phase_ = Idle{};
  int session_ = 0;
  bool liveRunning_ = false;
  Duration liveStartedAt_{};
  Duration liveElapsed_{};
  TaskHandle requestTask_{};
  // Read by the request task after its await: the optimizer may be gone by then.
  std::shared_ptr<AutoContextOptimizer*> self_;
};

}  // namespace quor
