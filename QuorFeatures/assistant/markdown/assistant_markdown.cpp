#include "QuorFeatures/assistant/markdown/assistant_markdown.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace quor {
namespace {

constexpr QChar kLineFeed = u'\n';
constexpr QChar kBacktick = u'`';

bool isAscii(QChar c) { return c.unicode() < 0x80; }

// The white space that a blank line may hold: space separators and the tab, no line breaks.
bool isSpaceWithoutBreak(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

bool isBlank(QStringView line) {
  return std::all_of(line.begin(), line.end(), isSpaceWithoutBreak);
}

// True when `pos` lies between two user-perceived characters. Between two ASCII characters there
// is always a boundary except inside CR LF, which spares the boundary analysis on common lines.
bool atCharacterBoundary(QStringView text, qsizetype pos) {
  if (pos <= 0 || pos >= text.size()) return true;
  const QChar before = text[pos - 1];
  const QChar after = text[pos];
  if (isAscii(before) && isAscii(after)) return !(before == u'\r' && after == kLineFeed);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
  finder.setPosition(pos);
  return finder.isAtBoundary();
}

char32_t codePointAt(QStringView text, qsizetype pos) {
  const QChar c = text[pos];
  if (c.isHighSurrogate() && pos + 1 < text.size() && text[pos + 1].isLowSurrogate())
    return QChar::surrogateToUcs4(c, text[pos + 1]);
  return c.unicode();
}

char32_t codePointBefore(QStringView text, qsizetype pos) {
  const QChar c = text[pos - 1];
  if (c.isLowSurrogate() && pos >= 2 && text[pos - 2].isHighSurrogate())
    return QChar::surrogateToUcs4(text[pos - 2], c);
  return c.unicode();
}

bool isNumberCharacter(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// ---- Inline parsing ---------------------------------------------------------------------------

bool isAsciiPunctuation(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) ||
         (u >= 0x7B && u <= 0x7E);
}

bool isInlineWhitespace(char32_t c) {
  return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' ||
         QChar::category(c) == QChar::Separator_Space;
}

bool isInlinePunctuation(char32_t c) {
  return (c < 0x80 && isAsciiPunctuation(QChar(static_cast<char16_t>(c)))) || QChar::isPunct(c);
}

enum class Style { emphasis, strong, strikethrough };

struct Piece {
  QString text;
  bool code = false;
  // Plain text may grow with the text that follows; delimiter and bracket pieces may not, since
  // matching later takes characters off them.
  bool mergeable = false;
};

struct Delimiter {
  QChar character;
  qsizetype piece = 0;
  qsizetype length = 0;
  qsizetype originalLength = 0;
  bool canOpen = false;
  bool canClose = false;
  int previous = -1;
  int next = -1;
};

struct Bracket {
  qsizetype piece = 0;
  bool image = false;
  // The newest delimiter when the bracket was seen: emphasis inside the link text is resolved
  // above it.
  int delimiterBottom = -1;
};

struct Span {
  qsizetype first = 0;  // pieces [first, last) carry the style
  qsizetype last = 0;
  Style style = Style::emphasis;
};

class InlineParser {
 public:
  explicit InlineParser(QStringView text) : text_(text) { scanBacktickRuns(); }

  StyledText parse();
  // Whether nothing after the text could change how it parsed: no bracket, code span opener or
  // emphasis opener left waiting, and no look past its end decided anything.
  bool closed() const {
    return brackets_.empty() && !waitingBackticks_ && !waitingDelimiters_ && !lookedPastEnd_;
  }

 private:
  void appendText(QStringView text);
  qsizetype addPiece(QString text, bool code = false);
  void parseBackslash();
  void parseBackticks();
  void parseDelimiterRun();
  void parseCloseBracket();
  std::optional<qsizetype> linkTailEnd(qsizetype pos);
  void scanBacktickRuns();
  std::optional<qsizetype> closingBacktickRun(qsizetype from, qsizetype length) const;

  void pushDelimiter(Delimiter delimiter);
  void removeDelimiter(int index);
  void processEmphasis(int bottom);
  StyledText styledText() const;

  QStringView text_;
  qsizetype pos_ = 0;
  std::vector<Piece> pieces_;
  std::vector<Delimiter> delimiters_;
  int lastDelimiter_ = -1;
  std::vector<Bracket> brackets_;
  // Links do not nest: once one is formed, no "[" below it on the stack can open another. One
  // mark for all of them keeps "[[[…" followed by many links linear.
  size_t closedLinkOpeners_ = 0;
  std::vector<Span> spans_;
  // Backtick runs of the whole text, by length, each list in text order: one lookup finds the
  // closer of a code span, so unmatched backticks cost no rescans.
  std::vector<std::vector<qsizetype>> backtickRuns_;
  bool waitingBackticks_ = false;
  bool waitingDelimiters_ = false;
  bool lookedPastEnd_ = false;
};

bool isSpecial(QChar c) {
  switch (c.unicode()) {
    case u'\\':
    case u'`':
    case u'*':
    case u'_':
    case u'~':
    case u'[':
    case u']':
    case u'!':
      return true;
    default:
      return false;
  }
}

StyledText InlineParser::parse() {
  while (pos_ < text_.size()) {
    const QChar c = text_[pos_];
    switch (c.unicode()) {
      case u'\\':
        parseBackslash();
        break;
      case u'`':
        parseBackticks();
        break;
      case u'*':
      case u'_':
      case u'~':
        parseDelimiterRun();
        break;
      case u'[':
        brackets_.push_back({addPiece(QStringLiteral("[")), false, lastDelimiter_});
        ++pos_;
        break;
      case u'!':
        if (pos_ + 1 == text_.size()) lookedPastEnd_ = true;
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == u'[') {
          brackets_.push_back({addPiece(QStringLiteral("![")), true, lastDelimiter_});
          pos_ += 2;
        } else {
          appendText(text_.mid(pos_, 1));
          ++pos_;
        }
        break;
      case u']':
        parseCloseBracket();
        break;
      default: {
        qsizetype end = pos_ + 1;
        while (end < text_.size() && !isSpecial(text_[end])) ++end;
        appendText(text_.mid(pos_, end - pos_));
        pos_ = end;
      }
    }
  }
  processEmphasis(-1);
  return styledText();
}

void InlineParser::appendText(QStringView text) {
  if (!pieces_.empty() && pieces_.back().mergeable) {
    pieces_.back().text += text;
    return;
  }
  pieces_.push_back({text.toString(), false, true});
}

qsizetype InlineParser::addPiece(QString text, bool code) {
  pieces_.push_back({std::move(text), code, false});
  return static_cast<qsizetype>(pieces_.size()) - 1;
}

void InlineParser::parseBackslash() {
  if (pos_ + 1 == text_.size()) lookedPastEnd_ = true;
  if (pos_ + 1 < text_.size()) {
    const QChar next = text_[pos_ + 1];
    // An escaped line feed is a hard break; with line feeds kept it shows as the line feed.
    if (isAsciiPunctuation(next) || next == kLineFeed) {
      appendText(text_.mid(pos_ + 1, 1));
      pos_ += 2;
      return;
    }
  }
  appendText(text_.mid(pos_, 1));
  ++pos_;
}

void InlineParser::scanBacktickRuns() {
  for (qsizetype i = 0; i < text_.size();) {
    if (text_[i] != kBacktick) {
      ++i;
      continue;
    }
    qsizetype end = i;
    while (end < text_.size() && text_[end] == kBacktick) ++end;
    const auto length = static_cast<size_t>(end - i);
    if (backtickRuns_.size() <= length) backtickRuns_.resize(length + 1);
    backtickRuns_[length].push_back(i);
    i = end;
  }
}

std::optional<qsizetype> InlineParser::closingBacktickRun(qsizetype from, qsizetype length) const {
  const auto index = static_cast<size_t>(length);
  if (index >= backtickRuns_.size()) return std::nullopt;
  const auto& runs = backtickRuns_[index];
  const auto found = std::lower_bound(runs.begin(), runs.end(), from);
  if (found == runs.end()) return std::nullopt;
  return *found;
}

void InlineParser::parseBackticks() {
  qsizetype end = pos_;
  while (end < text_.size() && text_[end] == kBacktick) ++end;
  const qsizetype length = end - pos_;
  const auto closer = closingBacktickRun(end, length);
  if (!closer) {
    waitingBackticks_ = true;
    appendText(text_.mid(pos_, length));
    pos_ = end;
    return;
  }
  QStringView content = text_.mid(end, *closer - end);
  // One space on each side lets a span start or end with a backtick: `` `a` `` shows `a`.
  if (content.size() >= 2 && content.front() == u' ' && content.back() == u' ' &&
      !std::all_of(content.begin(), content.end(), [](QChar c) { return c == u' '; }))
    content = content.mid(1, content.size() - 2);
  addPiece(content.toString(), true);
  pos_ = *closer + length;
}

void InlineParser::parseDelimiterRun() {
  const QChar c = text_[pos_];
  qsizetype end = pos_;
  while (end < text_.size() && text_[end] == c) ++end;
  const qsizetype length = end - pos_;
  if (end == text_.size()) lookedPastEnd_ = true;
  if (c == u'~' && length != 2) {
    appendText(text_.mid(pos_, length));
    pos_ = end;
    return;
  }

  const char32_t before = pos_ == 0 ? char32_t(u' ') : codePointBefore(text_, pos_);
  const char32_t after = end == text_.size() ? char32_t(u' ') : codePointAt(text_, end);
  const bool leftFlanking =
      !isInlineWhitespace(after) &&
      (!isInlinePunctuation(after) || isInlineWhitespace(before) || isInlinePunctuation(before));
  const bool rightFlanking =
      !isInlineWhitespace(before) &&
      (!isInlinePunctuation(before) || isInlineWhitespace(after) || isInlinePunctuation(after));
  bool canOpen = leftFlanking;
  bool canClose = rightFlanking;
  if (c == u'_') {
    // Underscores inside a word are no emphasis: snake_case_names stay as they are.
    canOpen = leftFlanking && (!rightFlanking || isInlinePunctuation(before));
    canClose = rightFlanking && (!leftFlanking || isInlinePunctuation(after));
  }

  const qsizetype piece = addPiece(text_.mid(pos_, length).toString());
  pos_ = end;
  if (canOpen || canClose) pushDelimiter({c, piece, length, length, canOpen, canClose});
}

void InlineParser::parseCloseBracket() {
  if (brackets_.empty()) {
    appendText(text_.mid(pos_, 1));
    ++pos_;
    return;
  }
  const Bracket opener = brackets_.back();
  brackets_.pop_back();
  const bool active = opener.image || brackets_.size() >= closedLinkOpeners_;
  closedLinkOpeners_ = std::min(closedLinkOpeners_, brackets_.size());
  const auto end = active ? linkTailEnd(pos_ + 1) : std::nullopt;
  if (!end) {
    appendText(text_.mid(pos_, 1));
    ++pos_;
    return;
  }
  // A link or image keeps its text only; the destination and title are dropped.
  pieces_[static_cast<size_t>(opener.piece)].text.clear();
  processEmphasis(opener.delimiterBottom);
  if (!opener.image) closedLinkOpeners_ = brackets_.size();
  pos_ = *end;
}

// The end of "(destination "title")" at `pos`, or none when no inline link tail is there.
std::optional<qsizetype> InlineParser::linkTailEnd(qsizetype pos) {
  const qsizetype n = text_.size();
  // A tail that runs into the end of the text might still close with what follows it.
  qsizetype i = pos;
  auto none = [&]() -> std::optional<qsizetype> {
    if (i >= n) lookedPastEnd_ = true;
    return std::nullopt;
  };
  auto skipWhitespace = [&](qsizetype i) {
    while (i < n && (text_[i] == u' ' || text_[i] == u'\t' || text_[i] == kLineFeed)) ++i;
    return i;
  };
  auto escapedAt = [&](qsizetype i) {
    return text_[i] == u'\\' && i + 1 < n && isAsciiPunctuation(text_[i + 1]);
  };

  if (pos >= n || text_[pos] != u'(') return none();
  i = skipWhitespace(pos + 1);
  if (i < n && text_[i] == u')') return i + 1;

  if (i < n && text_[i] == u'<') {
    ++i;
    for (;;) {
      if (i >= n) return none();
      if (escapedAt(i)) {
        i += 2;
        continue;
      }
      const QChar c = text_[i];
      if (c == kLineFeed || c == u'<') return none();
      ++i;
      if (c == u'>') break;
    }
  } else {
    constexpr int kMaxParenthesisDepth = 32;
    const qsizetype start = i;
    int depth = 0;
    while (i < n) {
      if (escapedAt(i)) {
        i += 2;
        continue;
      }
      const char16_t c = text_[i].unicode();
      if (c <= 0x20 || c == 0x7F) break;
      if (c == u'(') {
        if (++depth > kMaxParenthesisDepth) return none();
      } else if (c == u')') {
        if (depth == 0) break;
        --depth;
      }
      ++i;
    }
    if (i == start || depth != 0) return none();
  }

  const qsizetype afterDestination = i;
  i = skipWhitespace(i);
  if (i < n && text_[i] == u')') return i + 1;
  if (i == afterDestination || i >= n) return none();

  const QChar open = text_[i];
  if (open != u'"' && open != u'\'' && open != u'(') return none();
  const QChar close = open == u'(' ? QChar(u')') : open;
  ++i;
  for (;;) {
    if (i >= n) return none();
    if (escapedAt(i)) {
      i += 2;
      continue;
    }
    const QChar c = text_[i];
    ++i;
    if (c == close) break;
    if (open == u'(' && c == u'(') return none();
  }
  i = skipWhitespace(i);
  if (i < n && text_[i] == u')') return i + 1;
  return none();
}

void InlineParser::pushDelimiter(Delimiter delimiter) {
  delimiter.previous = lastDelimiter_;
  const int index = static_cast<int>(delimiters_.size());
  delimiters_.push_back(delimiter);
  if (lastDelimiter_ >= 0) delimiters_[static_cast<size_t>(lastDelimiter_)].next = index;
  lastDelimiter_ = index;
}

void InlineParser::removeDelimiter(int index) {
  Delimiter& d = delimiters_[static_cast<size_t>(index)];
  if (d.previous >= 0) delimiters_[static_cast<size_t>(d.previous)].next = d.next;
  if (d.next >= 0)
    delimiters_[static_cast<size_t>(d.next)].previous = d.previous;
  else
    lastDelimiter_ = d.previous;
  d.previous = d.next = -1;
}

// The delimiter-run algorithm: pairs closers with the nearest fitting opener above `bottom`
// (delimiters are numbered in text order), then drops every delimiter above `bottom`.
void InlineParser::processEmphasis(int bottom) {
  int first = -1;
  for (int d = lastDelimiter_; d > bottom; d = delimiters_[static_cast<size_t>(d)].previous)
    first = d;

  // Where the search for an opener may stop, per closer sort: "*" and "_" by whether the closer
  // can open and by its run length modulo 3, "~" alone.
  std::array<int, 13> openersBottom;
  openersBottom.fill(bottom);
  auto bottomSlot = [](const Delimiter& closer) -> size_t {
    if (closer.character == u'~') return 12;
    const size_t sort = closer.character == u'*' ? 0 : 6;
    return sort + (closer.canOpen ? 3 : 0) + static_cast<size_t>(closer.originalLength % 3);
  };

  int closerIndex = first;
  while (closerIndex >= 0) {
    Delimiter& closer = delimiters_[static_cast<size_t>(closerIndex)];
    if (!closer.canClose) {
      closerIndex = closer.next;
      continue;
    }
    const size_t slot = bottomSlot(closer);
    int openerIndex = closer.previous;
    while (openerIndex > bottom && openerIndex > openersBottom[slot]) {
      const Delimiter& opener = delimiters_[static_cast<size_t>(openerIndex)];
      if (opener.canOpen && opener.character == closer.character) {
        // A run that may both open and close pairs only when the two runs' lengths do not
        // add up to a multiple of 3, unless both are multiples of 3.
        const bool eitherBoth = closer.canOpen || opener.canClose;
        if (closer.character == u'~' || !eitherBoth || closer.originalLength % 3 == 0 ||
            (opener.originalLength + closer.originalLength) % 3 != 0)
          break;
      }
      openerIndex = opener.previous;
    }

    if (!(openerIndex > bottom && openerIndex > openersBottom[slot])) {
      openersBottom[slot] = closer.previous;
      const int next = closer.next;
      if (!closer.canOpen) removeDelimiter(closerIndex);
      closerIndex = next;
      continue;
    }

    Delimiter& opener = delimiters_[static_cast<size_t>(openerIndex)];
    const qsizetype used = (opener.length >= 2 && closer.length >= 2) ? 2 : 1;
    const Style style = closer.character == u'~' ? Style::strikethrough
                        : used == 2              ? Style::strong
                                                 : Style::emphasis;
    opener.length -= used;
    closer.length -= used;
    pieces_[static_cast<size_t>(opener.piece)].text.chop(used);
    pieces_[static_cast<size_t>(closer.piece)].text.remove(0, used);
    spans_.push_back({opener.piece + 1, closer.piece, style});

    for (int d = opener.next; d >= 0 && d != closerIndex;) {
      const int next = delimiters_[static_cast<size_t>(d)].next;
      removeDelimiter(d);
      d = next;
    }
    if (opener.length == 0) removeDelimiter(openerIndex);
    if (closer.length == 0) {
      const int next = closer.next;
      removeDelimiter(closerIndex);
      closerIndex = next;
    }
  }

  if (bottom < 0 && lastDelimiter_ > bottom) waitingDelimiters_ = true;
  while (lastDelimiter_ > bottom) removeDelimiter(lastDelimiter_);
}

StyledText InlineParser::styledText() const {
  // Spans nest, so counting how many of each style cover a piece gives its presentation.
  const size_t count = pieces_.size();
  std::array<std::vector<int>, 3> depth;
  for (auto& d : depth) d.assign(count + 1, 0);
  for (const Span& span : spans_) {
    auto& d = depth[static_cast<size_t>(span.style)];
    ++d[static_cast<size_t>(span.first)];
    --d[static_cast<size_t>(span.last)];
  }

  StyledText result;
  std::array<int, 3> open{};
  for (size_t i = 0; i < count; ++i) {
    for (size_t s = 0; s < 3; ++s) open[s] += depth[s][i];
    const Piece& piece = pieces_[i];
    if (piece.text.isEmpty()) continue;
    StyledRun run{piece.text, open[0] > 0, open[1] > 0, open[2] > 0, piece.code};
    if (!result.runs.isEmpty()) {
      StyledRun& last = result.runs.last();
      if (last.emphasis == run.emphasis && last.strong == run.strong &&
          last.strikethrough == run.strikethrough && last.code == run.code) {
        last.text += run.text;
        continue;
      }
    }
    result.runs.append(std::move(run));
  }
  return result;
}

// ---- Splitting --------------------------------------------------------------------------------

bool isFence(QStringView line) { return line.startsWith(u"```") && atCharacterBoundary(line, 3); }

void flushParagraph(QList<QStringView>& lines, QList<AssistantMarkdownBlock>& result) {
  if (lines.isEmpty()) return;
  QString joined;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += kLineFeed;
    joined += lines[i];
  }
  result.append(AssistantMarkdownBlock::paragraph(AssistantMarkdown::inlineText(joined)));
  lines.clear();
}

