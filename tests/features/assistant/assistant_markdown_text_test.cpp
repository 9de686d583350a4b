/*
 * Checks the rich text and view data built from parsed markdown by reading them back, not by
 * comparing markup strings. The tests pass the output of richText, or an item from viewBlocks, to
 * render, which loads it into a QTextDocument and turns the fragments into StyledRun values again.
 * Tests can then compare text and styles with what went in, however the markup spells them. Code
 * blocks are the exception: their text is compared directly, with no rendering.
 */
#include "QuorFeatures/assistant/markdown/assistant_markdown_text.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>
#include <QVariantMap>

#include <ostream>

namespace quor {

// GoogleTest finds this by argument-dependent lookup when a comparison of runs fails, which is why
// it stands outside the unnamed namespace.
void PrintTo(const StyledRun& run, std::ostream* out) {
  *out << '"' << run.text.toStdString() << '"' << (run.strong ? " strong" : "")
       << (run.emphasis ? " emphasis" : "") << (run.strikethrough ? " struck" : "")
       << (run.code ? " code" : "");
}

namespace {

using namespace AssistantMarkdownText;

StyledRun plain(const QString& text) { return StyledRun{text}; }

// <code> asks for the generic monospaced family.
bool isMonospaced(const QTextCharFormat& format) {
  // Either sign is enough: the fixed-pitch flag, or "monospace" anywhere in the family list.
  return format.fontFixedPitch() ||
         format.fontFamilies().toStringList().contains(QStringLiteral("monospace"));
}

// What Qt's rich-text reader makes of the markup, the way a RichText Text reads it.
struct Rendered {
  QString text;
  int images = 0;
  int anchors = 0;
  QList<StyledRun> runs;
};

Rendered render(const QString& html) {
  QTextDocument document;
  document.setHtml(html);
  Rendered out;
  // toPlainText gives block and line separators as line feeds and no-break spaces as plain spaces,
  // so this text cannot tell those apart. The fragment texts below stay unconverted.
  out.text = document.toPlainText();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      if (format.isImageFormat()) ++out.images;
      // The second test catches a link target even where the anchor flag is unset.
      if (format.isAnchor() || !format.anchorHref().isEmpty()) ++out.anchors;
      // The order is positional: text, emphasis, strong, strikethrough, code. Italic therefore
      // comes before bold.
      out.runs.append(StyledRun{fragment.text(), format.fontItalic(),
                                format.fontWeight() >= QFont::Bold, format.fontStrikeOut(),
                                isMonospaced(format)});
    }
  }
  return out;
}

TEST(AssistantMarkdownText, NothingInTheAnswerBecomesMarkup) {
  const QString hostile[] = {
      QStringLiteral("<img src=x>"),
      QStringLiteral("&amp; &lt;b&gt; &#60;i&#62; &nbsp;"),
      QStringLiteral("<a href=\"https://example.com\">link</a>"),
      QStringLiteral("</span><b>bold</b><span>"),
      QStringLiteral("\"quoted\" 'single' a > b < c & d"),
      QStringLiteral("<style>body{color:red}</style><script>x()</script>"),
  };
  for (const QString& text : hostile) {
    for (const bool code : {false, true}) {
      StyledRun run = plain(text);
      run.code = code;
      const Rendered rendered = render(richText(StyledText{{run}}));
      // Entities must come back as typed: "&amp;" has to show as five characters, not as one
      // ampersand.
      EXPECT_EQ(rendered.text, text) << text.toStdString();
      EXPECT_EQ(rendered.images, 0) << text.toStdString();
      EXPECT_EQ(rendered.anchors, 0) << text.toStdString();
      for (const StyledRun& shown : rendered.runs) {
        EXPECT_FALSE(shown.strong || shown.emphasis || shown.strikethrough) << text.toStdString();
        EXPECT_EQ(shown.code, code) << text.toStdString();
      }
    }
  }
}

TEST(AssistantMarkdownText, KeepsLineFeedsAndRunsOfSpaces) {
  const QString text = QStringLiteral("  two leading\nnext   line\n\nafter a blank");
  // HTML normally collapses such whitespace, so the leading pair, the run of three spaces and the
  // empty line all depend on what richText emits.
  EXPECT_EQ(render(richText(StyledText{{plain(text)}})).text, text);
}

TEST(AssistantMarkdownText, EachRunKeepsItsPresentation) {
  StyledRun strong = plain(QStringLiteral("bold"));
  strong.strong = true;
  StyledRun emphasis = plain(QStringLiteral("it"));
  emphasis.emphasis = true;
  StyledRun struck = plain(QStringLiteral("gone"));
  struck.strikethrough = true;
  struck.strong = true;
  StyledRun code = plain(QStringLiteral("a<b"));
  code.code = true;
  const StyledText text{{strong, plain(QStringLiteral(" ")), emphasis, plain(QStringLiteral(" ")),
                         struck, plain(QStringLiteral(" ")), code}};

  const Rendered rendered = render(richText(text));
  EXPECT_EQ(rendered.text, text.plainText());
  // Qt joins neighbouring text of equal format into one fragment. The runs match one to one only
  // because each differs in style from the next, with plain spaces between the styled words.
  EXPECT_EQ(rendered.runs, text.runs);
}

TEST(AssistantMarkdownText, ViewBlocksCarryKindItemsAndRawCode) {
  // Blank lines separate blocks without adding any, so this gives four: paragraph, bullets,
  // numbered list, code.
  const QVariantList blocks =
      viewBlocks(AssistantMarkdown::blocks(u"**hi**\n\n- a\n- <b>\n\n7. x\n```\nlet <x> = 1\n```"));
  ASSERT_EQ(blocks.size(), 4);

  const QVariantMap paragraph = blocks[0].toMap();
  EXPECT_EQ(paragraph[QStringLiteral("kind")].toString(), QLatin1String(kParagraph));
  ASSERT_EQ(paragraph[QStringLiteral("items")].toStringList().size(), 1);
  EXPECT_EQ(render(paragraph[QStringLiteral("items")].toStringList()[0]).runs,
            (QList<StyledRun>{StyledRun{QStringLiteral("hi"), false, true}}));

  const QVariantMap bullets = blocks[1].toMap();
  EXPECT_EQ(bullets[QStringLiteral("kind")].toString(), QLatin1String(kBulletList));
  const QStringList items = bullets[QStringLiteral("items")].toStringList();
  ASSERT_EQ(items.size(), 2);
  // Items hold rich text, so a literal "<b>" is visible only after rendering, whereas the code
  // entry below is compared raw.
  EXPECT_EQ(render(items[1]).text, QStringLiteral("<b>"));

  EXPECT_EQ(blocks[2].toMap()[QStringLiteral("kind")].toString(), QLatin1String(kNumberedList));

  const QVariantMap code = blocks[3].toMap();
  EXPECT_EQ(code[QStringLiteral("kind")].toString(), QLatin1String(kCode));
  EXPECT_EQ(code[QStringLiteral("code")].toString(), QStringLiteral("let <x> = 1"));
  // A missing key would also convert to an empty list, so this accepts either form.
  EXPECT_TRUE(code[QStringLiteral("items")].toStringList().isEmpty());
}

}  // namespace
}  // namespace quor
