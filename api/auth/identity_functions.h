#pragma once

// The two identity functions the composition root hands to the backend client: the account
// token from the sign-in provider, and the device token from the device identity store once
// that store exists (it is built after the client).

#include "api/auth_headers.h"
#include "api/device/device_identity_store.h"
#include "core/auth/auth_providing.h"

#include <memory>
#include <mutex>

namespace quor {

// No provider (sign-in not configured): no token and no failure. Otherwise the provider's
// token; a failure to reach the identity service (or its throttling) is `unreachable`, any
// other failure `unauthorized`.
std::function<QCoro::Task<BearerResult>(bool)> bearerFunction(
    std::shared_ptr<AuthProviding> provider);

// Holds the device identity store once the composition root sets it. Thread-safe.
class DeviceTokenReader {
 public:
  void setIdentity(std::shared_ptr<DeviceIdentityStore> identity);
  std::shared_ptr<DeviceIdentityStore> identity() const;

 private:
  mutable std::mutex lock_;
  std::shared_ptr<DeviceIdentityStore> identity_;
};

// None while the reader holds no store, otherwise the store's current token. Never registers.
std::function<QCoro::Task<std::optional<QString>>()> deviceTokenFunction(
    std::shared_ptr<DeviceTokenReader> reader);

}  // namespace quor
