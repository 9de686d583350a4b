#pragma once

// How the backend client reads the device token: the client is built before the device store,
// which needs the client, so the client reads the token through this holder, set once right after
// the store exists. Until then requests carry no device token.

#include "api/device/device_identity_store.h"

#include <memory>
#include <optional>

namespace quor {

class DeviceTokenReader {
 public:
  void setIdentity(std::shared_ptr<DeviceIdentityStore> identity) {
    identity_ = std::move(identity);
  }
  std::optional<QString> current() const { return identity_ ? identity_->current() : std::nullopt; }

 private:
  std::shared_ptr<DeviceIdentityStore> identity_;
};

}  // namespace quor
