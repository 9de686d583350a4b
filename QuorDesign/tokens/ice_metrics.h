/*
 * Holds the layout numbers as compile-time constants, mostly in tables of name and value. The
 * token singletons search those tables by name during compilation, so a table name and the QML
 * property of the same name must agree letter for letter. Values that C++ code or a second table
 * row needs also have a constant of their own, which the row then refers to. The desktop helpers
 * choose between wide and narrow values by window width, and the shadow table is indexed directly
 * by its enum.
 */
#pragma once

// Spacing steps, corner radii, component and desktop metrics, and the four shadows. Lengths are
// points; here one point is one pixel.

#include <QColor>
#include <QMarginsF>
#include <QSizeF>

#include <array>
#include <cstdint>
#include <string_view>

namespace quor::design {

// One table row. It has to stay usable in constant expressions, because lengthIn reads it at
// compile time.
struct NamedLength {
  std::string_view name;
  double value;
};

namespace IceSpacing {
// Each step is written once here and referred to by the table below, so the two cannot drift
// apart.
inline constexpr double xs = 4, s = 8, m = 12, l = 16, xl = 20, xxl = 24;
inline constexpr std::array<NamedLength, 6> all{
    {{"xs", xs}, {"s", s}, {"m", m}, {"l", l}, {"xl", xl}, {"xxl", xxl}}};
}  // namespace IceSpacing

namespace IceRadius {
// At 999, chip exceeds half the side of any ordinary control, so a shape that limits its radius to
// half its shorter side ends up with fully round ends.
inline constexpr double card = 24, menuCard = 22, dialog = 24, field = 13, primaryButton = 14,
                        smallButton = 12, toolButton = 10, chip = 999, preview = 16,
                        settingsCard = 17, avatar = 29, layoutCard = 16, layoutThumbnail = 14,
                        sheet = 26, topicCard = 16, drawerSegment = 9, drawerPreview = 14,
                        discussedRow = 15, streamingCaret = 3, bubble = 18, bubbleTail = 5;
// The size is fixed by hand. One row too many does not compile, but one too few leaves a last
// entry with an empty name and the value 0, so change the size together with the rows.
inline constexpr std::array<NamedLength, 21> all{{
    {"card", card},
    {"menuCard", menuCard},
    {"dialog", dialog},
    {"field", field},
    {"primaryButton", primaryButton},
    {"smallButton", smallButton},
    {"toolButton", toolButton},
    {"chip", chip},
    {"preview", preview},
    {"settingsCard", settingsCard},
    {"avatar", avatar},
    {"layoutCard", layoutCard},
    {"layoutThumbnail", layoutThumbnail},
    {"sheet", sheet},
    {"topicCard", topicCard},
    {"drawerSegment", drawerSegment},
    {"drawerPreview", drawerPreview},
    {"discussedRow", discussedRow},
    {"streamingCaret", streamingCaret},
    {"bubble", bubble},
    {"bubbleTail", bubbleTail},
}};
}  // namespace IceRadius

namespace IceMetrics {
inline constexpr double minimumHitTarget = 44;
inline constexpr double tallButtonHeight = 52;
// An int because it counts lines. It may still stand in a braced double in the table, since it is
// a constant that converts exactly.
inline constexpr int assistantQuoteLines = 3;
// The keyboard focus ring (drawn in IceColor.accent): its line width and its gap outside the
// control's shape. Kept apart from `all`, which lists the component metrics.
inline constexpr double focusRingWidth = 2;
// With the 2 pixel line outside the 2 pixel gap, the ring reaches 4 pixels beyond the control,
// room that a clipping parent has to leave.
inline constexpr double focusRingOffset = 2;
// All members in declaration order; assistantBubbleMaxWidth is a fraction and
// assistantQuoteLines a count of lines.
inline constexpr std::array<NamedLength, 56> all{{
    {"minimumHitTarget", minimumHitTarget},
    {"meetingEdgeMargin", 12},
    {"meetingTopClearance", 52},
    {"tallButtonHeight", tallButtonHeight},
    {"tabBarHeight", 76},
    {"tabBarSideInset", 4},
    {"tabBarBottomInset", 14},
    {"tabItemSize", 48},
    {"tabIcon", 24},
    {"tabOrb", 56},
    {"tabOrbLift", 10},
    {"messageAction", 44},
    {"messageActionIcon", 18},
    {"composerRadius", 26},
    {"sendButton", 48},
    {"modelChip", 30},
    {"assistantHeader", 44},
    {"assistantIconTarget", 48},
    {"assistantIcon", 20},
    {"assistantTitle", 16},
    {"assistantBubbleMaxWidth", 0.82},
    {"assistantBubblePaddingX", 14},
    {"assistantBubblePaddingY", 10},
    {"assistantLineSpacing", 7},
    {"assistantCaretWidth", 8},
    {"assistantCaretHeight", 15},
    {"assistantEmptyTitle", 15},
    {"assistantBannerIcon", 16},
    {"assistantMeta", 12},
    {"assistantBannerPadding", 10},
    {"assistantSheetRow", 48},
    {"assistantTag", 10},
    {"assistantChipIcon", 10},
    {"assistantNoteHeight", 84},
    {"assistantNotePaddingX", 13},
    {"assistantReasonCheck", 16},
    {"assistantAttachmentTile", 72},
    {"assistantBubblePhotoWidth", 110},
    {"assistantBubblePhotoHeight", 82},
    {"assistantComposeTool", 44},
    {"assistantComposeToolIcon", 20},
    {"assistantPhotoOverlay", 22},
    {"assistantPhotoOverlayInset", 4},
    {"assistantPhotoRetry", 32},
    {"assistantPhotoRing", 26},
    {"assistantPhotoRingStroke", 2.5},
    {"assistantPhotoErrorRing", 2},
    {"assistantPhotoGlyph", 18},
    {"assistantPhotoRemoveGlyph", 12},
    {"assistantNoteIcon", 16},
    {"assistantNoteMinHeight", 28},
    {"assistantNoteGap", 6},
    {"assistantPhotoConsentMark", 36},
    {"lineSelectionRail", 3},
    {"lineSelectionOverhang", 8},
    {"assistantQuoteLines", assistantQuoteLines},
}};
}  // namespace IceMetrics

namespace IceDesktop {
// 1360 lies above narrowBreakpoint, so a window at its default size gets the wide values.
inline constexpr QSizeF windowDefault{1360, 880};
// 1024 lies below narrowBreakpoint, so shrinking a window to its minimum passes into the narrow
// values.
inline constexpr QSizeF windowMinimum{1024, 700};
// The last narrow width, not the first wide one; isNarrow compares with <=.
inline constexpr double narrowBreakpoint = 1150;
inline constexpr double contentMargin = 38;
inline constexpr double contentMarginNarrow = 25;
inline constexpr double assistantWidth = 332;
inline constexpr double assistantWidthNarrow = 290;
// top, leading, bottom, trailing.
inline constexpr double rowCardPaddingTop = 22, rowCardPaddingLeading = 24,
                        rowCardPaddingBottom = 22, rowCardPaddingTrailing = 24;
// Stands outside IceHex, so looking a colour up by name does not find it; QML reads it through a
// property of its own.
inline constexpr std::uint32_t subtitlePreviewBackdropHex = 0x3D5F73;  // sRGB 61, 95, 115
// The lengths, in declaration order (the two sizes, the insets and the colour stand apart).
inline constexpr std::array<NamedLength, 23> lengths{{
    {"titlebarHeight", 54},
    {"trafficLightInset", 78},
    {"contentMargin", contentMargin},
    {"contentMarginNarrow", contentMarginNarrow},
    {"narrowBreakpoint", narrowBreakpoint},
    {"assistantWidth", assistantWidth},
    {"assistantWidthNarrow", assistantWidthNarrow},
    {"railWidth", 76},
    {"nonWorkspaceMaxWidth", 520},
    {"settingsContentMaxWidth", 720},
    {"languageBarRadius", 17},
    {"dockRadius", 22},
    {"overlayCloseDiameter", 32},
    {"composerRadius", 20},
    {"avatarSize", 28},
    {"avatarRadius", 10},
    {"accountAvatarRadius", 12},
    {"welcomeCoreRadius", 30},
    {"welcomeBubbleRadius", 17},
    {"assistantSymbolRadius", 15},
    {"assistantTileRadius", 18},
    {"authLogoRadius", 18},
    {"followThreshold", 28},
}};
// Not a row of `lengths`, so the generated properties do not cover it and the QML singleton
// declares it by hand.
inline constexpr double dockClearance = 80;

// A width up to and including the breakpoint is narrow.
constexpr bool isNarrow(double width) { return width <= narrowBreakpoint; }
// A width of 1150 gives 25 and 1151 gives 38. There is no blend between the two: the margin jumps
// at the breakpoint.
constexpr double contentMarginFor(double width) {
  return isNarrow(width) ? contentMarginNarrow : contentMargin;
}
// Uses the same test as contentMarginFor, so panel and margin switch at the same width: 1150 gives
// 290 and 1151 gives 332.
constexpr double assistantWidthFor(double width) {
  return isNarrow(width) ? assistantWidthNarrow : assistantWidth;
}
}  // namespace IceDesktop

// The order is the index into IceShadows::all, so a new shadow goes at the same position in both.
enum class IceShadow { card, dialog, tabOrb, menu };

struct ShadowSpec {
  IceShadow shadow;
  std::string_view name;
  // Colour without alpha, as 0xRRGGBB; the alpha is kept apart in `opacity`.
  std::uint32_t hex;
  double opacity;
  double radius;
  double offsetY;

  // Combines hex and opacity, so a caller must not apply the opacity a second time.
  QColor color() const;
};

namespace IceShadows {
// Rows follow the order of IceShadow. A row out of place would hand one shadow the values of
// another, since specFor does not look at the `shadow` field.
inline constexpr std::array<ShadowSpec, 4> all{{
    {IceShadow::card, "card", 0x244761, 0.024, 10, 6},
    {IceShadow::dialog, "dialog", 0x20374D, 0.19, 35, 20},
    {IceShadow::tabOrb, "tabOrb", 0x087B94, 0.35, 16, 6},
    {IceShadow::menu, "menu", 0x244761, 0.14, 20, 6},
}};
// Plain indexing: menu is 3 and reads the fourth row. The reference points into the constant table
// and stays valid for the whole program.
constexpr const ShadowSpec& specFor(IceShadow s) { return all[static_cast<std::size_t>(s)]; }
}  // namespace IceShadows

}  // namespace quor::design
