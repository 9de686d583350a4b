/*
 * Turns a stored conversation and the current transcript into what one new question sends: past
 * questions with their answers, plus the transcript lines and focus not yet covered. prepareTurn
 * drives it: it groups records into turns, drops the oldest that exceed the history limits, fits
 * the new lines, then shortens older contexts if the whole is still too long. The shortened
 * contexts are returned, and applyTrimmedTurns writes them into the records. Sizes are UTF-16
 * units, computed without building the text, so the length helpers must mirror render exactly.
 */
#include "core/assistant/assistant_turn_builder.h"

#include "core/assistant/text_utils.h"
#include "core/text/text.h"

#include <QHash>
#include <QSet>

#include <ranges>
#include <vector>

namespace quor {

namespace {

const QString kOriginal = QStringLiteral("Original: ");
const QString kLineTranslation = QStringLiteral(" | Translation: ");
const QString kFocusTranslation = QStringLiteral("\nTranslation: ");
const QString kLineSeparator = QStringLiteral("\n");
const QString kPartSeparator = QStringLiteral("\n\n");

bool isBlank(const QString& text) { return trimmed(text).isEmpty(); }

// An empty focus counts as none, so it adds neither heading nor separator.
bool hasFocus(const std::optional<QString>& focus) { return focus && !focus->isEmpty(); }

// The length of render() of the last `count` lines, given the units of those lines summed.
qsizetype lengthOf(qsizetype count, qsizetype lineUnits, const std::optional<QString>& focus,
                   bool continued) {
  // Three lines of 30 units in total take 32 with their separators; a 4-unit focus adds 2 for the
  // blank line, 12 for its heading and 4 for itself, giving 50. The continued heading counts only
  // when there are lines, as in render.
  qsizetype length = 0;
  if (count > 0) {
    length += lineUnits + (count - 1) * kLineSeparator.size();
    if (continued) length += AssistantTurnBuilder::continuedHeading.size();
  }
  if (hasFocus(focus)) {
    if (count > 0) length += kPartSeparator.size();
    length += AssistantTurnBuilder::focusHeading.size() + focus->size();
  }
  return length;
}

// Must match answers.join(kPartSeparator): answers of 5 and 7 units give 14.
qsizetype joinedLength(const QStringList& answers) {
  if (answers.isEmpty()) return 0;
  qsizetype length = (answers.size() - 1) * kPartSeparator.size();
  for (const QString& a : answers) length += a.size();
  return length;
}

}  // namespace

const QString AssistantTurnBuilder::continuedHeading =
    QStringLiteral("New transcript lines since the previous message:\n");
const QString AssistantTurnBuilder::focusHeading = QStringLiteral("Focus line:\n");

QList<AssistantTurnBuilder::Turn> AssistantTurnBuilder::turns(
    const QList<AssistantMessageRecord>& records) {
  // Relies on records being in conversation order, since an answer joins the latest question
  // before it. Answers ahead of the first question, notices and blank answers are left out; a
  // question without a stored context gets an empty one.
  QList<Turn> out;
  for (const AssistantMessageRecord& record : records) {
    if (record.role == AssistantMessageRecord::Role::user) {
      out.push_back(
          Turn{record.id, record.content, record.turnContext.value_or(AssistantTurnContext{}), {}});
    } else if (!out.isEmpty() && !record.notice && !isBlank(record.content)) {
      out.back().answers.push_back(record.content);
    }
  }
  return out;
}

QString AssistantTurnBuilder::render(const QStringList& lines, const std::optional<QString>& focus,
                                     bool continued) {
  QStringList parts;
  if (!lines.isEmpty()) {
    parts.push_back((continued ? continuedHeading : QString()) + lines.join(kLineSeparator));
  }
  if (hasFocus(focus)) parts.push_back(focusHeading + *focus);
  return parts.join(kPartSeparator);
}

QString AssistantTurnBuilder::render(const AssistantTurnContext& context) {
  return render(context.lines, context.focus, context.continued);
}

qsizetype AssistantTurnBuilder::renderedLength(const QStringList& lines,
                                               const std::optional<QString>& focus,
                                               bool continued) {
  qsizetype units = 0;
  for (const QString& line : lines) units += line.size();
  return lengthOf(lines.size(), units, focus, continued);
}

// Keeps the longest run of newest lines whose rendering, focus included, stays within the budget.
// With lines of 10, 20 and 30 units, no focus, no heading and a budget of 55, two lines take 51
// and three take 62, so the last two remain. The result is empty when no line fits, even if the
// focus alone exceeds the budget.
QStringList AssistantTurnBuilder::fitLines(const QStringList& lines,
                                           const std::optional<QString>& focus, bool continued,
                                           qsizetype budget) {
  const qsizetype n = lines.size();
  // suffix[m]: the units of the last m lines.
  std::vector<qsizetype> suffix(static_cast<size_t>(n) + 1, 0);
  for (qsizetype m = 1; m <= n; ++m) {
    suffix[static_cast<size_t>(m)] = suffix[static_cast<size_t>(m - 1)] + lines[n - m].size();
  }
  qsizetype lo = 0;
  qsizetype hi = n;
  while (lo < hi) {
    // Rounds up so that lo = mid always advances; rounding down would loop forever once hi is lo +
    // 1.
    const qsizetype mid = (lo + hi + 1) / 2;
    if (lengthOf(mid, suffix[static_cast<size_t>(mid)], focus, continued) > budget) {
      hi = mid - 1;
    } else {
      lo = mid;
    }
  }
  return lines.mid(n - lo);
}

QList<AssistantTrimmedTurn> AssistantTurnBuilder::trimHistoryContexts(
    QList<Turn>& kept, const QStringList& currentLines, const std::optional<QString>& focus,
    bool continued) {
  // The current lines and focus count towards the total but are not shortened here; only past
  // turns give way.
  qsizetype total = renderedLength(currentLines, focus, continued);
  for (const Turn& turn : kept) {
    total += renderedLength(turn.ctx.lines, turn.ctx.focus, turn.ctx.continued);
  }
  QList<AssistantTrimmedTurn> trimmed;
  if (total <= contextBudget) return trimmed;

  // Oldest turns shrink first, and the loop stops as soon as the total reaches trimTarget.
  for (Turn& turn : kept) {
    if (total <= trimTarget) break;
    AssistantTurnContext& ctx = turn.ctx;
    const qsizetype old = renderedLength(ctx.lines, ctx.focus, ctx.continued);
    const qsizetype others = total - old;
    // What this turn may still occupy: with a total of 120, a target of 100 and a turn of 50, the
    // others take 70 and 30 remain. It can be negative, which removes the turn's whole context.
    const qsizetype allowance = trimTarget - others;
    QStringList cut = fitLines(ctx.lines, ctx.focus, ctx.continued, allowance);
    std::optional<QString> cutFocus = ctx.focus;
    // Reached only when no line is left and the focus alone is still too long, so lines are given
    // up before the focus.
    if (renderedLength(cut, cutFocus, ctx.continued) > allowance) cutFocus.reset();
    const qsizetype now = renderedLength(cut, cutFocus, ctx.continued);
    if (now == old) continue;
    // lineIds stays as it was, so prepareTurn still counts the removed lines as sent.
    ctx.lines = std::move(cut);
    ctx.focus = std::move(cutFocus);
    trimmed.push_back(AssistantTrimmedTurn{turn.messageId, ctx});
    total = others + now;
  }
  return trimmed;
}

PreparedAssistantTurn AssistantTurnBuilder::prepareTurn(
    const QList<AssistantMessageRecord>& messages, const QList<AssistantContextLine>& lines,
    const std::optional<QString>& focus) {
  QList<Turn> answered;
  // Turns without an answer are skipped, so the lines they carried can be offered again.
  for (Turn& turn : turns(messages)) {
    if (!turn.answers.isEmpty()) answered.push_back(std::move(turn));
  }

  // Taken before any turn is dropped: a line an answered question covered is never offered
  // again, even when that turn no longer fits the history.
  QSet<QString> sentLineIds;
  for (const Turn& turn : answered) {
    for (const QString& id : turn.ctx.lineIds) sentLineIds.insert(id);
  }

  answered.removeIf([](const Turn& turn) { return turn.question.size() > messageMax; });

  std::vector<qsizetype> sizes;
  sizes.reserve(static_cast<size_t>(answered.size()));
  qsizetype content = 0;
  for (const Turn& turn : answered) {
    sizes.push_back(turn.question.size() + joinedLength(turn.answers));
    content += sizes.back();
  }
  qsizetype first = 0;
  // Each turn becomes two history messages, hence the half. Oldest turns go first, and a turn
  // leaves whole, so a question is never kept without its answers.
  while (answered.size() - first > historyMaxMessages / 2 || content > historyMaxContent) {
    content -= sizes[static_cast<size_t>(first)];
    ++first;
  }
  QList<Turn> kept = answered.mid(first);

  std::optional<QString> previousFocus;
  // Looks for the newest focus among kept turns only; one whose turn was dropped is no longer in
  // the history and may be sent again.
  for (const Turn& turn : std::ranges::reverse_view(kept)) {
    if (turn.ctx.focus) {
      previousFocus = turn.ctx.focus;
      break;
    }
  }

  QStringList newLineIds;
  QStringList newLines;
  for (const AssistantContextLine& line : lines) {
    if (sentLineIds.contains(line.id)) continue;
    newLineIds.push_back(line.id);
    newLines.push_back(line.text);
  }

  std::optional<QString> turnFocus;
  // A focus equal to the previous one in canonical form is left out, as the history already
  // carries it.
  if (hasFocus(focus) &&
      (!previousFocus || text::canonical(*previousFocus) != text::canonical(*focus))) {
    turnFocus = focus;
  }
  const bool continued = !kept.isEmpty();

  // New lines are fitted against the full budget first, because trimming the history needs their
  // final size.
  QStringList fitted = fitLines(newLines, turnFocus, continued, contextBudget);
  PreparedAssistantTurn result;
  result.trimmedTurns = trimHistoryContexts(kept, fitted, turnFocus, continued);
  result.transcriptContext = render(fitted, turnFocus, continued);
  // Runs after trimming, so each question is rendered with its shortened context.
  for (const Turn& turn : kept) {
    result.history.push_back(
        AssistantHistoryItem{AssistantHistoryItem::User{turn.question, render(turn.ctx), {}}});
    result.history.push_back(
        AssistantHistoryItem{AssistantHistoryItem::Assistant{turn.answers.join(kPartSeparator)}});
    result.keptUserMessageIds.push_back(turn.messageId);
  }
  // The ids cover all new lines, including those that did not fit, while the stored text holds
  // only the fitted ones. The moves come last because rendering above still reads fitted.
  result.turnContext =
      AssistantTurnContext{std::move(newLineIds), std::move(fitted), turnFocus, continued};
  return result;
}

void AssistantTurnBuilder::applyTrimmedTurns(QList<AssistantMessageRecord>& records,
                                             const QList<AssistantTrimmedTurn>& trimmed) {
  if (trimmed.isEmpty()) return;
  QHash<QString, AssistantTurnContext> contexts;
  for (const AssistantTrimmedTurn& turn : trimmed)
    contexts.insert(turn.messageId, turn.turnContext);
  // Replaces the whole context of each user record whose id matches; other records stay untouched.
  for (AssistantMessageRecord& record : records) {
    if (record.role != AssistantMessageRecord::Role::user) continue;
    if (auto it = contexts.constFind(record.id); it != contexts.cend()) record.turnContext = *it;
  }
}

QList<AssistantContextLine> AssistantTurnBuilder::contextLines(
    const QList<TranscriptSegment>& segments, const StartTime& start) {
  QList<AssistantContextLine> out;
  out.reserve(segments.size());
  for (const TranscriptSegment& segment : segments) {
    const QString& original = segment.original.text;
    const bool hasTranslation = segment.translation && !isBlank(segment.translation->text);
    // A segment with a blank original is still listed when it has a translation.
    if (isBlank(original) && !hasTranslation) continue;
    QString line;
    // Without a start function, or a valid time for this segment, the line simply has no
    // timestamp.
    if (start) {
      if (const auto time = start(segment.id); time && time->isValid()) {
        // Qt::ISODateWithMs writes UTC as "Z": 2025-01-31T08:05:09.120Z
        line +=
            QStringLiteral("[") + time->toUTC().toString(Qt::ISODateWithMs) + QStringLiteral("] ");
      }
    }
    line += kOriginal + original;
    if (hasTranslation) line += kLineTranslation + segment.translation->text;
    // prepareTurn compares these ids as exact strings with stored ones, so changing the case or
    // braces would make lines already sent look new.
    out.push_back(
        AssistantContextLine{segment.id.toString(QUuid::WithoutBraces).toUpper(), std::move(line)});
  }
  return out;
}

QString AssistantTurnBuilder::focus(const QString& original,
                                    const std::optional<QString>& translation) {
  // The label makes the result non-empty even for an empty original, so it always counts as a
  // focus.
  QString text = kOriginal + original;
  if (translation && !isBlank(*translation)) text += kFocusTranslation + *translation;
  return text;
}

}  // namespace quor
