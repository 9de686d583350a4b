#pragma once

// The one observable sign-in state: the signed-in user as the provider's stream reports it,
// the text of the last failure, the password-reset flag, the busy flag and a pending e-mail
// verification. Operations never fail to their caller: outcomes land in the properties. GUI
// thread only.

#include "core/async/task.h"
#include "core/auth/auth_providing.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace quor {

class Localizer;

struct EmailVerification {
  struct Notice {
    enum class Kind { failed, required, sent, notVerifiedYet };
    Kind kind = Kind::required;
    AuthError error;  // for `failed`

    static Notice failed(AuthError e) { return {Kind::failed, std::move(e)}; }
    static Notice of(Kind k) { return {k, {}}; }
    bool isError() const { return kind != Kind::sent; }
    bool operator==(const Notice& o) const {
      return kind == o.kind && (kind != Kind::failed || error == o.error);
    }
  };

  std::optional<QString> email;
  std::optional<Notice> notice;

  bool operator==(const EmailVerification&) const = default;
};

class AuthModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("built by the application")
  Q_PROPERTY(bool hasUser READ hasUser NOTIFY userChanged)
  Q_PROPERTY(bool userHasEmail READ userHasEmail NOTIFY userChanged)
  Q_PROPERTY(QString userEmail READ userEmail NOTIFY userChanged)
  Q_PROPERTY(QString profileDisplayName READ profileDisplayName NOTIFY userChanged)
  Q_PROPERTY(QString profileEmail READ profileEmail NOTIFY userChanged)
  Q_PROPERTY(bool profileHasEmail READ profileHasEmail NOTIFY userChanged)
  Q_PROPERTY(QString profileInitial READ profileInitial NOTIFY userChanged)
  Q_PROPERTY(QString verificationAddress READ verificationAddress NOTIFY verificationChanged)
  // Grows with every change of the pending verification, for bindings on verifyNotice().
  Q_PROPERTY(int verificationRevision READ verificationRevision NOTIFY verificationChanged)
  Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
  Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
  Q_PROPERTY(bool resetEmailSent READ resetEmailSent NOTIFY resetEmailSentChanged)
  Q_PROPERTY(bool hasVerification READ hasVerification NOTIFY verificationChanged)
  Q_PROPERTY(qint64 announcements READ announcements NOTIFY announcementsChanged)

 public:
  using WillSignOut = std::function<QCoro::Task<void>()>;

  AuthModel(std::shared_ptr<AuthProviding> auth, const Localizer* localizer = nullptr,
            QObject* parent = nullptr);
  ~AuthModel() override;

  const std::shared_ptr<AuthProviding>& provider() const { return auth_; }
  const std::optional<AuthUser>& user() const { return user_; }
  const std::optional<QString>& errorMessage() const { return errorMessage_; }
  QString errorMessageText() const { return errorMessage_.value_or(QString()); }
  bool resetEmailSent() const { return resetEmailSent_; }
  bool isBusy() const { return isBusy_; }
  const std::optional<EmailVerification>& verification() const { return verification_; }
  bool hasVerification() const { return verification_.has_value(); }
  qint64 announcements() const { return announcements_; }
  // The provider's current user when it has one, else `user`.
  std::optional<AuthUser> profile() const;

  // Awaited before the provider signs a user out.
  WillSignOut onWillSignOut;
  // Feature code (the sign-out clean-up) may clear a pending verification.
  void setVerification(std::optional<EmailVerification> verification);

  QCoro::Task<void> signInGoogle();
  QCoro::Task<void> signInApple();
  QCoro::Task<void> signIn(QString email, QString password);
  QCoro::Task<void> signUp(std::optional<QString> name, QString email, QString password);
  QCoro::Task<void> resetPassword(QString email);
  QCoro::Task<void> resendVerification();
  QCoro::Task<void> checkVerification();
  QCoro::Task<void> cancelVerification();
  QCoro::Task<void> signOut();
  void promptVerification(const AuthUser& user);
  std::optional<QString> text(const EmailVerification::Notice& notice) const;
  std::optional<QString> authErrorText(const AuthError& error) const;
  // For views: each starts the operation and returns at once.
  Q_INVOKABLE void startSignIn(const QString& email, const QString& password);
  Q_INVOKABLE void startSignInGoogle();
  Q_INVOKABLE void startSignInApple();
  Q_INVOKABLE void startSignUp(const QString& name, const QString& email, const QString& password);
  Q_INVOKABLE void startResetPassword(const QString& email);
  Q_INVOKABLE void startResendVerification();
  Q_INVOKABLE void startCheckVerification();
  Q_INVOKABLE void startCancelVerification();
  Q_INVOKABLE void startSignOut();

  int verificationRevision() const { return verificationRevision_; }
  bool hasUser() const { return user_.has_value(); }
  bool userHasEmail() const { return user_ && user_->email; }
  QString userEmail() const { return user_ ? user_->email.value_or(QString()) : QString(); }
  QString profileDisplayName() const;
  QString profileEmail() const;
  bool profileHasEmail() const;
  QString profileInitial() const;
  // The address the verify-email screen names: the verification's, else the provider's current
  // user's (empty when it has none), else the model user's, else empty.
  QString verificationAddress() const;
  // The verify-email screen's notice for its last action ("check", "resend" or ""): an empty
  // map for none, else {kind: "error" | "stillUnverified" | "sent", message}.
  Q_INVOKABLE QVariantMap verifyNotice(const QString& lastAction) const;

  Q_INVOKABLE void clearError() { setErrorMessage(std::nullopt); }
  Q_INVOKABLE void clearVerification() { setVerification(std::nullopt); }

 signals:
  void userChanged();
  void isBusyChanged();
  void errorMessageChanged();
  void resetEmailSentChanged();
  void verificationChanged();
  void announcementsChanged();

 private:
  enum class SignInKind { google, apple, password };
  QCoro::Task<void> runSignIn(SignInKind kind, QString email, QString password);
  QCoro::Task<void> beginAttempt();
  bool providerMissing();
  QString localized(const char* key) const;
  void setUser(std::optional<AuthUser> user);
  void setErrorMessage(std::optional<QString> message);
  void setBusy(bool busy);
  void setResetEmailSent(bool sent);
  void setNotice(std::optional<EmailVerification::Notice> notice);

  std::shared_ptr<AuthProviding> auth_;
  const Localizer* localizer_;
  TaskHandle authStates_;
  std::optional<AuthUser> user_;
  std::optional<QString> errorMessage_;
  bool resetEmailSent_ = false;
  bool isBusy_ = false;
  // From leaving the address check until its account is signed out at the identity service.
  bool leavingVerification_ = false;
  std::optional<EmailVerification> verification_;
  qint64 announcements_ = 0;
  int verificationRevision_ = 0;
};

}  // namespace quor
