#pragma once

// The sign-in interface as the backend client uses it: the signed-in user's ID token.

#include <qcoro/qcorotask.h>

#include <QString>

#include <expected>

namespace quor {

// Why no ID token could be had; the client needs only that it failed.
struct IdTokenError {
  enum class Kind {
    // No user is signed in, or the user is held back until the e-mail address is verified.
    invalidCredentials,
    // The identity service could not be reached or refused.
    other,
  };
  Kind kind = Kind::other;
  QString message;

  bool operator==(const IdTokenError&) const = default;
};

class AuthProviding {
 public:
  virtual ~AuthProviding() = default;

  // The signed-in user's ID token; with forceRefresh, fetched anew from the identity service.
  virtual QCoro::Task<std::expected<QString, IdTokenError>> idToken(bool forceRefresh) = 0;
};

}  // namespace quor
