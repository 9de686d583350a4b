#include "QuorDesign/text/ice_fonts.h"

#include "QuorDesign/tokens/ice_text_style.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QStringList>

#include <optional>

namespace quor::design::IceFonts {

namespace {
struct Loaded {
  bool ok = true;
  QString ui = QStringLiteral("Inter");
  QString symbols = QStringLiteral("Material Icons");
};

const Loaded& loaded() {
  static const Loaded fonts = [] {
    Loaded out;
    // The system's fonts are listed first: of two fonts with one family and style, the one
    // listed last is drawn, and a bundled font added before the list would give way to a system
    // copy (such as a compressed web copy of the icon font, unpacked anew by each process).
    (void)QFontDatabase::families();
    const QStringList ui{"Inter-Regular.otf", "Inter-Medium.otf",    "Inter-SemiBold.otf",
                         "Inter-Bold.otf",    "Inter-ExtraBold.otf", "Inter-Italic.otf"};
    for (const auto& file : ui) {
      const int id =
          QFontDatabase::addApplicationFont(QStringLiteral(":/QuorDesign/fonts/") + file);
      if (id < 0) {
        out.ok = false;
      } else if (const auto families = QFontDatabase::applicationFontFamilies(id);
                 !families.isEmpty() && file == ui.front()) {
        out.ui = families.front();
      }
    }
    const int icons = QFontDatabase::addApplicationFont(
        QStringLiteral(":/QuorDesign/fonts/MaterialIcons-Regular.ttf"));
    if (icons < 0) {
      out.ok = false;
    } else if (const auto families = QFontDatabase::applicationFontFamilies(icons);
               !families.isEmpty()) {
      out.symbols = families.front();
    }
    return out;
  }();
  return fonts;
}

// The scripts whose text a font draws only through its shaping tables, with the writing system
// the font database files them under.
struct ShapedScript {
  QChar::Script script;
  QFontDatabase::WritingSystem system;
};
constexpr ShapedScript kShapedScripts[] = {
    {QChar::Script_Syriac, QFontDatabase::Syriac},
    {QChar::Script_Thaana, QFontDatabase::Thaana},
    {QChar::Script_Devanagari, QFontDatabase::Devanagari},
    {QChar::Script_Bengali, QFontDatabase::Bengali},
    {QChar::Script_Gurmukhi, QFontDatabase::Gurmukhi},
    {QChar::Script_Gujarati, QFontDatabase::Gujarati},
    {QChar::Script_Oriya, QFontDatabase::Oriya},
    {QChar::Script_Tamil, QFontDatabase::Tamil},
    {QChar::Script_Telugu, QFontDatabase::Telugu},
    {QChar::Script_Kannada, QFontDatabase::Kannada},
    {QChar::Script_Malayalam, QFontDatabase::Malayalam},
    {QChar::Script_Sinhala, QFontDatabase::Sinhala},
    {QChar::Script_Thai, QFontDatabase::Thai},
    {QChar::Script_Lao, QFontDatabase::Lao},
    {QChar::Script_Tibetan, QFontDatabase::Tibetan},
    {QChar::Script_Myanmar, QFontDatabase::Myanmar},
    {QChar::Script_Khmer, QFontDatabase::Khmer},
    {QChar::Script_Nko, QFontDatabase::Nko},
};

std::optional<QFontDatabase::WritingSystem> shapedWritingSystem(QChar::Script script) {
  for (const ShapedScript& s : kShapedScripts) {
    if (s.script == script) return s.system;
  }
  return std::nullopt;
}

// The system's family for a writing system: a Noto Sans one where there is one (the shortest
// name, so "Noto Sans Thai" before "Noto Sans Thai Looped"), else the first the database lists;
// empty when none claims it. Asked on the main thread; remembered for the run.
QString scriptFamily(QFontDatabase::WritingSystem system) {
  static QHash<int, QString> chosen;
  if (const auto it = chosen.constFind(system); it != chosen.constEnd()) return *it;
  const QStringList families = QFontDatabase::families(system);
  QString best;
  for (const QString& family : families) {
    if (family.startsWith(QLatin1String("Noto Sans ")) &&
        (best.isEmpty() || family.size() < best.size())) {
      best = family;
    }
  }
  if (best.isEmpty() && !families.isEmpty()) best = families.front();
  chosen.insert(system, best);
  return best;
}
}  // namespace

bool ensureLoaded() { return loaded().ok; }
QString uiFamily() { return loaded().ui; }
QString symbolFamily() { return loaded().symbols; }

void installApplicationFont() {
  if (!ensureLoaded() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  const QFont font = iceFont(IceTextStyle::body);
  if (QGuiApplication::font() != font) QGuiApplication::setFont(font);
}

QFont forText(const QFont& font, const QString& text) {
  // The first character of a script of its own decides; marks, digits and spaces belong to any.
  for (const char32_t c : text.toUcs4()) {
    const QChar::Script script = QChar::script(c);
    if (script == QChar::Script_Common || script == QChar::Script_Inherited) continue;
    const auto system = shapedWritingSystem(script);
    if (!system) return font;
    const QStringList own = font.families();
    if (!own.isEmpty() && QFontDatabase::writingSystems(own.front()).contains(*system)) return font;
    const QString family = scriptFamily(*system);
    if (family.isEmpty()) return font;
    QFont out = font;
    out.setFamilies(QStringList{family} + own);
    return out;
  }
  return font;
}

}  // namespace quor::design::IceFonts
