/*
 * Gathers the distinct fonts used below a Quick item, writes them as text, reads that text back
 * and makes their engines ahead of use. The path is fontsUnder, toText, then fromText and prepare,
 * and the font list is what passes between them. Reading is stricter than writing: fromText skips
 * lines that are malformed or out of range.
 */
#include "QuorDesign/text/screen_fonts.h"

#include <QFontMetricsF>
#include <QQuickItem>
#include <QVariant>

#include <set>
#include <tuple>

namespace quor::design::ScreenFonts {

namespace {

constexpr int kMaxPixelSize = 512;
constexpr qsizetype kMaxFamilyLength = 128;

using Key = std::tuple<QString, int, int, bool>;

// These four values decide whether two fonts count as the same; fontOf rebuilds a font from just
// them, so other attributes are lost.
Key keyOf(const QFont& font) {
  return {font.family(), font.pixelSize(), font.weight(), font.italic()};
}

QFont fontOf(const QString& family, int pixelSize, int weight, bool italic) {
  QFont font(family);
  font.setPixelSize(pixelSize);
  font.setWeight(QFont::Weight(weight));
  font.setItalic(italic);
  return font;
}

// Matched by class name because these are private Qt Quick classes; inherits accepts types derived
// from them too.
bool isText(const QObject* object) {
  return object->inherits("QQuickText") || object->inherits("QQuickTextInput") ||
         object->inherits("QQuickTextEdit");
}

// Text measured rather than drawn (a TextMetrics or FontMetrics within an item) counts too.
bool measuresText(const QObject* object) {
  return object->inherits("QQuickTextMetrics") || object->inherits("QQuickFontMetrics");
}

void add(const QObject* object, std::set<Key>& seen, QList<QFont>& fonts) {
  const QFont font = object->property("font").value<QFont>();
  // A font sized in points reports a pixel size of -1 and is left out here.
  if (font.pixelSize() <= 0 || font.family().isEmpty()) return;
  if (seen.insert(keyOf(font)).second) {
    fonts.append(fontOf(font.family(), font.pixelSize(), font.weight(), font.italic()));
  }
}

void collect(const QQuickItem* item, std::set<Key>& seen, QList<QFont>& fonts) {
  if (isText(item)) add(item, seen, fonts);
  // Metrics objects are not visual items, so they appear among the QObject children and not in
  // childItems.
  for (const QObject* child : item->children()) {
    if (measuresText(child)) add(child, seen, fonts);
  }
  for (const QQuickItem* child : item->childItems()) collect(child, seen, fonts);
}

}  // namespace

QList<QFont> fontsUnder(const QQuickItem* root) {
  QList<QFont> fonts;
  if (root == nullptr) return fonts;
  std::set<Key> seen;
  collect(root, seen, fonts);
  return fonts;
}

QByteArray toText(const QList<QFont>& fonts) {
  QByteArray text;
  for (const QFont& font : fonts) {
    text += font.family().toUtf8() + '\t' + QByteArray::number(font.pixelSize()) + '\t' +
            QByteArray::number(font.weight()) + '\t' + (font.italic() ? '1' : '0') + '\n';
  }
  return text;
}

QList<QFont> fromText(const QByteArray& text) {
  QList<QFont> fonts;
  for (const QByteArray& line : text.split('\n')) {
    // Only accepted fonts count towards the cap, so skipped lines take no place.
    if (fonts.size() == kMaxFonts) break;
    const QList<QByteArray> fields = line.split('\t');
    // Also drops the empty piece after the final newline. A good line reads like Inter, 14, 400
    // and 0 with tabs between.
    if (fields.size() != 4) continue;
    const QString family = QString::fromUtf8(fields[0]);
    bool sized = false;
    bool weighted = false;
    const int pixelSize = fields[1].toInt(&sized);
    const int weight = fields[2].toInt(&weighted);
    if (family.isEmpty() || family.size() > kMaxFamilyLength || !sized || pixelSize < 1 ||
        pixelSize > kMaxPixelSize || !weighted || weight < 1 || weight > 1000 ||
        (fields[3] != "0" && fields[3] != "1")) {
      continue;
    }
    fonts.append(fontOf(family, pixelSize, weight, fields[3] == "1"));
  }
  return fonts;
}

void prepare(const QList<QFont>& fonts) {
  // Latin, Common and Inherited text share one engine.
  for (const QFont& font : fonts) (void)QFontMetricsF(font).height();
}

}  // namespace quor::design::ScreenFonts
