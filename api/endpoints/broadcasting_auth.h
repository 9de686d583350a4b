#pragma once

// The signature with which the channels client may join a private channel.

#include "api/api_client.h"
#include "api/endpoint.h"

#include <QString>

namespace quor {

struct BroadcastingAuthBody {
  QString socketID;
  QString channelName;

  Json toJson() const;
  bool operator==(const BroadcastingAuthBody&) const = default;
};

struct BroadcastingAuthResponse {
  static constexpr std::string_view kTypeName = "BroadcastingAuthResponse";
  // Exactly as the backend wrote it; not examined.
  QString auth;

  static Decoded<BroadcastingAuthResponse> fromJson(const Json& value);
  bool operator==(const BroadcastingAuthResponse&) const = default;
};

struct BroadcastingAuth : Endpoint {
  using Response = BroadcastingAuthResponse;
  BroadcastingAuth(QString socketID, QString channelName);
};

// The authorise operation of the assistant's reply stream: the signature for one connection and
// one private channel.
QCoro::Task<APIResult<QString>> channelAuthorization(const APIClient& api, QString socketID,
                                                     QString channelName);

}  // namespace quor
