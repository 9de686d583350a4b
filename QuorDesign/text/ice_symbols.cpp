/*
 * Looks up icon names in one constant table and answers with the glyph to draw or with the area
 * its outline covers. Callers draw the string from text in the icon font and use inkBounds to size
 * and place it, and both find their row by the same exact name comparison. Nothing is measured or
 * loaded here and no state changes, so the calls can come in any order. An unknown name gives an
 * empty result from each lookup.
 */
#include "QuorDesign/text/ice_symbols.h"

namespace quor::design::IceSymbols {

namespace {
// Each row holds the name views pass, the Material Icons name, the code point and the outline box
// as xMin, yMin, xMax, yMax. The size must equal the number of rows: more rows do not compile, and
// fewer would leave empty entries at the end that match an empty name. Several names may share a
// glyph, as "play" and "play.fill" do, but a repeated name would only ever reach its first row.
// Code points and boxes belong to the bundled icon font, so another font needs both checked again.
constexpr std::array<SymbolGlyph, 83> kTable{{
    {"xmark", "close", 0xe5cd, {107, 107, 405, 405}},
    {"xmark.circle.fill", "cancel", 0xe5c9, {43, 43, 469, 469}},
    {"eye", "visibility", 0xe8f4, {21, 96, 491, 416}},
    {"eye.slash", "visibility_off", 0xe8f5, {21, 43, 490, 448}},
    {"magnifyingglass", "search", 0xe8b6, {64, 75, 437, 448}},
    {"checkmark", "check", 0xe5ca, {73, 107, 448, 393}},
    {"checkmark.circle.fill", "check_circle", 0xe86c, {43, 43, 469, 469}},
    {"chevron.down", "expand_more", 0xe5cf, {128, 171, 384, 329}},
    {"chevron.up", "expand_less", 0xe5ce, {128, 183, 384, 341}},
    {"chevron.left", "chevron_left", 0xe5cb, {171, 128, 329, 384}},
    {"chevron.right", "chevron_right", 0xe5cc, {183, 128, 341, 384}},
    {"exclamationmark.triangle", "warning", 0xe002, {21, 64, 491, 469}},
    {"exclamationmark.triangle.fill", "warning", 0xe002, {21, 64, 491, 469}},
    {"exclamationmark.circle", "error_outline", 0xe001, {43, 43, 469, 469}},
    {"exclamationmark.circle.fill", "error", 0xe000, {43, 43, 469, 469}},
    {"info.circle", "info_outline", 0xe88f, {43, 43, 469, 469}},
    {"info.circle.fill", "info", 0xe88e, {43, 43, 469, 469}},
    {"questionmark.circle", "help_outline", 0xe8fd, {43, 43, 469, 469}},
    {"pause.circle", "pause_circle_outline", 0xe036, {43, 43, 469, 469}},
    {"pause.fill", "pause", 0xe034, {128, 107, 384, 405}},
    {"play.fill", "play_arrow", 0xe037, {171, 107, 405, 405}},
    {"play", "play_arrow", 0xe037, {171, 107, 405, 405}},
    {"stop.fill", "stop", 0xe047, {128, 128, 384, 384}},
    {"gearshape", "settings", 0xe8b8, {47.9167, 43, 464.0833, 469}},
    {"arrow.left.arrow.right", "swap_horiz", 0xe8d4, {64, 107, 448, 405}},
    {"arrow.clockwise", "refresh", 0xe5d5, {86, 85, 427, 427}},
    {"arrow.triangle.2.circlepath", "sync", 0xe627, {85, 21, 427, 491}},
    {"arrow.down.circle", "arrow_circle_down", 0xf181, {43, 43, 469, 469}},
    {"arrow.down.to.line", "vertical_align_bottom", 0xe258, {85, 64, 427, 448}},
    {"arrow.down", "arrow_downward", 0xe5db, {85, 85, 427, 427}},
    {"arrow.right", "arrow_forward", 0xe5c8, {85, 85, 427, 427}},
    {"arrow.left", "arrow_back", 0xe5c4, {85, 85, 427, 427}},
    {"arrow.up.forward", "north_east", 0xf1e1, {85, 85, 405, 405}},
    {"arrow.up.right", "north_east", 0xf1e1, {85, 85, 405, 405}},
    {"slider.horizontal.3", "tune", 0xe429, {64, 64, 448, 448}},
    {"envelope", "mail_outline", 0xe0e1, {43, 85, 469, 427}},
    {"envelope.fill", "mail", 0xe158, {43, 85, 469, 427}},
    {"envelope.badge", "mark_email_unread", 0xf18a, {43, 85, 469, 469}},
    {"lock", "lock_outline", 0xe899, {85, 43, 427, 491}},
    {"lock.fill", "lock", 0xe897, {85, 43, 427, 491}},
    {"lock.shield", "security", 0xe32a, {64, 21, 448, 491}},
    {"person", "person_outline", 0xe7ff, {85, 85, 427, 427}},
    {"person.fill", "person", 0xe7fd, {85, 85, 427, 427}},
    {"person.2", "group", 0xe7ef, {21, 107, 491, 405}},
    {"globe", "language", 0xe894, {43, 43, 469, 469}},
    {"hourglass", "hourglass_empty", 0xe88b, {128, 43, 384, 469}},
    {"mic", "mic", 0xe029, {107, 64, 405, 469}},
    {"mic.fill", "mic", 0xe029, {107, 64, 405, 469}},
    {"mic.slash", "mic_off", 0xe02b, {64, 64, 448, 469}},
    {"speaker.wave.2", "volume_up", 0xe050, {64, 69, 448, 443}},
    {"speaker.wave.2.fill", "volume_up", 0xe050, {64, 69, 448, 443}},
    {"speaker.slash", "volume_off", 0xe04f, {64, 64, 448, 448}},
    {"headphones", "headphones", 0xf01f, {64, 64, 448, 448}},
    {"waveform", "graphic_eq", 0xe1b8, {64, 43, 448, 469}},
    {"captions.bubble", "closed_caption", 0xe01c, {64, 85, 448, 427}},
    {"rectangle.dashed.badge.record", "screen_share", 0xe0e2, {0, 85, 512, 427}},
    {"character.bubble", "translate", 0xe8e2, {21, 43, 491, 469}},
    {"plus", "add", 0xe145, {107, 107, 405, 405}},
    {"trash", "delete", 0xe872, {107, 64, 405, 448}},
    {"square.and.arrow.up", "ios_share", 0xe6b8, {85, 21, 427, 491}},
    {"doc.on.doc", "content_copy", 0xe14d, {43, 21, 448, 491}},
    {"sparkles", "auto_awesome", 0xe65f, {21, 21, 491, 491}},
    {"photo", "image", 0xe3f4, {64, 64, 448, 448}},
    {"paperplane.fill", "send", 0xe163, {43, 64, 491, 448}},
    {"ellipsis", "more_horiz", 0xe5d3, {85, 213, 427, 299}},
    {"qrcode", "qr_code", 0xef6b, {64, 64, 448, 448}},
    {"link", "link", 0xe157, {43, 149, 469, 363}},
    {"bell", "notifications", 0xe7f4, {85, 43, 427, 459}},
    {"lightbulb", "lightbulb", 0xe0f0, {107, 43, 405, 469}},
    {"bubble.left.and.bubble.right", "forum", 0xe0bf, {43, 43, 469, 469}},
    {"text.badge.checkmark", "spellcheck", 0xe8ce, {52, 32, 491, 448}},
    {"text.alignleft", "format_align_left", 0xe236, {64, 64, 448, 448}},
    {"arrowshape.turn.up.left", "reply", 0xe15e, {64, 85, 448, 405}},
    {"bubble.left", "chat_bubble_outline", 0xe0cb, {43, 43, 469, 469}},
    {"square.and.pencil", "edit_note", 0xe745, {64, 64, 451, 384}},
    {"graduationcap", "school", 0xe80c, {21, 64, 491, 448}},
    {"brain", "psychology", 0xea4a, {84.7143, 64, 427, 448}},
    {"sidebar.right", "view_sidebar", 0xf114, {43, 85, 469, 427}},
    {"line.3.horizontal", "menu", 0xe5d2, {64, 128, 448, 384}},
    {"book", "menu_book", 0xea19, {21, 53, 491, 416}},
    {"arrow.counterclockwise", "replay", 0xe042, {85, 64, 427, 491}},
    {"pencil", "edit", 0xe3c9, {64, 64, 448, 448}},
    {"circle.grid.3x3.fill", "drag_indicator", 0xe945, {149, 85, 363, 427}},
}};
}  // namespace

// The span points at the constant table itself, which lives as long as the program, so callers may
// keep it without copying.
const std::span<const SymbolGlyph> table() { return kTable; }

// Scans the rows in order and returns the first match. The comparison is exact and case-sensitive,
// so "Xmark" finds nothing, and an empty name matches no row because each row has a name.
std::optional<char16_t> glyph(QStringView symbol) {
  for (const auto& entry : kTable) {
    // Built from pointer and length, since a string_view does not promise a terminating zero. The
    // names are plain ASCII, so reading them as Latin-1 is exact and needs no converted copy.
    if (symbol == QLatin1String(entry.symbol.data(), qsizetype(entry.symbol.size()))) {
      return entry.codepoint;
    }
  }
  return std::nullopt;
}

QString text(QStringView symbol) {
  const auto g = glyph(symbol);
  // One QChar is enough because the code points in the table lie between 0xe000 and 0xf1e1, within
  // a single UTF-16 unit: "xmark" gives the one character U+E5CD. A code point above 0xffff would
  // need a wider field and a surrogate pair here.
  return g ? QString(QChar(*g)) : QString();
}

QRectF inkBounds(QStringView symbol) {
  // Measured once off the bundled font: measuring at every start opened a large face and built
  // glyph outlines before the first screen.
  for (const auto& entry : kTable) {
    // Same match rule as in glyph, so a name has both a glyph and a box or neither.
    if (symbol != QLatin1String(entry.symbol.data(), qsizetype(entry.symbol.size()))) continue;
    const GlyphBox& box = entry.ink;
    constexpr double em = unitsPerEm;
    // Dividing by the em makes the box a fraction of the font size, and negating yMax turns the
    // font's upward y into the top edge of a rectangle whose y grows downwards. For "chevron.down"
    // the box 128, 171, 384, 329 gives x 0.25, y about -0.643, width 0.5 and height about 0.309.
    // At a font size of 24 pixels that is 12 wide and about 7.4 high, with its top about 15.4
    // above the baseline.
    return {box.xMin / em, -box.yMax / em, (box.xMax - box.xMin) / em, (box.yMax - box.yMin) / em};
  }
  // The rectangle has zero width and height, so a caller that divides by the extent has to check
  // for it first.
  return {};
}

}  // namespace quor::design::IceSymbols
