/*
 * Converts the app's settings to and from JSON and answers two questions from them: whether a
 * version is too old for its platform, and which update link may be offered. Decoding goes from
 * fromWireJson through a key renaming into fromJson, which passes nested values to the decoders of
 * their own types and stops at the first error, so a caller gets a complete configuration or none.
 * The member names below are shared by both directions and by the error texts.
 */
#include "core/config/app_config.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace quor {
namespace {

constexpr std::string_view kMinVersion = "minVersion";
constexpr std::string_view kUpdateUrl = "updateUrl";
constexpr std::string_view kKillSwitch = "killSwitch";
constexpr std::string_view kRealtime = "realtime";
constexpr std::string_view kLanguages = "languages";

std::string key(std::string_view k) { return std::string(k); }

// Prefixes the description with the member it came from and leaves the rest of the error alone, so
// a failure inside realtime reads member "realtime": followed by its own text.
DecodeError inMember(std::string_view name, DecodeError e) {
  e.description = "member \"" + std::string(name) + "\": " + e.description;
  return e;
}

// A null member is reported as missing, not as a wrong type. The type must match exactly, which
// suits the objects and arrays asked for here; the library splits numbers into several types. The
// result points into `object` and must not outlive it.
Decoded<const Json*> requireMember(const Json& object, std::string_view name, Json::value_t type,
                                   const char* what) {
  if (auto checked = json::requireObject(object); !checked) return std::unexpected(checked.error());
  const Json* v = json::member(object, name);
  if (!v || v->is_null()) return std::unexpected(json::keyNotFound(name));
  if (v->type() != type) {
    return std::unexpected(
        json::typeMismatch("member \"" + std::string(name) + "\" is not " + what));
  }
  return v;
}

// The number a version piece counts as: its leading optional sign and decimal digits; a piece
// without them, or beyond 64 bits, counts as 0.
std::int64_t pieceNumber(QStringView piece) {
  qsizetype i = 0;
  bool negative = false;
  if (i < piece.size() && (piece[i] == u'+' || piece[i] == u'-')) {
    negative = piece[i] == u'-';
    ++i;
  }
  std::int64_t value = 0;  // accumulated towards the negative side, whose range is larger
  bool anyDigit = false;
  // "12beta" goes 0, -1, -12, stops at the b and ends as 12.
  for (; i < piece.size(); ++i) {
    const char16_t c = piece[i].unicode();
    if (c < u'0' || c > u'9') break;
    const int digit = c - u'0';
    // Tests before multiplying, as signed overflow is undefined. The division truncates towards
    // zero, so at -922337203685477580 a further 8 still fits and gives the minimum, while a 9
    // returns 0.
    if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return 0;
    value = value * 10 - digit;
    anyDigit = true;
  }
  if (!anyDigit) return 0;
  if (negative) return value;
  // The minimum has no positive counterpart in 64 bits, so 9223372036854775808 counts as 0, while
  // the same digits after a minus are kept.
  if (value == std::numeric_limits<std::int64_t>::min()) return 0;
  return -value;
}

// Empty pieces vanish and do not count as 0: "1..2" gives 1 and 2, and an empty text gives no
// numbers.
std::vector<std::int64_t> versionNumbers(const QString& text) {
  std::vector<std::int64_t> out;
  for (const auto piece : QStringView(text).split(u'.', Qt::SkipEmptyParts)) {
    out.push_back(pieceNumber(piece));
  }
  return out;
}

}  // namespace

const RealtimeConfig& RealtimeConfig::defaults() {
  // Built on the first call and shared from then on. The values are positional and must follow the
  // order of the struct's members.
  static const RealtimeConfig config{QStringLiteral("stt-rt-v6"), true, 800, 0.0, 0};
  return config;
}

Json RealtimeConfig::toJson() const {
  return Json{{"model", json::string(model)},
              {"enableEndpointDetection", enableEndpointDetection},
              {"maxEndpointDelayMs", maxEndpointDelayMs},
              {"endpointSensitivity", endpointSensitivity},
              {"endpointLatencyAdjustmentLevel", endpointLatencyAdjustmentLevel}};
}

Decoded<RealtimeConfig> RealtimeConfig::fromJson(const Json& value) {
  if (!value.is_object())
    return std::unexpected(json::typeMismatch("realtime: expected an object"));
  // The first field that fails ends the decoding; nothing is filled in from defaults().
  RealtimeConfig c;
  auto model = json::requireString(value, "model");
  if (!model) return std::unexpected(model.error());
  c.model = *model;
  auto detection = json::requireBool(value, "enableEndpointDetection");
  if (!detection) return std::unexpected(detection.error());
  c.enableEndpointDetection = *detection;
  auto delay = json::requireNumber<std::int64_t>(value, "maxEndpointDelayMs");
  if (!delay) return std::unexpected(delay.error());
  c.maxEndpointDelayMs = *delay;
  auto sensitivity = json::requireNumber<double>(value, "endpointSensitivity");
  if (!sensitivity) return std::unexpected(sensitivity.error());
  c.endpointSensitivity = *sensitivity;
  auto level = json::requireNumber<std::int64_t>(value, "endpointLatencyAdjustmentLevel");
  if (!level) return std::unexpected(level.error());
  c.endpointLatencyAdjustmentLevel = *level;
  return c;
}

Json AppConfig::KillSwitch::toJson() const {
  Json out{{"enabled", enabled}};
  // An absent message is left out, not written as null.
  if (message) out["message"] = json::string(*message);
  return out;
}

