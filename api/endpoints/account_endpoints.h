#pragma once

// The calls about the signed-in account and the application as a whole.

#include "api/api_client.h"
#include "api/endpoint.h"
#include "core/config/app_config.h"

#include <QString>

namespace quor {

// Succeeds while the account is active and not scheduled for deletion.
struct GetMe : Endpoint {
  using Response = EmptyResponse;
  explicit GetMe(const QString& timezone);
};

struct AccountDeletionScheduled {
  static constexpr std::string_view kTypeName = "AccountDeletionScheduled";
  QString status;
  QString deletionScheduledAt;

  static Decoded<AccountDeletionScheduled> fromJson(const Json& value);
  bool operator==(const AccountDeletionScheduled&) const = default;
};

struct AccountDeletionCancelled {
  static constexpr std::string_view kTypeName = "AccountDeletionCancelled";
  QString status;

  static Decoded<AccountDeletionCancelled> fromJson(const Json& value);
  bool operator==(const AccountDeletionCancelled&) const = default;
};

struct RequestAccountDeletion : Endpoint {
  using Response = AccountDeletionScheduled;
  RequestAccountDeletion();
};

struct CancelAccountDeletion : Endpoint {
  using Response = AccountDeletionCancelled;
  CancelAccountDeletion();
};

// Sent without any identity: the configuration decides whether the application may run at all.
struct GetAppConfig : Endpoint {
  using Response = AppConfig;
  GetAppConfig();
};

}  // namespace quor
