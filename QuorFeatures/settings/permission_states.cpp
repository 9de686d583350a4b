/*
 * Converts the interface language and the system-audio permission to text and back through small
 * tables, and holds the rules that pick a value. The language choice lives in the user defaults,
 * where apply() writes it and current() reads it; startupLanguage() turns it into a language text
 * and consults the preferred languages only when nothing specific is chosen. The permission rules
 * keep no state: the result depends on the arguments alone, and remembering it is up to the
 * caller.
 */
#include "permission_states.h"

namespace quor {

// These texts are also the stored form, since apply() writes toString(). current() compares with
// "vi" and "en" on its own, so a text changed here must change there as well.
constexpr EnumCase<InterfaceLanguage> kInterfaceLanguageNames[] = {
    {InterfaceLanguage::system, u"system"},
    {InterfaceLanguage::vietnamese, u"vi"},
    {InterfaceLanguage::english, u"en"},
};

QString toString(InterfaceLanguage language) { return enumName(kInterfaceLanguageNames, language); }

template <>
std::optional<InterfaceLanguage> fromString<InterfaceLanguage>(QStringView text) {
  return enumCase(kInterfaceLanguageNames, text);
}

namespace InterfaceLanguages {

InterfaceLanguage current(const UserDefaults& defaults) {
  const std::optional<QByteArray> data = defaults.data(QLatin1String(kKey));
  if (!data) return InterfaceLanguage::system;
  const std::optional<Json> list = json::parse(*data);
  // The order matters: front() is reached only once the value is known to be a list with at least
  // one entry. A list ["en", "vi"] reads as English, and an empty one as no choice.
  if (!list || !list->is_array() || list->empty() || !list->front().is_string()) {
    return InterfaceLanguage::system;
  }
  const QString first = json::toQString(list->front());
  if (first == QLatin1String("vi")) return InterfaceLanguage::vietnamese;
  if (first == QLatin1String("en")) return InterfaceLanguage::english;
  return InterfaceLanguage::system;
}

void apply(InterfaceLanguage language, UserDefaults& defaults) {
  if (language == InterfaceLanguage::system) {
    // With the key gone, current() takes its no-data branch, so "system" itself is not written.
    defaults.remove(QLatin1String(kKey));
  } else {
    defaults.setData(QLatin1String(kKey),
                     json::dump(Json::array({toString(language).toStdString()})));
  }
}

QString startupLanguage(const UserDefaults& defaults, const QStringList& preferredLanguages) {
  switch (current(defaults)) {
    case InterfaceLanguage::vietnamese:
      return QStringLiteral("vi");
    case InterfaceLanguage::english:
      return QStringLiteral("en");
    case InterfaceLanguage::system:
      break;
  }
  // Only the first entry counts: the list vi, en starts in "vi", while fr, vi starts in "en".
  if (!preferredLanguages.isEmpty() &&
      LanguageCode(preferredLanguages.front()) == LanguageCode("vi")) {
    return QStringLiteral("vi");
  }
  return QStringLiteral("en");
}

}  // namespace InterfaceLanguages

constexpr EnumCase<SystemAudioPermission> kSystemAudioPermissions[] = {
    {SystemAudioPermission::unknown, u"unknown"},
    {SystemAudioPermission::granted, u"granted"},
    {SystemAudioPermission::denied, u"denied"},
};

QString toString(SystemAudioPermission permission) {
  return enumName(kSystemAudioPermissions, permission);
}

template <>
std::optional<SystemAudioPermission> fromString<SystemAudioPermission>(QStringView text) {
  return enumCase(kSystemAudioPermissions, text);
}

Json toJson(SystemAudioPermission permission) { return toString(permission).toStdString(); }

// Fails instead of falling back to unknown, so the caller decides what a bad value means. The
// number 3 gives a type mismatch, the text "maybe" a corrupted-data error.
Decoded<SystemAudioPermission> systemAudioPermissionFromJson(const Json& value) {
  if (!value.is_string()) return std::unexpected(json::typeMismatch("permission is not a string"));
  if (auto p = fromString<SystemAudioPermission>(json::toQString(value))) return *p;
  return std::unexpected(json::dataCorrupted("unknown permission " + value.get<std::string>()));
}

namespace SystemAudioPermissions {

SystemAudioPermission next(SystemAudioPermission current, const SessionState& state,
                           AudioSourceKind source, bool heardSystemAudio) {
  // A session on another source says nothing about this permission.
  if (source != AudioSourceKind::systemAudio) return current;
  // Checked before heardSystemAudio, so a permission failure wins even when audio was heard
  // earlier.
  if (state == SessionState{SessionState::Failed{SessionFailure::permission}}) {
    return SystemAudioPermission::denied;
  }
  // Silence proves nothing: without heard audio the earlier state stays, be it granted or denied.
  return heardSystemAudio ? SystemAudioPermission::granted : current;
}

}  // namespace SystemAudioPermissions

namespace MicrophonePermissions {

MicrophonePermission from(CaptureAuthorization status) {
  switch (status) {
    case CaptureAuthorization::authorized:
      return MicrophonePermission::authorized;
    case CaptureAuthorization::notDetermined:
      return MicrophonePermission::notDetermined;
    // Both mean that capture is not available, so they share the result after the switch.
    case CaptureAuthorization::restricted:
    case CaptureAuthorization::denied:
      break;
  }
  return MicrophonePermission::denied;
}

}  // namespace MicrophonePermissions
}  // namespace quor
