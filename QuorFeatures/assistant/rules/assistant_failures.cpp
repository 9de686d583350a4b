/*
 * Sorts errors from the API and the conversation into a few kinds, and picks the localized text
 * and tone for them. An APIError or a rejected ConversationOutcome is reduced by status and code
 * to an AssistantError, then to an AssistantChatFailure, then to a text key. Uploads take a
 * separate path through uploadFailure, whose empty result means the account was refused.
 * AssistantComposerNote::current picks at most one note from what several sources report. Nothing
 * is stored between calls; the language is passed in each time.
 */
#include "QuorFeatures/assistant/rules/assistant_failures.h"

#include "QuorFeatures/dictation/dictation_failure_text.h"
#include "api/endpoints/ai_image.h"
#include "core/localization/localizer.h"

#include <QVariantList>

namespace quor {
namespace {

// Exact and case-sensitive: the backend's codes are upper-case constants.
bool isAccountDeletion(QStringView code) {
  return code == AccountDeletionCode::pending || code == AccountDeletionCode::due;
}

// Shared by API errors and rejected conversations, so both read a status alike. The code matters
// only for 403. A 5xx status ends as unknown here, which is why the chat failures look for it
// before they come this way.
AssistantError byStatus(int status, QStringView code) {
  switch (status) {
    case 401:
      return AssistantError::unauthorized;
    case 403:
      return isAccountDeletion(code) ? AssistantError::accountDeletion
                                     : AssistantError::accountBlocked;
    case 429:
      return AssistantError::throttled;
    default:
      return AssistantError::unknown;
  }
}

bool isServerTrouble(int status) { return status > 499; }

QString lookUp(QStringView key, const QString& language, const Localizer& strings,
               const QVariantList& args = {}) {
  return strings.textIn(language, key.toString(), args);
}

}  // namespace

AssistantError assistantError(const APIError& error) {
  if (const auto* server = error.as<APIError::Server>()) {
    return byStatus(server->status, server->code);
  }
  if (error.as<APIError::AccountDeletion>()) return AssistantError::accountDeletion;
  if (error.as<APIError::Transport>()) return AssistantError::network;
  if (error.as<APIError::Decoding>()) return AssistantError::malformedResponse;
  // What is left, such as APIError::Unauthorized, counts as unauthorized; a case added to APIError
  // would land here too.
  return AssistantError::unauthorized;
}

std::optional<AssistantError> assistantError(const ConversationOutcome& outcome) {
  const auto* rejected = std::get_if<ConversationOutcome::Rejected>(&outcome.value);
  if (!rejected) return std::nullopt;
  // The fallback string lives until byStatus returns, which is long enough for the view on it.
  return byStatus(rejected->status, rejected->code.value_or(QString()));
}

// An empty result stands for an account failure, which the tray hands to its owner instead of
// showing a note. A status not listed, such as 404, counts as network and so leaves the photo open
// to a retry.
std::optional<AssistantImageFailure> uploadFailure(const APIError& error) {
  using F = AssistantImageFailure;
  if (const auto* server = error.as<APIError::Server>()) {
    // The storage upload reports every refusal with this code, whatever its status.
    if (server->code == AIImageUpload::errorCode) return F::network;
    const int status = server->status;
    // Must come before the general server check, which takes in 503 too and would hide the storage
    // outage.
    if (status == 503) {
      return server->code == AssistantErrorCode::imageStorageUnavailable ? F::storageUnavailable
                                                                         : F::network;
    }
    if (status == 429) return F::rateLimited;
    if (isServerTrouble(status)) return F::network;
    if (status == 401 || status == 403) return std::nullopt;
    if (status == 422) return F::invalid;
    return F::network;
  }
  if (error.as<APIError::AccountDeletion>() || error.as<APIError::Unauthorized>()) {
    return std::nullopt;
  }
  return F::network;  // transport and decoding
}

// Empty both for a missing code and for one that is not about photos, so an empty result does not
// mean that the send succeeded.
std::optional<SendRejection> sendRejection(const std::optional<QString>& code) {
  if (!code) return std::nullopt;
  namespace C = AssistantErrorCode;
  if (*code == C::imageExpired || *code == C::imageNotFound || *code == C::imageNotUploaded) {
    return SendRejection::reupload;
  }
  if (*code == C::imageInvalid || *code == C::tooManyImages) return SendRejection::cannotSend;
  return std::nullopt;
}

namespace AssistantImageFailureText {

QString key(AssistantImageFailure failure) {
  switch (failure) {
    case AssistantImageFailure::network:
      return kUploadFailedKey.toString();
    case AssistantImageFailure::rateLimited:
      return kRateLimitedKey.toString();
    case AssistantImageFailure::storageUnavailable:
      return kUnavailableServiceKey.toString();
    case AssistantImageFailure::invalid:
      return kInvalidKey.toString();
    case AssistantImageFailure::cannotSend:
    case AssistantImageFailure::tooMany:
      break;
  }
  // cannotSend and tooMany share this text; a value outside the enum gets it as well.
  return kCannotSendKey.toString();
}

QString text(AssistantImageFailure failure, const QString& language, const Localizer& strings) {
  return strings.textIn(language, key(failure));
}

QString maxPhotos(const QString& language, const Localizer& strings) {
  return lookUp(kMaxPhotosKey, language, strings);
}

}  // namespace AssistantImageFailureText

AssistantChatFailure AssistantChatFailure::from(AssistantError error) {
  switch (error) {
    case AssistantError::unauthorized:
      return signedOut();
    case AssistantError::accountDeletion:
      return accountPending();
    case AssistantError::accountBlocked:
      return accountBlocked();
    case AssistantError::throttled:
      return temporary();
    case AssistantError::network:
      return network();
    case AssistantError::channelUnavailable:
      return channelUnavailable();
    case AssistantError::streamFailed:
      return streamError();
    case AssistantError::timedOut:
      return streamTimeout();
    case AssistantError::malformedResponse:
    case AssistantError::unknown:
      break;
  }
  return unknown();
}

// Server trouble is caught first because byStatus would make it unknown: a rejection with 502
// becomes temporary, one with 404 unknown, and one with 429 also temporary, by way of throttled.
// An outcome that is not a rejection gives unknown.
AssistantChatFailure AssistantChatFailure::from(const ConversationOutcome& outcome) {
  const auto* rejected = std::get_if<ConversationOutcome::Rejected>(&outcome.value);
  if (rejected && isServerTrouble(rejected->status)) return temporary();
  return from(assistantError(outcome).value_or(AssistantError::unknown));
}

// The same order as for outcomes: a Server error with status 500 is temporary and does not reach
// assistantError.
AssistantChatFailure AssistantChatFailure::from(const APIError& error) {
  const auto* server = error.as<APIError::Server>();
  if (server && isServerTrouble(server->status)) return temporary();
  return from(assistantError(error));
}

namespace AssistantChatFailureText {

QString key(const AssistantChatFailure& failure) {
  using C = AssistantChatFailure::Case;
  switch (failure.kind()) {
    case C::image:
      // An image failure without its detail falls back to the cannotSend text.
      return AssistantImageFailureText::key(
          failure.imageFailure().value_or(AssistantImageFailure::cannotSend));
    case C::accountPending:
      return kAccountPendingKey.toString();
    case C::accountBlocked:
      return kAccountBlockedKey.toString();
    case C::signedOut:
      return kSignedOutKey.toString();
    case C::network:
      return kNetworkKey.toString();
    case C::temporary:
      return kTemporaryKey.toString();
    case C::channelUnavailable:
      return kChannelUnavailableKey.toString();
    case C::streamTimeout:
    case C::streamError:
      return kIncompleteKey.toString();
    case C::storeFailed:
      return kStoreFailedKey.toString();
    case C::unknown:
      break;
  }
  return kUnknownKey.toString();
}

QString text(const AssistantChatFailure& failure, const QString& language,
             const Localizer& strings) {
  return strings.textIn(language, key(failure));
}

}  // namespace AssistantChatFailureText

namespace AssistantBubblePhotoText {

// Pending wins over unavailable, and both win over the number. index counts from zero, so index 0
// of 2 is shown as 1, while a single photo gets the plain label.
QString label(bool pending, bool unavailable, qint64 index, qint64 count, const QString& language,
              const Localizer& strings) {
  if (pending) return lookUp(kUploadingKey, language, strings);
  if (unavailable) return lookUp(kUnavailableKey, language, strings);
  if (count < 2) return lookUp(kLabelKey, language, strings);
  return lookUp(kNumberedLabelKey, language, strings, {QVariant::fromValue(index + 1)});
}

}  // namespace AssistantBubblePhotoText

namespace {

// Serves photo failures from the chat and from the tray, so the same failure has the same text and
// tone in both.
AssistantComposerNote imageNote(AssistantImageFailure failure, const QString& language,
                                const Localizer& strings) {
  // A storage outage is the backend's trouble, not the photo's: a warning, not an error.
  const auto tone = failure == AssistantImageFailure::storageUnavailable
                        ? AssistantComposerNoteTone::warn
                        : AssistantComposerNoteTone::error;
  return {AssistantImageFailureText::text(failure, language, strings), tone, std::nullopt};
}

}  // namespace

// The first source that has something to say wins: camera, dictation, a photo failure from the
// chat, the tray's note, then the max hint. If an upload failed while the hint is set, only the
// failure is shown.
std::optional<AssistantComposerNote> AssistantComposerNote::current(const Inputs& inputs,
                                                                    const QString& language,
                                                                    const Localizer& strings) {
  using Tone = AssistantComposerNoteTone;
  if (inputs.cameraDenied) {
    return AssistantComposerNote{lookUp(kCameraDeniedKey, language, strings), Tone::error,
                                 AssistantComposerNoteAction::openSettings};
  }
  if (const auto dictation = inputs.dictationFailure) {
    // Tone and action are chosen apart: the settings action depends on opensSettings alone, not on
    // whether the failure is mild.
    const bool mild =
        *dictation == DictationFailure::micBusy || *dictation == DictationFailure::noSpeech;
    std::optional<AssistantComposerNoteAction> action;
    if (DictationFailureText::opensSettings(*dictation)) {
      action = AssistantComposerNoteAction::openSettings;
    }
    return AssistantComposerNote{DictationFailureText::text(*dictation, language, strings),
                                 mild ? Tone::warn : Tone::error, action};
  }
  // A chat failure that is not about a photo leaves the note to the tray.
  if (inputs.chatFailure) {
    if (const auto photo = inputs.chatFailure->imageFailure()) {
      return imageNote(*photo, language, strings);
    }
  }
  if (inputs.photoNote) return imageNote(*inputs.photoNote, language, strings);
  if (inputs.showsMaxHint) {
    return AssistantComposerNote{AssistantImageFailureText::maxPhotos(language, strings),
                                 Tone::info, std::nullopt};
  }
  return std::nullopt;
}

}  // namespace quor
