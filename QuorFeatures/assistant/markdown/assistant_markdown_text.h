#pragma once

// What the markdown view draws from an answer's blocks. Styled runs become rich text for a QML
// `Text.RichText`: every character of the answer is escaped, so nothing it holds can become
// markup (an image, a link, a style), and only <b>, <i>, <s> and <code> are added, inside one
// paragraph that keeps line feeds and runs of spaces while still wrapping, with kLineSpacing
// under each line.
//
//   text.text = AssistantMarkdownText::richText(block.items.front());
//   view.blocks = AssistantMarkdownText::viewBlocks(AssistantMarkdown::blocks(answer));

#include "QuorFeatures/assistant/markdown/assistant_markdown.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariantList>

namespace quor::AssistantMarkdownText {

// Points added under every line of a text; a view trims it after the last line.
inline constexpr int kLineSpacing = 5;

// The kinds as the view names them.
inline constexpr auto kParagraph = "paragraph";
inline constexpr auto kBulletList = "bulletList";
inline constexpr auto kNumberedList = "numberedList";
inline constexpr auto kCode = "code";

// `text` with "&", "<", ">" and '"' written as entities; nothing else changes.
QString escaped(QStringView text);

QString richText(const StyledText& text);

// What the block reads as without its markup, for a screen reader: a paragraph's text, a list's
// items one a line (a numbered list's with their numbers), a code block's raw text.
QString plainText(const AssistantMarkdownBlock& block);

// One map per block: "kind" (one of the names above), "items" (the rich text of a paragraph, as
// its only item, or of each list item), "code" (a code block's raw text, empty otherwise) and
// "plain" (plainText).
QVariantList viewBlocks(const QList<AssistantMarkdownBlock>& blocks);

}  // namespace quor::AssistantMarkdownText
