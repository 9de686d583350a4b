// Whether this machine has fonts for every script the application writes: each listed language's
// own name laid out as the window lays it out (the bundled font, with fontconfig's fallbacks by
// script) comes out without a missing glyph, the box a user would see.
#include "QuorDesign/text/ice_fonts.h"
#include "QuorDesign/tokens/ice_text_style.h"
#include "QuorFeatures/settings/language_names.h"
#include "core/session/languages.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRawFont>
#include <QStringList>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace quor {
namespace {

using design::FontDesign;
using design::IceTextStyle;

// The characters of `text`, set in `font` with its fallbacks, that no font of the layout has, as
// "U+0E44 ไ". Where no family claims a script at all Qt draws it with a stand-in engine that
// reports every character as its own but has no character map; that stand-in draws boxes.
QStringList uncovered(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QList<QRawFont> fonts;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    if (!run.rawFont().fontTable("cmap").isEmpty()) fonts.append(run.rawFont());
  }
  QStringList out;
  for (const char32_t c : text.toUcs4()) {
    // Joiners and spaces draw nothing of their own.
    if (QChar::category(c) == QChar::Other_Format || QChar::isSpace(c)) continue;
    const bool drawn = std::ranges::any_of(
        fonts, [c](const QRawFont& f) { return f.supportsCharacter(static_cast<uint>(c)); });
    if (!drawn) {
      out.append(QStringLiteral("U+%1 %2")
                     .arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'))
                     .toUpper()
                     .arg(QString::fromUcs4(&c, 1)));
    }
  }
  return out;
}

// The language lists set names in the interface font; a transcript in any of the three designs
// the user picks from.
TEST(ScriptFonts, EveryListedLanguageWritesItsOwnNameWithoutMissingGlyphs) {
  const struct {
    const char* label;
    FontDesign design;
  } designs[] = {
      {"interface", FontDesign::standard},
      {"serif", FontDesign::serif},
      {"monospace", FontDesign::monospaced},
  };
  for (const auto& d : designs) {
    const QFont font = design::iceFont(IceTextStyle::body, 17, d.design, false);
    for (const LanguageCode& code : LanguageCatalog::soniox()) {
      const QString name = LanguageNames::nativeName(code);
      ASSERT_FALSE(name.isEmpty()) << code.rawValue.toStdString();
      const QStringList missing = uncovered(name, font);
      EXPECT_TRUE(missing.isEmpty())
          << code.rawValue.toStdString() << " \"" << name.toStdString() << "\" in the " << d.label
          << " font: no font on this machine draws " << missing.join(", ").toStdString();
    }
  }
}

// Qt refuses the interface font for a script it has no shaping tables for, with a warning, each
// time a new font meets that script: the pick lists' rows set each name in a font for its script.
QStringList warnings;
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtWarningMsg) warnings.append(message);
}

TEST(ScriptFonts, AListedLanguagesOwnNameIsSetWithoutAFontRefusingItsScript) {
  // A style and size no other test here sets, so no font engine of it is cached yet.
  const QFont font = design::iceFont(IceTextStyle::bodyEmphasis, 23, FontDesign::standard, false);
  warnings.clear();
  const QtMessageHandler before = qInstallMessageHandler(keepWarning);
  QStringList missing;
  for (const LanguageCode& code : LanguageCatalog::soniox()) {
    const QString name = LanguageNames::nativeName(code);
    const QFont set = design::IceFonts::forText(font, name);
    if (!uncovered(name, set).isEmpty()) missing.append(code.rawValue);
  }
  qInstallMessageHandler(before);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
  EXPECT_TRUE(missing.isEmpty()) << missing.join(u' ').toStdString();
  // Latin text keeps the interface font alone.
  EXPECT_EQ(design::IceFonts::forText(font, QStringLiteral("Tiếng Việt")), font);
}

}  // namespace
}  // namespace quor
