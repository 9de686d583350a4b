#pragma once

// The floating subtitle panel, behind the presenter the live session was handed.

#include "QuorTranslate/wiring/app_services.h"

namespace quor {

class DesktopSettingsStore;
class SubtitlePanelController;

SubtitlePanelController* wireSubtitlePanel(const AppServices& services,
                                           DesktopSettingsStore& desktop);

}  // namespace quor
