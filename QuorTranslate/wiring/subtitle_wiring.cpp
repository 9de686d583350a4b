#include "QuorTranslate/wiring/subtitle_wiring.h"

#include "QuorTranslate/subtitle_panel_controller.h"
#include "QuorTranslate/subtitle_presenter_proxy.h"
#include "core/localization/localizer.h"

namespace quor {

SubtitlePanelController* wireSubtitlePanel(const AppServices& services,
                                           DesktopSettingsStore& desktop) {
  auto* panel = new SubtitlePanelController(*services.engine, *services.standardDefaults,
                                            services.settings, &desktop, services.owner);
  panel->setLocalizer(services.localizer);
  services.presenter->setTarget(panel);
  return panel;
}

}  // namespace quor