void flushList(AssistantMarkdownBlock::Kind kind, QList<QString>& items,
               QList<AssistantMarkdownBlock>& result) {
  if (items.isEmpty()) return;
  QList<StyledText> texts;
  texts.reserve(items.size());
  for (const QString& item : items) texts.append(AssistantMarkdown::inlineText(item));
  result.append(kind == AssistantMarkdownBlock::Kind::bulletList
                    ? AssistantMarkdownBlock::bulletList(std::move(texts))
                    : AssistantMarkdownBlock::numberedList(std::move(texts)));
  items.clear();
}

}  // namespace

QString StyledText::plainText() const {
  QString text;
  for (const StyledRun& run : runs) text += run.text;
  return text;
}

AssistantMarkdownBlock AssistantMarkdownBlock::paragraph(StyledText text) {
  return {Kind::paragraph, {std::move(text)}, {}};
}

AssistantMarkdownBlock AssistantMarkdownBlock::bulletList(QList<StyledText> items) {
  return {Kind::bulletList, std::move(items), {}};
}

AssistantMarkdownBlock AssistantMarkdownBlock::numberedList(QList<StyledText> items) {
  return {Kind::numberedList, std::move(items), {}};
}

AssistantMarkdownBlock AssistantMarkdownBlock::codeBlock(QString code) {
  return {Kind::code, {}, std::move(code)};
}

