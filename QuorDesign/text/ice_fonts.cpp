#include "QuorDesign/text/ice_fonts.h"

#include "QuorDesign/tokens/ice_text_style.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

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
}  // namespace

bool ensureLoaded() { return loaded().ok; }
QString uiFamily() { return loaded().ui; }
QString symbolFamily() { return loaded().symbols; }

void installApplicationFont() {
  if (!ensureLoaded() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  const QFont font = iceFont(IceTextStyle::body);
  if (QGuiApplication::font() != font) QGuiApplication::setFont(font);
}

}  // namespace quor::design::IceFonts
