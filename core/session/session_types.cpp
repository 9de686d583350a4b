/*
 * Gives the session's enums and variants their text forms, and the translation mode its JSON form
 * as well. Enums go through tables of value and name that serve both directions, toString and
 * fromString. Variants have one direction only: the index of the active alternative picks a name
 * from an array, which ties the arrays to the order of alternatives in the header. Apart from
 * these conversions, inferredTranslationMode derives a mode from a language pair.
 */
#include "core/session/session_types.h"

#include <array>
#include <iterator>

namespace quor {

namespace {

// One table serves both toString and fromString, so the two cannot drift apart. A new enumerator
// needs a row here as well as its declaration.
constexpr EnumCase<PauseReason> kPauseReasons[] = {
    {PauseReason::user, u"user"},
    {PauseReason::interruption, u"interruption"},
    {PauseReason::sourceLost, u"sourceLost"},
};
constexpr EnumCase<EndReason> kEndReasons[] = {
    {EndReason::user, u"user"},
    {EndReason::continuedElsewhere, u"continuedElsewhere"},
    {EndReason::idleTimeout, u"idleTimeout"},
    {EndReason::signedOut, u"signedOut"},
};
constexpr EnumCase<SessionFailure> kSessionFailures[] = {
    {SessionFailure::permission, u"permission"},
    {SessionFailure::captureFailed, u"captureFailed"},
    {SessionFailure::configuration, u"configuration"},
    {SessionFailure::network, u"network"},
    {SessionFailure::serverBusy, u"serverBusy"},
    {SessionFailure::badRequest, u"badRequest"},
    {SessionFailure::serviceUnavailable, u"serviceUnavailable"},
    {SessionFailure::rateLimited, u"rateLimited"},
    {SessionFailure::notSignedIn, u"notSignedIn"},
    {SessionFailure::emailNotVerified, u"emailNotVerified"},
};
// These names are also what toJson writes and translationModeFromJson accepts, so renaming one
// makes values written earlier unreadable.
constexpr EnumCase<TranslationMode> kTranslationModes[] = {
    {TranslationMode::conversation, u"conversation"},
    {TranslationMode::subtitles, u"subtitles"},
};
constexpr EnumCase<CloseReason> kCloseReasons[] = {
    {CloseReason::finished, u"finished"},
    {CloseReason::network, u"network"},
    {CloseReason::invalidCredential, u"invalidCredential"},
    {CloseReason::sessionReplaced, u"sessionReplaced"},
    {CloseReason::streamMaxDuration, u"streamMaxDuration"},
    {CloseReason::serverBusy, u"serverBusy"},
    {CloseReason::badRequest, u"badRequest"},
    {CloseReason::serviceUnavailable, u"serviceUnavailable"},
};
constexpr EnumCase<ControlMessage> kControlMessages[] = {
    {ControlMessage::keepalive, u"keepalive"},
    {ControlMessage::finalize, u"finalize"},
};
// Indexed by SessionState::value.index(): Idle is 0, Reconnecting 5, Failed 9. Reordering only one
// side still compiles but mislabels states, and a new alternative needs an entry at the same
// position because the index is not range-checked.
constexpr std::array<QStringView, 10> kStateNames{
    u"idle",         u"preparing", u"connecting", u"live",  u"paused",
    u"reconnecting", u"rotating",  u"stopping",   u"ended", u"failed"};
// Follows the alternatives of CredentialError::value, from Server at 0 to Network at 4.
constexpr std::array<QStringView, 5> kCredentialErrors{u"server", u"notSignedIn", u"rateLimited",
                                                       u"emailNotVerified", u"network"};
// Follows the alternatives of ChannelEvent::value in the same way, from Tokens at 0 to Received at
// 3.
constexpr std::array<QStringView, 4> kChannelEvents{u"tokens", u"closed", u"finished", u"received"};

constexpr QStringView kEndLogPrefix = u"session_end reason=";

}  // namespace

QString toString(PauseReason reason) { return enumName(kPauseReasons, reason); }
// The enum is named as a template argument because overloads cannot differ in their return type
// alone.
template <>
std::optional<PauseReason> fromString<PauseReason>(QStringView text) {
  return enumCase(kPauseReasons, text);
}

QString toString(EndReason reason) { return enumName(kEndReasons, reason); }
template <>
std::optional<EndReason> fromString<EndReason>(QStringView text) {
  return enumCase(kEndReasons, text);
}

QString toString(SessionFailure failure) { return enumName(kSessionFailures, failure); }
template <>
std::optional<SessionFailure> fromString<SessionFailure>(QStringView text) {
  return enumCase(kSessionFailures, text);
}

QString SessionState::logName() const { return kStateNames[value.index()].toString(); }

std::optional<QString> SessionState::endLogLine() const {
  if (const auto* ended = std::get_if<Ended>(&value))
    return kEndLogPrefix.toString() + toString(ended->reason);
  // A failure uses the same prefix as a normal end: Failed with network gives "session_end
  // reason=network". The two enums share no names, so the reason still tells which state it was.
  if (const auto* failed = std::get_if<Failed>(&value)) {
    return kEndLogPrefix.toString() + toString(failed->failure);
  }
  return std::nullopt;
}

QString toString(TranslationMode mode) { return enumName(kTranslationModes, mode); }
template <>
std::optional<TranslationMode> fromString<TranslationMode>(QStringView text) {
  return enumCase(kTranslationModes, text);
}

TranslationMode inferredTranslationMode(const LanguagePair& pair) {
  const auto source = pair.source.code();
  // An auto source has no code, so it is settled before the comparison dereferences it. Codes are
  // compared by their exact text: raw "en-US" against "en" counts as two languages and gives
  // conversation, while "en" against "en" gives subtitles.
  if (!source || *source == pair.target) return TranslationMode::subtitles;
  return TranslationMode::conversation;
}

Json toJson(TranslationMode mode) { return json::string(toString(mode)); }

Decoded<TranslationMode> translationModeFromJson(const Json& value) {
  if (!value.is_string()) {
    return std::unexpected(json::typeMismatch("Expected to decode String but found another type."));
  }
  const QString text = json::toQString(value);
  // A string that names no mode is reported as corrupted data, with the text quoted, and so stays
  // distinct from the type mismatch for a value that is no string.
  if (auto mode = fromString<TranslationMode>(text)) return *mode;
  return std::unexpected(json::dataCorrupted(
      "Cannot initialize TranslationMode from invalid String value " + text.toStdString()));
}

QString CredentialError::caseName() const { return kCredentialErrors[value.index()].toString(); }

QString toString(const CredentialError& error) {
  if (const auto* server = std::get_if<CredentialError::Server>(&error.value)) {
    // Only Server carries a payload: the code "DECODING" gives "server(DECODING)", while a network
    // error is just "network".
    return error.caseName() + u'(' + server->code + u')';
  }
  return error.caseName();
}

QString toString(CloseReason reason) { return enumName(kCloseReasons, reason); }
template <>
std::optional<CloseReason> fromString<CloseReason>(QStringView text) {
  return enumCase(kCloseReasons, text);
}

QString toString(ControlMessage message) { return enumName(kControlMessages, message); }
template <>
std::optional<ControlMessage> fromString<ControlMessage>(QStringView text) {
  return enumCase(kControlMessages, text);
}

QString ChannelEvent::caseName() const { return kChannelEvents[value.index()].toString(); }

QString toString(const ChannelError& error) {
  // The case name is spelled out because ChannelError holds just a reason, with no variant to
  // index: network gives "connectFailed(network)".
  return u"connectFailed("_qs + toString(error.reason) + u')';
}

}  // namespace quor