QList<AssistantMarkdownBlock> AssistantMarkdown::blocks(QStringView text) {
  using Kind = AssistantMarkdownBlock::Kind;
  QList<AssistantMarkdownBlock> result;
  bool insideCode = false;
  QStringList codeLines;
  QList<QStringView> paragraphLines;
  QList<QString> bulletItems;
  QList<QString> numberedItems;

  auto flushAll = [&] {
    flushParagraph(paragraphLines, result);
    flushList(Kind::bulletList, bulletItems, result);
    flushList(Kind::numberedList, numberedItems, result);
  };

  qsizetype start = 0;
  for (;;) {
    const qsizetype feed = text.indexOf(kLineFeed, start);
    const QStringView line = text.mid(start, (feed < 0 ? text.size() : feed) - start);

    if (insideCode) {
      if (isFence(line)) {
        result.append(AssistantMarkdownBlock::codeBlock(codeLines.join(kLineFeed)));
        codeLines.clear();
        insideCode = false;
      } else {
        codeLines.append(line.toString());
      }
    } else if (isFence(line)) {
      flushAll();
      insideCode = true;
    } else if (isBlank(line)) {
      flushAll();
    } else if (auto bullet = bulletItem(line)) {
      flushParagraph(paragraphLines, result);
      flushList(Kind::numberedList, numberedItems, result);
      bulletItems.append(std::move(*bullet));
    } else if (auto numbered = numberedItem(line)) {
      flushParagraph(paragraphLines, result);
      flushList(Kind::bulletList, bulletItems, result);
      numberedItems.append(std::move(*numbered));
    } else {
      flushList(Kind::bulletList, bulletItems, result);
      flushList(Kind::numberedList, numberedItems, result);
      paragraphLines.append(line);
    }

    if (feed < 0) break;
    start = feed + 1;
  }

  // An unclosed fence still shows its code, so a block that is streaming in shows as code.
  if (insideCode) result.append(AssistantMarkdownBlock::codeBlock(codeLines.join(kLineFeed)));
  flushAll();
  return result;
}

