#pragma once

// Forgets what belonged to the signed-out account, in a fixed order: the chosen topic, a pending
// e-mail verification, the switched-on microphone, the live session's account state (awaited, up
// to a time limit so a stuck engine never holds a sign-out) and the assistant panel's selection.
// Runs from the sign-out hooks (`run`) and again when a signed-in user disappears from both the
// sign-in model and the identity provider (the watch, fed by `noteUserChanged`).
//
//   cleanup.turnMicrophoneOff = [feed, mic] { ... };
//   connect(&auth, &AuthModel::userChanged, &cleanup, &DesktopSignOutCleanup::noteUserChanged);

#include "core/async/clock.h"
#include "core/async/task.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <vector>

namespace quor {

class DesktopSignOutCleanup : public QObject {
  Q_OBJECT

 public:
  // What the clean-up reaches of the desktop settings, the live session, the assistant panel
  // and the sign-in model.
  struct Dependencies {
    std::function<void()> forgetAccountData;             // DesktopSettingsStore
    std::function<void()> clearVerification;             // AuthModel.verification = none
    std::function<QCoro::Task<void>()> handleSignedOut;  // LiveSessionModel
    std::function<void()> assistantSignedOut;            // AssistantPanelModel.signedOut
    std::function<bool()> isSignedIn;                    // AuthModel.user present
    std::function<bool()> hasProfile;                    // AuthModel.profile present
  };

  static constexpr std::chrono::seconds kSessionSignOutLimit{5};

  DesktopSignOutCleanup(Dependencies deps, Clock& clock, QObject* parent = nullptr);

  // Switches the microphone off; a no-op until the composition root sets it.
  std::function<void()> turnMicrophoneOff = [] {};

  // The clean-up steps; never fails.
  QCoro::Task<void> run();

  // The sign-in model's user changed (connect its change signal here). The check runs in a new
  // event-loop turn, after the change is stored.
  void noteUserChanged();

  // Completes when every watch task started so far has ended (for tests).
  QCoro::Task<void> watchIdle() const;

 private:
  void arm();
  static QCoro::Task<void> steps(QPointer<DesktopSignOutCleanup> self);
  static QCoro::Task<void> watchFired(QPointer<DesktopSignOutCleanup> self);

  Dependencies deps_;
  Clock& clock_;
  bool observing_ = false;
  bool armedSignedIn_ = false;
  std::vector<TaskHandle> watchTasks_;
};

}  // namespace quor
