/*
 * Builds the commands, the menu and the session bridge, then keeps the first two in step with
 * sign-in. Two followers read the verification and the route, once at wiring and again at each
 * change signal, and push the result into the menu and the commands. Starts made through the
 * bridge go to the interpreter's gate.
 */
#include "QuorTranslate/wiring/shell_wiring.h"

#include "QuorFeatures/accounts/models/auth_model.h"
#include "QuorFeatures/app/models/app_model.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorTranslate/menu_bar_content.h"
#include "QuorTranslate/subtitle_presenter_proxy.h"

#include <QPointer>

namespace quor {

namespace {

void followVerification(MenuBarContent* menu, AppCommands* commands, AuthModel* auth) {
  QPointer<AuthModel> watched = auth;
  auto changed = [menu, commands, watched] {
    const bool pending = watched && watched->hasVerification();
    menu->setVerificationPending(pending);
    commands->setVerificationPending(pending);
  };
  QObject::connect(auth, &AuthModel::verificationChanged, menu, changed);
  // The signal tells of later changes only, so the first value is pushed by hand.
  changed();
}

void followRoute(MenuBarContent* menu, AppCommands* commands, AppModel* app) {
  QPointer<AppModel> watched = app;
  auto changed = [menu, commands, watched] {
    // The two flags are not opposites. On a blocked route ready is false and blocked is true; on a
    // route of another kind, such as signed out, both are false. A destroyed app model also gives
    // false for both.
    menu->setRouteReady(watched && watched->currentRoute().kind == Route::Kind::ready);
    commands->setBlocked(watched && watched->currentRoute().kind == Route::Kind::blocked);
  };
  QObject::connect(app, &AppModel::routeChanged, menu, changed);
  changed();
}

}  // namespace

ShellWiring wireShell(const AppServices& services, AppShell& shell, const SignInWiring& signIn,
                      LiveSessionModel& session, DesktopSettingsStore& desktop,
                      InterpreterControls& interpreter) {
  ShellWiring wiring;
  wiring.commands = new AppCommands(shell, services.owner);
  // The menu's callbacks keep this raw pointer, so the shell must outlive the menu.
  AppShell* target = &shell;
  wiring.menu = new MenuBarContent(
      services.presenter.get(), services.localizer, [target] { target->openMainWindow(); },
      [target] { target->quit(); }, services.owner);
  wiring.menu->watchPanel();
  wiring.commands->setMenu(wiring.menu);
  // Without a tray host the window's menu carries the same commands (the commands ask the
  // desktop when first read); the tray icon itself is made once the first screen is drawn.

  QPointer<DesktopSettingsStore> settings = &desktop;
  // The context is read from the settings when a start asks for it, so edits made after wiring
  // count.
  wiring.session = new LiveSessionBridge(
      &session, services.localizer,
      [settings] { return settings ? settings->startContext() : std::nullopt; }, services.owner);
  wiring.session->setStartThrough(&interpreter);
  followVerification(wiring.menu, wiring.commands, signIn.auth);
  followRoute(wiring.menu, wiring.commands, signIn.app);
  return wiring;
}

}  // namespace quor