std::optional<QString> AssistantMarkdown::bulletItem(QStringView line) {
  if (line.size() < 2 || (line[0] != u'-' && line[0] != u'*') || line[1] != u' ')
    return std::nullopt;
  // A combining mark on the space makes it another character.
  if (!atCharacterBoundary(line, 2)) return std::nullopt;
  return line.mid(2).toString();
}

std::optional<QString> AssistantMarkdown::numberedItem(QStringView line) {
  if (line.isEmpty() || !isNumberCharacter(codePointAt(line, 0))) return std::nullopt;
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, line.data(), line.size());
  qsizetype pos = 0;
  while (pos < line.size() && isNumberCharacter(codePointAt(line, pos))) {
    const qsizetype next = characters.toNextBoundary();
    if (next < 0) return std::nullopt;
    pos = next;
  }
  if (pos + 1 >= line.size() || (line[pos] != u'.' && line[pos] != u')') || line[pos + 1] != u' ')
    return std::nullopt;
  if (!atCharacterBoundary(line, pos + 1) || !atCharacterBoundary(line, pos + 2))
    return std::nullopt;
  return line.mid(pos + 2).toString();
}

namespace {

// The escape pass; `open`, when given, tells whether it ended inside a code span or at a "!"
// that the next character could make an image.
QString escapeInline(QStringView text, bool* open) {
  QString out;
  out.reserve(text.size() + text.size() / 16 + 1);
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text.data(), text.size());
  bool insideSpan = false;
  qsizetype pos = 0;
  while (pos < text.size()) {
    const qsizetype next = characters.toNextBoundary();
    const QStringView character = text.mid(pos, next - pos);
    pos = next;
    if (character == QStringView(u"`")) {
      insideSpan = !insideSpan;
    } else if (!insideSpan && character == QStringView(u"<")) {
      out += u"\\<";
      continue;
    } else if (!insideSpan && character == QStringView(u"!") && next < text.size() &&
               text[next] == u'[') {
      const qsizetype afterBracket = characters.toNextBoundary();
      if (afterBracket == next + 1) {
        out += u"!\\[";
        pos = afterBracket;
        continue;
      }
      // A mark on the "[" makes another character: go on from it.
      characters.setPosition(next);
    }
    out += character;
  }
  if (open) *open = insideSpan || text.endsWith(u'!');
  return out;
}

