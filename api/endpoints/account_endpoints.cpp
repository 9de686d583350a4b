/*
 * Fills in the request values for the account and configuration calls, and checks the answers
 * about account deletion. Decoding stops at the first problem and returns its error, so a decoded
 * value has passed every check.
 */
#include "api/endpoints/account_endpoints.h"

namespace quor {

GetMe::GetMe(const QString& timezone) {
  method = HTTPMethod::get;
  path = QStringLiteral("/api/v2/me");
  query = {QueryItem{QStringLiteral("timezone"), timezone}};
  requiresAuth = true;
  requiresDevice = true;
}

RequestAccountDeletion::RequestAccountDeletion() {
  method = HTTPMethod::post;
  path = QStringLiteral("/api/v2/account/deletion");
  requiresAuth = true;
  requiresDevice = false;
  // The answer holds just a status and a date, so 4096 bytes leave ample room.
  maxResponseBytes = 4096;
}

CancelAccountDeletion::CancelAccountDeletion() {
  method = HTTPMethod::delete_;
  path = QStringLiteral("/api/v2/account/deletion");
  requiresAuth = true;
  requiresDevice = false;
  maxResponseBytes = 4096;
}

// The identity flags keep their Endpoint default of false, so the call also works before sign-in
// and device registration.
GetAppConfig::GetAppConfig() {
  method = HTTPMethod::get;
  path = QStringLiteral("/api/v2/app-config");
}

Decoded<AccountDeletionScheduled> AccountDeletionScheduled::fromJson(const Json& value) {
  if (auto object = json::requireObject(value); !object) return std::unexpected(object.error());
  auto status = json::requireString(value, "status");
  if (!status) return std::unexpected(status.error());
  auto date = json::requireString(value, "deletionScheduledAt");
  if (!date) return std::unexpected(date.error());
  // A well-formed answer with another status is an error too: "active" here means that no deletion
  // was scheduled, and the caller must not take it for success.
  if (*status != u"pending_deletion") {
    return std::unexpected(
        json::dataCorrupted("expected pending_deletion, got " + status->toStdString()));
  }
  // The date stays text and is checked only for being non-empty; its format is not verified here.
  if (date->isEmpty()) return std::unexpected(json::dataCorrupted("empty deletion date"));
  return AccountDeletionScheduled{*status, *date};
}

Decoded<AccountDeletionCancelled> AccountDeletionCancelled::fromJson(const Json& value) {
  if (auto object = json::requireObject(value); !object) return std::unexpected(object.error());
  auto status = json::requireString(value, "status");
  if (!status) return std::unexpected(status.error());
  if (*status != u"active") {
    return std::unexpected(json::dataCorrupted("expected active, got " + status->toStdString()));
  }
  return AccountDeletionCancelled{*status};
}

}  // namespace quor
