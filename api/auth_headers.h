#pragma once

// Where the backend client gets the identity it attaches to a call: the signed-in account's
// token and this installation's device token.

#include <qcoro/qcorotask.h>

#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace quor {

// No account token can be had. Only a refused or missing account makes the call unauthorised;
// an identity service that cannot be reached fails the call like any lost connection, so a
// device that was offline for a while is not signed out.
struct BearerUnavailable {
  enum class Reason { unauthorized, unreachable };
  Reason reason = Reason::unauthorized;
  bool operator==(const BearerUnavailable&) const = default;
};

using BearerResult = std::expected<std::optional<QString>, BearerUnavailable>;

struct AuthHeaders {
  // The account's token; none means the call goes without one. Thread-safe.
  std::function<QCoro::Task<BearerResult>(bool forceRefresh)> bearer;
  // The installation's device token, none while none is known. Thread-safe.
  std::function<QCoro::Task<std::optional<QString>>()> deviceToken;

  // Neither token, for previews and calls made before sign-in exists.
  static AuthHeaders none();
};

}  // namespace quor
