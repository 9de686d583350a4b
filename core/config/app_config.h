#pragma once

// The configuration the backend hands to every installation: minimum versions, update links,
// the kill switch, the speech service's settings and the announced languages.

#include "core/json/json.h"
#include "core/session/languages.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <cstdint>
#include <map>
#include <optional>

namespace quor {

struct RealtimeConfig {
  QString model;
  bool enableEndpointDetection = false;
  std::int64_t maxEndpointDelayMs = 0;
  double endpointSensitivity = 0.0;
  std::int64_t endpointLatencyAdjustmentLevel = 0;

  bool operator==(const RealtimeConfig&) const = default;

  static const RealtimeConfig& defaults();

  // The cache form (member names as keys); every member required.
  Json toJson() const;
  static Decoded<RealtimeConfig> fromJson(const Json& value);
};

struct AppConfig {
  struct KillSwitch {
    bool enabled = false;
    std::optional<QString> message;

    bool operator==(const KillSwitch&) const = default;

    Json toJson() const;
    static Decoded<KillSwitch> fromJson(const Json& value);
  };

  std::map<QString, QString> minVersion;
  std::map<QString, QUrl> updateURL;
  KillSwitch killSwitch;
  RealtimeConfig realtime;
  QList<LanguageCode> languages;

  bool operator==(const AppConfig&) const = default;

  // No kill switch, no minimum versions, the default recogniser settings and the whole catalogue.
  static const AppConfig& defaults();

  // True when currentVersion is below the minimum for the platform. Each dot-separated piece
  // counts by its leading number ("2-beta" counts as 2), so a pre-release of a newer version is
  // not sent to update to an older one.
  bool requiresUpdate(const QString& platform, const QString& currentVersion) const;

  // The platform's update link, only when it may be opened: https with a host.
  std::optional<QUrl> secureUpdateURL(const QString& platform) const;

  // The cache form: member names as keys ("minVersion", "updateUrl", "killSwitch", ...).
  Json toJson() const;
  static Decoded<AppConfig> fromJson(const Json& value);
  // The backend's wire form: every object key in snake_case, dictionary keys included.
  Json toWireJson() const;
  static Decoded<AppConfig> fromWireJson(const Json& value);
};

}  // namespace quor
