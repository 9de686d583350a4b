#pragma once

// Collects the running session's context changes (the user's topic, the generated context) into
// one batch and hands it to the engine only while the session is live and nobody is speaking,
// or once the batch has waited applyMaxWait behind a line that does not end. Late results are
// matched by session number and by an apply generation, so no lock is needed. Lives on the GUI
// thread.
//
//   PendingContextApply batcher(30s, clock, apply, [&] { announce(); });
//   batcher.sessionStarted(3);
//   batcher.setManual(ContextChange::Manual::set(context));  // sent once live and quiet

#include "QuorRealtime/engine/live_session_engine.h"
#include "core/async/clock.h"
#include "core/async/task.h"
#include "core/context/soniox_context.h"
#include "core/session/session_types.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quor {

class PendingContextApply {
 public:
  using ClockReading = std::function<Duration()>;
  using Apply = std::function<QCoro::Task<ContextApplyResult>(ContextChange, int)>;

  struct Batch {
    ContextChange::Manual manual = ContextChange::Manual::keep();
    std::optional<SonioxContext> ai{};
    Duration since{};
    bool operator==(const Batch&) const = default;
  };

  PendingContextApply(Duration applyMaxWait, ClockReading clock, Apply apply,
                      std::function<void()> aiApplied);
  ~PendingContextApply();
  PendingContextApply(const PendingContextApply&) = delete;
  PendingContextApply& operator=(const PendingContextApply&) = delete;

  void sessionStarted(int session);
  void stateChanged(const SessionState& state);
  void liveLineChanged(bool present);
  void submitAI(SonioxContext context, int session);
  void withdrawAI();
  void setManual(ContextChange::Manual manual);
  void flushIfDue();

  // Hands the waiting batch over and leaves none (a language change carries it).
  std::optional<Batch> takeBatch();

  const std::optional<Batch>& batch() const { return batch_; }
  bool isApplying() const { return applying_; }

 private:
  void flush();
  void send(Batch batch);
  void cancelApply();
  void finishApply(ContextApplyResult result, const Batch& sent, int session, int generation,
                   bool cancelled);
  void requeue(Batch returned);

  const Duration applyMaxWait_;
  const ClockReading clock_;
  const Apply apply_;
  const std::function<void()> aiApplied_;

  std::optional<Batch> batch_{};
  int session_ = 0;
  bool isLive_ = false;
  bool hasLiveLine_ = false;
  bool aiWithdrawn_ = false;
  int applyGeneration_ = 0;
  bool applying_ = false;
  TaskHandle applyTask_{};
  // Read by the apply task after its await: the batcher may be gone by then.
  std::shared_ptr<PendingContextApply*> self_;
};

}  // namespace quor
