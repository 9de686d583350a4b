/*
 * Checks the assistant's value types and the text helpers beside them. trimmed and prefixByUTF16
 * are tested at the edges of their character set and of surrogate pairs. History items and turn
 * contexts are compared with exact JSON text, because key order and left-out keys matter, and turn
 * contexts are also read back. The last tests cover role names and the comparison of records,
 * items and stream events.
 */
#include "core/assistant/assistant_types.h"
#include "core/assistant/assistant_stream.h"
#include "core/assistant/text_utils.h"

#include <gtest/gtest.h>

#include <string>

using namespace quor;

namespace {

// A code point above U+FFFF becomes two units, which the surrogate test depends on.
QString ucs4(char32_t c) { return QString::fromUcs4(&c, 1); }

std::string bytes(const OrderedJson& j) { return j.dump(); }

}  // namespace

TEST(Trimmed, RemovesExactlyTheFixedSetFromBothEnds) {
  const char32_t members[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0xA0,
                              0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005,
                              0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029,
                              0x202F, 0x205F, 0x3000, 0xFEFF};
  static_assert(std::size(members) == 25);
  for (char32_t c : members) {
    EXPECT_EQ(trimmed(ucs4(c) + u"w"_qs + ucs4(c)), u"w"_qs) << std::hex << unsigned(c);
    // The same character between two letters must stay, since only the ends are trimmed.
    EXPECT_EQ(trimmed(u"a"_qs + ucs4(c) + u"b"_qs), u"a"_qs + ucs4(c) + u"b"_qs)
        << std::hex << unsigned(c);
  }
  // U+0085 and these zero-width characters can look blank too but are not in the set, so they have
  // to stay at both ends.
  const char32_t strangers[] = {0x85, 0x180E, 0x200B, 0x200C, 0x200D, 0x2060};
  for (char32_t c : strangers) {
    EXPECT_EQ(trimmed(ucs4(c) + u"w"_qs + ucs4(c)), ucs4(c) + u"w"_qs + ucs4(c))
        << std::hex << unsigned(c);
  }
}

TEST(Trimmed, Examples) {
  EXPECT_EQ(trimmed(u"  \u3000word\uFEFF\n"), u"word");
  EXPECT_EQ(trimmed(u"word\u0085"), u"word\u0085");
  EXPECT_EQ(trimmed(u"  \n \n"), u"");
  EXPECT_EQ(trimmed(u""), u"");
}

TEST(PrefixByUTF16, NeverEndsInsideASurrogatePair) {
  const QString text = QStringLiteral("abc") + ucs4(0x1F600);
  ASSERT_EQ(text.size(), 5);
  struct Row {
    qsizetype max;
    QString expected;
  };
  // The text is three letters and one pair. A cut at 4 would fall between the halves of the pair,
  // so it moves back to 3. A negative limit gives an empty text, and one past the end gives the
  // whole text.
  const Row rows[] = {
      {0, u""_qs}, {2, u"ab"_qs}, {3, u"abc"_qs}, {4, u"abc"_qs},
      {5, text},   {6, text},     {-1, u""_qs},
  };
  for (const Row& r : rows) EXPECT_EQ(prefixByUTF16(text, r.max), r.expected) << r.max;

  // A lone low surrogate at the cut is not half of a pair that the cut splits.
  const QString lone = u"ab"_qs + QChar(0xDC00) + u"c"_qs;
  EXPECT_EQ(prefixByUTF16(lone, 3), lone.first(3));
}

TEST(HistoryItemJson, WritesItsKeysInOrderWithTheirPresenceRules) {
  struct Row {
    const char* name;
    AssistantHistoryItem item;
    std::string expected;
  };
  // transcript_context is written even when it is empty, image_ids only when there is at least one
  // id. Content keeps its spaces, and "à" goes out as UTF-8 bytes and not as an escape.
  const Row rows[] = {
      {"user without images",
       {AssistantHistoryItem::User{u"  why? "_qs, u"Original: hi"_qs, {}}},
       R"({"role":"user","content":"  why? ","transcript_context":"Original: hi"})"},
      {"user with empty context",
       {AssistantHistoryItem::User{u"q"_qs, {}, {}}},
       R"({"role":"user","content":"q","transcript_context":""})"},
      {"user with two images",
       {AssistantHistoryItem::User{u"q"_qs, u"c"_qs, {u"img-1"_qs, u"img-2"_qs}}},
       R"({"role":"user","content":"q","transcript_context":"c","image_ids":["img-1","img-2"]})"},
      {"assistant",
       {AssistantHistoryItem::Assistant{u"Xin chào\n\n\"ok\""_qs}},
       "{\"role\":\"assistant\",\"content\":\"Xin ch\xC3\xA0o\\n\\n\\\"ok\\\"\"}"},
  };
  for (const Row& r : rows) EXPECT_EQ(bytes(r.item.toJson()), r.expected) << r.name;

  // A lone surrogate (a draft cut by an older build) still writes valid UTF-8.
  const AssistantHistoryItem broken{
      AssistantHistoryItem::User{u"a"_qs + QChar(0xD83D), u""_qs, {u"x"_qs + QChar(0xDC00)}}};
  // Declared outside the macro because the parse below needs it. Parsing shows that the result can
  // be read again, not only that nothing was thrown.
  std::string written;
  EXPECT_NO_THROW(written = bytes(broken.toJson()));
  EXPECT_TRUE(json::parse(QByteArrayView(written.data(), qsizetype(written.size()))).has_value());
}

