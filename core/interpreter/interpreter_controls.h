#pragma once

// What the workspace's dock reaches of the interpreter: its gate in front of a session start
// and its settings popover. The interpreter model implements it; the workspace holds it when
// that feature is wired, and starts the session itself otherwise.

class QObject;

namespace quor {

class InterpreterControls {
 public:
  virtual ~InterpreterControls() = default;

  // Either opens the popover (the interpreter wants a choice first) or starts the session.
  virtual void requestStartSession() = 0;
  virtual void toggleConfigNow() = 0;
  // The object the views bind to; it outlives nothing it does not own.
  virtual QObject* controlsObject() = 0;
};

}  // namespace quor
