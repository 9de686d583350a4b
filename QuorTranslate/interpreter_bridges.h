#pragma once

// The interpreter's views of its neighbours in this application: the live session as the
// interpreter and the microphone switch see it, and the virtual-microphone driver's state as far
// as this build can tell it (the device present or not). Each holds what it reads weakly.

#include "QuorFeatures/interpreter/interpreter_seams.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorTranslate/mac_capture_hub.h"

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

// Until the driver model joins: installed while the hub's probe finds the virtual microphone,
// not installed otherwise, and no prompt to show.
class ProbedVirtualMicDriver final : public VirtualMicDriver {
 public:
  explicit ProbedVirtualMicDriver(MacCaptureHub* hub) : hub_(hub) {}

  VirtualMicStateCase state() const override;
  void requestPrompt() override {}

 private:
  QPointer<MacCaptureHub> hub_;
};

}  // namespace quor
