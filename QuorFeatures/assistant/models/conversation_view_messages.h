#pragma once

// The open conversation as the conversation view lists it: one row per stored message, with what
// a row needs beyond the record (whether the answer is still streaming, whether it can be
// retried, the quote's time label). While an answer grows only its row changes; the list is
// reset only when a different set of messages is shown.
//
//   messages.setChat(&chat);   // follows chat.current() and chat.streamingConversationID()
//   bool caret = AssistantConversationView::isStreaming(conversation, streamingID, message);

#include "core/assistant/assistant_types.h"
#include "core/assistant/stored_conversation.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <memory>
#include <optional>

namespace quor {

class AssistantChatModel;
class Localizer;

namespace AssistantConversationView {

inline constexpr auto kQuoteKey = "desktop.assistant.quote %@";
inline constexpr auto kQuoteNoTimeKey = "desktop.assistant.quoteNoTime";
inline constexpr auto kTurnUnfinishedKey = "desktop.assistant.turnUnfinished";
inline constexpr auto kTurnStoppedKey = "desktop.assistant.turnStopped";
inline constexpr auto kQuoteTimePattern = "HH:mm:ss";

// The answer being written right now: the streaming conversation is the open one, the message is
// its last one and still incomplete.
bool isStreaming(const StoredConversation& conversation,
                 const std::optional<QString>& streamingConversationID,
                 const StoredMessage& message);
// The last message, left incomplete or failed.
bool canRetry(const StoredConversation& conversation, const StoredMessage& message);

// The status chip's key; none for a complete message.
std::optional<QString> statusChipKey(StoredMessageStatus status);

// 24-hour time in `timeZone`, whatever the user's region.
QString quoteTime(const QDateTime& time, const QTimeZone& timeZone);
// A stored quote time (milliseconds since 1970) as a date.
QDateTime quoteDate(std::int64_t milliseconds);
QString quoteLabel(const std::optional<QDateTime>& time, const QTimeZone& timeZone,
                   const Localizer& strings);

// The focus unless the latest question already quotes its line.
std::optional<AssistantFocus> pendingFocus(const std::optional<AssistantFocus>& focus,
                                           const StoredConversation& conversation);
// The upper-case, brace-free text that quotes store; empty when it is no UUID.
QString segmentText(const QUuid& id);
// Whether the latest user message quotes `segmentID` (a UUID text, any case, braces or not).
bool latestQuestionQuotes(const StoredConversation& conversation, const QString& segmentID);

}  // namespace AssistantConversationView

class ConversationViewMessages : public QAbstractListModel {
  Q_OBJECT
  QML_NAMED_ELEMENT(AssistantConversationMessages)
  // The application's Localizer, for the quote labels; the bundled tables without one.
  Q_PROPERTY(QObject* localizer READ localizer WRITE setLocalizer NOTIFY localizerChanged)
  // An AssistantChatModel to follow; anything else is ignored.
  Q_PROPERTY(QObject* chat READ chat WRITE setChat NOTIFY chatChanged)
  Q_PROPERTY(QString conversationID READ conversationID NOTIFY conversationChanged)
  // Notifies whenever rows come or go, also when as many replace them.
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role {
    MessageIdRole = Qt::UserRole + 1,
    RoleRole,  // "user" or "assistant"
    TextRole,
    StatusRole,  // "complete", "incomplete", "failed", "stopped"
    HasQuoteRole,
    QuoteOriginalRole,
    QuoteLabelRole,
    IsStreamingRole,
    CanRetryRole,
    // The status chip's key, empty for none.
    StatusKeyRole,
  };

  explicit ConversationViewMessages(QObject* parent = nullptr);
  ~ConversationViewMessages() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  QObject* localizer() const;
  void setLocalizer(QObject* localizer);
  QObject* chat() const;
  void setChat(QObject* chat);

  // Rows that keep their message id change in place; a row whose message is unchanged is left.
  // The conversation is not kept: holding its messages would make the chat copy them on every
  // piece of an answer.
  void setConversation(const StoredConversation& conversation);
  // The same when only the text of the last message changed since the previous call (a piece of
  // the streaming answer): only its row is looked at, whatever the length of the conversation.
  // Anything else (another conversation, count or last message) is taken as setConversation.
  void setAnswerText(const StoredConversation& conversation);
  void setStreamingConversationID(const std::optional<QString>& id);

  QString conversationID() const { return conversationID_; }
  int count() const { return static_cast<int>(rows_.size()); }

  // The message's text as stored, for the pasteboard; empty for an unknown id.
  Q_INVOKABLE QString textOf(const QString& messageID) const;
  // Clears the general pasteboard and writes the message's text to it.
  Q_INVOKABLE void copyToPasteboard(const QString& messageID) const;
  // The pending focus rule for the view's focus (its `segmentID`).
  Q_INVOKABLE bool latestQuestionQuotes(const QVariant& segmentID) const;
  // `time` is a date or nothing.
  Q_INVOKABLE QString quoteLabel(const QVariant& time) const;

 signals:
  void localizerChanged();
  void chatChanged();
  void conversationChanged();
  void countChanged();

 private:
  struct Row {
    StoredMessage message;
    bool isStreaming = false;
    bool canRetry = false;
    QString quoteLabel;

    bool operator==(const Row&) const = default;
  };

  void rebuild(const QList<StoredMessage>& messages, bool remake = false);
  // Again from the rows' own messages (the language or the streaming conversation changed).
  void refreshRows(bool remake);
  void replaceRow(qsizetype at, Row row);
  Row makeRow(const StoredMessage& message, bool last) const;
  bool streams(const StoredMessage& message, bool last) const;
  static bool retries(const StoredMessage& message, bool last);
  const Localizer& strings() const;

  QString conversationID_;
  std::optional<QString> streamingConversationID_;
  QList<Row> rows_;
  QPointer<Localizer> localizer_;
  QPointer<AssistantChatModel> chat_;
  QList<QMetaObject::Connection> chatConnections_;
  mutable std::unique_ptr<Localizer> bundled_;
};

}  // namespace quor
