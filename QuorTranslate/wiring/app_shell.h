#pragma once

// What the features' wiring asks of the application shell itself: its main window and the
// process's restart and quit. The composition root implements it.

namespace quor {

class AppShell {
 public:
  virtual ~AppShell() = default;

  // Shows the main window, bringing it back when it was closed.
  virtual void openMainWindow() = 0;
  // Runs a waiting install, or starts a new instance and quits.
  virtual void restart() = 0;
  // Stops a running session first, waiting a bounded time for the service's last words.
  virtual void quit() = 0;
};

}  // namespace quor
