/*
 * Turns a map of build settings into an AppEnvironment value, and reads such a map from JSON bytes
 * or a resource. The environment name, the two service addresses and the plist name are required,
 * and the first one that fails ends the read with nullopt. Links, reverb settings and assistant
 * models fall back to absent or empty, and the two version strings to fixed defaults. The helpers
 * share no state and give no reason for a refusal, so forStartUp answers with the same message
 * whichever key was at fault.
 */
#include "core/config/app_environment.h"

#include "core/text/text.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>

#include <limits>

namespace quor {
namespace {

constexpr char kEnv[] = "QUOR_ENV";
constexpr char kApiBaseUrl[] = "QUOR_API_BASE_URL";
constexpr char kProxyWsUrl[] = "QUOR_PROXY_WS_URL";
constexpr char kFirebasePlist[] = "QUOR_FIREBASE_PLIST";
constexpr char kPrivacyPolicyUrl[] = "QUOR_PRIVACY_POLICY_URL";
constexpr char kShareJoinBaseUrl[] = "QUOR_SHARE_JOIN_BASE_URL";
constexpr char kReverbHost[] = "QUOR_REVERB_HOST";
constexpr char kReverbPort[] = "QUOR_REVERB_PORT";
constexpr char kReverbKey[] = "QUOR_REVERB_KEY";
constexpr char kAssistantModels[] = "QUOR_ASSISTANT_MODELS";
constexpr char kShortVersion[] = "CFBundleShortVersionString";
constexpr char kBuildVersion[] = "CFBundleVersion";

// The stored type is tested because QVariant::toString would also convert numbers and booleans. A
// port written as the JSON number 443 therefore counts as absent, while the string "443" is found.
std::optional<QString> stringValue(const QVariantMap& info, const char* key) {
  const auto it = info.constFind(QString::fromLatin1(key));
  if (it == info.cend() || it->metaType().id() != QMetaType::QString) return std::nullopt;
  return it->toString();
}

// localhost, 127.0.0.0/8 or ::1 (QUrl gives IPv6 hosts compressed and without brackets).
bool isLoopback(const QUrl& url) {
  const QString host = url.host();
  if (host.compare(u"localhost", Qt::CaseInsensitive) == 0 || host == u"::1") return true;
  // Testing just for a leading "127." would let a name such as 127.example.com through, so the
  // host has to split into exactly four pieces.
  const auto parts = QStringView(host).split(u'.');
  if (parts.size() != 4 || parts[0] != u"127") return false;
  for (const auto part : parts) {
    bool ok = false;
    const uint n = part.toUInt(&ok);
    // toUInt accepts a leading plus sign, so the first character is checked to be a digit as well.
    if (!ok || n > 255 || part.isEmpty() || !part[0].isDigit()) return false;
  }
  return true;
}

// A required service address, as written (not trimmed), with its encrypted scheme or, on a
// loopback host, the plain one.
std::optional<QUrl> serviceURL(const QVariantMap& info, const char* key, QStringView secure,
                               QStringView plain) {
  const auto text = stringValue(info, key);
  if (!text || text->isEmpty()) return std::nullopt;
  // Strict mode makes a malformed address invalid, where the default tolerant mode would try to
  // repair it.
  const QUrl url(*text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  const QString scheme = url.scheme();
  if (scheme == secure) return url;
  if (scheme == plain && isLoopback(url)) return url;
  return std::nullopt;
}

std::optional<QUrl> secureLink(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString trimmed = text::trimmedContext(*text);
  if (trimmed.isEmpty()) return std::nullopt;
  const QUrl url(trimmed, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  // QUrl lower-cases the scheme, so the exact check runs on the text.
  const qsizetype colon = trimmed.indexOf(u':');
  if (colon < 0 || QStringView(trimmed).first(colon) != u"https") return std::nullopt;
  if (url.host(QUrl::FullyEncoded).isEmpty()) return std::nullopt;
  return url;
}

std::optional<qint64> decimalInteger(QStringView text) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  // Refuses empty text and a lone sign, which would otherwise come out as 0.
  if (i == text.size()) return std::nullopt;
  // Accumulate towards the negative side, whose range is one larger.
  qint64 value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    const int digit = c - u'0';
    // Checks before multiplying, because signed overflow is undefined. With value at
    // -922337203685477580, the digit 8 gives a bound of -922337203685477580 and is accepted,
    // reaching the minimum exactly; the digit 9 gives -922337203685477579, since division
    // truncates towards zero, and is refused.
    if (value < (std::numeric_limits<qint64>::min() + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    // The minimum has no positive counterpart in 64 bits, so negating it would overflow.
    if (value == std::numeric_limits<qint64>::min()) return std::nullopt;
    value = -value;
  }
  return value;
}

// Judges a whole grapheme by its first code point, so a letter of any script passes together with
// the combining marks attached to it. The grapheme must not be empty, since its first unit is read
// unconditionally.
bool isHostCharacter(QStringView grapheme) {
  if (grapheme == u"." || grapheme == u"-") return true;
  char32_t first = grapheme[0].unicode();
  if (grapheme[0].isHighSurrogate() && grapheme.size() > 1) {
    first = QChar::surrogateToUcs4(grapheme[0], grapheme[1]);
  }
  return text::isLetterOrNumber(first);
}

}  // namespace

std::optional<AppEnvironment> AppEnvironment::fromInfoDictionary(
    const QVariantMap& info, const QString& platform,
    const std::optional<QByteArray>& changelogData) {
  AppEnvironment env;
  const auto name = stringValue(info, kEnv);
  if (!name) return std::nullopt;
  env.name = *name;
  const auto api = serviceURL(info, kApiBaseUrl, u"https", u"http");
  if (!api) return std::nullopt;
  env.apiBaseURL = *api;
  const auto proxy = serviceURL(info, kProxyWsUrl, u"wss", u"ws");
  if (!proxy) return std::nullopt;
  env.proxyWebSocketURL = *proxy;
  const auto firebase = stringValue(info, kFirebasePlist);
  if (!firebase) return std::nullopt;
  env.firebasePlistName = *firebase;
  env.appVersion = stringValue(info, kShortVersion).value_or(QStringLiteral("0.0.0"));
  env.privacyPolicyURL = privacyPolicyURLFrom(stringValue(info, kPrivacyPolicyUrl));
  env.shareJoinBaseURL = shareJoinBaseURLFrom(stringValue(info, kShareJoinBaseUrl));
  env.buildNumber = stringValue(info, kBuildVersion).value_or(QStringLiteral("0"));
  // Unusable reverb settings leave this member empty and do not stop the environment from being
  // built.
  env.reverb = reverbSettingsFrom(info);
  env.assistantModels = assistantModelsFrom(stringValue(info, kAssistantModels));
  env.platform = platform;
  env.changelogData = changelogData;
  return env;
}

// The first occurrence fixes a model's place: "b, a,,b" gives b, then a. The comparison is
// case-sensitive, and absent text gives an empty list.
QStringList AppEnvironment::assistantModelsFrom(const std::optional<QString>& text) {
  QStringList models;
  if (!text) return models;
  for (const QString& piece : text->split(u',')) {
    const QString model = text::trimmedContext(piece);
    if (!model.isEmpty() && !models.contains(model)) models.push_back(model);
  }
  return models;
}

std::expected<AppEnvironment, QString> AppEnvironment::forStartUp(
    const QVariantMap& info, const QString& platform,
    const std::optional<QByteArray>& changelogData) {
  if (auto env = fromInfoDictionary(info, platform, changelogData)) return *std::move(env);
  return std::unexpected(QString::fromLatin1(kInfoDictionaryMissingKeys));
}

std::optional<QUrl> AppEnvironment::privacyPolicyURLFrom(const std::optional<QString>& text) {
  return secureLink(text);
}

std::optional<QUrl> AppEnvironment::shareJoinBaseURLFrom(const std::optional<QString>& text) {
  return secureLink(text);
}

std::optional<ReverbSettings> AppEnvironment::reverbSettingsFrom(const QVariantMap& info) {
  const auto hostText = stringValue(info, kReverbHost);
  if (!hostText) return std::nullopt;
  const QString host = text::trimmedContext(*hostText);
  if (host.isEmpty()) return std::nullopt;
  for (const QStringView g : text::graphemes(host)) {
    if (!isHostCharacter(g)) return std::nullopt;
  }

  const auto portText = stringValue(info, kReverbPort);
  if (!portText) return std::nullopt;
  const auto port = decimalInteger(text::trimmedContext(*portText));
  // The accepted range is 1 to 65535, which also makes the later cast to int lossless.
  if (!port || *port <= 0 || *port >= 65536) return std::nullopt;

  const auto keyText = stringValue(info, kReverbKey);
  if (!keyText) return std::nullopt;
  const QString key = text::trimmedContext(*keyText);
  if (key.isEmpty()) return std::nullopt;
  // The key is held to ASCII letters and digits, a narrower rule than the host's, which admits
  // letters of other scripts.
  for (const QChar c : key) {
    const char16_t u = c.unicode();
    const bool ascii =
        (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
    if (!ascii) return std::nullopt;
  }
  return ReverbSettings{host, static_cast<int>(*port), key};
}

// A parse error and a top-level value that is not an object both give an empty map, which
// fromInfoDictionary then refuses at its first required key.
QVariantMap infoDictionaryFromJson(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return {};
  return doc.object().toVariantMap();
}

QVariantMap loadInfoDictionary(const QString& resource) {
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return infoDictionaryFromJson(file.readAll());
}

namespace AppLinks {
// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const QUrl& website() {
  static const QUrl url(QString::fromUtf8(QUOR_WEBSITE_URL));
  return url;
}
}  // namespace AppLinks

}  // namespace quor
