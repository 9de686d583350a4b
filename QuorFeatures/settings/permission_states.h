#pragma once

// The interface language chosen for the next launch, and the last known states of the
// system-audio and microphone permissions.

#include "core/defaults/user_defaults.h"
#include "core/json/json.h"
#include "core/session/audio_source.h"
#include "core/session/enum_text.h"
#include "core/session/languages.h"
#include "core/session/session_types.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

namespace quor {

enum class InterfaceLanguage { system, vietnamese, english };
inline constexpr std::array<InterfaceLanguage, 3> kInterfaceLanguages{
    InterfaceLanguage::system, InterfaceLanguage::vietnamese, InterfaceLanguage::english};
QString toString(InterfaceLanguage language);
template <>
std::optional<InterfaceLanguage> fromString<InterfaceLanguage>(QStringView text);

namespace InterfaceLanguages {
// The application's own setting that takes the place of the system's language override: a JSON
// list of language texts, of which the first decides.
inline constexpr auto kKey = "interfaceLanguages";

// The choice stored in `defaults`; anything unreadable is `system`.
InterfaceLanguage current(const UserDefaults& defaults);
// Stores the choice for the next launch; `system` removes the override, other keys stay.
void apply(InterfaceLanguage language, UserDefaults& defaults);
// The interface language to start with: the stored choice, else "vi" when the user's first
// preferred language is Vietnamese, else "en".
QString startupLanguage(const UserDefaults& defaults, const QStringList& preferredLanguages);
}  // namespace InterfaceLanguages

enum class SystemAudioPermission { unknown, granted, denied };
QString toString(SystemAudioPermission permission);
template <>
std::optional<SystemAudioPermission> fromString<SystemAudioPermission>(QStringView text);
Json toJson(SystemAudioPermission permission);
Decoded<SystemAudioPermission> systemAudioPermissionFromJson(const Json& value);

namespace SystemAudioPermissions {
// The permission to remember after a session's state changed: a permission failure of a
// system-audio session denies it, hearing system audio grants it.
SystemAudioPermission next(SystemAudioPermission current, const SessionState& state,
                           AudioSourceKind source, bool heardSystemAudio);
}  // namespace SystemAudioPermissions

// What the platform reports for capture access.
enum class CaptureAuthorization { notDetermined, restricted, denied, authorized };

enum class MicrophonePermission { authorized, denied, notDetermined };
namespace MicrophonePermissions {
MicrophonePermission from(CaptureAuthorization status);
}

}  // namespace quor
