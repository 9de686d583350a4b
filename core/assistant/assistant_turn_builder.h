#pragma once

// Builds one request turn from the open conversation and the running transcript: which earlier
// exchanges go along as history, which transcript lines are new since the last answered
// question, the transcript-context text of the new turn, and which earlier turns' stored contexts
// had to be cut so that everything stays within fixed budgets. Pure functions; the caller stores
// what they return. Every length is in UTF-16 code units; a text is blank when trimmed() gives
// the empty text.
//
//   auto focusText = focus ? std::optional(AssistantTurnBuilder::focus(focus->original,
//                                                                      focus->translation))
//                          : std::nullopt;
//   PreparedAssistantTurn turn = AssistantTurnBuilder::prepareTurn(records, lines, focusText);
//   AssistantTurnBuilder::applyTrimmedTurns(records, turn.trimmedTurns);
//   // store turn.turnContext with the new user message; send turn.transcriptContext, turn.history

#include "core/assistant/assistant_types.h"
#include "core/session/transcript_types.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace quor {

struct AssistantTurnBuilder {
  AssistantTurnBuilder() = delete;

  // Longest earlier question that keeps its turn in the history.
  static constexpr qsizetype messageMax = 32'000;
  // Most history items; each turn gives two.
  static constexpr qsizetype historyMaxMessages = 200;
  // Most units of questions plus joined answers over all history turns.
  static constexpr qsizetype historyMaxContent = 256'000;
  // Budget of the new turn's context text, and the total of all context texts above which older
  // contexts are cut...
  static constexpr qsizetype contextBudget = 64'000;
  // ...down to this total.
  static constexpr qsizetype trimTarget = 32'000;

  static const QString continuedHeading;  // "New transcript lines since the previous message:\n"
  static const QString focusHeading;      // "Focus line:\n"

  // One question with the answers that followed it.
  struct Turn {
    QString messageId{};
    QString question{};
    AssistantTurnContext ctx{};
    QStringList answers{};

    bool operator==(const Turn&) const = default;
  };

  using StartTime = std::function<std::optional<QDateTime>(const QUuid& segmentId)>;

  static PreparedAssistantTurn prepareTurn(const QList<AssistantMessageRecord>& messages,
                                           const QList<AssistantContextLine>& lines,
                                           const std::optional<QString>& focus);

  // Gives every user record named in `trimmed` its cut context (a later entry for the same id
  // wins), so that later turns start from the cut contexts.
  static void applyTrimmedTurns(QList<AssistantMessageRecord>& records,
                                const QList<AssistantTrimmedTurn>& trimmed);

  // One line per segment that has a non-blank original or translation:
  // "[2025-01-31T08:05:09.120Z] Original: … | Translation: …", the time only when `start` knows
  // one.
  static QList<AssistantContextLine> contextLines(const QList<TranscriptSegment>& segments,
                                                  const StartTime& start);

  // "Original: …", with "\nTranslation: …" when the translation is not blank.
  static QString focus(const QString& original, const std::optional<QString>& translation);

  // The context text of a turn: its lines (under the heading when continued) and its focus,
  // joined with two line feeds. `lineIds` play no part.
  static QString render(const AssistantTurnContext& context);
  static QString render(const QStringList& lines, const std::optional<QString>& focus,
                        bool continued);
  // render(...).size(), without building the text.
  static qsizetype renderedLength(const QStringList& lines, const std::optional<QString>& focus,
                                  bool continued);

  // The steps of prepareTurn, open for their own tests.

  // Groups the records into turns: a user record opens one, a non-notice assistant record with a
  // non-blank content adds an answer to the newest one.
  static QList<Turn> turns(const QList<AssistantMessageRecord>& records);
  // The newest lines that render, with the focus and flag, within the budget.
  static QStringList fitLines(const QStringList& lines, const std::optional<QString>& focus,
                              bool continued, qsizetype budget);
  // When all contexts together exceed contextBudget, cuts the oldest kept turns' contexts until
  // the total is at most trimTarget; the current turn is never cut. Returns the cut turns.
  static QList<AssistantTrimmedTurn> trimHistoryContexts(QList<Turn>& kept,
                                                         const QStringList& currentLines,
                                                         const std::optional<QString>& focus,
                                                         bool continued);
};

}  // namespace quor
