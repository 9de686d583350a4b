#include "QuorDesign/tokens/token_singletons.h"

#include "QuorDesign/tokens/ice_color.h"
#include "QuorDesign/tokens/ice_metrics.h"
#include "QuorDesign/tokens/ice_text_style.h"

#include <QFontDatabase>
#include <QSizeF>
#include <QVariantMap>

namespace quor::design {

namespace {
QString key(std::string_view name) {
  return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

template <std::size_t N>
void insertLengths(QQmlPropertyMap& map, const std::array<NamedLength, N>& lengths) {
  for (const auto& entry : lengths) map.insert(key(entry.name), entry.value);
}

FontDesign designFromString(const QString& design) {
  if (design == QLatin1String("serif")) return FontDesign::serif;
  if (design == QLatin1String("monospaced")) return FontDesign::monospaced;
  if (design == QLatin1String("rounded")) return FontDesign::rounded;
  return FontDesign::standard;
}
}  // namespace

QVariant TokenMap::updateValue(const QString& key, const QVariant&) { return value(key); }

IceColorTokens::IceColorTokens() : TokenMap(this) {
  for (const auto& c : IceColor::all()) insert(c.name, c.color);
  freeze();
}

QColor IceColorTokens::withOpacity(const QColor& color, double opacity) const {
  QColor c = color;
  c.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return c;
}

IceTextStyleTokens::IceTextStyleTokens() : TokenMap(this) {
  fill();
  freeze();
}

void IceTextStyleTokens::fill() {
  for (const auto& s : allTextStyles()) {
    const QString name = key(s.name);
    const QVariant font = iceFont(s.style, textScale_);
    if (contains(name)) {
      QQmlPropertyMap::insert(name, font);
    } else {
      insert(name, font);
    }
  }
}

void IceTextStyleTokens::setTextScale(double scale) {
  if (scale <= 0 || scale == textScale_) return;
  textScale_ = scale;
  // insert() from C++ bypasses updateValue, so the styles refresh while QML writes stay refused.
  for (const auto& s : allTextStyles()) {
    QQmlPropertyMap::insert(key(s.name), QVariant(iceFont(s.style, textScale_)));
  }
  emit textScaleChanged();
}

QFont IceTextStyleTokens::sized(const QString& style, double size, const QString& design,
                                bool italic) const {
  const auto s = textStyleFromString(style).value_or(IceTextStyle::body);
  return iceFont(s, size, designFromString(design), italic, textScale_);
}

QFont IceTextStyleTokens::inheritedOr(QObject* control, const QFont&, const QFont& fallback) const {
  if (!control) return fallback;
  // Controls keep no record of which inherited attributes a parent set, so whatever differs
  // from the platform's font (what a control gets when no one sets anything) was set.
  const QFont inherited = control->property("font").value<QFont>();
  const QFont unset = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  QFont font = fallback;
  if (inherited.families() != unset.families()) font.setFamilies(inherited.families());
  if (inherited.pixelSize() != unset.pixelSize() || inherited.pointSizeF() != unset.pointSizeF()) {
    if (inherited.pixelSize() > 0) {
      font.setPixelSize(inherited.pixelSize());
    } else {
      font.setPointSizeF(inherited.pointSizeF());
    }
  }
  if (inherited.weight() != unset.weight()) font.setWeight(inherited.weight());
  if (inherited.italic() != unset.italic()) font.setItalic(inherited.italic());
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

QStringList IceTextStyleTokens::allCases() const {
  QStringList out;
  for (const auto& s : allTextStyles()) out << key(s.name);
  return out;
}

IceSpacingTokens::IceSpacingTokens() : TokenMap(this) {
  insertLengths(*this, IceSpacing::all);
  freeze();
}

IceRadiusTokens::IceRadiusTokens() : TokenMap(this) {
  insertLengths(*this, IceRadius::all);
  freeze();
}

IceMetricsTokens::IceMetricsTokens() : TokenMap(this) {
  insertLengths(*this, IceMetrics::all);
  insert(QStringLiteral("focusRingWidth"), IceMetrics::focusRingWidth);
  insert(QStringLiteral("focusRingOffset"), IceMetrics::focusRingOffset);
  freeze();
}

IceDesktopTokens::IceDesktopTokens() : TokenMap(this) {
  insert(QStringLiteral("windowDefault"), IceDesktop::windowDefault);
  insert(QStringLiteral("windowMinimum"), IceDesktop::windowMinimum);
  insertLengths(*this, IceDesktop::lengths);
  insert(QStringLiteral("rowCardPadding"),
         QVariantMap{{"top", IceDesktop::rowCardPaddingTop},
                     {"leading", IceDesktop::rowCardPaddingLeading},
                     {"bottom", IceDesktop::rowCardPaddingBottom},
                     {"trailing", IceDesktop::rowCardPaddingTrailing}});
  insert(QStringLiteral("dockClearance"), IceDesktop::dockClearance);
  insert(QStringLiteral("subtitlePreviewBackdrop"),
         colorFromHex(IceDesktop::subtitlePreviewBackdropHex));
  freeze();
}

bool IceDesktopTokens::isNarrow(double width) const { return IceDesktop::isNarrow(width); }
double IceDesktopTokens::contentMarginFor(double width) const {
  return IceDesktop::contentMarginFor(width);
}
double IceDesktopTokens::assistantWidthFor(double width) const {
  return IceDesktop::assistantWidthFor(width);
}

IceShadowTokens::IceShadowTokens() : TokenMap(this) {
  for (const auto& s : IceShadows::all) {
    insert(key(s.name),
           QVariantMap{{"color", s.color()}, {"radius", s.radius}, {"offsetY", s.offsetY}});
  }
  freeze();
}

}  // namespace quor::design
