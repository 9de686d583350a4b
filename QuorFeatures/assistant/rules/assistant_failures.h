#pragma once

// The assistant's failure vocabulary: how a failed backend call, a refused question or a failed
// photo upload is classified, the one failure a turn ends in, and the sentences shown for them.
// Everything here is a pure function of its arguments; any thread may call it.
//
//   if (auto reason = uploadFailure(error)) photo.state = Failed{*reason};
//   else onAccountFailure(error);  // the account is no longer accepted
//
//   lastFailure = AssistantChatFailure::from(outcome);
//   banner = AssistantChatFailureText::text(*lastFailure, u"vi"_s, localizer);

#include "api/api_error.h"
#include "api/endpoints/conversation.h"
#include "core/assistant/assistant_types.h"
#include "core/dictation/dictation_failure.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace quor {

class Localizer;

// Error codes of the assistant's backend that these rules test; compared exactly.
namespace AssistantErrorCode {
inline constexpr QStringView imageStorageUnavailable = u"IMAGE_STORAGE_UNAVAILABLE";
inline constexpr QStringView imageExpired = u"IMAGE_EXPIRED";
inline constexpr QStringView imageNotFound = u"IMAGE_NOT_FOUND";
inline constexpr QStringView imageNotUploaded = u"IMAGE_NOT_UPLOADED";
inline constexpr QStringView imageInvalid = u"IMAGE_INVALID";
inline constexpr QStringView tooManyImages = u"TOO_MANY_IMAGES";
}  // namespace AssistantErrorCode

// A failed backend call as an assistant error. The status decides before the code: 401, 403
// (account deletion or blocked) and 429 have their own cases, every other status is unknown.
AssistantError assistantError(const APIError& error);
// A refused question by the same rules; none for an accepted one.
std::optional<AssistantError> assistantError(const ConversationOutcome& outcome);

// Why one photo cannot be used.
enum class AssistantImageFailure {
  network,
  rateLimited,
  storageUnavailable,
  invalid,
  cannotSend,
  // Nothing here produces it; it shows the cannotSend sentence.
  tooMany,
};

// The reason of a failed slot request or upload; none when the account is no longer accepted
// (401, 403, account deletion, signed out), in which case the caller keeps the error itself.
std::optional<AssistantImageFailure> uploadFailure(const APIError& error);

// The backend's verdict on the photos of a question it refused with status 422.
enum class SendRejection {
  // A photo the question names is gone from the backend: upload it again.
  reupload,
  cannotSend,
};

// None for no code or a code that does not concern photos.
std::optional<SendRejection> sendRejection(const std::optional<QString>& code);

namespace AssistantImageFailureText {
inline constexpr QStringView kUploadFailedKey = u"assistant.photo.uploadFailed";
inline constexpr QStringView kRateLimitedKey = u"assistant.photo.rateLimited";
inline constexpr QStringView kUnavailableServiceKey = u"assistant.photo.unavailableService";
inline constexpr QStringView kInvalidKey = u"assistant.photo.invalid";
inline constexpr QStringView kCannotSendKey = u"assistant.photo.cannotSend";
inline constexpr QStringView kMaxPhotosKey = u"assistant.photo.max";

QString key(AssistantImageFailure failure);
// `language` is an interface language ("en", "vi"), here and in every text below.
QString text(AssistantImageFailure failure, const QString& language, const Localizer& strings);
// The hint that a question takes at most two photos.
QString maxPhotos(const QString& language, const Localizer& strings);
}  // namespace AssistantImageFailureText

// The one failure the chat keeps for the conversation in front of the user. Only `image`
// carries a value, the photo's reason; two failures are equal when case and reason are.
class AssistantChatFailure {
 public:
  enum class Case {
    image,
    // The account's deletion is pending.
    accountPending,
    accountBlocked,
    signedOut,
    network,
    // The backend is overloaded or failing; a later attempt may succeed.
    temporary,
    // Joining the private reply channel failed.
    channelUnavailable,
    streamTimeout,
    streamError,
    storeFailed,
    unknown,
  };

