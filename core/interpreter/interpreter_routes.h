#pragma once

// The vocabulary the interpreter, the capture graph and the settings share about spoken
// translation: which way a translation is read, whether a text is worth reading, how the user's
// output device is classed for echo handling, and how far the original audio is lowered.

#include "core/json/json.h"
#include "core/session/enum_text.h"
#include "core/session/languages.h"

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace quor {

// toMe: the others' speech translated for the user, on the user's own output.
// toThem: the user's speech translated for the others, through the virtual microphone.
enum class InterpreterRoute { toMe, toThem };
inline constexpr std::array<InterpreterRoute, 2> kInterpreterRoutes{InterpreterRoute::toMe,
                                                                    InterpreterRoute::toThem};

// The echo path of the user's output: local devices (speakers, headphones) or anything else.
enum class OutputKind { local, remote };

enum class InterpreterOriginalLevel { reduced, muted };
inline constexpr std::array<InterpreterOriginalLevel, 2> kInterpreterOriginalLevels{
    InterpreterOriginalLevel::reduced, InterpreterOriginalLevel::muted};

QString toString(InterpreterRoute route);
QString toString(OutputKind kind);
QString toString(InterpreterOriginalLevel level);
template <>
std::optional<InterpreterRoute> fromString<InterpreterRoute>(QStringView text);
template <>
std::optional<OutputKind> fromString<OutputKind>(QStringView text);
template <>
std::optional<InterpreterOriginalLevel> fromString<InterpreterOriginalLevel>(QStringView text);

// A user setting, stored as its raw text.
Json toJson(InterpreterOriginalLevel level);
Decoded<InterpreterOriginalLevel> interpreterOriginalLevelFromJson(const Json& value);

inline size_t qHash(InterpreterRoute route, size_t seed = 0) noexcept {
  return ::qHash(static_cast<int>(route), seed);
}
inline size_t qHash(OutputKind kind, size_t seed = 0) noexcept {
  return ::qHash(static_cast<int>(kind), seed);
}
inline size_t qHash(InterpreterOriginalLevel level, size_t seed = 0) noexcept {
  return ::qHash(static_cast<int>(level), seed);
}

namespace InterpreterRouter {
// Which route reads a translation in this language; none when the pair leaves the source to
// detection or translates a language into itself, and for any third language.
std::optional<InterpreterRoute> route(const LanguageCode& translationLanguage,
                                      const LanguagePair& pair);
// Whether the text holds a letter, mark or number; punctuation or blanks alone are not read.
bool isSpeakable(QStringView text);
}  // namespace InterpreterRouter

namespace OutputKindPolicy {
// A platform transport type from its four-character code, the first character highest.
constexpr std::uint32_t fourCharacterCode(const char (&code)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

// The transport types whose sound stays with the user.
inline constexpr std::uint32_t kBuiltIn = fourCharacterCode("bltn");
inline constexpr std::uint32_t kUsb = fourCharacterCode("usb ");
inline constexpr std::uint32_t kBluetooth = fourCharacterCode("blue");
inline constexpr std::uint32_t kBluetoothLE = fourCharacterCode("blea");
inline constexpr std::uint32_t kHdmi = fourCharacterCode("hdmi");
inline constexpr std::uint32_t kDisplayPort = fourCharacterCode("dprt");

// local for the six local transport types; remote for any other and when it could not be read.
OutputKind classify(std::optional<std::uint32_t> transportType);
}  // namespace OutputKindPolicy

}  // namespace quor

template <>
struct std::hash<quor::InterpreterRoute> {
  size_t operator()(quor::InterpreterRoute v) const noexcept { return quor::qHash(v); }
};
template <>
struct std::hash<quor::OutputKind> {
  size_t operator()(quor::OutputKind v) const noexcept { return quor::qHash(v); }
};
template <>
struct std::hash<quor::InterpreterOriginalLevel> {
  size_t operator()(quor::InterpreterOriginalLevel v) const noexcept { return quor::qHash(v); }
};
