/*
 * Maps a dictation failure to a localization key, looks that key up in the requested language, and
 * tells which failures lead to the system settings.
 */
#include "QuorFeatures/dictation/dictation_failure_text.h"

#include "core/localization/localizer.h"

namespace quor::DictationFailureText {

QString key(DictationFailure failure) {
  switch (failure) {
    case DictationFailure::micDenied:
      return kMicDeniedKey.toString();
    case DictationFailure::speechDenied:
      return kSpeechDeniedKey.toString();
    case DictationFailure::micBusy:
      return kBusyKey.toString();
    case DictationFailure::noSpeech:
      return kNoSpeechKey.toString();
    case DictationFailure::network:
      return kNetworkKey.toString();
    // These cases leave the switch instead of returning, so a value outside the enumerators gets
    // the same general sentence as they do.
    case DictationFailure::unavailable:
    case DictationFailure::failed:
      break;
  }
  return kFailedKey.toString();
}

QString text(DictationFailure failure, const QString& language, const Localizer& strings) {
  return strings.textIn(language, key(failure));
}

bool opensSettings(DictationFailure failure) {
  return failure == DictationFailure::micDenied || failure == DictationFailure::speechDenied;
}

}  // namespace quor::DictationFailureText
