#pragma once

// The sign-in interface over our identity-service client, Google's loopback sign-in and the
// Apple authorization run. It maps every user to an AuthUser and every failure to an AuthError,
// and tells `onAccountGone` when a token request finds the account deleted (not when it is only
// disabled).

#include "QuorFirebase/apple_authorization.h"
#include "QuorFirebase/google_sign_in.h"
#include "QuorFirebase/identity_client.h"
#include "core/auth/auth_providing.h"
#include "core/secure/secure_store.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace quor {

class FirebaseAuthProvider final : public AuthProviding {
 public:
  // What the adapter is built on; any member left empty gets its standard form.
  struct Services {
    std::shared_ptr<SecureStore> secureStore;
    QNetworkAccessManager* network = nullptr;
    std::shared_ptr<GoogleSignIn> googleSignIn;
    AppleControllerFactory appleController;
    GoogleSignInConfiguration googleEndpoints;  // client id and secret come from the options
  };

  // Takes the client of the default app when one is configured (FirebaseApp), else none.
  explicit FirebaseAuthProvider(std::function<QObject*()> presentationAnchor);
  FirebaseAuthProvider(std::function<QObject*()> presentationAnchor, Services services);
  ~FirebaseAuthProvider() override;

  std::function<void(const QString& uid)> onAccountGone;

  IdentityClient* client() const { return auth_.get(); }

  std::optional<AuthUser> currentUser() const override;
  AuthStateStream authStates() override;
  QCoro::Task<AuthResult<QString>> idToken(bool forceRefresh) override;
  QCoro::Task<AuthResult<AuthUser>> signInWithGoogle() override;
  QCoro::Task<AuthResult<AuthUser>> signInWithApple() override;
  QCoro::Task<AuthResult<AuthUser>> signIn(QString email, QString password) override;
  QCoro::Task<AuthResult<AuthUser>> signUp(std::optional<QString> name, QString email,
                                           QString password) override;
  QCoro::Task<AuthResult<void>> sendPasswordReset(QString email) override;
  QCoro::Task<AuthResult<void>> sendEmailVerification() override;
  QCoro::Task<AuthResult<AuthUser>> reloadEmailVerification() override;
  AuthResult<void> signOut() override;
  QCoro::Task<AuthResult<std::optional<QString>>> appleRevocationCode() override;
  QCoro::Task<AuthResult<void>> revokeAppleToken(QString authorizationCode) override;

  static bool handle(const QUrl& url);

  static AuthUser mapUser(const IdentityUser& user);
  // Logs what the table says to log.
  static AuthError mapError(const ForeignError& error);
  static bool isAccountGone(const ForeignError& error);

 private:
  QCoro::Task<std::expected<AppleAuthorization, AuthError>> runApple(QList<AppleScope> scopes);

  std::function<QObject*()> presentationAnchor_;
  Services services_;
  std::shared_ptr<IdentityClient> auth_;
};

}  // namespace quor