// The inline text of `text`, and whether it is closed: the inline text of any longer text that
// begins with it is then its runs followed by those of the rest (given that it ends with a space
// and the rest begins with an ASCII character).
StyledText inlineFragment(QStringView text, bool* closed) {
  bool open = false;
  const QString escaped = escapeInline(text, &open);
  InlineParser parser(escaped);
  StyledText result = parser.parse();
  *closed = !open && parser.closed();
  return result;
}

bool samePresentation(const StyledRun& a, const StyledRun& b) {
  return a.emphasis == b.emphasis && a.strong == b.strong && a.strikethrough == b.strikethrough &&
         a.code == b.code;
}

void appendRuns(QList<StyledRun>& runs, const QList<StyledRun>& more) {
  auto from = more.cbegin();
  if (from == more.cend()) return;
  if (!runs.isEmpty() && samePresentation(runs.last(), *from)) {
    runs.last().text += from->text;
    ++from;
  }
  runs.append(QList<StyledRun>(from, more.cend()));
}

}  // namespace

QString AssistantMarkdown::escapeInlineSyntax(QStringView text) {
  return escapeInline(text, nullptr);
}

StyledText AssistantMarkdown::inlineText(QStringView text) {
  return parseInlineMarkdown(escapeInlineSyntax(text));
}

