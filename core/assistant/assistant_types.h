#pragma once

// The plain values of the assistant's chat engine: the transcript line a question is about, the
// transcript lines offered to the assistant, the context a user turn carried, the messages as the
// turn builder sees them, the history items sent with a request, the result of building a turn,
// and the assistant's error. All are copyable values without services; any thread may use them.
//
//   AssistantHistoryItem item{AssistantHistoryItem::User{question, context, {}}};
//   body["history"].push_back(item.toJson());  //
//   {"role":"user","content":..,"transcript_context":..}

#include "core/json/json.h"
#include "core/session/enum_text.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUuid>

#include <optional>
#include <variant>

namespace quor {

using OrderedJson = nlohmann::ordered_json;

// The transcript line the next question is about.
struct AssistantFocus {
  QUuid segmentID{};
  std::optional<QDateTime> time{};
  QString original{};
  std::optional<QString> translation{};

  bool operator==(const AssistantFocus&) const = default;
};

// One transcript line offered to the assistant.
struct AssistantContextLine {
  QString id{};    // the segment's UUID, upper-case, without braces
  QString text{};  // the formatted line

  bool operator==(const AssistantContextLine&) const = default;
};

// What transcript context a user turn carried. Stored with the user's message, so later turns
// know which lines were already sent.
struct AssistantTurnContext {
  // Every line this turn covered, also those later cut from `lines` to fit a budget.
  QStringList lineIds{};
  // The line texts actually sent, oldest first.
  QStringList lines{};
  std::optional<QString> focus{};
  // The lines were sent as a continuation of an earlier answered turn.
  bool continued = false;

  // {"lineIds":[..],"lines":[..],"focus":..,"continued":..} in that order; "focus" only when
  // present.
  OrderedJson toJson() const;
  // Needs "lineIds" and "lines" (arrays of strings) and "continued" (a boolean); "focus" may be
  // missing or null. Anything else of the wrong type fails the read.
  static Decoded<AssistantTurnContext> fromJson(const Json& value);

  bool operator==(const AssistantTurnContext&) const = default;
};

// One chat message as input of the turn builder.
struct AssistantMessageRecord {
  enum class Role { user, assistant };

  QString id{};
  Role role = Role::user;
  QString content{};
  std::optional<AssistantTurnContext> turnContext{};
  // An assistant-side notice that is not part of the conversation; never sent as history.
  bool notice = false;

  bool operator==(const AssistantMessageRecord&) const = default;
};

// "user" or "assistant".
QString toString(AssistantMessageRecord::Role role);
template <>
std::optional<AssistantMessageRecord::Role> fromString<AssistantMessageRecord::Role>(
    QStringView text);

// One earlier exchange item sent with a request. Written, never read.
struct AssistantHistoryItem {
  struct User {
    QString content{};
    QString transcriptContext{};
    QStringList imageIds{};  // server image ids
    bool operator==(const User&) const = default;
  };
  struct Assistant {
    QString content{};
    bool operator==(const Assistant&) const = default;
  };

  std::variant<User, Assistant> value;

  bool isUser() const { return std::holds_alternative<User>(value); }

  // User: "role", "content", "transcript_context" (also when empty), then "image_ids" only when
  // there is at least one. Assistant: "role" and "content". Texts go out as they are.
  OrderedJson toJson() const;

  bool operator==(const AssistantHistoryItem&) const = default;
};

// An earlier user turn whose stored context was cut to fit, with the cut context.
struct AssistantTrimmedTurn {
  QString messageId{};
  AssistantTurnContext turnContext{};

  bool operator==(const AssistantTrimmedTurn&) const = default;
};

// The result of building a request turn.
struct PreparedAssistantTurn {
  // To be stored with the new user message.
  AssistantTurnContext turnContext{};
  // Sent with the request.
  QString transcriptContext{};
  // Oldest first, alternating user and assistant items.
  QList<AssistantHistoryItem> history{};
  QList<AssistantTrimmedTurn> trimmedTurns{};
  // The message ids of the user items of `history`, in the same order.
  QStringList keptUserMessageIds{};

  bool operator==(const PreparedAssistantTurn&) const = default;
};

// What the chat engine makes of a refused request or a backend error before turning it into the
// failure it shows. A value, never thrown.
enum class AssistantError {
  unauthorized,
  accountDeletion,
  accountBlocked,
  throttled,
  malformedResponse,
  network,
  channelUnavailable,
  streamFailed,
  timedOut,
  unknown,
};

// The case name ("accountBlocked").
QString toString(AssistantError error);

}  // namespace quor
