#pragma once

// The design tokens as QML singletons with one typed, constant property per token, read from the
// C++ tables so both sides share one set of values: IceColor.ink, IceTextStyle.body,
// IceRadius.card. Typed properties let the QML compiler and qmllint see every token.

#include "QuorDesign/tokens/ice_color.h"
#include "QuorDesign/tokens/ice_metrics.h"
#include "QuorDesign/tokens/ice_text_style.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QSizeF>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <string_view>

class QQmlEngine;
class QJSEngine;

// The names QML reads, one list per singleton; tests check them against the tables both ways.
// clang-format off
#define QUOR_ICE_COLORS(X) \
  X(ink) X(muted) X(secondaryOnWhite) X(accent) X(accentPressed) X(onAccent) X(accentTint) \
  X(lineSelection) X(brandText) X(panelTopText) X(canvas) X(surface) X(surfaceSoft) X(field) \
  X(panelTop) X(micIdle) X(micBorder) X(avatar) X(avatarText) X(line) X(lineSoft) X(line2) \
  X(divider) X(errorBorder) X(ripple) X(wave) X(scrim) X(sceneDark) X(subtitleBox) \
  X(subtitleOriginal) X(warningText) X(warningOnDark) X(danger) X(metaDot) X(syncOff) \
  X(syncOffIcon) X(chipBorder) X(fieldIcon) X(captionTeal) X(captionBlue) X(captionGreen) \
  X(captionOrange) X(captionPurple) X(captionRed) X(badgeAppliedBackground) X(badgeAppliedText) \
  X(badgeAppliedBorder) X(noticeWarningBackground) X(noticeWarningBorder)

#define QUOR_ICE_TEXT_STYLES(X) \
  X(largeTitle) X(largeTitleCompact) X(screenTitle) X(sheetTitle) X(dialogTitle) X(brand) \
  X(authBrand) X(authTitle) X(cardTitle) X(panelLanguage) X(body) X(bodyEmphasis) \
  X(smallEmphasis) X(small) X(meta) X(metaSmall) X(captionLarge) X(captionLargeCompact) \
  X(captionHistory) X(captionHistoryCompact) X(largeSymbol) X(shareCode) X(note) \
  X(sheetHeadline) X(lead) X(actionLabel) X(actionLabelLarge) X(welcomeHeadline) \
  X(welcomeHeadlineNarrow) X(welcomeKicker) X(welcomeBody) X(welcomeFeature) X(welcomeTag) \
  X(welcomeBubble) X(railLabel) X(dockStatus) X(dockMeta) X(dockButton) X(dockPrimary) \
  X(rowMeta) X(languageLabel) X(languageValue) X(brandDesktop) X(settingsTitle) \
  X(assistantHeadline)

#define QUOR_ICE_SPACINGS(X) \
  X(xs) X(s) X(m) X(l) X(xl) X(xxl)

#define QUOR_ICE_RADII(X) \
  X(card) X(menuCard) X(dialog) X(field) X(primaryButton) X(smallButton) X(toolButton) X(chip) \
  X(preview) X(settingsCard) X(avatar) X(layoutCard) X(layoutThumbnail) X(sheet) X(topicCard) \
  X(drawerSegment) X(drawerPreview) X(discussedRow) X(streamingCaret) X(bubble) X(bubbleTail)

#define QUOR_ICE_METRICS(X) \
  X(minimumHitTarget) X(meetingEdgeMargin) X(meetingTopClearance) X(tallButtonHeight) \
  X(tabBarHeight) X(tabBarSideInset) X(tabBarBottomInset) X(tabItemSize) X(tabIcon) X(tabOrb) \
  X(tabOrbLift) X(messageAction) X(messageActionIcon) X(composerRadius) X(sendButton) \
  X(modelChip) X(assistantHeader) X(assistantIconTarget) X(assistantIcon) X(assistantTitle) \
  X(assistantBubbleMaxWidth) X(assistantBubblePaddingX) X(assistantBubblePaddingY) \
  X(assistantLineSpacing) X(assistantCaretWidth) X(assistantCaretHeight) X(assistantEmptyTitle) \
  X(assistantBannerIcon) X(assistantMeta) X(assistantBannerPadding) X(assistantSheetRow) \
  X(assistantTag) X(assistantChipIcon) X(assistantNoteHeight) X(assistantNotePaddingX) \
  X(assistantReasonCheck) X(assistantAttachmentTile) X(assistantBubblePhotoWidth) \
  X(assistantBubblePhotoHeight) X(assistantComposeTool) X(assistantComposeToolIcon) \
  X(assistantPhotoOverlay) X(assistantPhotoOverlayInset) X(assistantPhotoRetry) \
  X(assistantPhotoRing) X(assistantPhotoRingStroke) X(assistantPhotoErrorRing) \
  X(assistantPhotoGlyph) X(assistantPhotoRemoveGlyph) X(assistantNoteIcon) \
  X(assistantNoteMinHeight) X(assistantNoteGap) X(assistantPhotoConsentMark) \
  X(lineSelectionRail) X(lineSelectionOverhang) X(assistantQuoteLines)

