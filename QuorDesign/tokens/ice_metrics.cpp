/*
 * Gives a shadow's colour with its opacity already applied as alpha.
 */
#include "QuorDesign/tokens/ice_metrics.h"

#include "QuorDesign/tokens/ice_color.h"

namespace quor::design {

QColor ShadowSpec::color() const { return colorFromHex(hex, opacity); }

}  // namespace quor::design
