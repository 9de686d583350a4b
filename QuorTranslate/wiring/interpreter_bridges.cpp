/*
 * Forwards to the live session while it exists; once it is gone, the state reads as idle and a
 * start finishes without effect.
 */
#include "QuorTranslate/wiring/interpreter_bridges.h"

namespace quor {

SessionState InterpreterSessionBridge::state() const {
  return model_ ? model_->state() : SessionState{SessionState::Idle{}};
}

QCoro::Task<void> InterpreterSessionBridge::start(std::optional<SonioxContext> context) {
  QPointer<LiveSessionModel> model = model_;
  if (!model) co_return;
  auto starting = model->start(std::move(context));
  co_await std::move(starting);
}

}  // namespace quor
