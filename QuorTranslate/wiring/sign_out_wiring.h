#pragma once

// What a sign-out leaves behind is cleared before it, from either the sign-in model or the
// account model, and again when the signed-in user goes by another road; the session's part has
// a time limit. The microphone's step is the interpreter's wiring's (wireInterpreter).

#include "QuorTranslate/wiring/account_wiring.h"
#include "QuorTranslate/wiring/app_services.h"

namespace quor {

class AssistantPanelModel;
class DesktopSettingsStore;
class DesktopSignOutCleanup;

DesktopSignOutCleanup* wireSignOutCleanup(const AppServices& services, const SignInWiring& signIn,
                                          AccountModel& account, LiveSessionModel& session,
                                          DesktopSettingsStore& desktop,
                                          AssistantPanelModel* assistant);

}  // namespace quor
