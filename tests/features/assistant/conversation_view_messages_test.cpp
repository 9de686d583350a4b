/*
 * Tests the list model that shows one stored conversation, and the free functions that decide
 * streaming, retry, status, quote labels and pending focus. The model is fed whole conversations
 * repeatedly, and signal spies check that it reports no more than what changed: one row's data, a
 * replaced tail, or a reset when the conversation id differs. A separate call for a growing answer
 * must also cope with changes beyond the answer's text. The functions are checked mostly with
 * tables of cases and need no model.
 */
#include "QuorFeatures/assistant/models/conversation_view_messages.h"

#include "core/localization/localizer.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QUuid>

namespace quor {
namespace {

using Role = AssistantMessageRecord::Role;
using Status = StoredMessageStatus;
namespace View = AssistantConversationView;

const QUuid kSegment = QUuid::fromString(QStringLiteral("{6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b}"));
const QUuid kOtherSegment =
    QUuid::fromString(QStringLiteral("{11111111-2222-4333-8444-555555555555}"));

StoredMessage message(const QString& id, Role role, const QString& text = {},
                      Status status = Status::complete) {
  StoredMessage result;
  result.id = id;
  result.role = role;
  result.text = text;
  result.status = status;
  return result;
}

// Without a segment the question carries no quote at all, which is a case of its own for the
// pending focus.
StoredMessage question(const QString& id, const std::optional<QUuid>& quoted = std::nullopt) {
  StoredMessage result = message(id, Role::user, QStringLiteral("What did she say?"));
  if (quoted) result.quote = StoredQuote(AssistantFocus{*quoted, std::nullopt, "Xin chào"});
  return result;
}

StoredConversation conversation(const QString& id, QList<StoredMessage> messages) {
  StoredConversation result;
  result.id = id;
  result.messages = std::move(messages);
  return result;
}

// Carries a text other than the one question() quotes, so a match in the tests can come from the
// segment alone.
AssistantFocus focusOn(const QUuid& segment) { return AssistantFocus{segment, std::nullopt, "x"}; }

// Records from construction on, so tests create it after the first setConversation() to leave that
// call out of the counts. clear() has to run before a step whose signals are to be counted alone.
struct ModelSpies {
  explicit ModelSpies(ConversationViewMessages& model)
      : reset(&model, &QAbstractItemModel::modelReset),
        inserted(&model, &QAbstractItemModel::rowsInserted),
        removed(&model, &QAbstractItemModel::rowsRemoved),
        changed(&model, &QAbstractItemModel::dataChanged) {}
  void clear() {
    reset.clear();
    inserted.clear();
    removed.clear();
    changed.clear();
  }
  QSignalSpy reset, inserted, removed, changed;
};

QVariant roleOf(const ConversationViewMessages& model, int row,
                ConversationViewMessages::Role role) {
  return model.data(model.index(row), role);
}

TEST(ConversationViewMessagesTest, GrowingAnswerChangesOnlyItsRowUntilTheTurnEnds) {
  ConversationViewMessages model;
  // Set before the conversation, so the empty answer counts as streaming as soon as it appears.
  model.setStreamingConversationID(QStringLiteral("c1"));
  model.setConversation(
      conversation("c1", {question("q1"), message("a1", Role::assistant, {}, Status::incomplete)}));
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_TRUE(roleOf(model, 1, ConversationViewMessages::IsStreamingRole).toBool());
  EXPECT_TRUE(roleOf(model, 1, ConversationViewMessages::CanRetryRole).toBool());

  ModelSpies spies(model);
  // The first text is cut in the middle of its markup, as a partial answer can be; the row must
  // hold it as it came.
  for (const QString& text : {QStringLiteral("**Hel"), QStringLiteral("**Hello**")}) {
    spies.clear();
    model.setConversation(conversation(
        "c1", {question("q1"), message("a1", Role::assistant, text, Status::incomplete)}));
    // A reset or a replaced row would make a view rebuild its items for each piece of text.
    EXPECT_EQ(spies.reset.size(), 0);
    EXPECT_EQ(spies.inserted.size(), 0);
    EXPECT_EQ(spies.removed.size(), 0);
    ASSERT_EQ(spies.changed.size(), 1);
    // The first argument of dataChanged is the top left index, here the answer's row.
    EXPECT_EQ(spies.changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(roleOf(model, 1, ConversationViewMessages::TextRole).toString(), text);
  }

  // The stream ends: the same row loses its caret but stays retryable while incomplete.
  spies.clear();
  // No new conversation is passed: the change of id alone has to refresh the row, because the
  // caret depends on it.
  model.setStreamingConversationID(std::nullopt);
  ASSERT_EQ(spies.changed.size(), 1);
  EXPECT_FALSE(roleOf(model, 1, ConversationViewMessages::IsStreamingRole).toBool());
  EXPECT_TRUE(roleOf(model, 1, ConversationViewMessages::CanRetryRole).toBool());
  EXPECT_EQ(roleOf(model, 1, ConversationViewMessages::StatusKeyRole).toString(),
            "desktop.assistant.turnUnfinished");
}

// The answer's own path looks at the last row alone, so anything more than its text goes the
// full way: an earlier message changed at the same count, another last message, another count.
TEST(ConversationViewMessagesTest, AnswerTextTakesAnythingElseAsAWholeConversation) {
  ConversationViewMessages model;
  model.setStreamingConversationID(QStringLiteral("c1"));
  // Id and status are the same each time, so the text is the one thing that differs between two
  // answers.
  const auto answer = [](const QString& text) {
    return message("a1", Role::assistant, text, Status::incomplete);
  };
  model.setConversation(conversation("c1", {question("q1"), answer("A")}));

  ModelSpies spies(model);
  StoredMessage edited = question("q1");
  edited.text = QStringLiteral("Edited?");
  // The row count and the last row stay as they were, so comparing just those would miss the edit
  // in row 0.
  model.setConversation(conversation("c1", {edited, answer("A")}));
  ASSERT_EQ(spies.changed.size(), 1);
  EXPECT_EQ(spies.changed.at(0).at(0).toModelIndex().row(), 0);
  EXPECT_EQ(roleOf(model, 0, ConversationViewMessages::TextRole).toString(), "Edited?");

  spies.clear();
  model.setAnswerText(conversation("c1", {edited, answer("AB")}));
  ASSERT_EQ(spies.changed.size(), 1);
  EXPECT_EQ(spies.changed.at(0).at(0).toModelIndex().row(), 1);
  EXPECT_EQ(roleOf(model, 1, ConversationViewMessages::TextRole).toString(), "AB");
  EXPECT_TRUE(roleOf(model, 1, ConversationViewMessages::IsStreamingRole).toBool());

  spies.clear();
  // The text of a1 is the same, but it is no longer the last row, so it loses both streaming and
  // retry. The two new rows arrive in one insertion.
  model.setAnswerText(conversation(
      "c1", {edited, answer("AB"), question("q2"), message("a2", Role::assistant, "C")}));
  EXPECT_EQ(model.rowCount(), 4);
  EXPECT_EQ(spies.inserted.size(), 1);
  EXPECT_FALSE(roleOf(model, 1, ConversationViewMessages::IsStreamingRole).toBool());
  EXPECT_FALSE(roleOf(model, 1, ConversationViewMessages::CanRetryRole).toBool());

  spies.clear();
  // Created here, so it counts the switch to c2 and not the first conversation.
  QSignalSpy conversations(&model, &ConversationViewMessages::conversationChanged);
  // A different id calls for a reset, even through the call meant for answer text; otherwise rows
  // of two conversations would mix.
  model.setAnswerText(conversation("c2", {question("q9"), message("a9", Role::assistant, "D")}));
  EXPECT_EQ(spies.reset.size(), 1);
  EXPECT_EQ(conversations.size(), 1);
  EXPECT_EQ(model.conversationID(), "c2");
  EXPECT_EQ(roleOf(model, 1, ConversationViewMessages::TextRole).toString(), "D");
}

// Unchanged rows are kept while an answer grows, but a new interface language makes their quote
// labels again.
TEST(ConversationViewMessagesTest, QuoteLabelsFollowTheInterfaceLanguage) {
  // Declared before the model, so it is destroyed after the model that was given its address.
  Localizer strings(QString::fromLatin1(Localizer::kEnglish));
  ConversationViewMessages model;
  model.setLocalizer(&strings);
  model.setConversation(
      conversation("c1", {question("q1", kSegment), message("a1", Role::assistant)}));
  const QString english = roleOf(model, 0, ConversationViewMessages::QuoteLabelRole).toString();

  ModelSpies spies(model);
  // The answer gets its text while the quoted question stays the same; a single signal for row 1
  // shows that row 0 was left alone.
  model.setConversation(
      conversation("c1", {question("q1", kSegment), message("a1", Role::assistant, "More")}));
  ASSERT_EQ(spies.changed.size(), 1);
  EXPECT_EQ(spies.changed.at(0).at(0).toModelIndex().row(), 1);

  spies.clear();
  // The model has to notice this without a new setConversation(). Row 1 has no quote, so row 0 is
  // the one to change.
  strings.setLanguage(QStringLiteral("vi"));
  ASSERT_EQ(spies.changed.size(), 1);
  EXPECT_EQ(spies.changed.at(0).at(0).toModelIndex().row(), 0);
  const QString vietnamese = roleOf(model, 0, ConversationViewMessages::QuoteLabelRole).toString();
  // Needed beside the next check, since an empty label would differ from the English one as well.
  EXPECT_FALSE(vietnamese.isEmpty());
  EXPECT_NE(vietnamese, english);
}

TEST(ConversationViewMessagesTest, RetryReplacesTheTailAndAnotherConversationResets) {
  ConversationViewMessages model;
  model.setConversation(
      conversation("c1", {question("q1"), message("a1", Role::assistant, "one"), question("q2"),
                          message("a2", Role::assistant, {}, Status::failed)}));
  ModelSpies spies(model);
  QSignalSpy counts(&model, &ConversationViewMessages::countChanged);

  // Rows 0 and 1 are equal to those held and stay. From row 2 on the ids differ, q3 for q2 and a3
  // for a2, so the old pair is removed and the new one inserted.
  model.setConversation(
      conversation("c1", {question("q1"), message("a1", Role::assistant, "one"), question("q3"),
                          message("a3", Role::assistant, {}, Status::incomplete)}));
  EXPECT_EQ(spies.reset.size(), 0);
  ASSERT_EQ(spies.removed.size(), 1);
  // rowsRemoved carries the parent, the first and the last row, with the last one included.
  EXPECT_EQ(spies.removed.at(0).at(1).toInt(), 2);
  EXPECT_EQ(spies.removed.at(0).at(2).toInt(), 3);
  ASSERT_EQ(spies.inserted.size(), 1);
  EXPECT_EQ(spies.changed.size(), 0);
  // The number of rows is the same, but the latest question is another one.
  EXPECT_EQ(counts.size(), 1);
  EXPECT_EQ(roleOf(model, 2, ConversationViewMessages::MessageIdRole).toString(), "q3");

  spies.clear();
  model.setConversation(conversation("c2", {question("q9")}));
  EXPECT_EQ(spies.reset.size(), 1);
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.conversationID(), "c2");
}

TEST(ConversationViewTest, StreamingAndRetryDependOnStatusPositionAndStreamingID) {
  struct Case {
    const char* name;
    std::optional<QString> streamingID;
    Status status;
    bool last;
    bool streaming;
    bool retry;
  };
  const std::optional<QString> open = QStringLiteral("c1");
  const std::optional<QString> other = QStringLiteral("c2");
  // Streaming needs three things at once: the conversation is the streaming one, the answer is
  // incomplete, and it is the last message. Retry ignores the streaming id: it needs the last
  // position and a status of incomplete or failed, so a stopped answer cannot be retried.
  const Case cases[] = {
      {"streams", open, Status::incomplete, true, true, true},
      {"other conversation streams", other, Status::incomplete, true, false, true},
      {"nothing streams", std::nullopt, Status::incomplete, true, false, true},
      {"not the last", open, Status::incomplete, false, false, false},
      {"failed", open, Status::failed, true, false, true},
      {"stopped", open, Status::stopped, true, false, false},
      {"complete", open, Status::complete, true, false, false},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    const StoredMessage answer = message("a1", Role::assistant, "x", item.status);
    QList<StoredMessage> messages{question("q1"), answer};
    // One question after the answer is enough to take away its last place.
    if (!item.last) messages << question("q2");
    const StoredConversation open1 = conversation("c1", messages);
    EXPECT_EQ(View::isStreaming(open1, item.streamingID, answer), item.streaming);
    EXPECT_EQ(View::canRetry(open1, answer), item.retry);
  }
  // A complete answer has no chip. Failed shares its key with the incomplete answer of the growing
  // answer test, so both show the same text.
  EXPECT_EQ(View::statusChipKey(Status::complete), std::nullopt);
  EXPECT_EQ(View::statusChipKey(Status::failed), "desktop.assistant.turnUnfinished");
  EXPECT_EQ(View::statusChipKey(Status::stopped), "desktop.assistant.turnStopped");
}

TEST(ConversationViewTest, QuoteLabelIsTwentyFourHourTimeInTheZone) {
  const Localizer strings;
  // Passed in explicitly, so the result does not hang on the zone of the machine. The check below
  // stops the test where the zone data is missing.
  const QTimeZone saigon("Asia/Ho_Chi_Minh");
  ASSERT_TRUE(saigon.isValid());
  // 1,700,000,000 s after 1970 is 22:13:20 UTC, 05:13:20 in UTC+7.
  const QDateTime stored = View::quoteDate(1'700'000'000'000);
  EXPECT_EQ(stored.toSecsSinceEpoch(), 1'700'000'000);

  // The default locale is shared by the whole process, so the old one is kept and put back. The
  // checks in between use EXPECT, which goes on after a failure and so reaches the restoring line.
  const QLocale previous;
  // This locale writes times on a twelve hour clock, so a label that followed it would show
  // 5:13:20 AM instead of 05:13:20.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(View::quoteTime(stored, saigon), "05:13:20");
  // An hour above twelve tells 13 from 1, and the 5 and 9 show the leading zeros.
  EXPECT_EQ(View::quoteTime(QDateTime(QDate(2026, 3, 1), QTime(13, 5, 9), saigon), saigon),
            "13:05:09");
  QLocale::setDefault(previous);

  EXPECT_EQ(View::quoteLabel(stored, saigon, strings),
            strings.text(View::kQuoteKey, {QStringLiteral("05:13:20")}));
  // Without this, the comparison above would also hold if both sides came back as the bare key.
  EXPECT_NE(strings.text(View::kQuoteKey, {QStringLiteral("05:13:20")}), View::kQuoteKey);
  // A quote without a time has a wording of its own instead of a gap in the other text.
  EXPECT_EQ(View::quoteLabel(std::nullopt, saigon, strings), strings.text(View::kQuoteNoTimeKey));
}

TEST(ConversationViewTest, PendingFocusHidesOnlyWhenTheLatestQuestionQuotesItsLine) {
  const auto answer = message("a", Role::assistant, "ok");
  struct Case {
    const char* name;
    QList<StoredMessage> messages;
    bool shown;
  };
  // The latest question alone decides. Answers after it are skipped, but an earlier quote of the
  // same line does not count: when q1 quotes kSegment and q2 quotes nothing, the focus is shown.
  const Case cases[] = {
      {"no messages", {}, true},
      {"latest question has no quote", {question("q1", kSegment), answer, question("q2")}, true},
      {"latest question quotes the line", {question("q1", kSegment), answer}, false},
      {"answers after it are skipped", {question("q1", kSegment), answer, answer}, false},
      {"latest quotes another line",
       {question("q1", kSegment), question("q2", kOtherSegment)},
       true},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    const StoredConversation open = conversation("c1", item.messages);
    // The two functions are expected to give opposite results, since the focus is hidden exactly
    // when the latest question quotes its line.
    EXPECT_EQ(View::pendingFocus(focusOn(kSegment), open).has_value(), item.shown);
    // The view passes the segment as text, in whatever case and braces.
    EXPECT_EQ(View::latestQuestionQuotes(open, kSegment.toString()), !item.shown);
  }
  // An empty conversation would show a focus, so the missing value here comes from there being
  // none to show.
  EXPECT_EQ(View::pendingFocus(std::nullopt, conversation("c1", {})), std::nullopt);
  EXPECT_FALSE(View::latestQuestionQuotes(conversation("c1", {question("q1", kSegment)}), ""));
}

TEST(ConversationViewMessagesTest, CopyWritesTheStoredAnswerOverThePasteboard) {
  ConversationViewMessages model;
  // Markup and line break must survive, so what is copied is the stored text and not its displayed
  // form.
  const QString answer = QStringLiteral("**Bold** and `code`\n- item");
  model.setConversation(
      conversation("c1", {question("q1"), message("a1", Role::assistant, answer)}));
  QClipboard* pasteboard = QGuiApplication::clipboard();
  // Known content beforehand makes a copy that does nothing fail, and shows that the old text is
  // replaced rather than added to.
  pasteboard->setText(QStringLiteral("earlier"));
  model.copyToPasteboard(QStringLiteral("a1"));
  EXPECT_EQ(pasteboard->text(), answer);
}

}  // namespace
}  // namespace quor
