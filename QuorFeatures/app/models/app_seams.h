#pragma once

// What the app model needs of sign-in and of the account, as small interfaces their owners
// implement: the sign-in service's current user and its changes, and the account's refresh and
// scheduled deletion.

#include "QuorFeatures/settings/models/topic_seams.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace quor {

class SignInState : public AccountStates {
 public:
  // Whether a user is signed in now (a user held back for e-mail verification is not).
  virtual bool hasCurrentUser() const = 0;
};

class AccountDeletionState {
 public:
  virtual ~AccountDeletionState() = default;
  // Loads the signed-in user's account from the backend; failures stay inside the account.
  virtual QCoro::Task<void> refresh() = 0;
  virtual bool hasPendingDeletion() const = 0;
  // Called whenever the scheduled deletion changes.
  virtual void setOnDeletionStateChange(std::function<void()> handler) = 0;
};

}  // namespace quor
