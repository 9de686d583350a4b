#pragma once

// The signed-in account as the identity service reports it, the ways an account signs in, and
// the one error of every sign-in operation.

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace quor {

enum class SignInMethod { google, apple, password };

// "google", "apple", "password"; the identity service's provider ids are not raw values.
QString toString(SignInMethod method);
std::optional<SignInMethod> signInMethodFromString(QStringView raw);

struct AuthUser {
  QString uid{};
  std::optional<QString> email{};
  std::optional<QString> displayName{};
  // In the order the identity service lists the linked providers; duplicates stay.
  QList<SignInMethod> providers{};
  bool isEmailVerified = false;

  // A password account whose address is not verified yet.
  bool needsEmailVerification() const;
  bool operator==(const AuthUser&) const = default;
};

struct AuthError {
  enum class Kind {
    unknown,
    cancelled,
    invalidCredentials,
    emailInUse,
    weakPassword,
    network,
    requiresRecentLogin,
    tooManyRequests,
    notConfigured,
  };

  Kind kind = Kind::unknown;
  // Only `unknown` carries a text, for diagnostics.
  QString message;

  static AuthError unknown(QString message) { return {Kind::unknown, std::move(message)}; }
  static AuthError of(Kind kind) { return {kind, {}}; }

  bool is(Kind k) const { return kind == k; }
  // The case's name, with the text of `unknown`: for log lines.
  QString description() const;

  bool operator==(const AuthError& other) const {
    return kind == other.kind && (kind != Kind::unknown || message == other.message);
  }
};

QString toString(AuthError::Kind kind);

}  // namespace quor
