/*
 * Gives sign-in methods and errors their text forms, reads a method back from its text, and
 * decides whether an account still has to verify its address.
 */
#include "core/auth/auth_types.h"

namespace quor {

QString toString(SignInMethod method) {
  switch (method) {
    case SignInMethod::google:
      return QStringLiteral("google");
    case SignInMethod::apple:
      return QStringLiteral("apple");
    case SignInMethod::password:
      return QStringLiteral("password");
  }
  // Reached only by a value outside the enumerators; with no default label, a compiler can warn
  // when a new one has no case.
  return {};
}

// Exact, case-sensitive inverse of toString: "Google" or an empty text gives none.
std::optional<SignInMethod> signInMethodFromString(QStringView raw) {
  if (raw == u"google") return SignInMethod::google;
  if (raw == u"apple") return SignInMethod::apple;
  if (raw == u"password") return SignInMethod::password;
  return std::nullopt;
}

// One password provider among several is enough: an unverified account with google and password
// needs verification, one with google alone does not.
bool AuthUser::needsEmailVerification() const {
  return providers.contains(SignInMethod::password) && !isEmailVerified;
}

QString toString(AuthError::Kind kind) {
  switch (kind) {
    case AuthError::Kind::unknown:
      return QStringLiteral("unknown");
    case AuthError::Kind::cancelled:
      return QStringLiteral("cancelled");
    case AuthError::Kind::invalidCredentials:
      return QStringLiteral("invalidCredentials");
    case AuthError::Kind::emailInUse:
      return QStringLiteral("emailInUse");
    case AuthError::Kind::weakPassword:
      return QStringLiteral("weakPassword");
    case AuthError::Kind::network:
      return QStringLiteral("network");
    case AuthError::Kind::requiresRecentLogin:
      return QStringLiteral("requiresRecentLogin");
    case AuthError::Kind::tooManyRequests:
      return QStringLiteral("tooManyRequests");
    case AuthError::Kind::notConfigured:
      return QStringLiteral("notConfigured");
  }
  return {};
}

QString AuthError::description() const {
  // A message of "timeout" gives unknown(timeout); the other kinds drop their message.
  if (kind == Kind::unknown) return QStringLiteral("unknown(%1)").arg(message);
  return toString(kind);
}

}  // namespace quor