StyledText parseInlineMarkdown(QStringView text) { return InlineParser(text).parse(); }

// ---- The cache --------------------------------------------------------------------------------

namespace {

using Kind = AssistantMarkdownBlock::Kind;

// A growing inline text (an open paragraph or list item) starting at `start` in the answer: the
// runs of its part up to `checkpoint` are kept, so each piece parses only from there on.
struct InlineMemo {
  // Checkpoints are tried no closer together than this, nor before `retryAt`.
  static constexpr qsizetype kStep = 24;

  qsizetype start = -1;
  qsizetype checkpoint = 0;
  // The kept runs, and after a call the rest's behind them.
  QList<StyledRun> runs;
  qsizetype keptRuns = 0;
  qsizetype lastKeptLength = 0;
  qsizetype retryAt = 0;

  StyledText text(QStringView answer, qsizetype from, qsizetype end);
};

StyledText InlineMemo::text(QStringView answer, qsizetype from, qsizetype end) {
  if (from != start || end < checkpoint) {
    start = checkpoint = retryAt = from;
    runs.clear();
    keptRuns = lastKeptLength = 0;
  }
  runs.resize(keptRuns);
  if (keptRuns > 0 && runs.last().text.size() != lastKeptLength)
    runs.last().text.truncate(lastKeptLength);

  // The last word start: after a space, before an ASCII character.
  qsizetype cut = end - 1;
  while (cut > checkpoint && !(answer[cut - 1] == u' ' && isAscii(answer[cut]))) --cut;
  if (cut > checkpoint && cut - checkpoint >= kStep && cut >= retryAt) {
    bool closed = false;
    const StyledText kept = inlineFragment(answer.mid(checkpoint, cut - checkpoint), &closed);
    if (closed) {
      appendRuns(runs, kept.runs);
      keptRuns = runs.size();
      lastKeptLength = runs.isEmpty() ? 0 : runs.last().text.size();
      checkpoint = cut;
    } else {
      // Something waits for its closer: try again once as much again has come.
      retryAt = cut + (cut - checkpoint);
    }
  }
  appendRuns(runs, AssistantMarkdown::inlineText(answer.mid(checkpoint, end - checkpoint)).runs);
  return StyledText{runs};
}

// Where a list line's item text begins, or -1 when it is no such line.
qsizetype itemOffset(QStringView line, Kind& kind) {
  if (auto bullet = AssistantMarkdown::bulletItem(line)) {
    kind = Kind::bulletList;
    return line.size() - bullet->size();
  }
  if (auto numbered = AssistantMarkdown::numberedItem(line)) {
    kind = Kind::numberedList;
    return line.size() - numbered->size();
  }
  return -1;
}

}  // namespace

