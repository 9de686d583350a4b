#pragma once

// The assistant's conversations as they are kept between runs: one StoredConversation per file,
// and a ConversationSummary per conversation in the store's index. Reading is strict, so that a
// file another build wrote differently is refused rather than half-read; only a message's
// "images" (missing or null is an empty list) and "quote" (dropped when unreadable or too long)
// forgive.
//
//   OrderedJson written = conversation.toJson();
//   Decoded<StoredConversation> read = StoredConversation::fromJson(*json::parse(bytes));
//   if (read && read->schemaVersion == StoredConversation::currentSchemaVersion) ...
//
// Times are milliseconds since 1970; length limits count UTF-16 code units.

#include "core/assistant/assistant_types.h"
#include "core/json/json.h"
#include "core/session/enum_text.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace quor {

// Whether the text is a UUID: 8-4-4-4-12 hexadecimal digits, either case, no braces.
bool isUuidText(const QString& text);

enum class ConversationKind {
  // Over the current live transcript.
  chat,
  // Tied to one meeting run and its transcript lines.
  meeting,
};

QString toString(ConversationKind kind);
template <>
std::optional<ConversationKind> fromString<ConversationKind>(QStringView text);

enum class StoredMessageStatus {
  // Every user message, and an assistant reply that finished.
  complete,
  // An assistant reply still coming.
  incomplete,
  failed,
  // The user stopped the turn.
  stopped,
};

QString toString(StoredMessageStatus status);
template <>
std::optional<StoredMessageStatus> fromString<StoredMessageStatus>(QStringView text);

// A photo sent with a user message.
struct StoredImageRef {
  // The photo's id; the store keeps its JPEG for the conversation under it.
  QString localId{};
  // The server's copy, after an upload, and when it expires.
  std::optional<QString> remoteId{};
  std::optional<std::int64_t> remoteExpiresAt{};

  OrderedJson toJson() const;
  static Decoded<StoredImageRef> fromJson(const Json& value);

  bool operator==(const StoredImageRef&) const = default;
};

// The transcript line a user message asks about. Made only from a focus or by reading.
struct StoredQuote {
  static constexpr qsizetype maxLength = 32000;

  QString segmentId{};  // upper-case UUID text
  std::optional<std::int64_t> time{};
  QString original{};
  std::optional<QString> translation{};

  // Texts cut to maxLength, so the quote is always within its limits.
  explicit StoredQuote(const AssistantFocus& focus);

  bool isWithinLimits() const;
  // None when segmentId is not a UUID text.
  std::optional<AssistantFocus> focus() const;

  OrderedJson toJson() const;
  // Strict; the message that holds a quote decides to forgive.
  static Decoded<StoredQuote> fromJson(const Json& value);

  bool operator==(const StoredQuote&) const = default;

 private:
  StoredQuote() = default;
};

struct StoredMessage {
  QString id{};
  AssistantMessageRecord::Role role = AssistantMessageRecord::Role::user;
  // The question as typed, or the reply so far (empty before its first piece).
  QString text{};
  QList<StoredImageRef> images{};
  std::optional<AssistantTurnContext> turnContext{};
  std::optional<StoredQuote> quote{};
  StoredMessageStatus status = StoredMessageStatus::complete;
  // The model that produced a reply.
  std::optional<QString> model{};
  std::int64_t createdAt = 0;
  // On a reply: the request it answers.
  std::optional<QString> requestId{};

  // "images" always, also when empty; absent optionals are left out, never null.
  OrderedJson toJson() const;
  static Decoded<StoredMessage> fromJson(const Json& value);

  bool operator==(const StoredMessage&) const = default;
};

struct ConversationSummary;

struct StoredConversation {
  static constexpr std::int64_t currentSchemaVersion = 1;

  // As read; new records always have currentSchemaVersion.
  std::int64_t schemaVersion = currentSchemaVersion;
  QString id{};
  ConversationKind kind = ConversationKind::chat;
  // Empty until the first question names it.
  QString title{};
  std::int64_t createdAt = 0;
  std::int64_t updatedAt = 0;
  std::optional<QString> meetingRunId{};
  std::optional<QString> model{};
  // Oldest first.
  QList<StoredMessage> messages{};

  StoredConversation() = default;
  StoredConversation(QString id, ConversationKind kind, QString title, std::int64_t createdAt,
                     std::int64_t updatedAt, std::optional<QString> meetingRunId,
                     std::optional<QString> model, QList<StoredMessage> messages);

  // The index entry the store keeps for it.
  ConversationSummary summary() const;

  OrderedJson toJson() const;
  // Any schemaVersion reads; whether it can be used is the reader's call. One message that does
  // not read fails the conversation.
  static Decoded<StoredConversation> fromJson(const Json& value);

  bool operator==(const StoredConversation&) const = default;
};

struct ConversationSummary {
  QString id{};
  QString title{};
  ConversationKind kind = ConversationKind::chat;
  std::int64_t createdAt = 0;
  std::int64_t updatedAt = 0;
  std::int64_t messageCount = 0;

  OrderedJson toJson() const;
  static Decoded<ConversationSummary> fromJson(const Json& value);

  bool operator==(const ConversationSummary&) const = default;
};

}  // namespace quor
