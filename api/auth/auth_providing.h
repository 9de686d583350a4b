#pragma once

// The sign-in interface as the backend client and the record of services use it: the signed-in
// user's ID token, and the stream of sign-in states.

#include "core/async/async_stream.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <expected>
#include <optional>

namespace quor {

struct AuthUser {
  QString uid;
  bool operator==(const AuthUser&) const = default;
};

// Why no ID token could be had.
struct AuthError {
  enum class Kind {
    // No user is signed in, or the user is held back until the e-mail address is verified.
    invalidCredentials,
    // The identity service could not be reached or refused.
    other,
  };
  Kind kind = Kind::other;
  QString message;

  bool operator==(const AuthError&) const = default;
};

class AuthProviding {
 public:
  virtual ~AuthProviding() = default;

  // The signed-in user's ID token; with forceRefresh, fetched anew from the identity service.
  virtual QCoro::Task<std::expected<QString, AuthError>> idToken(bool forceRefresh) = 0;
  // Every sign-in state from now on (none while signed out); each call gives its own stream.
  virtual AsyncStream<std::optional<AuthUser>> authStates() = 0;
};

}  // namespace quor