// AssistantMarkdown::blocks over a text that only grows: the complete lines are split once, the
// blocks they close are kept, and each call adds the open blocks of what is still open.
class AssistantMarkdownCache::Growing {
 public:
  void update(QStringView text, QList<AssistantMarkdownBlock>& blocks, qsizetype& kept);

 private:
  void completeLine(QStringView text, qsizetype start, qsizetype feed,
                    QList<AssistantMarkdownBlock>& out);
  void flushParagraph(QStringView text, qsizetype end, QList<AssistantMarkdownBlock>& out);
  void flushList(QList<AssistantMarkdownBlock>& out);

  qsizetype line_ = 0;     // where the line not yet ended begins
  qsizetype scanned_ = 0;  // no line feed between line_ and here
  bool insideCode_ = false;
  qsizetype codeStart_ = 0;
  QString openCode_;  // the open fence's code so far
  qsizetype paragraphStart_ = -1;
  Kind listKind_ = Kind::bulletList;
  QList<StyledText> items_;  // the gathered items of ended lines, then an open line's
  qsizetype itemCount_ = 0;
  InlineMemo paragraph_;
  InlineMemo item_;
};

void AssistantMarkdownCache::Growing::flushParagraph(QStringView text, qsizetype end,
                                                     QList<AssistantMarkdownBlock>& out) {
  if (paragraphStart_ < 0) return;
  out.append(AssistantMarkdownBlock::paragraph(paragraph_.text(text, paragraphStart_, end)));
  paragraphStart_ = -1;
}

// The items stay in items_ (shared with the block) until the next list starts.
void AssistantMarkdownCache::Growing::flushList(QList<AssistantMarkdownBlock>& out) {
  if (itemCount_ == 0) return;
  items_.resize(itemCount_);
  out.append(listKind_ == Kind::bulletList ? AssistantMarkdownBlock::bulletList(items_)
                                           : AssistantMarkdownBlock::numberedList(items_));
  itemCount_ = 0;
}

// The rules of AssistantMarkdown::blocks for one ended line; what it closes goes to `out`.
void AssistantMarkdownCache::Growing::completeLine(QStringView text, qsizetype start,
                                                   qsizetype feed,
                                                   QList<AssistantMarkdownBlock>& out) {
  const QStringView line = text.mid(start, feed - start);
  if (insideCode_) {
    if (!isFence(line)) return;
    out.append(AssistantMarkdownBlock::codeBlock(
        start > codeStart_ ? text.mid(codeStart_, start - 1 - codeStart_).toString() : QString()));
    insideCode_ = false;
    openCode_.clear();
    return;
  }
  if (isFence(line) || isBlank(line)) {
    flushParagraph(text, start - 1, out);
    flushList(out);
    if (isFence(line)) {
      insideCode_ = true;
      codeStart_ = feed + 1;
    }
    return;
  }
  Kind kind = Kind::paragraph;
  if (const qsizetype offset = itemOffset(line, kind); offset >= 0) {
    flushParagraph(text, start - 1, out);
    if (kind != listKind_) flushList(out);
    listKind_ = kind;
    items_.resize(itemCount_);
    items_.append(item_.text(text, start + offset, feed));
    ++itemCount_;
    return;
  }
  flushList(out);
  if (paragraphStart_ < 0) paragraphStart_ = start;
}

