#pragma once

// The remote app configuration with its last good copy cached, so that a start without network
// still has one. It never fails: whoever asks gets a configuration.

#include "api/api_client.h"
#include "core/config/app_config.h"
#include "core/defaults/user_defaults.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace quor {

inline constexpr char kAppConfigSuite[] = "io.quortech.translate.appconfig";
inline constexpr char kAppConfigKey[] = "appConfig.v1";

// Used from its owner's thread.
class AppConfigService {
 public:
  AppConfigService(APIClient api, std::shared_ptr<UserDefaults> defaults, QString key);

  // The cached copy, or the defaults.
  AppConfig current() const;
  // Asks the backend; caches and returns a good answer, otherwise returns current(). An answer
  // that arrives after a later refresh has already stored one is not cached over it.
  QCoro::Task<AppConfig> refresh();

 private:
  struct Shared {
    std::shared_ptr<UserDefaults> defaults;
    QString key;
    std::uint64_t started = 0;
    std::uint64_t storedFrom = 0;
  };
  static AppConfig currentIn(const Shared& shared);
  static void store(Shared& shared, const AppConfig& config);

  APIClient api_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace quor
