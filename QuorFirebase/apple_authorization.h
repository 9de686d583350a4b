#pragma once

// One Sign in with Apple authorization: a fresh nonce, a request with the wanted scopes and the
// nonce's SHA-256, the authorization controller presented on the application's window, and its
// callbacks turned into one awaited answer. The first of success, failure and cancellation wins.
//
// This platform has no Apple authorization service: UnsupportedAppleAuthorizationController
// completes every request at once with the authorization domain's "not handled" error, so the
// run and its mapping stay as they are and tests drive them with a scripted controller.

#include "QuorFirebase/identity_client.h"
#include "core/async/cancellation.h"
#include "core/auth/auth_types.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quor {

inline constexpr char kAppleAuthorizationErrorDomain[] =
    "com.apple.AuthenticationServices.AuthorizationError";

namespace AppleAuthorizationCode {
inline constexpr int unknown = 1000;
inline constexpr int canceled = 1001;
inline constexpr int invalidResponse = 1002;
inline constexpr int notHandled = 1003;
inline constexpr int failed = 1004;
}  // namespace AppleAuthorizationCode

enum class AppleScope { fullName, email };

struct AppleAuthorization {
  QString idToken;
  std::optional<QString> authorizationCode;
  std::optional<QString> givenName;
  std::optional<QString> familyName;
  QString rawNonce;

  bool operator==(const AppleAuthorization&) const = default;
};

// What the controller answers: Apple's credential (token bytes as sent) or an error.
struct AppleIDCredential {
  std::optional<QByteArray> identityToken;
  std::optional<QByteArray> authorizationCode;
  std::optional<QString> givenName;
  std::optional<QString> familyName;
};
using AppleCompletion = std::variant<AppleIDCredential, ForeignError>;

class AppleAuthorizationController {
 public:
  virtual ~AppleAuthorizationController() = default;
  // Presents the request on the window; `completion` may run later, on the GUI thread.
  virtual void perform(const QList<AppleScope>& scopes, const QString& hashedNonce, QObject* anchor,
                       std::function<void(AppleCompletion)> completion) = 0;
  virtual void cancel() = 0;
};

class UnsupportedAppleAuthorizationController final : public AppleAuthorizationController {
 public:
  void perform(const QList<AppleScope>& scopes, const QString& hashedNonce, QObject* anchor,
               std::function<void(AppleCompletion)> completion) override;
  void cancel() override {}
};

using AppleControllerFactory = std::function<std::unique_ptr<AppleAuthorizationController>()>;

// 32 characters of the nonce alphabet from 32 secure random bytes; none when the system's
// random source fails.
std::optional<QString> makeRawNonce();
// The nonce character for one random byte.
QChar nonceCharacter(quint8 byte);
// SHA-256 of the UTF-8 bytes, as 64 lower-case hexadecimal digits.
QString sha256Hex(const QString& text);

// Runs one authorization. Fails with AuthError only: Apple's cancel is `cancelled`, other
// failures go through `mapError`.
QCoro::Task<std::expected<AppleAuthorization, AuthError>> requestAppleAuthorization(
    QList<AppleScope> scopes, QObject* anchor, AppleControllerFactory makeController,
    std::function<AuthError(const ForeignError&)> mapError, CancellationToken token = {});

}  // namespace quor