void AssistantMarkdownCache::Growing::update(QStringView text,
                                             QList<AssistantMarkdownBlock>& blocks,
                                             qsizetype& kept) {
  blocks.resize(kept);
  for (qsizetype feed = text.indexOf(kLineFeed, scanned_); feed >= 0;
       feed = text.indexOf(kLineFeed, line_)) {
    completeLine(text, line_, feed, blocks);
    line_ = feed + 1;
  }
  scanned_ = text.size();
  kept = blocks.size();

  // The open line, then the end of the text, as AssistantMarkdown::blocks takes them; nothing of
  // it is kept but the memos.
  const QStringView line = text.mid(line_);
  const qsizetype end = text.size();
  if (insideCode_) {
    if (isFence(line)) {
      blocks.append(AssistantMarkdownBlock::codeBlock(
          line_ > codeStart_ ? text.mid(codeStart_, line_ - 1 - codeStart_).toString()
                             : QString()));
    } else {
      openCode_.append(text.mid(codeStart_ + openCode_.size()));
      blocks.append(AssistantMarkdownBlock::codeBlock(openCode_));
    }
    return;
  }
  const qsizetype paragraphStart = paragraphStart_;
  const qsizetype itemCount = itemCount_;
  const Kind listKind = listKind_;
  Kind kind = Kind::paragraph;
  const bool fence = isFence(line);
  const qsizetype offset = fence ? -1 : itemOffset(line, kind);
  if (fence || isBlank(line) || offset >= 0) {
    flushParagraph(text, line_ - 1, blocks);
    if (offset >= 0 && kind == listKind_ && itemCount_ > 0) {
      items_.resize(itemCount_);
      items_.append(item_.text(text, line_ + offset, end));
      ++itemCount_;
    }
    flushList(blocks);
    if (offset >= 0 && !(kind == listKind && itemCount > 0)) {
      const QList<StyledText> item{item_.text(text, line_ + offset, end)};
      blocks.append(kind == Kind::bulletList ? AssistantMarkdownBlock::bulletList(item)
                                             : AssistantMarkdownBlock::numberedList(item));
    }
    if (fence) blocks.append(AssistantMarkdownBlock::codeBlock(QString()));
  } else {
    flushList(blocks);
    if (paragraphStart_ < 0) paragraphStart_ = line_;
    flushParagraph(text, end, blocks);
  }
  // The open line's effects undone: it may yet become another sort of line.
  paragraphStart_ = paragraphStart;
  listKind_ = listKind;
  itemCount_ = itemCount;
}

// Where the blocks start afresh: the end of the last complete line that is blank outside code or
// closes a fence. The blocks of the text are those of the part before it followed by those of the
// part from it, so a growing answer need not parse its settled part again; the scan resumes where
// the previous text's stopped.
class AssistantMarkdownCache::SettleScan {
 public:
  qsizetype advance(QStringView text) {
    for (qsizetype feed = text.indexOf(kLineFeed, scanned_); feed >= 0;
         feed = text.indexOf(kLineFeed, line_)) {
      const QStringView line = text.mid(line_, feed - line_);
      if (insideCode_) {
        if (isFence(line)) {
          insideCode_ = false;
          settled_ = feed + 1;
        }
      } else if (isFence(line)) {
        insideCode_ = true;
      } else if (isBlank(line)) {
        settled_ = feed + 1;
      }
      line_ = feed + 1;
    }
    scanned_ = text.size();
    return settled_;
  }

 private:
  qsizetype line_ = 0;
  qsizetype scanned_ = 0;
  bool insideCode_ = false;
  qsizetype settled_ = 0;
};

struct AssistantMarkdownCache::Entry {
  // The text given last, and its blocks: the first `kept` of them can no longer change.
  QString text;
  QList<AssistantMarkdownBlock> blocks;
  qsizetype kept = 0;
  // A text of the same length came since.
  bool replaced = false;
  // With a parser of its own: how much of the text the kept blocks hold.
  SettleScan scan;
  qsizetype settled = 0;
  // Without one.
  Growing growing;
};

AssistantMarkdownCache::AssistantMarkdownCache() = default;

AssistantMarkdownCache::AssistantMarkdownCache(Parser parser) : parser_(std::move(parser)) {}

AssistantMarkdownCache::~AssistantMarkdownCache() = default;

QList<AssistantMarkdownBlock> AssistantMarkdownCache::blocks(const QString& messageId,
                                                             const QString& text, Growth growth) {
  const qsizetype length = text.size();
  std::shared_ptr<Entry>& slot = entries_[messageId];
  if (slot && slot->text.size() == length) {
    // Perhaps another text: what comes after it is not vouched for by the caller alone.
    if (!text.isSharedWith(slot->text)) slot->replaced = true;
    return slot->blocks;
  }
  // A streaming answer only grows: what was read before stays as it was. A text that the caller
  // does not vouch for is compared with the one read (memcmp: about twice as fast as QString's
  // own comparison on long texts, and equal code units are all that counts here).
  const auto continues = [&](const QString& read) {
    return std::memcmp(text.constData(), read.constData(),
                       static_cast<size_t>(read.size()) * sizeof(QChar)) == 0;
  };
  const bool grown = slot && length > slot->text.size() &&
                     ((growth == Growth::appended && !slot->replaced) || continues(slot->text));
  if (!grown) slot = std::make_shared<Entry>();
  Entry& entry = *slot;
  entry.text = text;
  entry.replaced = false;
  if (!parser_) {
    entry.growing.update(text, entry.blocks, entry.kept);
    return entry.blocks;
  }
  entry.blocks.resize(entry.kept);
  const qsizetype settled = entry.scan.advance(text);
  if (settled > entry.settled) {
    entry.blocks.append(parser_(text.mid(entry.settled, settled - entry.settled)));
    entry.kept = entry.blocks.size();
    entry.settled = settled;
  }
  entry.blocks.append(parser_(text.mid(entry.settled)));
  return entry.blocks;
}

}  // namespace quor
