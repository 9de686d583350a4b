/*
 * Forwards QML's calls to the shared metrics and symbol font helpers, and turns a layout notice
 * into an accessibility event plus a count.
 */
#include "QuorDesign/components/ice_support.h"

#include "QuorDesign/text/ice_fonts.h"
#include "QuorDesign/text/ice_symbols.h"
#include "QuorDesign/tokens/ice_metrics.h"

#include <QAccessible>

#include <algorithm>

namespace quor::design {

double iconButtonHitSize(double diameter) {
  return std::max(diameter, IceMetrics::minimumHitTarget);
}

void IceAnnouncer::layoutChanged(QObject* item) {
  if (QAccessible::isActive() && item) {
    // Goes out as an Alert, despite the method's name.
    QAccessibleEvent event(item, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
  }
  // Counts calls, not events sent: a null item or inactive accessibility still adds one.
  ++layoutChanges_;
  emit layoutChangesChanged();
}

QString IceSymbolsSingleton::family() const { return IceFonts::symbolFamily(); }

QString IceSymbolsSingleton::glyph(const QString& symbol) const { return IceSymbols::text(symbol); }

// Scale by the pixel size: a width of 0.5 drawn at 20 px covers 10 px.
QRectF IceSymbolsSingleton::inkBounds(const QString& symbol) const {
  return IceSymbols::inkBounds(symbol);
}

}  // namespace quor::design
