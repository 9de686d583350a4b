#pragma once

// The fixed configuration of one build, read once at start-up from the info dictionary that the
// build generates (see app_environment.cmake) and then handed around by value.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>
#include <QVariantMap>

#include <expected>
#include <optional>

namespace quor {

// The Pusher-protocol server that carries the assistant's replies.
struct ReverbSettings {
  QString host;
  int port = 0;
  QString key;

  bool operator==(const ReverbSettings&) const = default;
};

// What the application says when it refuses to start without its build configuration.
inline constexpr char kInfoDictionaryMissingKeys[] =
    "Info.plist is missing the QUOR_* keys this build needs";

struct AppEnvironment {
  QString name;
  QUrl apiBaseURL;
  QUrl proxyWebSocketURL;
  QString firebasePlistName;
  QString platform;
  QString appVersion;
  std::optional<QUrl> privacyPolicyURL;
  std::optional<QUrl> shareJoinBaseURL;
  QString buildNumber;
  std::optional<ReverbSettings> reverb;
  std::optional<QByteArray> changelogData;
  // The assistant models offered, in order (the first is the one used until the user picks).
  QStringList assistantModels;

  bool operator==(const AppEnvironment&) const = default;

  // None when a required key is missing or unusable. Only string values count as present. The
  // backend address must be https and the speech proxy's wss (http and ws for loopback hosts
  // only), since tokens, tickets and audio travel over them.
  static std::optional<AppEnvironment> fromInfoDictionary(
      const QVariantMap& info, const QString& platform,
      const std::optional<QByteArray>& changelogData);

  // The start-up rule: the environment, or the message with which the application refuses to
  // start (kInfoDictionaryMissingKeys).
  static std::expected<AppEnvironment, QString> forStartUp(
      const QVariantMap& info, const QString& platform,
      const std::optional<QByteArray>& changelogData);

  // The secure-link rule: trimmed, parsed, scheme exactly "https", a non-empty host.
  static std::optional<QUrl> privacyPolicyURLFrom(const std::optional<QString>& text);
  static std::optional<QUrl> shareJoinBaseURLFrom(const std::optional<QString>& text);
  // "QUOR_ASSISTANT_MODELS": identifiers separated by commas, each trimmed; empty ones and
  // repeats dropped.
  static QStringList assistantModelsFrom(const std::optional<QString>& text);
  // All three reverb keys valid, or none.
  static std::optional<ReverbSettings> reverbSettingsFrom(const QVariantMap& info);
};

// Where the generated info dictionary lives among the application's resources.
inline constexpr char kInfoDictionaryResource[] = ":/quor/Info.json";

// The info dictionary of the running application: the JSON object of the resource, with its
// value types kept; empty when the resource is missing or is not a JSON object.
QVariantMap loadInfoDictionary(
    const QString& resource = QString::fromLatin1(kInfoDictionaryResource));
// The same, from JSON bytes.
QVariantMap infoDictionaryFromJson(const QByteArray& json);

namespace AppLinks {
// The service's public web site.
const QUrl& website();
}  // namespace AppLinks

}  // namespace quor
