#pragma once

// Google sign-in on the desktop: the authorization-code flow with PKCE (S256) in the system
// browser, answered through a one-time listener on 127.0.0.1. The listener accepts only the
// pending flow's `state`, serves one redirect, and closes after the answer, after five minutes
// (the flow then ends as cancelled) or when another sign-in starts. The code is exchanged at
// the token endpoint for the user's ID and access tokens. Nothing secret is logged.

#include "QuorFirebase/identity_client.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QTimer;
class QNetworkAccessManager;

namespace quor {

inline constexpr char kGoogleSignInErrorDomain[] = "com.google.GIDSignIn";

namespace GoogleSignInCode {
inline constexpr int unknown = -1;
inline constexpr int keychain = -2;
inline constexpr int hasNoAuthInKeychain = -4;
inline constexpr int canceled = -5;
}  // namespace GoogleSignInCode

struct GoogleSignInConfiguration {
  QString clientID;
  QString clientSecret;
  QUrl authorizationEndpoint{QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")};
  QUrl tokenEndpoint{QStringLiteral("https://oauth2.googleapis.com/token")};
  std::chrono::milliseconds timeout = std::chrono::minutes(5);
  // How long the code exchange may go without a byte from the token endpoint.
  std::chrono::milliseconds exchangeTimeout = std::chrono::seconds(30);

  bool operator==(const GoogleSignInConfiguration&) const = default;
};

struct GoogleSignInResult {
  std::optional<QString> idToken;
  QString accessToken;
};

using GoogleSignInAnswer = std::expected<GoogleSignInResult, ForeignError>;

class GoogleSignIn : public QObject {
  Q_OBJECT

 public:
  using Browser = std::function<bool(const QUrl&)>;

  explicit GoogleSignIn(QNetworkAccessManager* network = nullptr, QObject* parent = nullptr);
  ~GoogleSignIn() override;

  void setConfiguration(GoogleSignInConfiguration configuration);
  const GoogleSignInConfiguration& configuration() const { return configuration_; }
  // Opens the authorization page; the system browser unless replaced.
  void setBrowser(Browser browser);

  // Starts a flow; a flow still pending ends as cancelled first. The completion runs exactly
  // once, on this object's thread.
  void signIn(std::function<void(GoogleSignInAnswer)> completion);
  // Ends a pending flow as cancelled.
  void cancel();
  bool isPending() const { return completion_ != nullptr; }
  // The port of the pending flow's listener; 0 when none listens.
  quint16 listenerPort() const;

  // No custom URL scheme is registered: the redirect comes to the loopback listener.
  static bool handle(const QUrl& url);

 private:
  void finish(GoogleSignInAnswer answer);
  void onConnection();
  void onRequest(QTcpSocket* socket);
  void exchange(QString code);

  GoogleSignInConfiguration configuration_;
  Browser browser_;
  QPointer<QNetworkAccessManager> network_;
  QTcpServer* server_ = nullptr;
  QTimer* timeout_ = nullptr;
  std::function<void(GoogleSignInAnswer)> completion_;
  QString state_;
  QString verifier_;
  QString redirectURI_;
  quint64 flow_ = 0;
};

// base64url without padding of `bytes` random bytes from the system's secure source.
QString randomURLSafe(int bytes);
// The S256 code challenge of a PKCE verifier.
QString pkceChallenge(const QString& verifier);

}  // namespace quor
