#include "QuorDesign/text/ice_symbols.h"

#include "QuorDesign/text/ice_fonts.h"

#include <QFont>
#include <QHash>
#include <QPainterPath>
#include <QRawFont>

namespace quor::design::IceSymbols {

namespace {
constexpr std::array<SymbolGlyph, 83> kTable{{
    {"xmark", "close", 0xe5cd},
    {"xmark.circle.fill", "cancel", 0xe5c9},
    {"eye", "visibility", 0xe8f4},
    {"eye.slash", "visibility_off", 0xe8f5},
    {"magnifyingglass", "search", 0xe8b6},
    {"checkmark", "check", 0xe5ca},
    {"checkmark.circle.fill", "check_circle", 0xe86c},
    {"chevron.down", "expand_more", 0xe5cf},
    {"chevron.up", "expand_less", 0xe5ce},
    {"chevron.left", "chevron_left", 0xe5cb},
    {"chevron.right", "chevron_right", 0xe5cc},
    {"exclamationmark.triangle", "warning", 0xe002},
    {"exclamationmark.triangle.fill", "warning", 0xe002},
    {"exclamationmark.circle", "error_outline", 0xe001},
    {"exclamationmark.circle.fill", "error", 0xe000},
    {"info.circle", "info_outline", 0xe88f},
    {"info.circle.fill", "info", 0xe88e},
    {"questionmark.circle", "help_outline", 0xe8fd},
    {"pause.circle", "pause_circle_outline", 0xe036},
    {"pause.fill", "pause", 0xe034},
    {"play.fill", "play_arrow", 0xe037},
    {"play", "play_arrow", 0xe037},
    {"stop.fill", "stop", 0xe047},
    {"gearshape", "settings", 0xe8b8},
    {"arrow.left.arrow.right", "swap_horiz", 0xe8d4},
    {"arrow.clockwise", "refresh", 0xe5d5},
    {"arrow.triangle.2.circlepath", "sync", 0xe627},
    {"arrow.down.circle", "arrow_circle_down", 0xf181},
    {"arrow.down.to.line", "vertical_align_bottom", 0xe258},
    {"arrow.down", "arrow_downward", 0xe5db},
    {"arrow.right", "arrow_forward", 0xe5c8},
    {"arrow.left", "arrow_back", 0xe5c4},
    {"arrow.up.forward", "north_east", 0xf1e1},
    {"arrow.up.right", "north_east", 0xf1e1},
    {"slider.horizontal.3", "tune", 0xe429},
    {"envelope", "mail_outline", 0xe0e1},
    {"envelope.fill", "mail", 0xe158},
    {"envelope.badge", "mark_email_unread", 0xf18a},
    {"lock", "lock_outline", 0xe899},
    {"lock.fill", "lock", 0xe897},
    {"lock.shield", "security", 0xe32a},
    {"person", "person_outline", 0xe7ff},
    {"person.fill", "person", 0xe7fd},
    {"person.2", "group", 0xe7ef},
    {"globe", "language", 0xe894},
    {"hourglass", "hourglass_empty", 0xe88b},
    {"mic", "mic", 0xe029},
    {"mic.fill", "mic", 0xe029},
    {"mic.slash", "mic_off", 0xe02b},
    {"speaker.wave.2", "volume_up", 0xe050},
    {"speaker.wave.2.fill", "volume_up", 0xe050},
    {"speaker.slash", "volume_off", 0xe04f},
    {"headphones", "headphones", 0xf01f},
    {"waveform", "graphic_eq", 0xe1b8},
    {"captions.bubble", "closed_caption", 0xe01c},
    {"rectangle.dashed.badge.record", "screen_share", 0xe0e2},
    {"character.bubble", "translate", 0xe8e2},
    {"plus", "add", 0xe145},
    {"trash", "delete", 0xe872},
    {"square.and.arrow.up", "ios_share", 0xe6b8},
    {"doc.on.doc", "content_copy", 0xe14d},
    {"sparkles", "auto_awesome", 0xe65f},
    {"photo", "image", 0xe3f4},
    {"paperplane.fill", "send", 0xe163},
    {"ellipsis", "more_horiz", 0xe5d3},
    {"qrcode", "qr_code", 0xef6b},
    {"link", "link", 0xe157},
    {"bell", "notifications", 0xe7f4},
    {"lightbulb", "lightbulb", 0xe0f0},
    {"bubble.left.and.bubble.right", "forum", 0xe0bf},
    {"text.badge.checkmark", "spellcheck", 0xe8ce},
    {"text.alignleft", "format_align_left", 0xe236},
    {"arrowshape.turn.up.left", "reply", 0xe15e},
    {"bubble.left", "chat_bubble_outline", 0xe0cb},
    {"square.and.pencil", "edit_note", 0xe745},
    {"graduationcap", "school", 0xe80c},
    {"brain", "psychology", 0xea4a},
    {"sidebar.right", "view_sidebar", 0xf114},
    {"line.3.horizontal", "menu", 0xe5d2},
    {"book", "menu_book", 0xea19},
    {"arrow.counterclockwise", "replay", 0xe042},
    {"pencil", "edit", 0xe3c9},
    {"circle.grid.3x3.fill", "drag_indicator", 0xe945},
}};
}  // namespace

const std::span<const SymbolGlyph> table() { return kTable; }

std::optional<char16_t> glyph(QStringView symbol) {
  for (const auto& entry : kTable) {
    if (symbol == QLatin1String(entry.symbol.data(), qsizetype(entry.symbol.size()))) {
      return entry.codepoint;
    }
  }
  return std::nullopt;
}

QString text(QStringView symbol) {
  const auto g = glyph(symbol);
  return g ? QString(QChar(*g)) : QString();
}

QRectF inkBounds(QStringView symbol) {
  const auto g = glyph(symbol);
  if (!g) return {};
  static QHash<char16_t, QRectF> cache;
  if (const auto it = cache.constFind(*g); it != cache.cend()) return *it;
  // Measured on a large size so hinting does not disturb the proportions.
  constexpr int kMeasureSize = 240;
  IceFonts::ensureLoaded();
  QFont font(IceFonts::symbolFamily());
  font.setPixelSize(kMeasureSize);
  const QRawFont raw = QRawFont::fromFont(font);
  QRectF bounds;
  if (raw.isValid()) {
    const QList<quint32> indexes = raw.glyphIndexesForString(QString(QChar(*g)));
    if (!indexes.isEmpty()) {
      const QRectF r = raw.pathForGlyph(indexes.front()).boundingRect();
      bounds = QRectF(r.x() / kMeasureSize, r.y() / kMeasureSize, r.width() / kMeasureSize,
                      r.height() / kMeasureSize);
    }
  }
  cache.insert(*g, bounds);
  return bounds;
}

}  // namespace quor::design::IceSymbols
