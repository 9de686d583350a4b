/*
 * Puts the floating subtitle panel behind the presenter proxy and keeps it clear of open dialogs.
 * Dialog rectangles come from the window's focus traps, are turned into screen coordinates and go
 * to the panel as one list, recomputed on every trigger.
 */
#include "QuorTranslate/wiring/subtitle_wiring.h"

#include "QuorDesign/components/ice_focus_trap.h"
#include "QuorTranslate/subtitle_panel_controller.h"
#include "QuorTranslate/subtitle_presenter_proxy.h"
#include "core/localization/localizer.h"

#include <QPointer>
#include <QQuickWindow>

namespace quor {

SubtitlePanelController* wireSubtitlePanel(const AppServices& services,
                                           DesktopSettingsStore& desktop) {
  // The owner in the services is the panel's parent, so callers must not delete the returned
  // pointer.
  auto* panel = new SubtitlePanelController(*services.engine, *services.standardDefaults,
                                            services.settings, &desktop, services.owner);
  panel->setLocalizer(services.localizer);
  // Set last, so the presenter reaches a panel that already has its texts.
  services.presenter->setTarget(panel);
  return panel;
}

void keepPanelClearOfDialogs(SubtitlePanelController& panel, QQuickWindow& window) {
  // Asked when one opens or closes, and at each frame the window draws (one that moves or grows
  // draws one); the window itself may move.
  auto giveWay = [panel = QPointer<SubtitlePanelController>(&panel),
                  window = QPointer<QQuickWindow>(&window)] {
    if (!panel || !window) return;
    QList<QRect> areas;
    // A hidden window yields an empty list, which is still sent, so the panel learns that nothing
    // is in its way.
    if (window->isVisible()) {
      for (const QRectF& area : design::IceFocusTrap::openAreasOn(window)) {
        // Rounds outwards: a span from 10.4 to 50.2 becomes 10 to 51, so no edge is cut off.
        areas.append(QRectF(window->mapToGlobal(area.topLeft()), area.size()).toAlignedRect());
      }
    }
    panel->giveWayTo(std::move(areas));
  };
  QObject::connect(&design::IceFocusTrapChanges::instance(), &design::IceFocusTrapChanges::changed,
                   &panel, giveWay);
  QObject::connect(&window, &QQuickWindow::frameSwapped, &panel, giveWay);
  QObject::connect(&window, &QWindow::xChanged, &panel, giveWay);
  QObject::connect(&window, &QWindow::yChanged, &panel, giveWay);
  QObject::connect(&window, &QWindow::visibleChanged, &panel, giveWay);
}

}  // namespace quor
