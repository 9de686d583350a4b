#pragma once

// The live session as the interpreter and the microphone switch see it, held weakly.

#include "QuorFeatures/interpreter/interpreter_seams.h"
#include "QuorFeatures/live/models/live_session_model.h"

#include <QPointer>

namespace quor {

class InterpreterSessionBridge final : public InterpreterSession {
 public:
  explicit InterpreterSessionBridge(LiveSessionModel* model) : model_(model) {}

  SessionState state() const override;
  QCoro::Task<void> start(std::optional<SonioxContext> context) override;

 private:
  QPointer<LiveSessionModel> model_;
};

}  // namespace quor
