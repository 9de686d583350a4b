#pragma once

// The installation's device token: registered once with the backend, kept in the secure store,
// held in memory when the store refuses it, and given to every call that carries it. The store
// is read once per run: a keyring that is slow or gone is not asked again at every call.

#include "api/api_client.h"
#include "api/endpoint.h"
#include "core/secure/secure_store.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quor {

struct RegisterDeviceBody {
  QString timezone;
  QString extensionVersion;
  QString platform;

  Json toJson() const;
  bool operator==(const RegisterDeviceBody&) const = default;
};

struct RegisterDeviceResponse {
  static constexpr std::string_view kTypeName = "RegisterDeviceResponse";
  QString deviceToken;

  static Decoded<RegisterDeviceResponse> fromJson(const Json& value);
  bool operator==(const RegisterDeviceResponse&) const = default;
};

// Sent with no identity at all: it is how the installation gets one.
struct RegisterDevice : Endpoint {
  using Response = RegisterDeviceResponse;
  // A registration answer is small; a cap keeps a runaway answer out of memory.
  static constexpr std::int64_t kMaxResponseBytes = 65536;

  RegisterDevice(QString timezone, QString appVersion, QString platform);
};

// Used from one thread (its owner's); current() may be read from any thread.
class DeviceIdentityStore {
 public:
  DeviceIdentityStore(APIClient api, std::shared_ptr<SecureStore> store, QString platform,
                      QString appVersion, std::function<QString()> timeZone);

  // The known token, registering only when none is known.
  QCoro::Task<APIResult<QString>> ensure();
  // Registers anew, whatever is known (the backend no longer knows the token).
  QCoro::Task<APIResult<QString>> reregister();
  // The known token without any request: the one this process registered last, else the
  // stored one (read from the store on first use). A fresh registration wins over a stored
  // token the backend may have refused.
  std::optional<QString> current() const;

 private:
  QCoro::Task<APIResult<QString>> registerDevice();
  static void persist(SecureStore* store, const QString& token);

  struct State {
    mutable std::mutex lock;
    std::optional<QString> registeredToken;
    // What the store held when first asked; empty until then.
    std::optional<std::optional<QString>> storedToken;
  };

  APIClient api_;
  std::shared_ptr<SecureStore> store_;
  QString platform_;
  QString appVersion_;
  std::function<QString()> timeZone_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace quor
