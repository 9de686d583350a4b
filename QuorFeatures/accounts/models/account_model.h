/*
 * Exposes the account state to QML as read-only properties with change signals, and offers
 * refresh, request and cancel as coroutines. The start functions wrap these for views and discard
 * the task. Private setters write the state, and request and cancel share one busy flag, so only
 * one of them runs at a time. The application supplies services at construction and may install
 * hooks that are awaited around sign-out and account loss.
 */
#pragma once

// The account as the backend sees it: in good standing, scheduled for deletion (and when), or
// already deleted. It refreshes the account, schedules and cancels its deletion (revoking the
// Apple tokens of an Apple-linked account), and protects the rest of the application when the
// backend refuses the account. Operations never fail to their caller. GUI thread only.

#include "QuorFeatures/dependencies/dependencies.h"
#include "api/api_client.h"
#include "api/device/device_identity_store.h"
#include "core/async/task.h"
#include "core/auth/auth_providing.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quor {

class Localizer;

// QML receives these as integers, idle being 0 and failed 3, so reordering them changes what views
// compare against.
enum class AccountRefreshState { idle, loading, loaded, failed };

// Equality lets the setter skip the signal when the same text and tone are set again.
struct DeletionMessage {
  enum class Tone { error, info };
  QString text;
  Tone tone = Tone::error;
  bool operator==(const DeletionMessage&) const = default;
};

// What the account model uses of the services record.
struct AccountServices {
  // May be null: the model then watches no auth states, and request and cancel return at once.
  std::shared_ptr<AuthProviding> auth;
  APIClient api;
  // May be null; an unknown device is then reported as an error instead of being registered again.
  std::shared_ptr<DeviceIdentityStore> deviceIdentity;
  Dependencies::NonFatalReporter reportNonFatal;

  static AccountServices from(const Dependencies& deps) {
    // Aggregate initialisation goes by position, so this order must follow the fields.
    return {deps.auth(), deps.api(), deps.deviceIdentity(), deps.reportNonFatal()};
  }
};

class AccountModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("built by the application")
  Q_PROPERTY(int refreshState READ refreshStateValue NOTIFY refreshStateChanged)
  Q_PROPERTY(bool hasPendingDeletion READ hasPendingDeletion NOTIFY pendingDeletionAtChanged)
  Q_PROPERTY(QString pendingDeletionText READ pendingDeletionText NOTIFY pendingDeletionAtChanged)
  Q_PROPERTY(bool deletionDue READ deletionDue NOTIFY deletionDueChanged)
  Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
  Q_PROPERTY(QString deletionMessageText READ deletionMessageText NOTIFY deletionMessageChanged)
  Q_PROPERTY(bool deletionMessageIsInfo READ deletionMessageIsInfo NOTIFY deletionMessageChanged)

 public:
  // The device's time-zone identifier, read at each call.
  using TimeZoneName = std::function<QString()>;

  // Without a localizer, messages show their keys; without a time-zone function, the system's zone
  // is used.
  AccountModel(AccountServices services, const Localizer* localizer = nullptr,
               TimeZoneName timeZone = {}, QObject* parent = nullptr);
  ~AccountModel() override;

  AccountRefreshState refreshState() const { return refreshState_; }
  int refreshStateValue() const { return static_cast<int>(refreshState_); }
  const std::optional<QString>& pendingDeletionAt() const { return pendingDeletionAt_; }
  bool hasPendingDeletion() const { return pendingDeletionAt_.has_value(); }
  // Empty both when nothing is pending and when the date is unknown; hasPendingDeletion() tells
  // them apart.
  QString pendingDeletionText() const { return pendingDeletionAt_.value_or(QString()); }
  bool deletionDue() const { return deletionDue_; }
  bool isBusy() const { return isBusy_; }
  const std::optional<DeletionMessage>& deletionMessage() const { return deletionMessage_; }
  QString deletionMessageText() const {
    return deletionMessage_ ? deletionMessage_->text : QString();
  }
  bool deletionMessageIsInfo() const {
    return deletionMessage_ && deletionMessage_->tone == DeletionMessage::Tone::info;
  }

  // Awaited before signing out, before a deletion request is sent, and when a refresh first finds
  // a pending deletion. It can therefore run without a sign-out following, and more than once.
  std::function<QCoro::Task<void>()> onWillSignOut;
  // Awaited with the uid once the deletion is due, before the model signs out.
  std::function<QCoro::Task<void>(QString uid)> onAccountGone;
  // Called after pendingDeletionAtChanged, on changes of the pending date only.
  std::function<void()> onDeletionStateChange;

  QCoro::Task<void> refresh();
  // Does nothing while busy or without a signed-in user. Failures appear in deletionMessage or as
  // a sign-out.
  QCoro::Task<void> requestDeletion();
  QCoro::Task<void> cancelDeletion();

  // For views: each starts the operation and returns at once.
  Q_INVOKABLE void startRefresh() { (void)refresh(); }
  Q_INVOKABLE void startRequestDeletion() { (void)requestDeletion(); }
  Q_INVOKABLE void startCancelDeletion() { (void)cancelDeletion(); }

 signals:
  void refreshStateChanged();
  void pendingDeletionAtChanged();
  void deletionDueChanged();
  void isBusyChanged();
  void deletionMessageChanged();

 private:
  QCoro::Task<APIResult<EmptyResponse>> fetchAccount();
  QCoro::Task<void> applyDeletionRefusal(APIError error, qint64 epoch);
  QCoro::Task<void> handleAccountGone(std::optional<QString> deletionScheduledAt);
  QCoro::Task<void> signOut();
  void revocationFailure(const AuthError& error);
  QCoro::Task<void> deletionFailure(APIError error, bool cancelling);
  bool sameUser(const QString& uid) const;
  QString localized(const char* key) const;

  void setRefreshState(AccountRefreshState state);
  void setPendingDeletionAt(std::optional<QString> value);
  void setDeletionDue(bool due);
  void setBusy(bool busy);
  void setDeletionMessage(std::optional<DeletionMessage> message);

  AccountServices services_;
  // Not owned; it must outlive the model when given.
  const Localizer* localizer_;
  TimeZoneName timeZone_;
  TaskHandle authStates_;
  AccountRefreshState refreshState_ = AccountRefreshState::idle;
  std::optional<QString> pendingDeletionAt_;
  // Set when the backend says the deletion is due, and cleared only by a successful refresh that
  // no deletion operation overtook.
  bool deletionDue_ = false;
  bool isBusy_ = false;
  std::optional<DeletionMessage> deletionMessage_;
  // Stepped at the start and end of each request or cancellation. A refresh compares it with the
  // value it saw at its start to tell whether its reply is outdated.
  qint64 deletionEpoch_ = 0;
  // Survives sign-out, so handleAccountGone() can still name the account.
  std::optional<QString> lastKnownUID_;
};

}  // namespace quor
