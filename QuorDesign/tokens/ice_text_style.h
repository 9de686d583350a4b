#pragma once

// The closed list of text styles: base size (pixels equal points), weight, the system text style
// whose scaling it follows, and tracking.

#include <QFont>
#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace quor::design {

enum class TextScaling {
  largeTitle,
  title,
  title2,
  title3,
  headline,
  subheadline,
  body,
  footnote,
  caption,
  caption2
};

enum class IceTextStyle {
  largeTitle,
  largeTitleCompact,
  screenTitle,
  sheetTitle,
  dialogTitle,
  brand,
  authBrand,
  authTitle,
  cardTitle,
  panelLanguage,
  body,
  bodyEmphasis,
  smallEmphasis,
  small,
  meta,
  metaSmall,
  captionLarge,
  captionLargeCompact,
  captionHistory,
  captionHistoryCompact,
  largeSymbol,
  shareCode,
  note,
  sheetHeadline,
  lead,
  actionLabel,
  actionLabelLarge,
  welcomeHeadline,
  welcomeHeadlineNarrow,
  welcomeKicker,
  welcomeBody,
  welcomeFeature,
  welcomeTag,
  welcomeBubble,
  railLabel,
  dockStatus,
  dockMeta,
  dockButton,
  dockPrimary,
  rowMeta,
  languageLabel,
  languageValue,
  brandDesktop,
  settingsTitle,
  assistantHeadline,
};

enum class FontDesign { standard, rounded, serif, monospaced };

struct TextStyleSpec {
  IceTextStyle style;
  std::string_view name;
  double size;
  QFont::Weight weight;
  TextScaling relativeTo;
  double tracking;
};

inline constexpr std::size_t kTextStyleCount = 45;

// Every style with its values, in declaration order.
const std::array<TextStyleSpec, kTextStyleCount>& allTextStyles();
const TextStyleSpec& specFor(IceTextStyle style);
QString toString(IceTextStyle style);
std::optional<IceTextStyle> textStyleFromString(QStringView name);

// The application's UI font family (bundled); loads the bundled fonts on first call.
QString uiFontFamily();

// The font a style gives; `scale` is the user's text-size factor (1 by default).
QFont iceFont(IceTextStyle style, double scale = 1.0);
// A caller's size with the style's weight, scaling and tracking.
QFont iceFont(IceTextStyle style, double size, FontDesign design, bool italic, double scale = 1.0);

}  // namespace quor::design
