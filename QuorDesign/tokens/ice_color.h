/*
 * Defines the palette as compile-time numbers and declares the functions that turn it into
 * drawable colours. The constants feed IceHex::all, which pairs each with its name;
 * IceColor::all() derives the QColor list from that table, and named() searches the derived list.
 * A new colour therefore needs both a constant and a table row, and the array sizes have to grow
 * with it. Contrast is computed from the raw hex values, not from QColor.
 */
#pragma once

// The palette: one 24-bit sRGB value per named colour, the only place colours are defined.

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quor::design {

struct PaletteEntry {
  // A view, not a copy: the characters have to outlive the entry, as the string literals in the
  // table do.
  std::string_view name;
  // Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7: 0x087B94 is 8, 123, 148. Alpha
  // has no place here.
  std::uint32_t hex;
};

namespace IceHex {
inline constexpr std::uint32_t ink = 0x20374D;
inline constexpr std::uint32_t muted = 0x52697B;
inline constexpr std::uint32_t secondaryOnWhite = 0x607789;
// Also the base of lineSelection, which is this value at lineSelectionOpacity, so a change here
// moves both.
inline constexpr std::uint32_t accent = 0x087B94;
inline constexpr std::uint32_t accentPressed = 0x086B82;
inline constexpr std::uint32_t onAccent = 0xFFFFFF;
// The derived list recognises this row by its name to place lineSelection right after it; renaming
// the row would drop lineSelection from the list.
inline constexpr std::uint32_t accentTint = 0xE7F5F8;
inline constexpr std::uint32_t brandText = 0x1C647D;
inline constexpr std::uint32_t panelTopText = 0x15657B;
inline constexpr std::uint32_t canvas = 0xEEF6FB;
inline constexpr std::uint32_t surface = 0xFFFFFF;
inline constexpr std::uint32_t surfaceSoft = 0xF5FAFC;
inline constexpr std::uint32_t field = 0xF8FBFD;
inline constexpr std::uint32_t panelTop = 0xE8F4F7;
inline constexpr std::uint32_t micIdle = 0xE4EFF4;
inline constexpr std::uint32_t micBorder = 0xC4DCE5;
inline constexpr std::uint32_t avatar = 0xD4EBF2;
inline constexpr std::uint32_t avatarText = 0x206C81;
inline constexpr std::uint32_t line = 0xD4E5EC;
inline constexpr std::uint32_t lineSoft = 0xE8F0F4;
inline constexpr std::uint32_t line2 = 0xD6E7EE;
inline constexpr std::uint32_t divider = 0xE0EAF0;
inline constexpr std::uint32_t errorBorder = 0xB76756;
inline constexpr std::uint32_t ripple = 0x168DA5;
inline constexpr std::uint32_t wave = 0x53A9BB;
// Stored without alpha; the derived list applies scrimOpacity to the row named "scrim".
inline constexpr std::uint32_t scrim = 0x183D53;
inline constexpr std::uint32_t sceneDark = 0x173D51;
inline constexpr std::uint32_t subtitleBox = 0x102B3B;
inline constexpr std::uint32_t subtitleOriginal = 0xE1E8ED;
inline constexpr std::uint32_t warningText = 0x8A5A00;
inline constexpr std::uint32_t warningOnDark = 0xF2C46D;
inline constexpr std::uint32_t danger = 0xB4232C;
inline constexpr std::uint32_t metaDot = 0x87AFBC;
inline constexpr std::uint32_t syncOff = 0xE1E9EE;
inline constexpr std::uint32_t syncOffIcon = 0x738692;
inline constexpr std::uint32_t chipBorder = 0xC8E3E9;
inline constexpr std::uint32_t fieldIcon = 0x668796;
inline constexpr std::uint32_t captionTeal = 0x006F80;
inline constexpr std::uint32_t captionBlue = 0x1F4FD8;
inline constexpr std::uint32_t captionGreen = 0x1B7A2E;
inline constexpr std::uint32_t captionOrange = 0xA34700;
inline constexpr std::uint32_t captionPurple = 0x7A2FD0;
inline constexpr std::uint32_t captionRed = 0xC4161C;
// Equal to avatar but a constant of its own, so either can change without the other. The same
// holds for badgeAppliedText and brandText.
inline constexpr std::uint32_t badgeAppliedBackground = 0xD4EBF2;
inline constexpr std::uint32_t badgeAppliedText = 0x1C647D;
inline constexpr std::uint32_t badgeAppliedBorder = 0x9CC8D4;
inline constexpr std::uint32_t noticeWarningBackground = 0xF6ECD7;
inline constexpr std::uint32_t noticeWarningBorder = 0xE8DCC0;
// Stays out of the colours views draw with. IceShadows writes the same number out in its card and
// menu rows, so a change here does not reach them.
inline constexpr std::uint32_t shadowCard = 0x244761;

// Every constant above, in declaration order.
inline constexpr std::array<PaletteEntry, 49> all{{
    {"ink", ink},
    {"muted", muted},
    {"secondaryOnWhite", secondaryOnWhite},
    {"accent", accent},
    {"accentPressed", accentPressed},
    {"onAccent", onAccent},
    {"accentTint", accentTint},
    {"brandText", brandText},
    {"panelTopText", panelTopText},
    {"canvas", canvas},
    {"surface", surface},
    {"surfaceSoft", surfaceSoft},
    {"field", field},
    {"panelTop", panelTop},
    {"micIdle", micIdle},
    {"micBorder", micBorder},
    {"avatar", avatar},
    {"avatarText", avatarText},
    {"line", line},
    {"lineSoft", lineSoft},
    {"line2", line2},
    {"divider", divider},
    {"errorBorder", errorBorder},
    {"ripple", ripple},
    {"wave", wave},
    {"scrim", scrim},
    {"sceneDark", sceneDark},
    {"subtitleBox", subtitleBox},
    {"subtitleOriginal", subtitleOriginal},
    {"warningText", warningText},
    {"warningOnDark", warningOnDark},
    {"danger", danger},
    {"metaDot", metaDot},
    {"syncOff", syncOff},
    {"syncOffIcon", syncOffIcon},
    {"chipBorder", chipBorder},
    {"fieldIcon", fieldIcon},
    {"captionTeal", captionTeal},
    {"captionBlue", captionBlue},
    {"captionGreen", captionGreen},
    {"captionOrange", captionOrange},
    {"captionPurple", captionPurple},
    {"captionRed", captionRed},
    {"badgeAppliedBackground", badgeAppliedBackground},
    {"badgeAppliedText", badgeAppliedText},
    {"badgeAppliedBorder", badgeAppliedBorder},
    {"noticeWarningBackground", noticeWarningBackground},
    {"noticeWarningBorder", noticeWarningBorder},
    {"shadowCard", shadowCard},
}};
}  // namespace IceHex

// An opaque sRGB colour from 0xRRGGBB, components n/255 exactly.
QColor colorFromHex(std::uint32_t hex, double opacity = 1.0);

// The drawable form of a palette row; unlike PaletteEntry it owns its name, and its colour can
// carry an opacity.
struct NamedColor {
  QString name;
  QColor color;
};

namespace IceColor {
// Over white, the accent 8, 123, 148 at 0.12 comes out near 225, 239, 242.
inline constexpr double lineSelectionOpacity = 0.12;
// Over white, the scrim 24, 61, 83 at 0.44 comes out near 153, 170, 179.
inline constexpr double scrimOpacity = 0.44;

// The colours views draw with, in palette order: every IceHex value but shadowCard, plus
// lineSelection after accentTint; scrim carries its opacity.
const std::array<NamedColor, 49>& all();
// The match is exact and case-sensitive. A name that all() lacks, shadowCard among them, gives
// nullopt, so the caller picks the fallback.
std::optional<QColor> named(QStringView name);
}  // namespace IceColor

namespace IceContrast {
// WCAG 2 contrast ratio of two 0xRRGGBB values, 1...21, symmetric.
double ratio(std::uint32_t a, std::uint32_t b);
}  // namespace IceContrast

}  // namespace quor::design
