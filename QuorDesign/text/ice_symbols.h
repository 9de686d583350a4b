#pragma once

// Symbol names as the views use them ("xmark", "eye.slash") mapped to Material Icons glyphs.

#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quor::design {

// Where a glyph's outline reaches, in the icon font's units (unitsPerEm to the em, y up from the
// baseline): mostly the font's glyph header, but a curve that bulges less far than its control
// points ends where the curve does.
struct GlyphBox {
  double xMin, yMin, xMax, yMax;
};

struct SymbolGlyph {
  std::string_view symbol;    // the name views pass
  std::string_view material;  // the Material Icons name, for reading the table
  char16_t codepoint;
  GlyphBox ink;
};

namespace IceSymbols {
// The icon font's units to the em.
constexpr int unitsPerEm = 512;
const std::span<const SymbolGlyph> table();
std::optional<char16_t> glyph(QStringView symbol);
// The glyph as a one-character string; empty for an unknown name, so nothing wrong is drawn.
QString text(QStringView symbol);
// Where the glyph's outline lies, per pixel of font size, from the pen's origin on the baseline
// (y grows downwards). Icons are sized by this drawn extent rather than by the em box, which
// holds a different amount of blank margin for every glyph. Empty for an unknown name.
QRectF inkBounds(QStringView symbol);
}  // namespace IceSymbols

}  // namespace quor::design
