#include "core/session/session_types.h"

#include <array>
#include <iterator>

namespace quor {

namespace {

// Case names in declaration order, so that an enumerator's value indexes its name.
template <typename E, size_t N>
QString nameOf(E value, const std::array<QStringView, N>& names) {
  const auto i = static_cast<size_t>(value);
  return i < N ? names[i].toString() : QString();
}

template <typename E, size_t N>
std::optional<E> valueOf(QStringView text, const std::array<QStringView, N>& names) {
  for (size_t i = 0; i < N; ++i) {
    if (names[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

constexpr std::array<QStringView, 3> kPauseReasons{u"user", u"interruption", u"sourceLost"};
constexpr std::array<QStringView, 4> kEndReasons{u"user", u"continuedElsewhere", u"idleTimeout",
                                                 u"signedOut"};
constexpr std::array<QStringView, 10> kSessionFailures{
    u"permission", u"captureFailed",      u"configuration", u"network",     u"serverBusy",
    u"badRequest", u"serviceUnavailable", u"rateLimited",   u"notSignedIn", u"emailNotVerified"};
constexpr std::array<QStringView, 2> kTranslationModes{u"conversation", u"subtitles"};
constexpr std::array<QStringView, 8> kCloseReasons{
    u"finished",          u"network",    u"invalidCredential", u"sessionReplaced",
    u"streamMaxDuration", u"serverBusy", u"badRequest",        u"serviceUnavailable"};
constexpr std::array<QStringView, 2> kControlMessages{u"keepalive", u"finalize"};
constexpr std::array<QStringView, 10> kStateNames{
    u"idle",         u"preparing", u"connecting", u"live",  u"paused",
    u"reconnecting", u"rotating",  u"stopping",   u"ended", u"failed"};
constexpr std::array<QStringView, 5> kCredentialErrors{u"server", u"notSignedIn", u"rateLimited",
                                                       u"emailNotVerified", u"network"};
constexpr std::array<QStringView, 4> kChannelEvents{u"tokens", u"closed", u"finished", u"received"};

constexpr QStringView kEndLogPrefix = u"session_end reason=";

}  // namespace

QString toString(PauseReason reason) { return nameOf(reason, kPauseReasons); }
template <>
std::optional<PauseReason> fromString<PauseReason>(QStringView text) {
  return valueOf<PauseReason>(text, kPauseReasons);
}

QString toString(EndReason reason) { return nameOf(reason, kEndReasons); }
template <>
std::optional<EndReason> fromString<EndReason>(QStringView text) {
  return valueOf<EndReason>(text, kEndReasons);
}

QString toString(SessionFailure failure) { return nameOf(failure, kSessionFailures); }
template <>
std::optional<SessionFailure> fromString<SessionFailure>(QStringView text) {
  return valueOf<SessionFailure>(text, kSessionFailures);
}

QString SessionState::logName() const { return kStateNames[value.index()].toString(); }

std::optional<QString> SessionState::endLogLine() const {
  if (const auto* ended = std::get_if<Ended>(&value))
    return kEndLogPrefix.toString() + toString(ended->reason);
  if (const auto* failed = std::get_if<Failed>(&value)) {
    return kEndLogPrefix.toString() + toString(failed->failure);
  }
  return std::nullopt;
}

QString toString(TranslationMode mode) { return nameOf(mode, kTranslationModes); }
template <>
std::optional<TranslationMode> fromString<TranslationMode>(QStringView text) {
  return valueOf<TranslationMode>(text, kTranslationModes);
}

TranslationMode inferredTranslationMode(const LanguagePair& pair) {
  const auto source = pair.source.code();
  if (!source || *source == pair.target) return TranslationMode::subtitles;
  return TranslationMode::conversation;
}

Json toJson(TranslationMode mode) { return json::string(toString(mode)); }

Decoded<TranslationMode> translationModeFromJson(const Json& value) {
  if (!value.is_string()) {
    return std::unexpected(json::typeMismatch("Expected to decode String but found another type."));
  }
  const QString text = json::toQString(value);
  if (auto mode = fromString<TranslationMode>(text)) return *mode;
  return std::unexpected(json::dataCorrupted(
      "Cannot initialize TranslationMode from invalid String value " + text.toStdString()));
}

QString CredentialError::caseName() const { return kCredentialErrors[value.index()].toString(); }

QString toString(const CredentialError& error) {
  if (const auto* server = std::get_if<CredentialError::Server>(&error.value)) {
    return error.caseName() + u'(' + server->code + u')';
  }
  return error.caseName();
}

QString toString(CloseReason reason) { return nameOf(reason, kCloseReasons); }
template <>
std::optional<CloseReason> fromString<CloseReason>(QStringView text) {
  return valueOf<CloseReason>(text, kCloseReasons);
}

QString toString(ControlMessage message) { return nameOf(message, kControlMessages); }
template <>
std::optional<ControlMessage> fromString<ControlMessage>(QStringView text) {
  return valueOf<ControlMessage>(text, kControlMessages);
}

QString ChannelEvent::caseName() const { return kChannelEvents[value.index()].toString(); }

QString toString(const ChannelError& error) {
  return u"connectFailed("_qs + toString(error.reason) + u')';
}

}  // namespace quor
