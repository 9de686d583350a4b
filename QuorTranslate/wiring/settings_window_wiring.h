#pragma once

// The settings route's own objects: the desktop actions and the subtitle panel as its pages
// call them; the assistant page edits the fast actions the assistant's wiring owns. The
// application's settings command (Ctrl+, and the menus) opens the route's first page.

#include "QuorFeatures/workspace/desktop_actions.h"
#include "QuorTranslate/wiring/app_commands.h"
#include "QuorTranslate/wiring/app_services.h"

namespace quor {

class DesktopActionsObject;
class FastActionsModel;
class SubtitlePanelController;
class SubtitlePresenterObject;

struct SettingsWindowWiring {
  DesktopActionsObject* actions = nullptr;
  SubtitlePresenterObject* presenter = nullptr;
  FastActionsModel* fastActions = nullptr;
};

SettingsWindowWiring wireSettingsWindow(const AppServices& services, DesktopActions actions,
                                        SubtitlePanelController& panel, AppCommands& commands,
                                        FastActionsModel& fastActions);

}  // namespace quor
