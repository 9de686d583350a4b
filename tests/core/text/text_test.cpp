/*
 * Checks the text helpers: three differing notions of white space, trimming, counting and cutting
 * by code point or by grapheme, lowercasing, character properties and strict UTF-8 decoding. Many
 * inputs are chosen so that UTF-16 units, code points and graphemes give different counts.
 */
#include "core/text/text.h"

#include <gtest/gtest.h>

using namespace quor::text;

TEST(WhiteSpaceSets, DifferWhereTheRulesDiffer) {
  struct Row {
    char32_t c;
    bool context, trim, property;
  };
  // The sets part at two rows: U+0085 is not trimmed though the other two count it, and U+FEFF is
  // trimmed though neither counts it.
  const Row rows[] = {
      {U' ', true, true, true},     {U'\t', true, true, true},     {0x85, true, false, true},
      {0xA0, true, true, true},     {0x2028, true, true, true},    {0x3000, true, true, true},
      {0xFEFF, false, true, false}, {0x200B, false, false, false}, {0x1680, true, true, true},
      {U'a', false, false, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(isContextSpace(r.c), r.context) << std::hex << unsigned(r.c);
    EXPECT_EQ(isTrimSpace(r.c), r.trim) << std::hex << unsigned(r.c);
    EXPECT_EQ(isWhiteSpaceProperty(r.c), r.property) << std::hex << unsigned(r.c);
  }
}

TEST(Trimming, RemovesOnlyItsOwnSetAtBothEnds) {
  EXPECT_EQ(trimmed(u"\u00A0\t hello world \uFEFF"), u"hello world");
  // U+FEFF is no context space, so it stops the trim at the front and shields the space after it.
  EXPECT_EQ(trimmedContext(u"\uFEFF hi \u0085"), u"\uFEFF hi");
  EXPECT_EQ(trimmed(u"   "), u"");
  EXPECT_EQ(trimmed(u""), u"");
  // A scalar beyond the basic plane is not cut in half.
  EXPECT_EQ(trimmed(u" \U0001F600 "), u"\U0001F600");
}

TEST(Scalars, CountAndCutByCodePoint) {
  // The emoji takes two UTF-16 units and the accent is a code point of its own: 1 + 2 + 1 + 1
  // makes five units but four scalars.
  const QString text = QString::fromUtf8("a\U0001F600e\u0301");
  EXPECT_EQ(text.size(), 5);
  EXPECT_EQ(scalarCount(text), 4);
  EXPECT_EQ(prefixScalars(text, 2), QString::fromUtf8("a\U0001F600"));
  // Cutting by scalar may part a letter from its accent, as here.
  EXPECT_EQ(prefixScalars(text, 3), QString::fromUtf8("a\U0001F600e"));
  EXPECT_EQ(prefixScalars(text, 99), text);
}

TEST(Graphemes, AreUserPerceivedCharacters) {
  // The two regional indicators join into one flag and CR LF is one cluster, so the four are é,
  // the line break, the flag and x.
  const QString text = QString::fromUtf8("e\u0301\r\n\U0001F1FB\U0001F1F3x");
  const auto g = graphemes(text);
  ASSERT_EQ(g.size(), 4u);
  EXPECT_EQ(g[0], QString::fromUtf8("e\u0301"));
  EXPECT_EQ(g[1], u"\r\n");
  EXPECT_EQ(g[3], u"x");
  EXPECT_EQ(graphemeCount(u""), 0);
}

TEST(Lowercasing, IsFullAndLocaleIndependent) {
  EXPECT_EQ(lowercased(u"ÀB"), u"àb");
  EXPECT_EQ(lowercased(u"I"), u"i");             // not the Turkish dotless i
  EXPECT_EQ(lowercased(u"\u0130"), u"i\u0307");  // grows by one unit
  EXPECT_EQ(canonical(u"e\u0301"), u"\u00E9");
}

TEST(Properties, ControlAndNumeric) {
  EXPECT_TRUE(isControl(0x07));
  // U+200E is a format character, which is a different category from control.
  EXPECT_FALSE(isControl(0x200E));
  EXPECT_TRUE(isNumeric(U'7'));
  EXPECT_TRUE(isNumeric(0x0663));  // Arabic-Indic three
  EXPECT_FALSE(isNumeric(U'x'));
  EXPECT_TRUE(isLetterOrNumber(U'x'));
  EXPECT_FALSE(isLetterOrNumber(U'-'));
}

TEST(Utf8, StrictDecodingRefusesMalformedBytes) {
  EXPECT_EQ(decodeUtf8Strict("h\xc3\xa9"), QString::fromUtf8("h\xc3\xa9"));
  EXPECT_FALSE(decodeUtf8Strict("\xff\xfe").has_value());
  // The byte C3 opens a two-byte sequence that the end of input cuts short.
  EXPECT_FALSE(decodeUtf8Strict("abc\xc3").has_value());
  // A leading U+FEFF is a character of the text, not a mark to drop.
  EXPECT_EQ(decodeUtf8Strict("\xef\xbb\xbfx"), QString(QChar(0xFEFF)) + u'x');
}