#define QUOR_ICE_DESKTOP_LENGTHS(X) \
  X(titlebarHeight) X(trafficLightInset) X(contentMargin) X(contentMarginNarrow) \
  X(narrowBreakpoint) X(assistantWidth) X(assistantWidthNarrow) X(railWidth) \
  X(nonWorkspaceMaxWidth) X(settingsContentMaxWidth) X(languageBarRadius) X(dockRadius) \
  X(overlayCloseDiameter) X(composerRadius) X(avatarSize) X(avatarRadius) \
  X(accountAvatarRadius) X(welcomeCoreRadius) X(welcomeBubbleRadius) X(assistantSymbolRadius) \
  X(assistantTileRadius) X(authLogoRadius) X(followThreshold)
// clang-format on

namespace quor::design {

// A length of a table by name, at compile time: a name the table lacks does not compile.
template <std::size_t N>
consteval double lengthIn(const std::array<NamedLength, N>& table, std::string_view name) {
  for (const auto& entry : table) {
    if (entry.name == name) return entry.value;
  }
  throw "no such length";
}

// One constant property per name; a colour is looked up once, on its first read.
#define QUOR_COLOR_TOKEN(name)                                \
  Q_PROPERTY(QColor name READ name CONSTANT)                  \
 public:                                                      \
  QColor name() const {                                       \
    static const QColor value = color(QStringLiteral(#name)); \
    return value;                                             \
  }

#define QUOR_FONT_TOKEN(name)                              \
  Q_PROPERTY(QFont name READ name NOTIFY textScaleChanged) \
 public:                                                   \
  QFont name() const { return font(IceTextStyle::name); }

#define QUOR_SPACING_TOKEN(name) QUOR_LENGTH_TOKEN(IceSpacing::all, name)
#define QUOR_RADIUS_TOKEN(name) QUOR_LENGTH_TOKEN(IceRadius::all, name)
#define QUOR_METRICS_TOKEN(name) QUOR_LENGTH_TOKEN(IceMetrics::all, name)
#define QUOR_DESKTOP_TOKEN(name) QUOR_LENGTH_TOKEN(IceDesktop::lengths, name)
#define QUOR_LENGTH_TOKEN(table, name)                      \
  Q_PROPERTY(double name READ name CONSTANT)                \
 public:                                                    \
  double name() const {                                     \
    static constexpr double value = lengthIn(table, #name); \
    return value;                                           \
  }

class IceColorTokens : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(IceColor)
  QML_SINGLETON
  QUOR_ICE_COLORS(QUOR_COLOR_TOKEN)
 public:
  static IceColorTokens* create(QQmlEngine*, QJSEngine*) { return new IceColorTokens; }
  // A palette colour with its opacity multiplied by `opacity`.
  Q_INVOKABLE QColor withOpacity(const QColor& color, double opacity) const;

 private:
  static QColor color(const QString& name);
};

class IceTextStyleTokens : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(IceTextStyle)
  QML_SINGLETON
  // The user's text-size factor; every style follows it.
  Q_PROPERTY(double textScale READ textScale WRITE setTextScale NOTIFY textScaleChanged)
  QUOR_ICE_TEXT_STYLES(QUOR_FONT_TOKEN)
 public:
  IceTextStyleTokens();
  static IceTextStyleTokens* create(QQmlEngine*, QJSEngine*) { return new IceTextStyleTokens; }

  double textScale() const { return textScale_; }
  void setTextScale(double scale);
  // A caller's size with the style's weight, scaling and tracking; design is "default",
  // "rounded", "serif" or "monospaced".
  Q_INVOKABLE QFont sized(const QString& style, double size, const QString& design = {},
                          bool italic = false) const;
  Q_INVOKABLE QStringList allCases() const;
  // The font a control inherited from its parents, with every attribute that no parent set
  // taken from `fallback`: text that keeps its surroundings' font is set in Inter when none
  // sets one. `current` is the control's font, passed so that a binding follows its changes.
  Q_INVOKABLE QFont inheritedOr(QObject* control, const QFont& current,
                                const QFont& fallback) const;
  // `font` with a family for the script of `text` in front where the interface font cannot set it
  // (IceFonts::forText).
  Q_INVOKABLE QFont forText(const QFont& font, const QString& text) const;

 signals:
  void textScaleChanged();

 private:
  QFont font(IceTextStyle style) const { return fonts_[static_cast<std::size_t>(style)]; }
  void fill();
  double textScale_ = 1.0;
  std::array<QFont, kTextStyleCount> fonts_;
};

class IceSpacingTokens : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(IceSpacing)
  QML_SINGLETON
  QUOR_ICE_SPACINGS(QUOR_SPACING_TOKEN)
 public:
  static IceSpacingTokens* create(QQmlEngine*, QJSEngine*) { return new IceSpacingTokens; }
};

class IceRadiusTokens : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(IceRadius)
  QML_SINGLETON
  QUOR_ICE_RADII(QUOR_RADIUS_TOKEN)
 public:
  static IceRadiusTokens* create(QQmlEngine*, QJSEngine*) { return new IceRadiusTokens; }
};

