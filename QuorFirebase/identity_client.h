#pragma once

// Our client of the identity service's public REST interface (Identity Toolkit and Secure
// Token): password sign-in and sign-up, out-of-band mails, account lookup and update, sign-in
// with an identity provider's ID token, and the token refresh. It keeps the signed-in session
// (user, ID token with its expiry, refresh token), hands out a cached ID token until five
// minutes before it expires, tells listeners when the signed-in account changes, and keeps the
// session across launches only through the SecureStore.
//
// Failures carry the codes of the identity service's client library (the ERROR_* names with
// their numbers), mapped from the service's error texts. Nothing secret is ever logged.
// GUI thread only.

#include "core/secure/secure_store.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace quor {

// The identity service's options, as the configuration resource gives them.
struct IdentityOptions {
  QString apiKey;
  QString projectId;
  QString googleClientId;
  // Installed applications' OAuth secret; Google does not treat it as confidential.
  QString googleClientSecret;
  // host:port of a loopback emulator; honoured only in builds that allow it.
  std::optional<QString> emulatorHost;

  bool operator==(const IdentityOptions&) const = default;
};

// A failure of a component outside the system: its error domain, numeric code and text.
struct ForeignError {
  QString domain;
  int code = 0;
  QString description;

  bool operator==(const ForeignError&) const = default;
};

inline constexpr char kIdentityErrorDomain[] = "FIRAuthErrorDomain";

namespace IdentityErrorCode {
inline constexpr int invalidCustomToken = 17000;
inline constexpr int customTokenMismatch = 17002;
inline constexpr int invalidCredential = 17004;
inline constexpr int userDisabled = 17005;
inline constexpr int operationNotAllowed = 17006;
inline constexpr int emailAlreadyInUse = 17007;
inline constexpr int invalidEmail = 17008;
inline constexpr int wrongPassword = 17009;
inline constexpr int tooManyRequests = 17010;
inline constexpr int userNotFound = 17011;
inline constexpr int requiresRecentLogin = 17014;
inline constexpr int noSuchProvider = 17016;
inline constexpr int invalidUserToken = 17017;
inline constexpr int networkError = 17020;
inline constexpr int userTokenExpired = 17021;
inline constexpr int invalidAPIKey = 17023;
inline constexpr int keychainError = 17995;
inline constexpr int internalError = 17999;
inline constexpr int weakPassword = 17026;
inline constexpr int missingEmail = 17034;
inline constexpr int missingPassword = 17035;
inline constexpr int invalidActionCode = 17030;
inline constexpr int expiredActionCode = 17029;
}  // namespace IdentityErrorCode

// The client library's name of a code ("ERROR_WRONG_PASSWORD"); empty for codes it does not
// define.
QString identityCodeName(int code);
// The code for an error text of the service ("EMAIL_EXISTS", "WEAK_PASSWORD : Password should
// be at least 6 characters"); internalError for a text it does not know.
int identityCodeForServiceMessage(const QString& message);
ForeignError identityError(int code);

struct IdentityUser {
  QString uid;
  std::optional<QString> email;
  std::optional<QString> displayName;
  bool emailVerified = false;
  // The linked providers' ids ("password", "google.com", ...) in the service's order.
  QStringList providerIds;

  bool operator==(const IdentityUser&) const = default;
};

template <typename T>
using IdentityResult = std::expected<T, ForeignError>;

class IdentityClient : public QObject {
  Q_OBJECT

 public:
  using Now = std::function<QDateTime()>;
  // Where the stored session lives in the secure store.
  static constexpr QStringView kSessionKey = u"identity.session";

  IdentityClient(IdentityOptions options, std::shared_ptr<SecureStore> store,
                 QNetworkAccessManager* network = nullptr, Now now = {}, QObject* parent = nullptr);
  ~IdentityClient() override;

  const IdentityOptions& options() const { return options_; }
  // How long a request may go without a byte from the service before it fails as a network
  // error.
  void setTransferTimeout(std::chrono::milliseconds timeout) { transferTimeout_ = timeout; }
  // None already when a sign-out returned.
  std::optional<IdentityUser> currentUser() const;

  // Called once soon after registration with the current user, then on every change of the
  // signed-in account (sign-in, sign-out); not on token refreshes or reloads. GUI thread.
  int addStateListener(std::function<void(const std::optional<IdentityUser>&)> listener);
  void removeStateListener(int handle);

  QCoro::Task<IdentityResult<IdentityUser>> signInWithPassword(QString email, QString password);
  QCoro::Task<IdentityResult<IdentityUser>> createUser(QString email, QString password);
  // providerId "google.com" or "apple.com"; the nonce and name go with Apple's token.
  QCoro::Task<IdentityResult<IdentityUser>> signInWithIdp(QString providerId, QString idToken,
                                                          std::optional<QString> accessToken = {},
                                                          std::optional<QString> rawNonce = {},
                                                          std::optional<QString> displayName = {});
  QCoro::Task<IdentityResult<void>> sendPasswordReset(QString email);
  QCoro::Task<IdentityResult<void>> sendEmailVerification();
  QCoro::Task<IdentityResult<void>> updateDisplayName(QString name);
  // Reads the signed-in user anew; the fields are fresh afterwards.
  QCoro::Task<IdentityResult<IdentityUser>> reload();
  // The cached ID token until five minutes before its expiry, else a refreshed one.
  QCoro::Task<IdentityResult<QString>> idToken(bool forceRefresh);
  QCoro::Task<IdentityResult<void>> revokeAppleToken(QString authorizationCode);
  // Synchronous: the session is gone from memory when it returns, then from the store.
  IdentityResult<void> signOut();

 private:
  struct Session {
    IdentityUser user;
    QString idToken;
    QString refreshToken;
    QDateTime expiresAt;
  };

  QUrl endpoint(const QString& service, const QString& path) const;
  QCoro::Task<IdentityResult<QJsonObject>> post(QUrl url, QByteArray body, QByteArray contentType);
  QCoro::Task<IdentityResult<QJsonObject>> postJson(const QString& method, QJsonObject body,
                                                    const QString& version = QStringLiteral("v1"));
  // Turns a token answer into the new session: looks the account up and announces it.
  QCoro::Task<IdentityResult<IdentityUser>> adopt(QJsonObject answer);
  QCoro::Task<IdentityResult<IdentityUser>> lookup(QString idToken);
  QCoro::Task<IdentityResult<QString>> refresh();

  void setSession(std::optional<Session> session, bool announce);
  void persist();
  void restore();
  void announce();

  IdentityOptions options_;
  std::shared_ptr<SecureStore> store_;
  QPointer<QNetworkAccessManager> network_;
  Now now_;
  std::optional<Session> session_;
  std::map<int, std::function<void(const std::optional<IdentityUser>&)>> listeners_;
  int nextListener_ = 0;
  std::chrono::milliseconds transferTimeout_{std::chrono::seconds(30)};
  bool reportedMemoryOnly_ = false;
  // Bumped by every sign-in and sign-out, so an answer that arrives late cannot bring back a
  // session that was replaced meanwhile.
  quint64 generation_ = 0;
};

}  // namespace quor
