/*
 * Converts the interpreter's enums to and from text and decides the route of a translation,
 * whether a text can be spoken, and the class of an output device. Each enum has one table that
 * serves both toString and fromString, so the two directions stay in step. The JSON functions for
 * the original level go through the same table. Nothing here keeps state between calls.
 */
#include "core/interpreter/interpreter_routes.h"

#include "core/text/text.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace quor {

constexpr EnumCase<InterpreterRoute> kInterpreterRouteNames[] = {
    {InterpreterRoute::toMe, u"toMe"},
    {InterpreterRoute::toThem, u"toThem"},
};

QString toString(InterpreterRoute route) { return enumName(kInterpreterRouteNames, route); }

constexpr EnumCase<OutputKind> kOutputKinds[] = {
    {OutputKind::local, u"local"},
    {OutputKind::remote, u"remote"},
};

QString toString(OutputKind kind) { return enumName(kOutputKinds, kind); }

constexpr EnumCase<InterpreterOriginalLevel> kOriginalLevels[] = {
    {InterpreterOriginalLevel::reduced, u"reduced"},
    {InterpreterOriginalLevel::muted, u"muted"},
};

QString toString(InterpreterOriginalLevel level) { return enumName(kOriginalLevels, level); }

template <>
std::optional<InterpreterRoute> fromString<InterpreterRoute>(QStringView text) {
  return enumCase(kInterpreterRouteNames, text);
}

template <>
std::optional<OutputKind> fromString<OutputKind>(QStringView text) {
  return enumCase(kOutputKinds, text);
}

template <>
std::optional<InterpreterOriginalLevel> fromString<InterpreterOriginalLevel>(QStringView text) {
  return enumCase(kOriginalLevels, text);
}

Json toJson(InterpreterOriginalLevel level) { return json::string(toString(level)); }

Decoded<InterpreterOriginalLevel> interpreterOriginalLevelFromJson(const Json& value) {
  if (!value.is_string()) return std::unexpected(json::typeMismatch("expected a string"));
  const QString raw = json::toQString(value);
  // An unknown word is reported as corrupted data, apart from the type mismatch above for a value
  // that is no string.
  if (auto level = fromString<InterpreterOriginalLevel>(raw)) return *level;
  return std::unexpected(json::dataCorrupted("cannot initialize InterpreterOriginalLevel from \"" +
                                             raw.toStdString() + "\""));
}

namespace InterpreterRouter {

std::optional<InterpreterRoute> route(const LanguageCode& translationLanguage,
                                      const LanguagePair& pair) {
  const auto source = pair.source.code();
  if (!source) return std::nullopt;
  // Has to precede the comparisons below: with equal languages the first would match and send the
  // translation toMe.
  if (*source == pair.target) return std::nullopt;
  // For a pair from German to English, an English translation goes toMe, a German one toThem and a
  // French one nowhere.
  if (translationLanguage == pair.target) return InterpreterRoute::toMe;
  if (translationLanguage == *source) return InterpreterRoute::toThem;
  return std::nullopt;
}

bool isSpeakable(QStringView text) {
  bool found = false;
  text::forEachScalar(text, [&found](char32_t c) {
    // The mask has the single bit of the character's general category, so one AND covers every
    // kind of letter, mark and number. "42?" is speakable, "?!" is not.
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    if (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) found = true;
  });
  return found;
}

}  // namespace InterpreterRouter

namespace OutputKindPolicy {

OutputKind classify(std::optional<std::uint32_t> transportType) {
  static constexpr std::array<std::uint32_t, 6> local{kBuiltIn,     kUsb,  kBluetooth,
                                                      kBluetoothLE, kHdmi, kDisplayPort};
  // A missing transport type falls through to remote, the class for which EchoGate can block the
  // microphone; for local it lets every block pass.
  if (transportType && std::find(local.begin(), local.end(), *transportType) != local.end()) {
    return OutputKind::local;
  }
  return OutputKind::remote;
}

}  // namespace OutputKindPolicy

}  // namespace quor