Decoded<AppConfig::KillSwitch> AppConfig::KillSwitch::fromJson(const Json& value) {
  if (!value.is_object()) {
    return std::unexpected(json::typeMismatch("killSwitch: expected an object"));
  }
  KillSwitch k;
  auto enabled = json::requireBool(value, "enabled");
  if (!enabled) return std::unexpected(enabled.error());
  k.enabled = *enabled;
  auto message = json::optionalString(value, "message");
  if (!message) return std::unexpected(message.error());
  k.message = *message;
  return k;
}

const AppConfig& AppConfig::defaults() {
  static const AppConfig config{
      {}, {}, KillSwitch{}, RealtimeConfig::defaults(), LanguageCatalog::soniox()};
  return config;
}

bool AppConfig::requiresUpdate(const QString& platform, const QString& currentVersion) const {
  const auto it = minVersion.find(platform);
  if (it == minVersion.end()) return false;
  const auto minimum = versionNumbers(it->second);
  const auto current = versionNumbers(currentVersion);
  const std::size_t n = std::max(minimum.size(), current.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Missing pieces count as 0, so 1.2 equals 1.2.0. The first difference decides: a minimum of
    // 2.1 against 2.0.9 compares 2 with 2, then 1 with 0, and requires the update. Pieces are
    // compared as numbers, so 1.10 is newer than 1.9.
    const std::int64_t m = i < minimum.size() ? minimum[i] : 0;
    const std::int64_t c = i < current.size() ? current[i] : 0;
    if (m != c) return c < m;
  }
  return false;
}

std::optional<QUrl> AppConfig::secureUpdateURL(const QString& platform) const {
  const auto it = updateURL.find(platform);
  if (it == updateURL.end()) return std::nullopt;
  const QUrl& url = it->second;
  // Checked here and not while decoding: a valid http link decodes and is written by toJson(), but
  // is not returned from here.
  if (url.scheme() != u"https" || url.host().isEmpty()) return std::nullopt;
  return url;
}

Json AppConfig::toJson() const {
  Json versions = Json::object();
  for (const auto& [platform, version] : minVersion) {
    versions[platform.toStdString()] = json::string(version);
  }
  Json links = Json::object();
  for (const auto& [platform, url] : updateURL) {
    // Fully encoded, to suit the strict parsing in fromJson().
    links[platform.toStdString()] = json::string(url.toString(QUrl::FullyEncoded));
  }
  Json codes = Json::array();
  for (const auto& code : languages) codes.push_back(code.toJson());
  return Json{{key(kMinVersion), std::move(versions)},
              {key(kUpdateUrl), std::move(links)},
              {key(kKillSwitch), killSwitch.toJson()},
              {key(kRealtime), realtime.toJson()},
              {key(kLanguages), std::move(codes)}};
}

Decoded<AppConfig> AppConfig::fromJson(const Json& value) {
  AppConfig config;

  auto versions = requireMember(value, kMinVersion, Json::value_t::object, "an object");
  if (!versions) return std::unexpected(versions.error());
  for (const auto& [platform, version] : (*versions)->items()) {
    if (!version.is_string()) {
      return std::unexpected(
          inMember(kMinVersion, json::typeMismatch("a version is not a string")));
    }
    config.minVersion[QString::fromStdString(platform)] = json::toQString(version);
  }

  auto links = requireMember(value, kUpdateUrl, Json::value_t::object, "an object");
  if (!links) return std::unexpected(links.error());
  for (const auto& [platform, link] : (*links)->items()) {
    if (!link.is_string()) {
      return std::unexpected(inMember(kUpdateUrl, json::typeMismatch("a link is not a string")));
    }
    // Strict mode refuses malformed text that the default mode would try to repair. An empty link
    // is invalid too, and one such link fails the whole configuration.
    const QUrl url(json::toQString(link), QUrl::StrictMode);
    if (!url.isValid()) {
      return std::unexpected(inMember(kUpdateUrl, json::dataCorrupted("invalid URL")));
    }
    config.updateURL[QString::fromStdString(platform)] = url;
  }

  auto kill = requireMember(value, kKillSwitch, Json::value_t::object, "an object");
  if (!kill) return std::unexpected(kill.error());
  auto killSwitch = KillSwitch::fromJson(**kill);
  if (!killSwitch) return std::unexpected(inMember(kKillSwitch, killSwitch.error()));
  config.killSwitch = *killSwitch;

  auto rt = requireMember(value, kRealtime, Json::value_t::object, "an object");
  if (!rt) return std::unexpected(rt.error());
  auto realtime = RealtimeConfig::fromJson(**rt);
  if (!realtime) return std::unexpected(inMember(kRealtime, realtime.error()));
  config.realtime = *realtime;

  auto codes = requireMember(value, kLanguages, Json::value_t::array, "an array");
  if (!codes) return std::unexpected(codes.error());
  // The array's order is kept, and one code that cannot be read fails the whole configuration
  // instead of being skipped.
  for (const auto& code : **codes) {
    auto language = LanguageCode::fromJson(code);
    if (!language) return std::unexpected(inMember(kLanguages, language.error()));
    config.languages.append(*language);
  }
  return config;
}

Json AppConfig::toWireJson() const { return json::withSnakeCaseKeys(toJson()); }

// Keys are renamed before decoding, so errors name the members in camelCase even when the wire
// spelling differs.
Decoded<AppConfig> AppConfig::fromWireJson(const Json& value) {
  return fromJson(json::withCamelCaseKeys(value));
}

}  // namespace quor