TEST(TurnContextJson, WritesInOrderAndReadsBack) {
  const AssistantTurnContext plain{{u"A"_qs, u"B"_qs}, {u"line a"_qs}, std::nullopt, true};
  // Without a focus the key is left out and not written as null, although reading accepts null
  // too.
  EXPECT_EQ(bytes(plain.toJson()), R"({"lineIds":["A","B"],"lines":["line a"],"continued":true})");
  EXPECT_EQ(AssistantTurnContext::fromJson(Json(plain.toJson())), plain);

  const AssistantTurnContext focused{{}, {}, u"Original: x"_qs, false};
  EXPECT_EQ(bytes(focused.toJson()),
            R"({"lineIds":[],"lines":[],"focus":"Original: x","continued":false})");
  EXPECT_EQ(AssistantTurnContext::fromJson(Json(focused.toJson())), focused);

  EXPECT_EQ(bytes(AssistantTurnContext{}.toJson()),
            R"({"lineIds":[],"lines":[],"continued":false})");
}

TEST(TurnContextJson, ReadingIsStrictExceptForFocus) {
  struct Row {
    const char* text;
    bool reads;
  };
  // Key order and unknown keys do not matter. The other three keys must be present with the right
  // type, down to the array elements. focus may be absent or null, but a number there rejects the
  // whole object.
  const Row rows[] = {
      {R"({"lineIds":[],"lines":[],"focus":null,"continued":false})", true},
      {R"({"continued":true,"lines":["x"],"lineIds":["A"],"extra":1})", true},
      {R"({"lines":[],"continued":false})", false},
      {R"({"lineIds":[],"continued":false})", false},
      {R"({"lineIds":[],"lines":[]})", false},
      {R"({"lineIds":[],"lines":[],"continued":null})", false},
      {R"({"lineIds":[],"lines":[],"continued":0})", false},
      {R"({"lineIds":"A","lines":[],"continued":false})", false},
      {R"({"lineIds":[1],"lines":[],"continued":false})", false},
      {R"({"lineIds":[],"lines":[null],"continued":false})", false},
      {R"({"lineIds":[],"lines":[],"focus":7,"continued":false})", false},
      {R"([])", false},
  };
  for (const Row& r : rows) {
    const auto parsed = json::parse(QByteArrayView(r.text));
    // Each row has to be valid JSON, so that a refusal comes from fromJson and not from the
    // parser.
    ASSERT_TRUE(parsed) << r.text;
    EXPECT_EQ(AssistantTurnContext::fromJson(*parsed).has_value(), r.reads) << r.text;
  }
  const auto nullFocus = AssistantTurnContext::fromJson(
      *json::parse(R"({"lineIds":["A"],"lines":["l"],"focus":null,"continued":true})"));
  ASSERT_TRUE(nullFocus);
  EXPECT_EQ(*nullFocus, (AssistantTurnContext{{u"A"_qs}, {u"l"_qs}, std::nullopt, true}));
}

TEST(MessageRole, ReadsOnlyItsTwoTexts) {
  using Role = AssistantMessageRecord::Role;
  EXPECT_EQ(fromString<Role>(u"user"), Role::user);
  EXPECT_EQ(fromString<Role>(u"assistant"), Role::assistant);
  // Matching is exact: a capital letter, a trailing space or an empty text gives no role instead
  // of a default one.
  for (QStringView other : {u"User", u"system", u"", u"assistant "}) {
    EXPECT_FALSE(fromString<Role>(other).has_value()) << other.toString().toStdString();
  }
  EXPECT_EQ(toString(Role::assistant), u"assistant");
}

TEST(AssistantValues, CompareEveryField) {
  using Delta = AssistantStreamEvent::Delta;
  EXPECT_NE((AssistantStreamEvent{Delta{u"r"_qs, u"x"_qs, u"ax"_qs}}),
            (AssistantStreamEvent{Delta{u"r"_qs, u"x"_qs, u"bx"_qs}}));
  // The text is the same in both items, so only the kind of item can make them unequal.
  EXPECT_NE((AssistantHistoryItem{AssistantHistoryItem::User{u"a"_qs, {}, {}}}),
            (AssistantHistoryItem{AssistantHistoryItem::Assistant{u"a"_qs}}));
  const AssistantMessageRecord record{u"m1"_qs, AssistantMessageRecord::Role::user, u"q"_qs};
  // The copy differs in notice alone, so the test fails if the comparison leaves that field out.
  AssistantMessageRecord notice = record;
  notice.notice = true;
  EXPECT_NE(record, notice);
}
