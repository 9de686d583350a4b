/*
 * Keeps the table of text styles and builds QFont objects from it. Every lookup by enum indexes
 * the table directly, which a compile-time check on the row order makes possible, while lookup by
 * name scans it. Both iceFont overloads end in makeFont, which takes weight and tracking from the
 * style and size, design and slant from its arguments. The user's text scale is multiplied into
 * the size before makeFont rounds it.
 */
#include "QuorDesign/tokens/ice_text_style.h"

#include "QuorDesign/text/ice_fonts.h"

namespace quor::design {

namespace {
using S = IceTextStyle;
using R = TextScaling;
// Short names that keep the table rows readable. They map to Qt's weights, where semibold is
// DemiBold (600) and heavy is ExtraBold (800).
constexpr QFont::Weight regular = QFont::Normal;
constexpr QFont::Weight medium = QFont::Medium;
constexpr QFont::Weight semibold = QFont::DemiBold;
constexpr QFont::Weight bold = QFont::Bold;
constexpr QFont::Weight heavy = QFont::ExtraBold;

// Columns are style, name, size in pixels, weight, the system style it is relative to, and
// tracking in pixels. The name has to match the enumerator, because text lookups and QML use it.
constexpr std::array<TextStyleSpec, kTextStyleCount> kStyles{{
    {S::largeTitle, "largeTitle", 32, bold, R::largeTitle, -1.25},
    {S::largeTitleCompact, "largeTitleCompact", 30, bold, R::largeTitle, -1.25},
    {S::screenTitle, "screenTitle", 20, bold, R::title3, -0.6},
    {S::sheetTitle, "sheetTitle", 22, bold, R::title3, -0.7},
    {S::dialogTitle, "dialogTitle", 21, bold, R::title3, -0.6},
    {S::brand, "brand", 17, heavy, R::headline, -0.6},
    {S::authBrand, "authBrand", 27, heavy, R::title, -0.9},
    {S::authTitle, "authTitle", 25, bold, R::title2, -0.8},
    {S::cardTitle, "cardTitle", 17, bold, R::headline, -0.4},
    {S::panelLanguage, "panelLanguage", 15, bold, R::subheadline, -0.25},
    {S::body, "body", 14, regular, R::body, 0},
    {S::bodyEmphasis, "bodyEmphasis", 14, semibold, R::body, 0},
    {S::smallEmphasis, "smallEmphasis", 13, semibold, R::subheadline, 0},
    {S::small, "small", 12, regular, R::footnote, 0},
    {S::meta, "meta", 11, semibold, R::caption, 0},
    {S::metaSmall, "metaSmall", 10, semibold, R::caption2, 0},
    {S::captionLarge, "captionLarge", 27, semibold, R::title, -0.6},
    {S::captionLargeCompact, "captionLargeCompact", 22, semibold, R::title, -0.6},
    {S::captionHistory, "captionHistory", 17, regular, R::body, 0},
    {S::captionHistoryCompact, "captionHistoryCompact", 15, regular, R::body, 0},
    {S::largeSymbol, "largeSymbol", 36, bold, R::largeTitle, -1.3},
    {S::shareCode, "shareCode", 30, bold, R::largeTitle, 5.4},
    {S::note, "note", 13, regular, R::subheadline, 0},
    {S::sheetHeadline, "sheetHeadline", 19, bold, R::title3, 0},
    {S::lead, "lead", 15, regular, R::body, 0},
    {S::actionLabel, "actionLabel", 15, semibold, R::body, 0},
    {S::actionLabelLarge, "actionLabelLarge", 16, semibold, R::body, 0},
    {S::welcomeHeadline, "welcomeHeadline", 48, semibold, R::largeTitle, -2.2},
    {S::welcomeHeadlineNarrow, "welcomeHeadlineNarrow", 40, semibold, R::largeTitle, -1.7},
    {S::welcomeKicker, "welcomeKicker", 8, semibold, R::caption2, 2.1},
    {S::welcomeBody, "welcomeBody", 12, regular, R::body, 0},
    {S::welcomeFeature, "welcomeFeature", 10, regular, R::caption, 0},
    {S::welcomeTag, "welcomeTag", 9, semibold, R::caption2, 0},
    {S::welcomeBubble, "welcomeBubble", 17, semibold, R::body, -0.5},
    {S::railLabel, "railLabel", 10, regular, R::caption, 2.0},
    {S::dockStatus, "dockStatus", 11, semibold, R::subheadline, 0},
    {S::dockMeta, "dockMeta", 9, regular, R::caption2, 0},
    {S::dockButton, "dockButton", 11, medium, R::body, 0},
    {S::dockPrimary, "dockPrimary", 12, semibold, R::body, 0},
    {S::rowMeta, "rowMeta", 9, semibold, R::caption2, 0},
    {S::languageLabel, "languageLabel", 10, regular, R::caption, 0},
    {S::languageValue, "languageValue", 14, semibold, R::body, 0},
    {S::brandDesktop, "brandDesktop", 14, bold, R::headline, -0.3},
    {S::settingsTitle, "settingsTitle", 28, bold, R::title, -0.8},
    {S::assistantHeadline, "assistantHeadline", 34, semibold, R::largeTitle, -1.35},
}};

// Runs at compile time and stops the build when a row is out of place. It also catches a missing
// row: the array's tail would be zero-filled, and its style, 0, would not equal its index.
static_assert([] {
  for (std::size_t i = 0; i < kStyles.size(); ++i) {
    if (static_cast<std::size_t>(kStyles[i].style) != i) return false;
  }
  return true;
}());

// A rounded design has no family of its own here and gets the interface font, like standard.
QFont makeFont(const TextStyleSpec& s, double size, FontDesign design, bool italic) {
  QFont font(design == FontDesign::serif        ? QStringLiteral("serif")
             : design == FontDesign::monospaced ? QStringLiteral("monospace")
                                                : uiFontFamily());
  // The hint lets Qt pick some fixed-width font where no family called "monospace" exists.
  if (design == FontDesign::monospaced) font.setStyleHint(QFont::Monospace);
  // Pixels equal points here; Qt's point sizes would convert through the screen's dpi.
  font.setPixelSize(qMax(1, qRound(size)));
  // The size set just above is a whole number of at least 1, since Qt refuses a pixel size of 0 or
  // less: 14 at scale 1.25 is 17.5 and becomes 18.
  font.setWeight(s.weight);
  font.setItalic(italic);
  // Absolute spacing is in pixels and does not grow with the text: largeTitle keeps -1.25 at 32
  // pixels and at 64.
  font.setLetterSpacing(QFont::AbsoluteSpacing, s.tracking);
  return font;
}
}  // namespace

const std::array<TextStyleSpec, kTextStyleCount>& allTextStyles() { return kStyles; }

// No bounds check: `style` has to be a real enumerator, not an integer cast from outside the
// range.
const TextStyleSpec& specFor(IceTextStyle style) {
  return kStyles[static_cast<std::size_t>(style)];
}

// Passes the length along, because a string_view does not promise a terminating zero.
QString toString(IceTextStyle style) {
  const auto name = specFor(style).name;
  return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// Reverse of toString. The comparison is exact and case-sensitive, so "Body" gives nullopt where
// "body" gives a style.
std::optional<IceTextStyle> textStyleFromString(QStringView name) {
  for (const auto& s : kStyles) {
    if (name == QLatin1String(s.name.data(), qsizetype(s.name.size()))) return s.style;
  }
  return std::nullopt;
}

QString uiFontFamily() { return IceFonts::uiFamily(); }

// Body is 14, so a scale of 1.5 asks for 21 pixels.
QFont iceFont(IceTextStyle style, double scale) {
  const auto& s = specFor(style);
  return makeFont(s, s.size * scale, FontDesign::standard, false);
}

// The style's own size is ignored, but the scale still applies: a size of 18 at scale 1.5 gives 27
// pixels.
QFont iceFont(IceTextStyle style, double size, FontDesign design, bool italic, double scale) {
  return makeFont(specFor(style), size * scale, design, italic);
}

}  // namespace quor::design
