/*
 * Wraps the desktop actions and the subtitle panel in objects for the settings pages and returns
 * them with the fast actions, which stay owned elsewhere. The panel's signals are connected to the
 * wrappers, so a change made outside the pages reaches them as well.
 */
#include "QuorTranslate/wiring/settings_window_wiring.h"

#include "QuorFeatures/workspace/settings/settings_window_handles.h"
#include "QuorTranslate/subtitle_panel_controller.h"

namespace quor {

SettingsWindowWiring wireSettingsWindow(const AppServices& services, DesktopActions actions,
                                        SubtitlePanelController& panel, AppCommands& commands,
                                        FastActionsModel& fastActions) {
  SettingsWindowWiring wiring;
  // The opener is taken before the next statement moves the actions away; after that move its
  // content could no longer be relied on.
  commands.setSettingsOpener(actions.openSettings);
  wiring.actions = new DesktopActionsObject(std::move(actions), services.owner);
  // The panel's menu item flips the flag too; the subtitle page follows either way.
  QObject::connect(&panel, &SubtitlePanelController::isClickThroughChanged, wiring.actions,
                   &DesktopActionsObject::noteClickThroughChanged);
  wiring.presenter = new SubtitlePresenterObject(&panel, services.owner);
  QObject::connect(&panel, &SubtitlePanelController::isVisibleChanged, wiring.presenter,
                   &SubtitlePresenterObject::noteVisibilityChanged);
  wiring.fastActions = &fastActions;
  return wiring;
}

}  // namespace quor
