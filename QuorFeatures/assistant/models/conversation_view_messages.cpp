/*
 * Feeds a list view from the chat model and holds the quote and status rules its rows rely on. A
 * chat signal carries either a grown answer, which replaces the last row alone, or any other
 * change, which goes through rebuild to be compared with the rows by message id. The rows, the
 * conversation id and the streaming id are the shared state: the flags in a row derive from both
 * ids, so these must be set before rows are made. The conversation itself is not held, so later
 * refreshes work from the messages stored in the rows.
 */
#include "QuorFeatures/assistant/models/conversation_view_messages.h"

#include "QuorFeatures/assistant/models/assistant_chat_model.h"
#include "QuorFeatures/assistant/views/chat_row_text.h"
#include "core/localization/localizer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUuid>

#include <ranges>

namespace quor {
namespace AssistantConversationView {

// The upper-case, brace-free text that quotes store; empty when it is no UUID.
QString segmentText(const QUuid& id) {
  // QUuid prints lower case, while the callers compare the result with a stored segmentId by exact
  // match, so both the case and the braces matter here.
  return id.isNull() ? QString() : id.toString(QUuid::WithoutBraces).toUpper();
}

namespace {

// Compares ids rather than addresses, so a copy of the last message counts as well.
bool isLast(const StoredConversation& conversation, const StoredMessage& message) {
  return !conversation.messages.isEmpty() && conversation.messages.constLast().id == message.id;
}

// The pointer leads into the conversation's own list: use it only while that list is alive and
// unchanged. It is null when no user message exists.
const StoredMessage* latestQuestion(const StoredConversation& conversation) {
  for (const StoredMessage& message : std::ranges::reverse_view(conversation.messages)) {
    if (message.role == AssistantMessageRecord::Role::user) return &message;
  }
  return nullptr;
}

}  // namespace

bool isStreaming(const StoredConversation& conversation,
                 const std::optional<QString>& streamingConversationID,
                 const StoredMessage& message) {
  return streamingConversationID && *streamingConversationID == conversation.id &&
         message.status == StoredMessageStatus::incomplete && isLast(conversation, message);
}

bool canRetry(const StoredConversation& conversation, const StoredMessage& message) {
  // An answer still being written is incomplete and last too, so this can be true together with
  // isStreaming.
  return (message.status == StoredMessageStatus::incomplete ||
          message.status == StoredMessageStatus::failed) &&
         isLast(conversation, message);
}

std::optional<QString> statusChipKey(StoredMessageStatus status) {
  switch (status) {
    case StoredMessageStatus::complete:
      return std::nullopt;
    case StoredMessageStatus::incomplete:
    case StoredMessageStatus::failed:
      return QString::fromLatin1(kTurnUnfinishedKey);
    case StoredMessageStatus::stopped:
      return QString::fromLatin1(kTurnStoppedKey);
  }
  return std::nullopt;
}

QString quoteTime(const QDateTime& time, const QTimeZone& timeZone) {
  // One pattern for the process; the fixed locale keeps a 12-hour region at 24 hours.
  static const QString pattern = QString::fromLatin1(kQuoteTimePattern);
  return AssistantChatRow::formatDate(time, pattern, timeZone);
}

QDateTime quoteDate(std::int64_t milliseconds) {
  // The instant is held in UTC, so 0 is 1970-01-01 00:00:00 UTC; the zone for display is passed
  // separately to quoteTime.
  return QDateTime::fromMSecsSinceEpoch(milliseconds, QTimeZone::utc());
}

QString quoteLabel(const std::optional<QDateTime>& time, const QTimeZone& timeZone,
                   const Localizer& strings) {
  // A missing time and an invalid one end in the same label, so quoteTime only gets valid dates
  // from here.
  if (!time || !time->isValid()) return strings.text(QString::fromLatin1(kQuoteNoTimeKey));
  return strings.text(QString::fromLatin1(kQuoteKey), {quoteTime(*time, timeZone)});
}

bool latestQuestionQuotes(const StoredConversation& conversation, const QString& segmentID) {
  const QString wanted = segmentText(QUuid::fromString(segmentID));
  // Text that does not parse becomes a null UUID and then an empty string. Without this return it
  // would match a quote whose segmentId is empty.
  if (wanted.isEmpty()) return false;
  const StoredMessage* question = latestQuestion(conversation);
  return question && question->quote && question->quote->segmentId == wanted;
}

std::optional<AssistantFocus> pendingFocus(const std::optional<AssistantFocus>& focus,
                                           const StoredConversation& conversation) {
  if (!focus) return std::nullopt;
  const StoredMessage* question = latestQuestion(conversation);
  // Only the latest question counts: if an older one quoted the line and a newer one did not, the
  // focus is still pending.
  if (question && question->quote && question->quote->segmentId == segmentText(focus->segmentID))
    return std::nullopt;
  return focus;
}

}  // namespace AssistantConversationView

ConversationViewMessages::ConversationViewMessages(QObject* parent) : QAbstractListModel(parent) {}

ConversationViewMessages::~ConversationViewMessages() = default;

int ConversationViewMessages::rowCount(const QModelIndex& parent) const {
  // The list is flat, so a valid parent, which is a row, has no children.
  return parent.isValid() ? 0 : count();
}

QVariant ConversationViewMessages::data(const QModelIndex& index, int role) const {
  // Rejects indexes that are invalid, out of range, nested or from another model, so the row
  // lookup below stays within rows_.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  const Row& row = rows_.at(index.row());
  const StoredMessage& message = row.message;
  switch (role) {
    case MessageIdRole:
      return message.id;
    case RoleRole:
      return toString(message.role);
    case TextRole:
      return message.text;
    case StatusRole:
      return toString(message.status);
    case HasQuoteRole:
      return message.quote.has_value();
    case QuoteOriginalRole:
      return message.quote ? message.quote->original : QString();
    case QuoteLabelRole:
      return row.quoteLabel;
    case IsStreamingRole:
      return row.isStreaming;
    case CanRetryRole:
      return row.canRetry;
    case StatusKeyRole:
      return AssistantConversationView::statusChipKey(message.status).value_or(QString());
    default:
      return {};
  }
}

QHash<int, QByteArray> ConversationViewMessages::roleNames() const {
  return {
      {MessageIdRole, "messageId"},
      {RoleRole, "role"},
      {TextRole, "text"},
      {StatusRole, "status"},
      {HasQuoteRole, "hasQuote"},
      {QuoteOriginalRole, "quoteOriginal"},
      {QuoteLabelRole, "quoteLabel"},
      {IsStreamingRole, "isStreaming"},
      {CanRetryRole, "canRetry"},
      {StatusKeyRole, "statusKey"},
  };
}

QObject* ConversationViewMessages::localizer() const { return localizer_; }

void ConversationViewMessages::setLocalizer(QObject* localizer) {
  // An object of another type casts to null and so acts like clearing the localizer: the labels
  // then come from the bundled one.
  auto* strings = qobject_cast<Localizer*>(localizer);
  if (strings == localizer_) return;
  if (localizer_) disconnect(localizer_, nullptr, this, nullptr);
  localizer_ = strings;
  if (strings) connect(strings, &Localizer::languageChanged, this, [this] { refreshRows(true); });
  // The labels are stored as finished text and rebuild does not compare them, so only a forced
  // remake brings them into the new language.
  refreshRows(true);
  emit localizerChanged();
}

QObject* ConversationViewMessages::chat() const { return chat_; }

void ConversationViewMessages::setChat(QObject* chat) {
  auto* model = qobject_cast<AssistantChatModel*>(chat);
  if (model == chat_) return;
  // Drops the previous chat's signals first; otherwise it would go on writing its conversation
  // into these rows.
  for (const auto& connection : std::as_const(chatConnections_)) disconnect(connection);
  chatConnections_.clear();
  chat_ = model;
  if (model) {
    // Asks the model at each signal whether the change was only growth. Growth costs one row
    // however long the conversation is; everything else is compared in full.
    chatConnections_ << connect(model, &AssistantChatModel::currentChanged, this, [this, model] {
      if (model->currentAnswerGrew())
        setAnswerText(model->current());
      else
        setConversation(model->current());
    }) << connect(model, &AssistantChatModel::streamingConversationIDChanged, this, [this, model] {
      setStreamingConversationID(model->streamingConversationID());
    });
    // Set directly and before the conversation, so the rows made next already carry the right
    // streaming flag and the old rows are not refreshed for nothing.
    streamingConversationID_ = model->streamingConversationID();
    setConversation(model->current());
  }
  emit chatChanged();
}

void ConversationViewMessages::setConversation(const StoredConversation& conversation) {
  const bool otherID = conversation.id != conversationID_;
  // Must precede rebuild, because streams() compares the streaming id with this member. The signal
  // waits until the rows match the new id.
  conversationID_ = conversation.id;
  rebuild(conversation.messages);
  if (otherID) emit conversationChanged();
}

void ConversationViewMessages::setStreamingConversationID(const std::optional<QString>& id) {
  if (id == streamingConversationID_) return;
  streamingConversationID_ = id;
  // No remake is needed: rebuild compares the streaming flag itself, and only the last row can
  // have it set, so at most one row changes.
  refreshRows(false);
}

ConversationViewMessages::Row ConversationViewMessages::makeRow(const StoredMessage& message,
                                                                bool last) const {
  namespace View = AssistantConversationView;
  // The caller says whether the message is last, since a row being made may not be in rows_ yet.
  Row row{message, streams(message, last), retries(message, last), QString()};
  if (message.quote) {
    std::optional<QDateTime> time;
    if (message.quote->time) time = View::quoteDate(*message.quote->time);
    row.quoteLabel = View::quoteLabel(time, QTimeZone::systemTimeZone(), strings());
  }
  return row;
}

bool ConversationViewMessages::streams(const StoredMessage& message, bool last) const {
  return last && message.status == StoredMessageStatus::incomplete && streamingConversationID_ &&
         *streamingConversationID_ == conversationID_;
}

bool ConversationViewMessages::retries(const StoredMessage& message, bool last) {
  return last && (message.status == StoredMessageStatus::incomplete ||
                  message.status == StoredMessageStatus::failed);
}

void ConversationViewMessages::replaceRow(qsizetype at, Row row) {
  // An equal row sends no dataChanged, so the view does not redraw for a refresh that altered
  // nothing.
  if (rows_.at(at) == row) return;
  rows_[at] = std::move(row);
  const QModelIndex changed = index(static_cast<int>(at));
  emit dataChanged(changed, changed);
}

void ConversationViewMessages::setAnswerText(const StoredConversation& conversation) {
  const QList<StoredMessage>& messages = conversation.messages;
  // The emptiness test must come before constLast() on the rows; as the sizes are equal by then,
  // the messages are not empty either.
  if (conversation.id != conversationID_ || messages.size() != rows_.size() || rows_.isEmpty() ||
      rows_.constLast().message.id != messages.constLast().id) {
    setConversation(conversation);
    return;
  }
  const qsizetype last = rows_.size() - 1;
  Row row = rows_.at(last);
  row.message = messages.constLast();
  // Only the text changed, so the flags and the quote label stand.
  row.isStreaming = streams(row.message, true);
  replaceRow(last, std::move(row));
}

void ConversationViewMessages::refreshRows(bool remake) {
  // Copied out first because rebuild modifies rows_ while it reads the messages. The ids all
  // match, so rows change in place and countChanged is not sent.
  QList<StoredMessage> messages;
  messages.reserve(rows_.size());
  for (const Row& row : std::as_const(rows_)) messages.append(row.message);
  rebuild(messages, remake);
}

// Rows that keep their message id stay and change in place; the rows after the shared start
// are removed and the new ones inserted. Messages only ever grow at the end or lose their tail
// (a retry), so a growing answer touches one row; a row whose message and place are unchanged is
// not made again (its quote label is dear), unless `remake` (the language changed).
void ConversationViewMessages::rebuild(const QList<StoredMessage>& messages, bool remake) {
  // Length of the common start by id. With rows a, b, c and messages a, b, d, e it is 2: c is
  // removed, then d and e are inserted at 2 and 3.
  qsizetype shared = 0;
  while (shared < rows_.size() && shared < messages.size() &&
         rows_.at(shared).message.id == messages.at(shared).id)
    ++shared;
  const qsizetype lastIndex = messages.size() - 1;
  // Rows replaced, even as many as before, can bring another latest question.
  bool structural = false;

  // Resets only when both lists have entries and their first ids differ. Filling an empty list or
  // emptying a full one goes through insert or remove below.
  if (shared == 0 && !rows_.isEmpty() && !messages.isEmpty()) {
    QList<Row> next;
    next.reserve(messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i)
      next.append(makeRow(messages.at(i), i == lastIndex));
    beginResetModel();
    rows_ = std::move(next);
    endResetModel();
    structural = true;
  } else {
    for (qsizetype i = 0; i < shared; ++i) {
      const StoredMessage& message = messages.at(i);
      const Row& row = rows_.at(i);
      const bool last = i == lastIndex;
      // The flags are compared as well because they depend on position: a failed message that was
      // last loses canRetry once another follows, though the message itself is unchanged.
      if (!remake && row.message == message && row.isStreaming == streams(message, last) &&
          row.canRetry == retries(message, last))
        continue;
      replaceRow(i, makeRow(message, last));
    }
    if (rows_.size() > shared) {
      // Qt takes inclusive bounds and needs the change between begin and end: 3 rows with 1 shared
      // removes 1 to 2.
      beginRemoveRows({}, static_cast<int>(shared), static_cast<int>(rows_.size() - 1));
      rows_.resize(shared);
      endRemoveRows();
      structural = true;
    }
    if (messages.size() > shared) {
      QList<Row> added;
      added.reserve(messages.size() - shared);
      for (qsizetype i = shared; i < messages.size(); ++i)
        added.append(makeRow(messages.at(i), i == lastIndex));
      // The old tail is gone by now, so rows_ holds exactly the shared rows and appending puts the
      // new ones at the announced positions.
      beginInsertRows({}, static_cast<int>(shared), static_cast<int>(messages.size() - 1));
      rows_.append(std::move(added));
      endInsertRows();
      structural = true;
    }
  }
  // Sent once and last, so a listener reads the final rows even when a removal and an insertion
  // both took place.
  if (structural) emit countChanged();
}

const Localizer& ConversationViewMessages::strings() const {
  if (localizer_) return *localizer_;
  // Created on first need and then kept, hence mutable in a const method. It also steps in when
  // the localizer is destroyed, as the QPointer then turns null.
  if (!bundled_) bundled_ = std::make_unique<Localizer>();
  return *bundled_;
}

QString ConversationViewMessages::textOf(const QString& messageID) const {
  for (const Row& row : rows_) {
    if (row.message.id == messageID) return row.message.text;
  }
  return {};
}

void ConversationViewMessages::copyToPasteboard(const QString& messageID) const {
  QClipboard* pasteboard = QGuiApplication::clipboard();
  if (!pasteboard) return;
  // Runs before the lookup, so an unknown id still clears the pasteboard and leaves empty text.
  pasteboard->clear();
  pasteboard->setText(textOf(messageID));
}

bool ConversationViewMessages::latestQuestionQuotes(const QVariant& segmentID) const {
  // QML may hand over a UUID value or its text; both are brought to one string and parsed the same
  // way.
  const QString text = segmentID.typeId() == QMetaType::QUuid
                           ? segmentID.toUuid().toString(QUuid::WithoutBraces)
                           : segmentID.toString();
  const QString wanted = AssistantConversationView::segmentText(QUuid::fromString(text));
  if (wanted.isEmpty()) return false;
  for (const Row& row : std::ranges::reverse_view(rows_)) {
    if (row.message.role != AssistantMessageRecord::Role::user) continue;
    // The first user row from the end decides, whether it quotes or not; older questions are not
    // searched.
    return row.message.quote && row.message.quote->segmentId == wanted;
  }
  return false;
}

QString ConversationViewMessages::quoteLabel(const QVariant& time) const {
  std::optional<QDateTime> date;
  // Null, undefined and values that do not convert to a date leave the optional empty, which gives
  // the label without a time.
  if (time.isValid() && !time.isNull()) {
    const QDateTime value = time.toDateTime();
    if (value.isValid()) date = value;
  }
  return AssistantConversationView::quoteLabel(date, QTimeZone::systemTimeZone(), strings());
}

}  // namespace quor
