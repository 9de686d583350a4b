#pragma once

// The floating subtitle panel, behind the presenter the live session was handed.

#include "QuorTranslate/wiring/app_services.h"

class QQuickWindow;

namespace quor {

class DesktopSettingsStore;
class SubtitlePanelController;

SubtitlePanelController* wireSubtitlePanel(const AppServices& services,
                                           DesktopSettingsStore& desktop);

// The window's open dialogs and popovers push the panel out of their way while open.
void keepPanelClearOfDialogs(SubtitlePanelController& panel, QQuickWindow& window);

}  // namespace quor
