/*
 * Posts a question to the assistant and sorts the reply into accepted, rejected or failed.
 * startConversation uses perform to get the raw status and body, since a refusal is a result here
 * and not an error. A success status counts only if it is 202 and its body passes the checks.
 */
#include "api/endpoints/conversation.h"

#include <QRegularExpression>

namespace quor {

Json ConversationRequestBody::toJson() const {
  Json object = Json::object();
  object["requestId"] = json::string(requestId);
  object["model"] = json::string(model);
  object["systemPrompt"] = json::string(systemPrompt);
  object["userMessage"] = json::string(userMessage);
  if (transcriptContext) object["transcriptContext"] = json::string(*transcriptContext);
  object["timezone"] = json::string(timezone);
  // Starting from an array makes an empty history go out as [] instead of null.
  Json items = Json::array();
  for (const auto& item : history) items.push_back(item);
  object["history"] = std::move(items);
  // No list leaves the key out, while an empty list is sent as [].
  if (imageIds) {
    Json ids = Json::array();
    for (const auto& id : *imageIds) ids.push_back(json::string(id));
    object["imageIds"] = std::move(ids);
  }
  return object;
}

Decoded<ConversationAccepted> ConversationAccepted::fromJson(const Json& value) {
  if (auto object = json::requireObject(value); !object) return std::unexpected(object.error());
  auto requestId = json::requireString(value, "requestId");
  if (!requestId) return std::unexpected(requestId.error());
  auto channel = json::requireString(value, "channel");
  if (!channel) return std::unexpected(channel.error());
  auto status = json::requireString(value, "status");
  if (!status) return std::unexpected(status.error());
  // Only presence and type are checked here; startConversation then tests the form of the id and
  // the channel prefix.
  return ConversationAccepted{*requestId, *channel, *status};
}

StartConversation::StartConversation(const ConversationRequestBody& requestBody) {
  method = HTTPMethod::post;
  path = QStringLiteral("/api/conversation");
  body = requestBody.toJson();
  requiresAuth = true;
  requiresDevice = true;
  maxResponseBytes = 4096;
}

QCoro::Task<APIResult<ConversationOutcome>> startConversation(const APIClient& api,
                                                              ConversationRequestBody body) {
  static const QRegularExpression uuid(QStringLiteral(
      "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
  const APIClient client = api;
  auto reply = co_await client.perform(StartConversation(body));
  if (!reply) co_return std::unexpected(reply.error());
  const int status = reply->response.status;
  if (status >= 200 && status <= 299) {
    if (status == 202) {
      auto accepted = APIClient::decodeBody<ConversationAccepted>(reply->body);
      if (accepted && uuid.match(accepted->requestId).hasMatch() &&
          accepted->channel.startsWith(u"assistant.")) {
        co_return ConversationOutcome::accepted(std::move(*accepted));
      }
    }
    // Reached by a 202 with a bad body and by other success codes alike: a 200 or 204 is a
    // decoding error, never a rejection.
    co_return std::unexpected(APIError::decoding(kConversationMalformed.toString()));
  }
  // The code is optional detail. A body that is not a JSON object, or has no readable error,
  // leaves it empty, and the rejection still carries the status.
  std::optional<QString> code;
  if (const auto parsed = json::parse(reply->body); parsed && parsed->is_object()) {
    if (auto error = json::optionalString(json::withCamelCaseKeys(*parsed), "error")) code = *error;
  }
  co_return ConversationOutcome::rejected(status, code);
}

}  // namespace quor
