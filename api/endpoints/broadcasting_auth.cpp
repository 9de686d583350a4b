/*
 * Asks the backend to sign one socket's entry to one channel and hands back just the signature.
 * channelAuthorization sends both names in a BroadcastingAuth and unwraps the auth string from the
 * decoded answer; a failed call passes its error on unchanged.
 */
#include "api/endpoints/broadcasting_auth.h"

namespace quor {

Json BroadcastingAuthBody::toJson() const {
  return Json{{"socketID", socketID.toStdString()}, {"channelName", channelName.toStdString()}};
}

Decoded<BroadcastingAuthResponse> BroadcastingAuthResponse::fromJson(const Json& value) {
  if (auto object = json::requireObject(value); !object) return std::unexpected(object.error());
  auto auth = json::requireString(value, "auth");
  if (!auth) return std::unexpected(auth.error());
  return BroadcastingAuthResponse{*auth};
}

BroadcastingAuth::BroadcastingAuth(QString socketID, QString channelName) {
  method = HTTPMethod::post;
  path = QStringLiteral("/api/broadcasting/auth");
  body = BroadcastingAuthBody{std::move(socketID), std::move(channelName)}.toJson();
  requiresAuth = true;
  requiresDevice = false;
  maxResponseBytes = 4096;
}

QCoro::Task<APIResult<QString>> channelAuthorization(const APIClient& api, QString socketID,
                                                     QString channelName) {
  // Copied before the first suspension, because the reference may dangle once the caller moves on.
  const APIClient client = api;
  auto answer = co_await client.send(BroadcastingAuth(std::move(socketID), std::move(channelName)));
  if (!answer) co_return std::unexpected(answer.error());
  co_return answer->auth;
}

}  // namespace quor