  static constexpr AssistantChatFailure image(AssistantImageFailure reason) {
    return AssistantChatFailure(Case::image, reason);
  }
  static constexpr AssistantChatFailure accountPending() { return {Case::accountPending}; }
  static constexpr AssistantChatFailure accountBlocked() { return {Case::accountBlocked}; }
  static constexpr AssistantChatFailure signedOut() { return {Case::signedOut}; }
  static constexpr AssistantChatFailure network() { return {Case::network}; }
  static constexpr AssistantChatFailure temporary() { return {Case::temporary}; }
  static constexpr AssistantChatFailure channelUnavailable() { return {Case::channelUnavailable}; }
  static constexpr AssistantChatFailure streamTimeout() { return {Case::streamTimeout}; }
  static constexpr AssistantChatFailure streamError() { return {Case::streamError}; }
  static constexpr AssistantChatFailure storeFailed() { return {Case::storeFailed}; }
  static constexpr AssistantChatFailure unknown() { return {Case::unknown}; }

  static AssistantChatFailure from(AssistantError error);
  // A status of 500 or more is temporary whatever its code; otherwise the refusal's assistant
  // error decides, and an accepted outcome counts as unknown.
  static AssistantChatFailure from(const ConversationOutcome& outcome);
  // A server status of 500 or more is temporary; otherwise the call's assistant error decides.
  static AssistantChatFailure from(const APIError& error);

  constexpr Case kind() const { return case_; }
  // The photo's reason of an `image` failure; none for every other case.
  constexpr std::optional<AssistantImageFailure> imageFailure() const { return image_; }

  bool operator==(const AssistantChatFailure&) const = default;

 private:
  constexpr AssistantChatFailure(Case c, std::optional<AssistantImageFailure> image = {})
      : case_(c), image_(image) {}

  Case case_;
  std::optional<AssistantImageFailure> image_;
};

namespace AssistantChatFailureText {
inline constexpr QStringView kAccountPendingKey = u"assistant.chat.error.accountPending";
inline constexpr QStringView kAccountBlockedKey = u"assistant.chat.error.accountBlocked";
inline constexpr QStringView kSignedOutKey = u"assistant.chat.error.signedOut";
inline constexpr QStringView kNetworkKey = u"assistant.chat.error.network";
inline constexpr QStringView kTemporaryKey = u"assistant.chat.error.temporary";
inline constexpr QStringView kChannelUnavailableKey = u"assistant.chat.error.channelUnavailable";
// A reply that timed out and one that failed read the same.
inline constexpr QStringView kIncompleteKey = u"assistant.chat.error.incomplete";
inline constexpr QStringView kStoreFailedKey = u"assistant.chat.error.storeFailed";
inline constexpr QStringView kUnknownKey = u"assistant.chat.error.unknown";

// An `image` failure has the key of its photo reason.
QString key(const AssistantChatFailure& failure);
QString text(const AssistantChatFailure& failure, const QString& language,
             const Localizer& strings);
}  // namespace AssistantChatFailureText

// The label of a photo inside a chat bubble.
namespace AssistantBubblePhotoText {
inline constexpr QStringView kUploadingKey = u"assistant.photo.uploading";
inline constexpr QStringView kUnavailableKey = u"assistant.photo.unavailable";
inline constexpr QStringView kLabelKey = u"assistant.photo.label";
// Takes the photo's 1-based number as %1.
inline constexpr QStringView kNumberedLabelKey = u"assistant.photo.label.numbered %lld";

// First match wins: pending, unavailable, a lone photo, then the numbered label of the photo
// at 0-based `index` among `count`.
QString label(bool pending, bool unavailable, qint64 index, qint64 count, const QString& language,
              const Localizer& strings);
}  // namespace AssistantBubblePhotoText

enum class AssistantComposerNoteTone { info, warn, error };
// Offered with a refused permission: opens the settings where the user grants it.
enum class AssistantComposerNoteAction { openSettings };

// The one-line note a composer shows above its input.
struct AssistantComposerNote {
  inline static constexpr QStringView kCameraDeniedKey = u"assistant.photo.cameraDenied";

  // What the composer knows when it asks for its note.
  struct Inputs {
    std::optional<AssistantImageFailure> photoNote{};
    // The maximum-photos hint is wanted.
    bool showsMaxHint = false;
    bool cameraDenied = false;
    std::optional<AssistantChatFailure> chatFailure{};
    std::optional<DictationFailure> dictationFailure{};
  };

  QString text{};
  AssistantComposerNoteTone tone = AssistantComposerNoteTone::info;
  std::optional<AssistantComposerNoteAction> action{};

  // In order of precedence: a refused camera, a dictation failure, a photo failure of the chat,
  // the tray's photo note, the maximum-photos hint; none when nothing applies.
  static std::optional<AssistantComposerNote> current(const Inputs& inputs, const QString& language,
                                                      const Localizer& strings);

  bool operator==(const AssistantComposerNote&) const = default;
};

}  // namespace quor
