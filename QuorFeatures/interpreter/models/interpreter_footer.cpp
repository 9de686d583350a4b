/*
 * Decides what the interpreter's footer button says and does, and carries out the chosen action.
 * make() derives title, action, enabled flag and reason from whether the interpreter is on and
 * what blocks it; perform() then runs the matching callback of the target. Asynchronous callbacks
 * come back as a task handle, which the caller has to hold.
 */
#include "interpreter_footer.h"

#include "core/async/task.h"

namespace quor {

namespace {

std::optional<QString> blockReasonKey(std::optional<InterpreterBlock> block) {
  if (!block) return std::nullopt;
  switch (*block) {
    case InterpreterBlock::invalidPair:
      return QStringLiteral("desktop.interpreter.reason.pair");
    case InterpreterBlock::noDirection:
      return QStringLiteral("desktop.interpreter.reason.direction");
    case InterpreterBlock::virtualMicMissing:
      return QStringLiteral("desktop.interpreter.reason.noDriver");
    case InterpreterBlock::virtualMicOutdated:
      return QStringLiteral("desktop.interpreter.reason.outdated");
    case InterpreterBlock::systemAudioDenied:
      return QStringLiteral("desktop.interpreter.reason.permission");
  }
  return std::nullopt;
}

// The popover redraws from the model; the caller keeps the handle, since dropping it would
// cancel the operation's token at once.
TaskHandle startOperation(const std::function<QCoro::Task<void>()>& operation) {
  if (!operation) return {};
  // The callback is copied into the task, so the target passed to perform() need not outlive the
  // call.
  return TaskHandle::start([operation](CancellationToken) -> QCoro::Task<void> {
    auto running = operation();
    co_await std::move(running);
  });
}

}  // namespace

InterpreterFooter InterpreterFooter::make(bool enabled, std::optional<InterpreterBlock> block) {
  using A = InterpreterFooter::Action;
  // Starts as the unblocked case, an enabled start button; the code below changes only what
  // differs.
  InterpreterFooter footer{QStringLiteral("desktop.interpreter.start"), A::start, true,
                           blockReasonKey(block)};
  // Tested before the block, so a running interpreter can be stopped even when something blocks a
  // new start. The reason key remains set in that case.
  if (enabled) {
    footer.titleKey = QStringLiteral("desktop.interpreter.stop");
    footer.action = A::stop;
    return footer;
  }
  if (!block) return footer;
  switch (*block) {
    case InterpreterBlock::invalidPair:
    case InterpreterBlock::noDirection:
      // Only these two blocks disable the button; the others turn it into a step towards removing
      // the block, such as installing the driver.
      footer.isEnabled = false;
      break;
    case InterpreterBlock::virtualMicMissing:
      footer.titleKey = QStringLiteral("desktop.interpreter.footer.install");
      footer.action = A::promptDriver;
      break;
    case InterpreterBlock::virtualMicOutdated:
      footer.titleKey = QStringLiteral("desktop.interpreter.footer.update");
      footer.action = A::promptDriver;
      break;
    case InterpreterBlock::systemAudioDenied:
      footer.titleKey = QStringLiteral("desktop.interpreter.footer.permission");
      footer.action = A::openSystemAudioSettings;
      break;
  }
  return footer;
}

TaskHandle perform(InterpreterFooter::Action action, const InterpreterFooterTarget& target) {
  using A = InterpreterFooter::Action;
  switch (action) {
    case A::start:
      return startOperation(target.start);
    case A::stop:
      return startOperation(target.stop);
    case A::promptDriver:
      // The start is blocked on the virtual microphone, so the model raises its prompt.
      if (target.setConfigPresented) target.setConfigPresented(false);
      // Runs the same callback as a plain start, after the configuration popover has been told to
      // close.
      return startOperation(target.start);
    case A::openSystemAudioSettings:
      if (target.setConfigPresented) target.setConfigPresented(false);
      if (target.openSystemAudioSettings) target.openSystemAudioSettings();
      // The settings callback has already returned, so there is no task to hold and the handle is
      // empty.
      return {};
  }
  return {};
}

}  // namespace quor
