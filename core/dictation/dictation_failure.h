#pragma once

// Why a dictation run failed. A dictation source's stream ends with one of these; the dictation
// model keeps the last one to show it in the composer's note.

namespace quor {

enum class DictationFailure {
  // The microphone permission was refused, or the speech service lacked a permission.
  micDenied,
  // Speech recognition is not authorised for the application.
  speechDenied,
  // A running live translation session holds the microphone.
  micBusy,
  // Nothing was heard.
  noSpeech,
  // No on-device recogniser exists for the language, or it is not available now.
  unavailable,
  // The speech service's session was lost.
  network,
  failed,
};

}  // namespace quor
