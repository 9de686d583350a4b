/*
 * Inputs that can make a batch sendable end in flush, the single gate in front of send. The
 * engine's answer returns through finishApply, which announces an applied AI context, sends what
 * gathered meanwhile, or puts the refused batch back. At most one apply counts as current. No
 * timer runs here: the owner has to call flushIfDue for an expired wait to be noticed while a line
 * stays open.
 */
#include "pending_context_apply.h"

#include <utility>

namespace quor {

PendingContextApply::PendingContextApply(Duration applyMaxWait, ClockReading clock, Apply apply,
                                         std::function<void()> aiApplied)
    : applyMaxWait_(applyMaxWait),
      clock_(std::move(clock)),
      apply_(std::move(apply)),
      aiApplied_(std::move(aiApplied)),
      self_(std::make_shared<PendingContextApply*>(this)) {}

PendingContextApply::~PendingContextApply() { *self_ = nullptr; }

// Call this before the new session's changes arrive: it discards the waiting batch, and submitAI
// ignores contexts carrying another session number.
void PendingContextApply::sessionStarted(int session) {
  cancelApply();
  batch_.reset();
  isLive_ = false;
  hasLiveLine_ = false;
  aiWithdrawn_ = false;
  session_ = session;
}

void PendingContextApply::stateChanged(const SessionState& state) {
  if (state.is<SessionState::Stopping>() || state.is<SessionState::Ended>() ||
      state.is<SessionState::Failed>()) {
    cancelApply();
    batch_.reset();
    isLive_ = false;
  } else if (state.is<SessionState::Live>()) {
    isLive_ = true;
    flush();
  } else {
    // States such as Paused or Reconnecting only hold the batch back; it goes out at the next
    // Live.
    isLive_ = false;
  }
}

void PendingContextApply::liveLineChanged(bool present) {
  hasLiveLine_ = present;
  flush();
}

void PendingContextApply::submitAI(SonioxContext context, int session) {
  if (session != session_) return;
  if (!batch_) batch_ = Batch{ContextChange::Manual::keep(), std::nullopt, clock_()};
  batch_->ai = std::move(context);
  aiWithdrawn_ = false;
  flush();
}

void PendingContextApply::withdrawAI() {
  // The flag also reaches an apply already in flight, whose AI part is then neither announced nor
  // requeued.
  aiWithdrawn_ = true;
  if (!batch_) return;
  if (batch_->manual == ContextChange::Manual::keep()) {
    batch_.reset();
  } else {
    batch_->ai.reset();
  }
}

void PendingContextApply::setManual(ContextChange::Manual manual) {
  if (!batch_) batch_ = Batch{ContextChange::Manual::keep(), std::nullopt, clock_()};
  batch_->manual = std::move(manual);
  flush();
}

void PendingContextApply::flushIfDue() { flush(); }

std::optional<PendingContextApply::Batch> PendingContextApply::takeBatch() {
  return std::exchange(batch_, std::nullopt);
}

void PendingContextApply::flush() {
  if (!batch_ || applying_ || !isLive_) return;
  // The wait counts from the batch's creation, and later changes do not extend it. With a 30 s
  // limit, a batch begun at 100 s and amended at 120 s passes at the first flush from 130 s on.
  if (hasLiveLine_ && clock_() - batch_->since < applyMaxWait_) return;
  send(*std::exchange(batch_, std::nullopt));
}

void PendingContextApply::send(Batch batch) {
  const int generation = ++applyGeneration_;
  const int session = session_;
  // Set before the task starts, because an apply that answers at once runs finishApply within the
  // start call.
  applying_ = true;
  ContextChange change{batch.manual, batch.ai};
  auto self = self_;
  auto apply = apply_;
  TaskHandle task =
      TaskHandle::start([self, apply, change = std::move(change), batch = std::move(batch), session,
                         generation](CancellationToken token) -> QCoro::Task<void> {
        if (token.isCancelled()) co_return;
        const ContextApplyResult result = co_await apply(change, session);
        if (PendingContextApply* batcher = *self) {
          batcher->finishApply(result, batch, session, generation, token.isCancelled());
        }
      });
  // An apply that answered at once has finished (and may have started the next one).
  if (!task.isFinished()) applyTask_ = std::move(task);
}

void PendingContextApply::cancelApply() {
  applyTask_.cancel();
  applyTask_ = TaskHandle();
  applying_ = false;
  // A late answer from the abandoned apply now fails the generation check, so it cannot clear
  // applying_ under a newer one.
  ++applyGeneration_;
}

void PendingContextApply::finishApply(ContextApplyResult result, const Batch& sent, int session,
                                      int generation, bool cancelled) {
  if (generation != applyGeneration_) return;
  applying_ = false;
  if (cancelled || session != session_) return;
  switch (result) {
    case ContextApplyResult::accepted:
      if (sent.ai && !aiWithdrawn_ && aiApplied_) aiApplied_();
      flush();
      break;
    case ContextApplyResult::notLive: {
      Batch remainder{sent.manual, aiWithdrawn_ ? std::nullopt : sent.ai, sent.since};
      if (remainder.ai || remainder.manual != ContextChange::Manual::keep()) {
        requeue(std::move(remainder));
      }
      // Keeps the next flush from sending the same batch again before stateChanged reports Live.
      isLive_ = false;
      break;
    }
    case ContextApplyResult::staleSession:
      break;
  }
}

void PendingContextApply::requeue(Batch returned) {
  if (!batch_) {
    batch_ = std::move(returned);
    return;
  }
  // Waiting parts are newer and win; the returned batch only fills gaps. Returned {manual A, ai X,
  // since 10} and waiting {manual B, no ai, since 14} give {B, X, 10}, so the wait does not start
  // over.
  Batch& waiting = *batch_;
  if (waiting.manual == ContextChange::Manual::keep()) waiting.manual = std::move(returned.manual);
  if (!waiting.ai) waiting.ai = std::move(returned.ai);
  waiting.since = std::min(waiting.since, returned.since);
}

}  // namespace quor
