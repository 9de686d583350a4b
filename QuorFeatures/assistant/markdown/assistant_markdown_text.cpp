#include "QuorFeatures/assistant/markdown/assistant_markdown_text.h"

#include <QStringList>
#include <QVariantMap>

namespace quor::AssistantMarkdownText {
namespace {

// Qt's rich text collapses white space unless told otherwise; pre-wrap keeps line feeds and
// runs of spaces as the answer wrote them and still wraps long lines. The line distance adds the
// spacing under every line, the last one included.
constexpr auto kOpen =
    "<p style=\"margin: 0; white-space: pre-wrap; line-height: %1px; "
    "-qt-line-height-type: line-distance\">";
constexpr auto kClose = "</p>";

QString kindName(AssistantMarkdownBlock::Kind kind) {
  switch (kind) {
    case AssistantMarkdownBlock::Kind::paragraph:
      return QString::fromLatin1(kParagraph);
    case AssistantMarkdownBlock::Kind::bulletList:
      return QString::fromLatin1(kBulletList);
    case AssistantMarkdownBlock::Kind::numberedList:
      return QString::fromLatin1(kNumberedList);
    case AssistantMarkdownBlock::Kind::code:
      return QString::fromLatin1(kCode);
  }
  return QString::fromLatin1(kParagraph);
}

}  // namespace

QString escaped(QStringView text) {
  QString out;
  out.reserve(text.size() + text.size() / 8);
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'&':
        out += QLatin1String("&amp;");
        break;
      case u'<':
        out += QLatin1String("&lt;");
        break;
      case u'>':
        out += QLatin1String("&gt;");
        break;
      case u'"':
        out += QLatin1String("&quot;");
        break;
      default:
        out += c;
    }
  }
  return out;
}

QString richText(const StyledText& text) {
  QString out = QString::fromLatin1(kOpen).arg(kLineSpacing);
  for (const StyledRun& run : text.runs) {
    // Tags open in one fixed order and close in the reverse one, each run on its own, so the
    // markup is always well nested.
    if (run.strikethrough) out += QLatin1String("<s>");
    if (run.strong) out += QLatin1String("<b>");
    if (run.emphasis) out += QLatin1String("<i>");
    if (run.code) out += QLatin1String("<code>");
    out += escaped(run.text);
    if (run.code) out += QLatin1String("</code>");
    if (run.emphasis) out += QLatin1String("</i>");
    if (run.strong) out += QLatin1String("</b>");
    if (run.strikethrough) out += QLatin1String("</s>");
  }
  out += QLatin1String(kClose);
  return out;
}

QString plainText(const AssistantMarkdownBlock& block) {
  if (block.kind == AssistantMarkdownBlock::Kind::code) return block.code;
  QStringList lines;
  lines.reserve(block.items.size());
  for (qsizetype i = 0; i < block.items.size(); ++i) {
    const QString text = block.items.at(i).plainText();
    lines.append(block.kind == AssistantMarkdownBlock::Kind::numberedList
                     ? QStringLiteral("%1. %2").arg(i + 1).arg(text)
                     : text);
  }
  return lines.join(u'\n');
}

QVariantList viewBlocks(const QList<AssistantMarkdownBlock>& blocks) {
  QVariantList out;
  out.reserve(blocks.size());
  for (const AssistantMarkdownBlock& block : blocks) {
    QStringList items;
    items.reserve(block.items.size());
    for (const StyledText& item : block.items) items.append(richText(item));
    out.append(QVariantMap{{QStringLiteral("kind"), kindName(block.kind)},
                           {QStringLiteral("items"), items},
                           {QStringLiteral("code"), block.code},
                           {QStringLiteral("plain"), plainText(block)}});
  }
  return out;
}

}  // namespace quor::AssistantMarkdownText
