#pragma once

// What the user is told about a failed dictation, and whether the note offers to open the
// system settings.
//
//   note.text = DictationFailureText::text(failure, u"vi"_s, localizer);
//   if (DictationFailureText::opensSettings(failure)) note.action = openSettings;

#include "core/dictation/dictation_failure.h"

#include <QString>
#include <QStringView>

namespace quor {

class Localizer;

namespace DictationFailureText {

inline constexpr QStringView kMicDeniedKey = u"assistant.voice.micDenied";
inline constexpr QStringView kSpeechDeniedKey = u"assistant.voice.speechDenied";
inline constexpr QStringView kBusyKey = u"assistant.voice.busy";
inline constexpr QStringView kNoSpeechKey = u"assistant.voice.noSpeech";
// The same sentence as a live session that lost its network.
inline constexpr QStringView kNetworkKey = u"session.failure.network";
// unavailable and failed share one sentence.
inline constexpr QStringView kFailedKey = u"assistant.voice.failed";

QString key(DictationFailure failure);
// The key's text in an interface language ("en", "vi").
QString text(DictationFailure failure, const QString& language, const Localizer& strings);
// True for the two refused permissions, which the user grants in the system settings.
bool opensSettings(DictationFailure failure);

}  // namespace DictationFailureText
}  // namespace quor
