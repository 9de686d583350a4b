#pragma once

// What the desktop forgets before a sign-out and whenever the signed-in user goes: the prepared
// topic, a pending e-mail verification, the microphone, and the running live session, which it
// waits to stop. The assistant is not part of this build. GUI thread.

#include "QuorFeatures/accounts/models/auth_model.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace quor {

class SignOutCleanup : public QObject {
  Q_OBJECT
 public:
  SignOutCleanup(DesktopSettingsStore* desktop, LiveSessionModel* session, AuthModel* auth,
                 QObject* parent = nullptr);

  // Never fails; returns once the session has stopped.
  QCoro::Task<void> run();

  // Set by the composition root once the microphone switch exists.
  std::function<void()> turnMicrophoneOff;

 private:
  QPointer<DesktopSettingsStore> desktop_;
  QPointer<LiveSessionModel> session_;
  QPointer<AuthModel> auth_;
  bool hadUser_ = false;
};

}  // namespace quor
