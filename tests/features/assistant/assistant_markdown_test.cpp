#include "QuorFeatures/assistant/markdown/assistant_markdown.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace quor {
namespace {

using Kind = AssistantMarkdownBlock::Kind;

// Styled text as a short markup: plain runs bare, styled runs as {flags:text} with e = emphasis,
// s = strong, x = strikethrough, c = code.
QString markup(const StyledText& text) {
  QString out;
  for (const StyledRun& run : text.runs) {
    QString flags;
    if (run.emphasis) flags += u'e';
    if (run.strong) flags += u's';
    if (run.strikethrough) flags += u'x';
    if (run.code) flags += u'c';
    out += flags.isEmpty() ? run.text : u'{' + flags + u':' + run.text + u'}';
  }
  return out;
}

// Blocks as one line each: "p text", "b item|item", "n item|item", "c code".
QStringList describe(const QList<AssistantMarkdownBlock>& blocks) {
  QStringList out;
  for (const auto& block : blocks) {
    QStringList items;
    for (const auto& item : block.items) items.append(markup(item));
    switch (block.kind) {
      case Kind::paragraph:
        out.append(QStringLiteral("p ") + items.join(u'|'));
        break;
      case Kind::bulletList:
        out.append(QStringLiteral("b ") + items.join(u'|'));
        break;
      case Kind::numberedList:
        out.append(QStringLiteral("n ") + items.join(u'|'));
        break;
      case Kind::code:
        out.append(QStringLiteral("c ") + block.code);
        break;
    }
  }
  return out;
}

bool samePresentation(const StyledRun& a, const StyledRun& b) {
  return a.emphasis == b.emphasis && a.strong == b.strong && a.strikethrough == b.strikethrough &&
         a.code == b.code;
}

struct BlockCase {
  const char16_t* input;
  QStringList expected;
};

TEST(AssistantMarkdownBlocks, SplitsLinesIntoParagraphsListsAndCode) {
  const BlockCase cases[] = {
      {u"", {}},
      {u" \t \u00A0\u3000", {}},
      {u"Hello", {"p Hello"}},
      {u"a\nb", {"p a\nb"}},
      {u"a\n\nb", {"p a", "p b"}},
      {u"a\n \t\nb", {"p a", "p b"}},
      // A line feed is no space without a break, but a carriage return is no space at all.
      {u"a\r\n\r\nb", {"p a\r\n\r\nb"}},
      {u"- x\n* y", {"b x|y"}},
      {u"- ", {"b "}},
      {u"-", {"p -"}},
      {u"--", {"p --"}},
      {u"-a", {"p -a"}},
      {u"**bold**", {"p {s:bold}"}},
      {u"- \u0301x", {"p - \u0301x"}},
      {u"1. a\n2) b", {"n a|b"}},
      {u"7. a", {"n a"}},
      {u"12. ", {"n "}},
      {u"1.5 kg", {"p 1.5 kg"}},
      {u"2024", {"p 2024"}},
      {u"1.", {"p 1."}},
      {u"1.a", {"p 1.a"}},
      {u"a1. b", {"p a1. b"}},
      // Any number character counts: Arabic-Indic digits, a vulgar fraction.
      {u"\u0663. three\n\u00BD) half\n\U0001D7CF\U0001D7CE. ten", {"n three|half|ten"}},
      {u"- a\n1. b", {"b a", "n b"}},
      {u"text\n- a", {"p text", "b a"}},
      {u"- a\nmore", {"b a", "p more"}},
      {u"1. a\n- b\n2. c", {"n a", "b b", "n c"}},
      {u"  - a", {"p   - a"}},
      {u"para\n  indented", {"p para\n  indented"}},
      {u"```\nlet x = 1\n```", {"c let x = 1"}},
      {u"```\n```", {"c "}},
      {u"```", {"c "}},
      {u"```\na\n", {"c a\n"}},
      {u"text\n```\npartial", {"p text", "c partial"}},
      {u"```swift\nx\n```swift", {"c x"}},
      {u"```\n- a\n\n*b*\n```\nafter", {"c - a\n\n*b*", "p after"}},
      {u"x ```", {"p x ```"}},
      {u"  ```", {"p   ```"}},
      {u"- a\n```\ncode\n```\n- b", {"b a", "c code", "b b"}},
  };
  for (const auto& c : cases) {
    const QString input = QString::fromUtf16(c.input);
    EXPECT_EQ(describe(AssistantMarkdown::blocks(input)), c.expected) << input.toStdString();
  }
}

TEST(AssistantMarkdownBlocks, ListItemsAndParagraphsCarryTheirInlineStyles) {
  EXPECT_EQ(describe(AssistantMarkdown::blocks(u"- **a** b\n- `c`\n\nsee [docs](x)\n1. ~~d~~")),
            QStringList({"b {s:a} b|{c:c}", "p see docs", "n {x:d}"}));
  // Inline syntax never reaches across a line of another sort.
  EXPECT_EQ(describe(AssistantMarkdown::blocks(u"*a\n- b*")), QStringList({"p *a", "b b*"}));
}

TEST(AssistantMarkdownBlocks, StaysWellFormedWhileTheReplyGrows) {
  const QString reply = QStringLiteral(
      "Here is **the plan** for `main`:\n\n1. Read *the* input\n2) Call [the API](https://x.y/a_b)"
      "\n- note ~~old~~ <b>\n\n```cpp\nint x = 1; // *not* styled\n```\nDone \\*really\\*.");
  for (qsizetype length = 0; length <= reply.size(); ++length) {
    for (const auto& block : AssistantMarkdown::blocks(QStringView(reply).left(length))) {
      for (const auto& item : block.items) {
        for (qsizetype i = 0; i < item.runs.size(); ++i) {
          ASSERT_FALSE(item.runs[i].text.isEmpty()) << length;
          if (i > 0) {
            ASSERT_FALSE(samePresentation(item.runs[i - 1], item.runs[i])) << length;
          }
        }
      }
    }
  }

  const auto partway = [&](const char* end) {
    return describe(
        AssistantMarkdown::blocks(QStringView(reply).left(reply.indexOf(QLatin1String(end)))));
  };
  // Mid-fence the code streams in as a code block; an open emphasis shows its star until closed.
  EXPECT_EQ(
      partway("; //"),
      QStringList({"p Here is {s:the plan} for {c:main}:", "n Read {e:the} input|Call the API",
                   "b note {x:old} <b>", "c int x = 1"}));
  EXPECT_EQ(partway("* input").last(), QStringLiteral("n Read *the"));
  EXPECT_EQ(
      describe(AssistantMarkdown::blocks(reply)),
      QStringList({"p Here is {s:the plan} for {c:main}:", "n Read {e:the} input|Call the API",
                   "b note {x:old} <b>", "c int x = 1; // *not* styled", "p Done *really*."}));
}

struct InlineCase {
  const char16_t* input;
  const char16_t* expected;
};

TEST(AssistantMarkdownInline, InterpretsEmphasisStrongAndStrikethrough) {
  const InlineCase cases[] = {
      {u"**bold** and *it*", u"{s:bold} and {e:it}"},
      {u"__bold__ and _it_", u"{s:bold} and {e:it}"},
      {u"***both***", u"{es:both}"},
      {u"*a **b** c*", u"{e:a }{es:b}{e: c}"},
      {u"**a *b* c**", u"{s:a }{es:b}{s: c}"},
      {u"*a *b* c*", u"{e:a b c}"},
      {u"~~gone~~ kept", u"{x:gone} kept"},
      {u"**~~both~~**", u"{sx:both}"},
      // Single and triple tildes are text: "~5" means about five.
      {u"~5 to ~10 min", u"~5 to ~10 min"},
      {u"~~~a~~~", u"~~~a~~~"},
      // Unmatched and unfit delimiters stay as they are.
      {u"*a", u"*a"},
      {u"a*", u"a*"},
      {u"**a*", u"*{e:a}"},
      {u"*a**", u"{e:a}*"},
      {u"2 * 3 * 4", u"2 * 3 * 4"},
      {u"* a *", u"* a *"},
      {u"snake_case_name", u"snake_case_name"},
      {u"foo*bar*", u"foo{e:bar}"},
      {u"*(a)*", u"{e:(a)}"},
      {u"a**\"b\"**", u"a**\"b\"**"},
      // Runs that may open and close pair only when their lengths allow it.
      {u"*foo**bar**baz*", u"{e:foo}{es:bar}{e:baz}"},
      {u"*foo**bar*", u"{e:foo**bar}"},
      {u"**a*b*c**", u"{s:a}{es:b}{s:c}"},
      // Flanking looks at whole code points beyond the BMP and at accented letters.
      {u"*\U0001F600* _\u00E9t\u00E9_", u"{e:\U0001F600} {e:\u00E9t\u00E9}"},
      {u"*a\nb*", u"{e:a\nb}"},
  };
  for (const auto& c : cases) {
    const QString input = QString::fromUtf16(c.input);
    EXPECT_EQ(markup(AssistantMarkdown::inlineText(input)), QString::fromUtf16(c.expected))
        << input.toStdString();
  }
}

TEST(AssistantMarkdownInline, CodeSpansLinksEscapesAndHtml) {
  const InlineCase cases[] = {
      // Code spans hide delimiters and keep their content raw.
      {u"`a*b*c`", u"{c:a*b*c}"},
      {u"*a `*` b*", u"{e:a }{ec:*}{e: b}"},
      {u"``a`b``", u"{c:a`b}"},
      {u"`` ` ``", u"{c:`}"},
      {u"` `", u"{c: }"},
      {u"`a\\`", u"{c:a\\}"},
      {u"`lone *a*", u"`lone {e:a}"},
      {u"[not a `link](x`)", u"[not a {c:link](x})"},
      // Links keep their text only.
      {u"[site](target)", u"site"},
      {u"[**site**](https://x.y \"title\") end", u"{s:site} end"},
      {u"[a](b(c)d) [e]( f 'g' )", u"a e"},
      {u"[empty]()", u"empty"},
      {u"[a](b c)", u"[a](b c)"},
      {u"[a] (b)", u"[a] (b)"},
      {u"[a]", u"[a]"},
      {u"[a [b](c) d](e)", u"[a b d](e)"},
      {u"[[a [b](c) [d](e)](f)](g) [h](i)", u"[[a b d](f)](g) h"},
      {u"*[a*](b)", u"*a*"},
      {u"[a](b", u"[a](b"},
      // Images, and the HTML and autolinks that the escape pass leaves alone, show as text.
      {u"![alt](pic.png)", u"![alt](pic.png)"},
      {u"<b>hi</b>", u"<b>hi</b>"},
      {u"<https://x.y>", u"<https://x.y>"},
      {u"`a<b`", u"{c:a<b}"},
      {u"` <b> ![alt](pic.png)", u"` <b> alt"},
      // Backslash escapes punctuation only.
      {u"\\*not\\* \\`x\\` \\[y](z)", u"*not* `x` [y](z)"},
      {u"a\\b \\\\", u"a\\b \\"},
      {u"end\\", u"end\\"},
      {u"a\\\nb", u"a\nb"},
      // Line feeds and runs of spaces stay as they are.
      {u"  a   b\n  c  ", u"  a   b\n  c  "},
  };
  for (const auto& c : cases) {
    const QString input = QString::fromUtf16(c.input);
    const StyledText text = AssistantMarkdown::inlineText(input);
    EXPECT_EQ(markup(text), QString::fromUtf16(c.expected)) << input.toStdString();
  }
}

TEST(AssistantMarkdownInline, EscapePassWorksOnWholeCharactersOutsideCodeSpans) {
  const InlineCase cases[] = {
      {u"", u""},
      {u"a<b", u"a\\<b"},
      {u"![x]", u"!\\[x]"},
      {u"!x [y]", u"!x [y]"},
      {u"`<![`<![", u"`<![`\\<!\\["},
      // Two backticks in a row leave the span again.
      {u"``<", u"``\\<"},
      // A combining mark makes another character of the "<" and of the "[".
      {u"<\u0338 ![\u0301", u"<\u0338 ![\u0301"},
  };
  for (const auto& c : cases) {
    const QString input = QString::fromUtf16(c.input);
    EXPECT_EQ(AssistantMarkdown::escapeInlineSyntax(input), QString::fromUtf16(c.expected))
        << input.toStdString();
  }
}

// A growing answer through the cache gives, at every length, the blocks of a whole parse, and
// its settled part is not parsed again.
TEST(AssistantMarkdownCache, AGrowingTextGivesTheBlocksOfAWholeParse) {
  const QList<QString> answers{
      u"**Lead** in\n\n- one\n- two\n\n1. first\n\n2. second\n\nEnd with `code`."_qs,
      u"Before\n```\ncode\n\nstill code\n```\nafter the fence\n\n```\nopen fence"_qs,
      u"A paragraph\nover two lines\n \t\n* star item\n\n\n\nlast"_qs,
      u"Line\r\n\r\nCR LF lines are not blank\n\n```x\n\n```\n"_qs,
  };
  for (const QString& answer : answers) {
    SCOPED_TRACE(answer.toStdString());
    int parsed = 0;
    AssistantMarkdownCache cache([&](const QString& text) {
      parsed += static_cast<int>(text.size());
      return AssistantMarkdown::blocks(text);
    });
    for (qsizetype length = 1; length <= answer.size(); ++length) {
      const QString grown = answer.left(length);
      ASSERT_EQ(cache.blocks(u"m"_qs, grown), AssistantMarkdown::blocks(grown)) << length;
    }
    // Each settled line is parsed once, and only the unsettled rest again on every piece.
    EXPECT_LT(parsed, answer.size() * answer.size() / 2);
  }

  // Another text of a new length starts over; an unchanged length keeps the cached blocks.
  AssistantMarkdownCache cache([](const QString& text) { return AssistantMarkdown::blocks(text); });
  const auto first = cache.blocks(u"m"_qs, u"One\n\nTwo"_qs);
  EXPECT_EQ(cache.blocks(u"m"_qs, u"Uno\n\nDue!"_qs), AssistantMarkdown::blocks(u"Uno\n\nDue!"));
  EXPECT_EQ(cache.blocks(u"m"_qs, u"Uno\n\nDuo!"_qs), AssistantMarkdown::blocks(u"Uno\n\nDue!"));
  EXPECT_EQ(first, AssistantMarkdown::blocks(u"One\n\nTwo"));
}

// Answers whose inline syntax waits for later words: emphasis, code spans and links across many
// words, unclosed openers, line feeds inside paragraphs and items, and non-ASCII characters next
// to the places where the cache may cut a paragraph.
const QList<QString>& growingAnswers() {
  static const QList<QString> answers{
      u"word word **strong over many words and more words here** and `a span over several words "
      u"that ends` then *an emphasis that never closes at all in this long paragraph text\n\n"
      u"after it a [link text over words and words](target \"a title with words\") and ![an "
      u"image](pic.png) and <b>html</b> then ~~struck over words and words and more~~ end."_qs,
      u"snake_case_name and _under over many words of this paragraph_ and ***both over words "
      u"and more words*** and **unclosed strong over many words of the text that goes on\n"
      u"a second line of the same paragraph with `code across\nthe line feed` and a \\* escape "
      u"and a lone ` backtick that waits through all these words to the end"_qs,
      u"- an item with **strong over many words of this long item** and more words after\n"
      u"- another item with *emphasis* and `code` and many words after it to make it long\n"
      u"1. a numbered item with [a link over many words of it](x) and words after\n"
      u"2) next\ntext right after the list with words and words and more words and words\n"
      u"```js\nlet x = 1;  // a comment with words and words and more words\n\nmore code\n```\n"
      u"after the fence with words and words and more words and words\n```\nopen fence code"_qs,
      u"Caf\u00E9 na\u0308ive words \U0001F600 emoji words \u0301 combining after a space and "
      u"words \u00E9 words 1.5 kg and 2024 and words *emphasis \u00E9 over words* and words\n"
      u"\u0663. arabic-indic number item words\n- \u0301 no item\n  - indented words and words"_qs,
      // A double backtick is an even count for the escape pass but waits for its closer; a
      // backtick with a mark is no backtick to the escape pass but opens a span to the parser.
      u"``a span of two that waits over many words and words and `` closes it\n\n"
      u"`\u0301x` and words and words and many more words ![alt](pic) and words"_qs,
  };
  return answers;
}

// The cache without a parser of its own: piece by piece, as one character and in uneven pieces,
// vouched for or compared, every length gives the blocks of a whole parse.
TEST(AssistantMarkdownCache, AnAppendedTextGivesTheBlocksOfAWholeParseAtEveryLength) {
  using Growth = AssistantMarkdownCache::Growth;
  for (const QString& answer : growingAnswers()) {
    SCOPED_TRACE(answer.toStdString());
    for (const Growth growth : {Growth::appended, Growth::unknown}) {
      for (const qsizetype step : {1, 7, 23}) {
        AssistantMarkdownCache cache;
        for (qsizetype length = 1; length <= answer.size(); length += step) {
          const QString grown = answer.left(length);
          ASSERT_EQ(describe(cache.blocks(u"m"_qs, grown, growth)),
                    describe(AssistantMarkdown::blocks(grown)))
              << "length " << length << " step " << step;
        }
        const auto whole = cache.blocks(u"m"_qs, answer, growth);
        ASSERT_EQ(whole, AssistantMarkdown::blocks(answer)) << "step " << step;
      }
    }
  }
}

// A text that does not continue the previous one starts over: a shorter one, a compared one with
// another beginning, and one that follows a replacement of equal length (whose blocks stay the
// cached ones until the length changes).
TEST(AssistantMarkdownCache, AReplacedTextStartsOver) {
  using Growth = AssistantMarkdownCache::Growth;
  AssistantMarkdownCache cache;
  const QString first = u"**One** two three four five six\n\n- seven eight nine ten eleven"_qs;
  EXPECT_EQ(cache.blocks(u"m"_qs, first, Growth::appended), AssistantMarkdown::blocks(first));

  const QString shorter = u"*Uno* due"_qs;
  EXPECT_EQ(cache.blocks(u"m"_qs, shorter, Growth::appended), AssistantMarkdown::blocks(shorter));

  const QString other = u"`Eins` zwei drei vier fünf sechs sieben acht neun zehn elf zwölf"_qs;
  EXPECT_EQ(cache.blocks(u"m"_qs, other), AssistantMarkdown::blocks(other));

  QString same = other;
  same[1] = u'X';
  EXPECT_EQ(cache.blocks(u"m"_qs, same), AssistantMarkdown::blocks(other));
  const QString longer = same + u" dreizehn **vierzehn**"_qs;
  EXPECT_EQ(cache.blocks(u"m"_qs, longer, Growth::appended), AssistantMarkdown::blocks(longer));

  // Each message has its own.
  EXPECT_EQ(cache.blocks(u"n"_qs, first), AssistantMarkdown::blocks(first));
  EXPECT_EQ(cache.blocks(u"m"_qs, longer), AssistantMarkdown::blocks(longer));
  cache.clear();
  EXPECT_EQ(cache.blocks(u"m"_qs, first.left(5), Growth::appended),
            AssistantMarkdown::blocks(first.left(5)));
}

}  // namespace
}  // namespace quor
