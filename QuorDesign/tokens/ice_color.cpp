/*
 * Turns the constant palette into QColor values, finds them by name, and computes contrast. The
 * colour list is built once, on the first call of all(), and named() scans that same list, so both
 * give equal values. The contrast code works on the raw hex numbers and knows nothing of opacity.
 */
#include "QuorDesign/tokens/ice_color.h"

#include <algorithm>
#include <cmath>

namespace quor::design {

// Bits above the low 24 are dropped, so an alpha byte in `hex` has no effect; only `opacity` sets
// alpha.
QColor colorFromHex(std::uint32_t hex, double opacity) {
  QColor c = QColor::fromRgbF(static_cast<float>(((hex >> 16) & 0xFF) / 255.0),
                              static_cast<float>(((hex >> 8) & 0xFF) / 255.0),
                              static_cast<float>((hex & 0xFF) / 255.0));
  c.setAlphaF(static_cast<float>(opacity));
  return c;
}

namespace IceColor {

const std::array<NamedColor, 49>& all() {
  static const std::array<NamedColor, 49> colors = [] {
    std::array<NamedColor, 49> out;
    std::size_t i = 0;
    for (const auto& entry : IceHex::all) {
      // Skipping shadowCard and adding lineSelection keeps the count at 49, the size of `out`;
      // adding or dropping an entry must change that size too.
      if (entry.name == "shadowCard") continue;
      const QString name = QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size()));
      const double opacity = entry.name == "scrim" ? scrimOpacity : 1.0;
      out[i++] = {name, colorFromHex(entry.hex, opacity)};
      if (entry.name == "accentTint") {
        out[i++] = {QStringLiteral("lineSelection"),
                    colorFromHex(IceHex::accent, lineSelectionOpacity)};
      }
    }
    return out;
  }();
  return colors;
}

std::optional<QColor> named(QStringView name) {
  for (const auto& c : all()) {
    if (c.name == name) return c.color;
  }
  return std::nullopt;
}

}  // namespace IceColor

namespace IceContrast {
namespace {
double luminance(std::uint32_t v) {
  auto channel = [](std::uint32_t n) {
    const double c = n / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel((v >> 16) & 0xFF) + 0.7152 * channel((v >> 8) & 0xFF) +
         0.0722 * channel(v & 0xFF);
}
}  // namespace

double ratio(std::uint32_t a, std::uint32_t b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  // Adding 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
}  // namespace IceContrast

}  // namespace quor::design
