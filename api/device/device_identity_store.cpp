/*
 * Registers the installation with the backend and answers with its device token. A lookup goes
 * from the token registered in this run to the one read from the secure store, and ensure() sends
 * a request only when both are missing. The tokens sit in a shared, locked state, so a
 * registration can complete after the store object is gone.
 */
#include "api/device/device_identity_store.h"

#include "core/log/log.h"

namespace quor {

Json RegisterDeviceBody::toJson() const {
  return Json{{"timezone", timezone.toStdString()},
              {"extensionVersion", extensionVersion.toStdString()},
              {"platform", platform.toStdString()}};
}

Decoded<RegisterDeviceResponse> RegisterDeviceResponse::fromJson(const Json& value) {
  if (auto object = json::requireObject(value); !object) return std::unexpected(object.error());
  auto token = json::requireString(value, "deviceToken");
  if (!token) return std::unexpected(token.error());
  return RegisterDeviceResponse{*token};
}

RegisterDevice::RegisterDevice(QString timezone, QString appVersion, QString platform) {
  method = HTTPMethod::post;
  path = QStringLiteral("/api/device/register");
  // The members are filled by position: the application version travels as extensionVersion.
  body =
      RegisterDeviceBody{std::move(timezone), std::move(appVersion), std::move(platform)}.toJson();
  requiresAuth = false;
  requiresDevice = false;
  maxResponseBytes = kMaxResponseBytes;
}

DeviceIdentityStore::DeviceIdentityStore(APIClient api, std::shared_ptr<SecureStore> store,
                                         QString platform, QString appVersion,
                                         std::function<QString()> timeZone)
    : api_(std::move(api)),
      store_(std::move(store)),
      platform_(std::move(platform)),
      appVersion_(std::move(appVersion)),
      timeZone_(std::move(timeZone)) {}

std::optional<QString> DeviceIdentityStore::current() const {
  std::lock_guard guard(state_->lock);
  if (state_->registeredToken) return state_->registeredToken;
  // The outer optional says whether the store was asked, the inner one what it held. A store
  // without a token leaves an outer value around an empty inner one, so it is not read again. The
  // lock is held during the read, so simultaneous first callers cause just one.
  if (!state_->storedToken) {
    state_->storedToken.emplace(store_ ? store_->string(SecureStoreKey::deviceToken)
                                       : std::nullopt);
  }
  return *state_->storedToken;
}

QCoro::Task<APIResult<QString>> DeviceIdentityStore::ensure() {
  if (auto known = current()) co_return *known;
  co_return co_await registerDevice();
}

QCoro::Task<APIResult<QString>> DeviceIdentityStore::reregister() {
  co_return co_await registerDevice();
}

QCoro::Task<APIResult<QString>> DeviceIdentityStore::registerDevice() {
  // Everything the answer needs is copied first: nothing of `this` is touched after the await.
  const APIClient api = api_;
  const auto state = state_;
  const auto store = store_;
  const QString timezone = timeZone_ ? timeZone_() : QString();
  // The members are read here while the request is built, before the coroutine can suspend.
  auto answer = co_await api.send(RegisterDevice(timezone, appVersion_, platform_));
  if (!answer) co_return std::unexpected(answer.error());
  {
    // Memory is updated before the store, so current() returns the new token even if saving fails.
    // The lock is released before persist, so a slow store write does not hold up readers.
    std::lock_guard guard(state->lock);
    state->registeredToken = answer->deviceToken;
  }
  persist(store.get(), answer->deviceToken);
  co_return answer->deviceToken;
}

// Tries the write twice at most. Failure is only logged, as the registration itself has succeeded
// and the token remains usable for this run.
void DeviceIdentityStore::persist(SecureStore* store, const QString& token) {
  if (!store) return;
  auto written = store->set(token, SecureStoreKey::deviceToken);
  if (written) return;
  log::error(Log::api(), "device token could not be cached, retrying: %1", written.error().message);
  written = store->set(token, SecureStoreKey::deviceToken);
  if (written) return;
  log::error(Log::api(), "device token is in memory only: %1", written.error().message);
}

}  // namespace quor
