#pragma once

// What the interpreter and the microphone switch need of their neighbours, as small interfaces:
// the live session (its state and its start), and the virtual-microphone driver model (its state
// and its install or update prompt). The application adapts the real models; tests use fakes.

#include "interpreter_log.h"

#include "core/context/soniox_context.h"
#include "core/session/session_types.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace quor {

class InterpreterSession {
 public:
  virtual ~InterpreterSession() = default;
  virtual SessionState state() const = 0;
  virtual QCoro::Task<void> start(std::optional<SonioxContext> context) = 0;
};

class VirtualMicDriver {
 public:
  virtual ~VirtualMicDriver() = default;
  virtual VirtualMicStateCase state() const = 0;
  // Install for notInstalled, update for outdated, nothing for needsRestart.
  virtual void requestPrompt() = 0;
  // The install or update prompt is waiting for the user's answer.
  virtual bool hasPrompt() const = 0;
};

// paused, reconnecting, preparing, connecting, live or rotating.
bool isActiveSession(const SessionState& state);

}  // namespace quor