class IceMetricsTokens : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(IceMetrics)
  QML_SINGLETON
  QUOR_ICE_METRICS(QUOR_METRICS_TOKEN)
  Q_PROPERTY(double focusRingWidth READ focusRingWidth CONSTANT)
  Q_PROPERTY(double focusRingOffset READ focusRingOffset CONSTANT)
 public:
  static IceMetricsTokens* create(QQmlEngine*, QJSEngine*) { return new IceMetricsTokens; }
  double focusRingWidth() const { return IceMetrics::focusRingWidth; }
  double focusRingOffset() const { return IceMetrics::focusRingOffset; }
};

class IceDesktopTokens : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(IceDesktop)
  QML_SINGLETON
  QUOR_ICE_DESKTOP_LENGTHS(QUOR_DESKTOP_TOKEN)
  Q_PROPERTY(QSizeF windowDefault READ windowDefault CONSTANT)
  Q_PROPERTY(QSizeF windowMinimum READ windowMinimum CONSTANT)
  // {top, leading, bottom, trailing}
  Q_PROPERTY(QVariantMap rowCardPadding READ rowCardPadding CONSTANT)
  Q_PROPERTY(double dockClearance READ dockClearance CONSTANT)
  Q_PROPERTY(QColor subtitlePreviewBackdrop READ subtitlePreviewBackdrop CONSTANT)
 public:
  static IceDesktopTokens* create(QQmlEngine*, QJSEngine*) { return new IceDesktopTokens; }
  QSizeF windowDefault() const { return IceDesktop::windowDefault; }
  QSizeF windowMinimum() const { return IceDesktop::windowMinimum; }
  QVariantMap rowCardPadding() const;
  double dockClearance() const { return IceDesktop::dockClearance; }
  QColor subtitlePreviewBackdrop() const;
  Q_INVOKABLE bool isNarrow(double width) const;
  Q_INVOKABLE double contentMarginFor(double width) const;
  Q_INVOKABLE double assistantWidthFor(double width) const;
};

// IceShadow.card is {color, radius, offsetY}; color already carries the shadow's opacity.
class IceShadowTokens : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(IceShadow)
  QML_SINGLETON
  Q_PROPERTY(QVariantMap card READ card CONSTANT)
  Q_PROPERTY(QVariantMap dialog READ dialog CONSTANT)
  Q_PROPERTY(QVariantMap tabOrb READ tabOrb CONSTANT)
  Q_PROPERTY(QVariantMap menu READ menu CONSTANT)
 public:
  static IceShadowTokens* create(QQmlEngine*, QJSEngine*) { return new IceShadowTokens; }
  QVariantMap card() const { return shadow(IceShadow::card); }
  QVariantMap dialog() const { return shadow(IceShadow::dialog); }
  QVariantMap tabOrb() const { return shadow(IceShadow::tabOrb); }
  QVariantMap menu() const { return shadow(IceShadow::menu); }

 private:
  static QVariantMap shadow(IceShadow which);
};

#undef QUOR_COLOR_TOKEN
#undef QUOR_FONT_TOKEN
#undef QUOR_SPACING_TOKEN
#undef QUOR_RADIUS_TOKEN
#undef QUOR_METRICS_TOKEN
#undef QUOR_DESKTOP_TOKEN
#undef QUOR_LENGTH_TOKEN

}  // namespace quor::design
