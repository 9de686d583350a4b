#pragma once

// The interpreter popover's footer: its button (start, stop, install or update the virtual
// microphone, open the system-audio settings) and the reason line of a block, from whether
// interpreting is on and the first block that keeps it from starting.

#include "core/async/task.h"
#include "core/interpreter/interpreter_block.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <optional>

namespace quor {

struct InterpreterFooter {
  enum class Action { start, stop, promptDriver, openSystemAudioSettings };

  QString titleKey{};
  Action action = Action::start;
  bool isEnabled = true;
  std::optional<QString> reasonKey{};

  static InterpreterFooter make(bool enabled, std::optional<InterpreterBlock> block);

  bool operator==(const InterpreterFooter&) const = default;
};

// What the footer's button reaches of the interpreter model.
struct InterpreterFooterTarget {
  std::function<QCoro::Task<void>()> start;
  std::function<QCoro::Task<void>()> stop;
  std::function<void(bool)> setConfigPresented;
  std::function<void()> openSystemAudioSettings;
};

// Runs the button's action. A model operation runs as a task under the handle returned (empty
// when none started); the caller keeps it for as long as the operation may run.
[[nodiscard]] TaskHandle perform(InterpreterFooter::Action action,
                                 const InterpreterFooterTarget& target);

}  // namespace quor
