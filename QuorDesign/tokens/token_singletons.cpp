/*
 * Implements the parts of the QML token singletons that need more than a constant: colour lookup,
 * fonts that follow the text scale, and maps for paddings and shadows. The text style singleton
 * caches one font per style; changing the scale rebuilds the whole cache and then sends one signal
 * that all the font properties share. Fonts with a caller's size bypass the cache and are built on
 * each call.
 */
#include "QuorDesign/tokens/token_singletons.h"

#include "QuorDesign/text/ice_fonts.h"

#include <QFontDatabase>

namespace quor::design {

namespace {
QString key(std::string_view name) {
  return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// "default", an empty string and any unknown word all end in the standard design, so a misspelling
// in QML raises no error.
FontDesign designFromString(const QString& design) {
  if (design == QLatin1String("serif")) return FontDesign::serif;
  if (design == QLatin1String("monospaced")) return FontDesign::monospaced;
  if (design == QLatin1String("rounded")) return FontDesign::rounded;
  return FontDesign::standard;
}
}  // namespace

// An unknown name gives an invalid QColor. The generated getters keep the first result in a
// static, so this runs once per colour.
QColor IceColorTokens::color(const QString& name) {
  return IceColor::named(name).value_or(QColor());
}

// Multiplies instead of replacing, so a translucent colour stays proportionate: scrim at 0.44 with
// 0.5 gives 0.22. The product has to stay between 0 and 1.
QColor IceColorTokens::withOpacity(const QColor& color, double opacity) const {
  QColor c = color;
  c.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return c;
}

// Fills the cache at once, so a getter never returns a default-constructed font.
IceTextStyleTokens::IceTextStyleTokens() { fill(); }

void IceTextStyleTokens::fill() {
  for (const auto& s : allTextStyles()) {
    fonts_[static_cast<std::size_t>(s.style)] = iceFont(s.style, textScale_);
  }
}

void IceTextStyleTokens::setTextScale(double scale) {
  // Zero and negative scales leave the old one in place, and an equal scale returns early so that
  // bindings are not re-evaluated for nothing.
  if (scale <= 0 || scale == textScale_) return;
  textScale_ = scale;
  // Must come before the signal: bindings read the fonts again while it is being emitted and would
  // otherwise get the old ones.
  fill();
  emit textScaleChanged();
}

QFont IceTextStyleTokens::sized(const QString& style, double size, const QString& design,
                                bool italic) const {
  // An unknown style name falls back to body for weight and tracking; the size is still the
  // caller's.
  const auto s = textStyleFromString(style).value_or(IceTextStyle::body);
  return iceFont(s, size, designFromString(design), italic, textScale_);
}

// Starts from `fallback` and copies over each attribute in which the control's font differs from
// the platform's. An attribute set to the platform's own value counts as unset and keeps the
// fallback's.
QFont IceTextStyleTokens::inheritedOr(QObject* control, const QFont&, const QFont& fallback) const {
  if (!control) return fallback;
  // Controls keep no record of which inherited attributes a parent set, so whatever differs
  // from the platform's font (what a control gets when no one sets anything) was set.
  const QFont inherited = control->property("font").value<QFont>();
  const QFont unset = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  QFont font = fallback;
  if (inherited.families() != unset.families()) font.setFamilies(inherited.families());
  // Both units are compared because a QFont holds its size in one and reports -1 for the other.
  if (inherited.pixelSize() != unset.pixelSize() || inherited.pointSizeF() != unset.pointSizeF()) {
    // A positive pixel size means the font was set in pixels; otherwise its point size is the one
    // to carry over.
    if (inherited.pixelSize() > 0) {
      font.setPixelSize(inherited.pixelSize());
    } else {
      font.setPointSizeF(inherited.pointSizeF());
    }
  }
  if (inherited.weight() != unset.weight()) font.setWeight(inherited.weight());
  if (inherited.italic() != unset.italic()) font.setItalic(inherited.italic());
  // The type matters as much as the number, which is a percentage in one mode and pixels in the
  // other.
  if (inherited.letterSpacing() != unset.letterSpacing() ||
      inherited.letterSpacingType() != unset.letterSpacingType()) {
    font.setLetterSpacing(inherited.letterSpacingType(), inherited.letterSpacing());
  }
  if (inherited.capitalization() != unset.capitalization()) {
    font.setCapitalization(inherited.capitalization());
  }
  if (inherited.underline() != unset.underline()) font.setUnderline(inherited.underline());
  if (inherited.strikeOut() != unset.strikeOut()) font.setStrikeOut(inherited.strikeOut());
  return font;
}

QFont IceTextStyleTokens::forText(const QFont& font, const QString& text) const {
  return IceFonts::forText(font, text);
}

// Names come in table order, which is the order of the enum.
QStringList IceTextStyleTokens::allCases() const {
  QStringList out;
  for (const auto& s : allTextStyles()) out << key(s.name);
  return out;
}

QVariantMap IceDesktopTokens::rowCardPadding() const {
  return {{QStringLiteral("top"), IceDesktop::rowCardPaddingTop},
          {QStringLiteral("leading"), IceDesktop::rowCardPaddingLeading},
          {QStringLiteral("bottom"), IceDesktop::rowCardPaddingBottom},
          {QStringLiteral("trailing"), IceDesktop::rowCardPaddingTrailing}};
}

QColor IceDesktopTokens::subtitlePreviewBackdrop() const {
  return colorFromHex(IceDesktop::subtitlePreviewBackdropHex);
}

bool IceDesktopTokens::isNarrow(double width) const { return IceDesktop::isNarrow(width); }
double IceDesktopTokens::contentMarginFor(double width) const {
  return IceDesktop::contentMarginFor(width);
}
double IceDesktopTokens::assistantWidthFor(double width) const {
  return IceDesktop::assistantWidthFor(width);
}

// The opacity is only present as the colour's alpha: card has alpha 0.024, radius 10 and offsetY
// 6.
QVariantMap IceShadowTokens::shadow(IceShadow which) {
  const ShadowSpec& s = IceShadows::specFor(which);
  return {{QStringLiteral("color"), s.color()},
          {QStringLiteral("radius"), s.radius},
          {QStringLiteral("offsetY"), s.offsetY}};
}

}  // namespace quor::design
