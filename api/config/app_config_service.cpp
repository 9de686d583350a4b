/*
 * Answers with the cached configuration, or the built-in defaults, and refreshes it from the
 * backend. The state sits in a shared block that a running refresh holds as well, so a refresh can
 * finish after the service is destroyed. Numbered tickets settle which of several overlapping
 * answers counts.
 */
#include "api/config/app_config_service.h"

#include "api/endpoints/account_endpoints.h"
#include "core/log/log.h"

namespace quor {

AppConfigService::AppConfigService(APIClient api, std::shared_ptr<UserDefaults> defaults,
                                   QString key)
    : api_(std::move(api)), shared_(std::make_shared<Shared>()) {
  shared_->defaults = std::move(defaults);
  shared_->key = std::move(key);
}

AppConfig AppConfigService::current() const { return currentIn(*shared_); }

AppConfig AppConfigService::currentIn(const Shared& shared) {
  // No defaults object and no cached bytes are treated alike and are not logged; only bytes that
  // fail to parse or decode are.
  const auto bytes = shared.defaults ? shared.defaults->data(shared.key) : std::nullopt;
  if (!bytes) return AppConfig::defaults();
  const auto parsed = json::parse(*bytes);
  if (!parsed) {
    log::error(Log::api(), "cached app config is unreadable: %1",
               QStringLiteral("The given data was not valid JSON."));
    return AppConfig::defaults();
  }
  auto decoded = AppConfig::fromJson(*parsed);
  if (!decoded) {
    log::error(Log::api(), "cached app config is unreadable: %1",
               QString::fromStdString(decoded.error().description));
    return AppConfig::defaults();
  }
  return std::move(*decoded);
}

void AppConfigService::store(Shared& shared, const AppConfig& config) {
  if (!shared.defaults) return;
  if (const DefaultsWrite written =
          shared.defaults->setData(shared.key, json::dump(config.toJson()));
      !written) {
    log::error(Log::api(), "app config could not be cached: %1", pub(written.error()));
  }
}

QCoro::Task<AppConfig> AppConfigService::refresh() {
  // Client and state are copied into the coroutine frame, because the service may be gone once the
  // await resumes.
  const APIClient api = api_;
  const auto shared = shared_;
  const std::uint64_t ticket = ++shared->started;
  auto answer = co_await api.send(GetAppConfig());
  if (!answer) {
    log::error(Log::api(), "app config refresh failed: %1", toString(answer.error()));
    co_return currentIn(*shared);
  }
  // Example: refreshes 1 and 2 overlap and 2 answers first, setting storedFrom to 2; answer 1 then
  // finds 1 < 2 and is dropped. A failed refresh leaves storedFrom alone, so an older good answer
  // still counts.
  if (ticket < shared->storedFrom) {
    // A refresh that began later has already cached its answer; it is the newer one.
    co_return currentIn(*shared);
  }
  shared->storedFrom = ticket;
  store(*shared, *answer);
  co_return std::move(*answer);
}

}  // namespace quor
