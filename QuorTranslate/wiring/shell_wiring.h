#pragma once

// The shell's own controls: the application commands, the menu-bar item's menu and the live
// session as the menu and the panel read it, its start going through the interpreter's gate.
// A pending e-mail verification holds back the start and the settings; signed out, launching or
// blocked, a start from the menu could only fail.

#include "QuorTranslate/wiring/account_wiring.h"
#include "QuorTranslate/wiring/app_commands.h"
#include "QuorTranslate/wiring/app_services.h"
#include "core/interpreter/interpreter_controls.h"

namespace quor {

class DesktopSettingsStore;
class MenuBarContent;

struct ShellWiring {
  AppCommands* commands = nullptr;
  MenuBarContent* menu = nullptr;
  LiveSessionBridge* session = nullptr;
};

ShellWiring wireShell(const AppServices& services, AppShell& shell, const SignInWiring& signIn,
                      LiveSessionModel& session, DesktopSettingsStore& desktop,
                      InterpreterControls& interpreter);

}  // namespace quor
