#pragma once

// The assistant's replies are written in a light Markdown. AssistantMarkdown::blocks splits one
// reply, finished or still growing while it streams, into display blocks (paragraphs, bullet
// lists, numbered lists, fenced code) and turns the inline syntax of paragraphs and list items
// into styled runs. Pure and stateless: it may run on any thread.
//
//   const auto blocks = quor::AssistantMarkdown::blocks(message.text);
//   for (const auto& block : blocks)
//     if (block.kind == quor::AssistantMarkdownBlock::Kind::code) showCode(block.code);
//
// Links keep only their text and images only their description: nothing in an answer can be
// followed, and inline HTML and autolinks show as their literal characters.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

namespace quor {

// One stretch of characters with the same inline presentation.
struct StyledRun {
  QString text;
  bool emphasis = false;
  bool strong = false;
  bool strikethrough = false;
  bool code = false;

  bool operator==(const StyledRun&) const = default;
};

// Styled text: runs in order, never empty ones, and no two neighbours with the same presentation,
// so equal texts compare equal run for run.
struct StyledText {
  QList<StyledRun> runs;

  QString plainText() const;
  bool operator==(const StyledText&) const = default;
};

// One display block of an answer.
struct AssistantMarkdownBlock {
  enum class Kind { paragraph, bulletList, numberedList, code };

  Kind kind = Kind::paragraph;
  // A paragraph's one text (its lines joined by line feeds), or a list's items in order. The
  // numbers written in a numbered list are not kept; the view numbers its items from 1.
  QList<StyledText> items;
  // A code block's raw lines joined by line feeds, without styling.
  QString code;

  static AssistantMarkdownBlock paragraph(StyledText text);
  static AssistantMarkdownBlock bulletList(QList<StyledText> items);
  static AssistantMarkdownBlock numberedList(QList<StyledText> items);
  static AssistantMarkdownBlock codeBlock(QString code);

  bool operator==(const AssistantMarkdownBlock&) const = default;
};

struct AssistantMarkdown {
  AssistantMarkdown() = delete;

  static QList<AssistantMarkdownBlock> blocks(QStringView text);

  // A line to its item text, or none when it is no such list line.
  static std::optional<QString> bulletItem(QStringView line);
  static std::optional<QString> numberedItem(QStringView line);

  // Outside code spans, "<" and "![" are backslash-escaped so that inline HTML, autolinks and
  // images reach the inline parser as literal text.
  static QString escapeInlineSyntax(QStringView text);
  // Escape pass, then the inline parse (emphasis, strong emphasis, strikethrough, code spans,
  // links, backslash escapes; line feeds and runs of spaces stay as they are).
  static StyledText inlineText(QStringView text);
};

// The inline parser behind inlineText, without the escape pass: CommonMark's inline rules for
// "*" and "_" emphasis, "~~" strikethrough, backtick code spans, inline links and images (text
// kept, destination dropped) and backslash escapes. It never fails; malformed syntax is text.
StyledText parseInlineMarkdown(QStringView text);

// The blocks of the messages of one conversation, parsed again only when a message's UTF-16 length
// changed. A text that grew from the one given last is read from where the previous one left off,
// so a streaming answer costs about one parse of its final text in all:
//
//   AssistantMarkdownCache cache;
//   for (const auto& delta : deltas) {
//     answer += delta;
//     draw(cache.blocks(id, answer, AssistantMarkdownCache::Growth::appended));
//   }
class AssistantMarkdownCache {
 public:
  using Parser = std::function<QList<AssistantMarkdownBlock>(const QString&)>;

  // How a text relates to the one last given for the same message.
  enum class Growth {
    // A longer text is compared with the previous one; another text starts over.
    unknown,
    // The caller vouches that it begins with the previous one (a streaming answer's pieces), so
    // only what follows is read. A shorter text still starts over.
    appended,
  };

  // AssistantMarkdown::blocks, read line by line and, in an open paragraph or list item, from its
  // last closed word on.
  AssistantMarkdownCache();
  // Another parser that keeps AssistantMarkdown's block boundaries (blank lines outside code and
  // closing fences): a grown text is given to it from the last such line on. An empty one is the
  // above.
  explicit AssistantMarkdownCache(Parser parser);
  ~AssistantMarkdownCache();
  AssistantMarkdownCache(const AssistantMarkdownCache&) = delete;
  AssistantMarkdownCache& operator=(const AssistantMarkdownCache&) = delete;

  QList<AssistantMarkdownBlock> blocks(const QString& messageId, const QString& text,
                                       Growth growth = Growth::unknown);
  void clear() { entries_.clear(); }

 private:
  class Growing;
  class SettleScan;
  struct Entry;

  Parser parser_;
  QHash<QString, std::shared_ptr<Entry>> entries_;
};

}  // namespace quor
