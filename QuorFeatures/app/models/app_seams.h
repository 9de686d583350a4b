#pragma once

// What the app model needs of the account, as a small interface its owner implements: the
// account's refresh and scheduled deletion.

#include <qcoro/qcorotask.h>

#include <functional>

namespace quor {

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
