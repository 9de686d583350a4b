/*
 * Fills in the steps of the sign-out clean-up and hooks it in front of both ways of signing out,
 * the auth model's and the account model's. The steps hold their models weakly and do nothing once
 * these are gone. Clearing the transcript may have to wait, so a shared flag carries the request
 * from the sign-out step to the session's later signals.
 */
#include "QuorTranslate/wiring/sign_out_wiring.h"

#include "QuorFeatures/accounts/models/account_model.h"
#include "QuorFeatures/accounts/models/auth_model.h"
#include "QuorFeatures/assistant/models/assistant_panel_model.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/workspace/models/desktop_sign_out_cleanup.h"

#include <QPointer>

#include <memory>

namespace quor {

DesktopSignOutCleanup* wireSignOutCleanup(const AppServices& services, const SignInWiring& signIn,
                                          AccountModel& account, LiveSessionModel& session,
                                          DesktopSettingsStore& desktop,
                                          AssistantPanelModel* assistant) {
  QPointer<DesktopSettingsStore> desktopForCleanup = &desktop;
  QPointer<AuthModel> auth = signIn.auth;
  QPointer<LiveSessionModel> sessionForCleanup = &session;
  DesktopSignOutCleanup::Dependencies steps;
  steps.forgetAccountData = [desktopForCleanup] {
    if (desktopForCleanup) desktopForCleanup->forgetAccountData();
  };
  steps.clearVerification = [auth] {
    if (auth) auth->setVerification(std::nullopt);
  };
  // The transcript and the session's end belong to the account that spoke and ended it. A running
  // session stops gracefully and commits its last words after the sign-out, and none can be
  // cleared while the account's deletion is pending, so both go once the session can start afresh.
  auto forgetTranscript = std::make_shared<bool>(false);
  // Does nothing unless a sign-out has asked for it and the session can start. The flag is cleared
  // before startAfresh, so signals raised by that call find no request and do not enter it again.
  const auto forgetIfEnded = [sessionForCleanup, forgetTranscript] {
    if (!*forgetTranscript || !sessionForCleanup || !sessionForCleanup->canStart()) return;
    *forgetTranscript = false;
    (void)sessionForCleanup->startAfresh();
  };
  QObject::connect(&session, &LiveSessionModel::stateChanged, services.owner, forgetIfEnded);
  // Whether a start is allowed can change without a change of state, as when a pending deletion is
  // withdrawn, so both signals are followed.
  QObject::connect(&session, &LiveSessionModel::canStartChanged, services.owner, forgetIfEnded);
  steps.handleSignedOut = [sessionForCleanup, forgetTranscript,
                           forgetIfEnded]() -> QCoro::Task<void> {
    if (!sessionForCleanup) co_return;
    *forgetTranscript = true;
    // The request is already set, so a session that becomes startable during this wait is cleared
    // by the signal handlers.
    auto signingOut = sessionForCleanup->handleSignedOut();
    co_await std::move(signingOut);
    // Covers a session that could start all along and so raises no signal. If it is still
    // stopping, this call does nothing and the request waits. The captures are read after the
    // wait, so the stored step must live until its task ends.
    forgetIfEnded();
  };
  QPointer<AssistantPanelModel> panel = assistant;
  steps.assistantSignedOut = [panel] {
    if (panel) panel->signedOut();
  };
  steps.isSignedIn = [auth] { return auth && auth->hasUser(); };
  steps.hasProfile = [auth] { return auth && auth->profile().has_value(); };
  auto* cleanup =
      new DesktopSignOutCleanup(std::move(steps), ContinuousClock::shared(), services.owner);
  QObject::connect(signIn.auth, &AuthModel::userChanged, cleanup,
                   &DesktopSignOutCleanup::noteUserChanged);

  QPointer<DesktopSignOutCleanup> running = cleanup;
  // One callable serves both hooks, so the same steps run whichever model begins the sign-out.
  // Once the clean-up object is gone it finishes at once and does not hold the sign-out back.
  auto willSignOut = [running]() -> QCoro::Task<void> {
    if (!running) co_return;
    auto cleaning = running->run();
    co_await std::move(cleaning);
  };
  signIn.auth->onWillSignOut = willSignOut;
  account.onWillSignOut = willSignOut;
  return cleanup;
}

}  // namespace quor
