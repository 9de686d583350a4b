#pragma once

// The main window's own models: the navigation between the workspace and the settings pages,
// the update model, the permission notice and the workspace's view of the session, with the
// desktop actions it calls, the interpreter's gate, the microphone switch, the share model and the
// subtitle panel.

#include "QuorFeatures/workspace/desktop_actions.h"
#include "QuorTranslate/wiring/account_wiring.h"
#include "QuorTranslate/wiring/app_commands.h"
#include "QuorTranslate/wiring/app_services.h"
#include "core/config/changelog.h"
#include "core/interpreter/interpreter_controls.h"
#include "core/interpreter/microphone_switch.h"

namespace quor {

class AppUpdateModel;
class AssistantPanelModel;
class DesktopNavigation;
class DesktopPermissionNotice;
class DesktopSettingsStore;
class ShareModel;
class SubtitlePanelController;
class WorkspaceModel;

struct WorkspaceWiring {
  DesktopNavigation* navigation = nullptr;
  DesktopPermissionNotice* permissionNotice = nullptr;
  AppUpdateModel* update = nullptr;
  WorkspaceModel* workspace = nullptr;
  // The record of actions the workspace and the settings pages call.
  DesktopActions actions{};
};

struct WorkspaceNeighbours {
  AppShell& shell;
  AppCommands& commands;
  SubtitlePanelController& panel;
  InterpreterControls& interpreter;
  MicrophoneSwitch& microphone;
  // None when the build offers no sharing.
  ShareModel* share;
  // The release notes read at start-up.
  ChangelogState changelog;
  AssistantPanelModel* assistant;
};

WorkspaceWiring wireWorkspace(const AppServices& services, const SignInWiring& signIn,
                              LiveSessionModel& session, DesktopSettingsStore& desktop,
                              const WorkspaceNeighbours& neighbours);

}  // namespace quor
