#pragma once

// Posting an assistant question. Only a 202 with a well-formed body is an accepted question; a
// refusal is returned as a value, since the chat shows it.

#include "api/api_client.h"
#include "api/endpoint.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace quor {

struct ConversationRequestBody {
  QString requestId;
  QString model;
  QString systemPrompt;
  QString userMessage;
  std::optional<QString> transcriptContext;
  QString timezone;
  // Earlier turns, each already in its wire form (the assistant's history items encode
  // themselves with their own keys).
  QList<Json> history;
  std::optional<QStringList> imageIds;

  Json toJson() const;
  bool operator==(const ConversationRequestBody&) const = default;
};

struct ConversationAccepted {
  static constexpr std::string_view kTypeName = "ConversationAccepted";
  QString requestId;
  QString channel;
  QString status;

  static Decoded<ConversationAccepted> fromJson(const Json& value);
  bool operator==(const ConversationAccepted&) const = default;
};

struct ConversationOutcome {
  struct Accepted {
    ConversationAccepted accepted;
    bool operator==(const Accepted&) const = default;
  };
  struct Rejected {
    int status = 0;
    std::optional<QString> code{};
    bool operator==(const Rejected&) const = default;
  };
  std::variant<Accepted, Rejected> value;

  static ConversationOutcome accepted(ConversationAccepted a) { return {Accepted{std::move(a)}}; }
  static ConversationOutcome rejected(int status, std::optional<QString> code) {
    return {Rejected{status, std::move(code)}};
  }
  bool operator==(const ConversationOutcome&) const = default;
};

struct StartConversation : Endpoint {
  using Response = EmptyResponse;
  explicit StartConversation(const ConversationRequestBody& body);
};

inline constexpr QStringView kConversationMalformed = u"conversation_202_malformed";

QCoro::Task<APIResult<ConversationOutcome>> startConversation(const APIClient& api,
                                                              ConversationRequestBody body);

}  // namespace quor
