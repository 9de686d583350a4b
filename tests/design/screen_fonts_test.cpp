/*
 * Checks how the distinct fonts used under a Qt Quick item are collected, and how a font list is
 * written to text and read back. The tests compare fonts through a short description of family,
 * pixel size, weight and slant. Reading takes one font per line and drops bad lines without giving
 * up on the rest.
 */
#include "QuorDesign/text/screen_fonts.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <memory>

namespace quor::design {
namespace {

// Gives, for example, "Inter 11 600", with " italic" added when set. Letter spacing is not part of
// it, so a difference there would not show in a comparison.
QStringList described(const QList<QFont>& fonts) {
  QStringList out;
  for (const QFont& f : fonts) {
    out << QStringLiteral("%1 %2 %3%4")
               .arg(f.family())
               .arg(f.pixelSize())
               .arg(f.weight())
               .arg(f.italic() ? QStringLiteral(" italic") : QString());
  }
  return out;
}

// Every text item counts, hidden or nested, and so does text measured; each font once whatever
// its spacing. A font sized in points picks its engine through the screen's resolution and is
// left out.
TEST(ScreenFontsTest, TheFontsUnderAScreenAreItsTextItemsDistinctOnes) {
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(R"(
    import QtQuick
    Item {
      Text { font.family: "Inter"; font.pixelSize: 14 }
      Text { font.family: "Inter"; font.pixelSize: 14; font.letterSpacing: 2 }
      Item {
        visible: false
        Text { font.family: "Inter"; font.pixelSize: 11; font.weight: Font.DemiBold }
        TextInput { font.family: "Inter"; font.pixelSize: 14; font.italic: true }
      }
      TextEdit { font.family: "Material Icons"; font.pixelSize: 24 }
      Item { TextMetrics { font.family: "Inter"; font.pixelSize: 9; text: "Wide" } }
      Text { font.family: "Inter"; font.pointSize: 12 }
      Rectangle { width: 10; height: 10 }
    })",
                    QUrl(QStringLiteral("qrc:/screen.qml")));
  // The caller owns what create returns. Being declared after the engine and the component, the
  // root is destroyed before them.
  std::unique_ptr<QObject> root(component.create());
  ASSERT_NE(root, nullptr) << component.errorString().toStdString();
  // Fonts come in the order they are first met. The second Text differs only in spacing and merges
  // with the first, and the 12 point font is absent.
  EXPECT_EQ(described(ScreenFonts::fontsUnder(qobject_cast<QQuickItem*>(root.get()))),
            QStringList({u"Inter 14 400"_qs, u"Inter 11 600"_qs, u"Inter 14 400 italic"_qs,
                         u"Material Icons 24 400"_qs, u"Inter 9 400"_qs}));
  EXPECT_TRUE(ScreenFonts::fontsUnder(nullptr).isEmpty());
}

TEST(ScreenFontsTest, TheFontsReadBackAsWritten) {
  QFont heading(QStringLiteral("Inter"));
  heading.setPixelSize(34);
  heading.setWeight(QFont::DemiBold);
  QFont quote(QStringLiteral("Noto Serif"));
  quote.setPixelSize(13);
  quote.setItalic(true);
  const QList<QFont> fonts = {heading, quote};
  EXPECT_EQ(described(ScreenFonts::fromText(ScreenFonts::toText(fonts))), described(fonts));
}

// What a cache file holds is read, never trusted: a line that is not a font is skipped.
TEST(ScreenFontsTest, LinesThatAreNotFontsAreSkipped) {
  // A line needs exactly four tab-separated fields: family, pixel size, weight and a slant flag
  // written as 0 or 1. Sizes 0 and 513, weights 0 and 1001, an empty family and one of 129 bytes
  // are all refused.
  const QByteArray lines[] = {
      "",
      "Inter\t14\t400",
      "Inter\t14\t400\t0\textra",
      "\t14\t400\t0",
      "Inter\tfourteen\t400\t0",
      "Inter\t0\t400\t0",
      "Inter\t513\t400\t0",
      "Inter\t14\t0\t0",
      "Inter\t14\t1001\t0",
      "Inter\t14\t400\tyes",
      QByteArray(129, 'a') + "\t14\t400\t0",
  };
  for (const QByteArray& line : lines) {
    // The good line after the bad one must be the single font read, which shows that reading goes
    // on past a bad line.
    EXPECT_TRUE(ScreenFonts::fromText(line + "\nInter\t12\t500\t1\n").size() == 1)
        << line.toStdString();
  }
  EXPECT_EQ(described(ScreenFonts::fromText("Inter\t12\t500\t1")),
            QStringList({u"Inter 12 500 italic"_qs}));
  // The lines are identical yet fill the list up to its cap, so reading does not merge repeats as
  // collecting from a screen does.
  QByteArray many;
  for (int i = 0; i < ScreenFonts::kMaxFonts + 10; ++i) many += "Inter\t14\t400\t0\n";
  EXPECT_EQ(ScreenFonts::fromText(many).size(), ScreenFonts::kMaxFonts);
}

}  // namespace
}  // namespace quor::design
