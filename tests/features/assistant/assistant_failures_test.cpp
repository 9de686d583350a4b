/*
 * Checks how backend errors, refused questions, failed uploads and dictation failures become what
 * the assistant shows. The first tests walk tables of inputs through two mappings, one to an
 * AssistantError and one to an AssistantChatFailure, while upload errors and send codes have
 * mappings of their own. Later tests follow failures to localization keys and those keys to
 * English and Vietnamese sentences. The last one picks the single composer note out of several
 * competing inputs. The tables are written by hand, so a new enumerator is covered only once it
 * gets a row here.
 */
#include "QuorFeatures/assistant/rules/assistant_failures.h"

#include "QuorFeatures/dictation/dictation_failure_text.h"
#include "core/localization/localizer.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace quor {
namespace {

using Chat = AssistantChatFailure;
using E = AssistantError;
using Image = AssistantImageFailure;
using Tone = AssistantComposerNoteTone;

constexpr auto kOpenSettings = AssistantComposerNoteAction::openSettings;

// Renders a failure for the message of a failed expectation: the number of its kind, then that of
// its photo reason, or a dash when it carries none. Both are enum values cast to int, to be looked
// up in the enum declarations.
std::string show(const Chat& f) {
  return "case " + std::to_string(static_cast<int>(f.kind())) + " image " +
         (f.imageFailure() ? std::to_string(static_cast<int>(*f.imageFailure())) : "-");
}

// The message is the same in every case, so a difference between two rows built here can only come
// from the status or the code.
APIError server(int status, const char* code = "") {
  return APIError::server(status, QString::fromLatin1(code), QStringLiteral("message"));
}

// The status decides first, and among these rows the code matters only at 403.
// ACCOUNT_DELETION_DUE means a pending account there, but signedOut at 401 and temporary at 502.
// The code is matched exactly: in lower case it falls back to accountBlocked, like a 403 without a
// code. The neighbours 430 and 499 check that 429 is a single value and that the temporary range
// does not begin before 500.
TEST(AssistantFailures, BackendErrorsByStatusThenCode) {
  struct Case {
    const char* name;
    APIError error;
    E assistant;
    Chat chat;
  } const cases[] = {
      {"401", server(401, "ACCOUNT_DELETION_DUE"), E::unauthorized, Chat::signedOut()},
      {"403 pending", server(403, "ACCOUNT_DELETION_PENDING"), E::accountDeletion,
       Chat::accountPending()},
      {"403 due", server(403, "ACCOUNT_DELETION_DUE"), E::accountDeletion, Chat::accountPending()},
      {"403 due, lower case", server(403, "account_deletion_due"), E::accountBlocked,
       Chat::accountBlocked()},
      {"403 no code", server(403), E::accountBlocked, Chat::accountBlocked()},
      {"422", server(422, "IMAGE_INVALID"), E::unknown, Chat::unknown()},
      {"429", server(429, "ANYTHING"), E::throttled, Chat::temporary()},
      {"430", server(430), E::unknown, Chat::unknown()},
      {"400", server(400), E::unknown, Chat::unknown()},
      {"404", server(404), E::unknown, Chat::unknown()},
      {"499", server(499), E::unknown, Chat::unknown()},
      {"500", server(500), E::unknown, Chat::temporary()},
      {"502", server(502, "ACCOUNT_DELETION_DUE"), E::unknown, Chat::temporary()},
      {"account deletion", APIError::accountDeletion(403, "ACCOUNT_DELETION_DUE", std::nullopt),
       E::accountDeletion, Chat::accountPending()},
      {"transport", APIError::transport(URLError::timedOut), E::network, Chat::network()},
      {"decoding", APIError::decoding(QStringLiteral("bad")), E::malformedResponse,
       Chat::unknown()},
      {"unauthorized", APIError::unauthorized(), E::unauthorized, Chat::signedOut()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(assistantError(c.error), c.assistant) << c.name;
    // The chat failure cannot be derived from the assistant error alone. A 500 gives E::unknown,
    // which by itself maps to Chat::unknown(), yet the failure expected here is temporary.
    EXPECT_EQ(Chat::from(c.error), c.chat) << c.name << ": " << show(Chat::from(c.error));
  }
}

// A refused question brings a bare status and an optional code instead of an APIError, and has to
// end in the same pairs: 401 ignores the code, 403 is split by it, and 429 and the 5xx rows are
// temporary. Photo codes get no special treatment on this path. A 422 with IMAGE_EXPIRED stays
// unknown, and it takes sendRejection to recognise that code.
TEST(AssistantFailures, RefusedQuestionsByStatusThenCode) {
  struct Case {
    int status;
    std::optional<QString> code;
    E assistant;
    Chat chat;
  } const cases[] = {
      {401, QStringLiteral("ACCOUNT_DELETION_DUE"), E::unauthorized, Chat::signedOut()},
      {401, std::nullopt, E::unauthorized, Chat::signedOut()},
      {403, QStringLiteral("ACCOUNT_DELETION_PENDING"), E::accountDeletion, Chat::accountPending()},
      {403, QStringLiteral("ACCOUNT_DELETION_DUE"), E::accountDeletion, Chat::accountPending()},
      {403, QStringLiteral("OTHER"), E::accountBlocked, Chat::accountBlocked()},
      {403, std::nullopt, E::accountBlocked, Chat::accountBlocked()},
      {404, std::nullopt, E::unknown, Chat::unknown()},
      {422, QStringLiteral("IMAGE_EXPIRED"), E::unknown, Chat::unknown()},
      {429, std::nullopt, E::throttled, Chat::temporary()},
      {499, std::nullopt, E::unknown, Chat::unknown()},
      {500, std::nullopt, E::unknown, Chat::temporary()},
      {503, QStringLiteral("ACCOUNT_DELETION_DUE"), E::unknown, Chat::temporary()},
  };
  for (const auto& c : cases) {
    const auto outcome = ConversationOutcome::rejected(c.status, c.code);
    EXPECT_EQ(assistantError(outcome), c.assistant) << c.status;
    EXPECT_EQ(Chat::from(outcome), c.chat) << c.status << ": " << show(Chat::from(outcome));
  }

  // An accepted outcome has no assistant error, but Chat::from still has to return something and
  // gives unknown. Only the empty result of assistantError tells acceptance apart from an
  // unrecognised refusal, so Chat::from is no test of success.
  const auto accepted = ConversationOutcome::accepted({QStringLiteral("r1"), {}, {}});
  EXPECT_EQ(assistantError(accepted), std::nullopt);
  EXPECT_EQ(Chat::from(accepted), Chat::unknown());
}

// The direct mapping, with no status or code to consult. It loses detail: malformedResponse and
// unknown both end as Chat::unknown(). Only throttled leads to temporary here, because a 5xx has
// already become unknown by the time it is an AssistantError.
TEST(AssistantFailures, EveryAssistantErrorHasItsChatFailure) {
  const std::pair<E, Chat> cases[] = {
      {E::unauthorized, Chat::signedOut()},
      {E::accountDeletion, Chat::accountPending()},
      {E::accountBlocked, Chat::accountBlocked()},
      {E::throttled, Chat::temporary()},
      {E::malformedResponse, Chat::unknown()},
      {E::network, Chat::network()},
      {E::channelUnavailable, Chat::channelUnavailable()},
      {E::streamFailed, Chat::streamError()},
      {E::timedOut, Chat::streamTimeout()},
      {E::unknown, Chat::unknown()},
  };
  for (const auto& [error, chat] : cases) {
    EXPECT_EQ(Chat::from(error), chat) << toString(error).toStdString();
  }
}

// Equality has to cover the photo reason as well as the case, since the tables in these tests
// compare whole failures. Without it, a photo failure with the wrong reason would still pass.
TEST(AssistantFailures, ChatFailuresCompareCaseAndPhotoReason) {
  EXPECT_EQ(Chat::image(Image::invalid), Chat::image(Image::invalid));
  EXPECT_NE(Chat::image(Image::invalid), Chat::image(Image::network));
  // Both sides are called network, but one is a photo that failed to upload and the other a
  // failure of the chat itself. They lead to different sentences and must stay unequal.
  EXPECT_NE(Chat::image(Image::network), Chat::network());
  EXPECT_NE(Chat::streamError(), Chat::streamTimeout());
  EXPECT_EQ(Chat::image(Image::tooMany).imageFailure(), Image::tooMany);
  EXPECT_EQ(Chat::network().imageFailure(), std::nullopt);
}

// STORAGE_UPLOAD_FAILED wins over the status: with it a 401 is a network reason, while a bare 401
// gives no photo reason at all. IMAGE_STORAGE_UNAVAILABLE counts only at 503 and only in its exact
// spelling; at 500 it reads as network. An empty result marks the account errors, 401, 403,
// accountDeletion and unauthorized, which are not about the photo. Even a 403 with IMAGE_INVALID
// stays empty. Other failures without a more specific reason fall back to network.
TEST(AssistantFailures, UploadErrorsTestTheStorageCodeFirst) {
  struct Case {
    const char* name;
    APIError error;
    std::optional<Image> reason;
  } const cases[] = {
      {"storage 503", server(503, "STORAGE_UPLOAD_FAILED"), Image::network},
      {"storage 401", server(401, "STORAGE_UPLOAD_FAILED"), Image::network},
      {"storage 422", server(422, "STORAGE_UPLOAD_FAILED"), Image::network},
      {"503 storage unavailable", server(503, "IMAGE_STORAGE_UNAVAILABLE"),
       Image::storageUnavailable},
      {"503 lower case", server(503, "image_storage_unavailable"), Image::network},
      {"503", server(503), Image::network},
      {"500 storage unavailable", server(500, "IMAGE_STORAGE_UNAVAILABLE"), Image::network},
      {"429", server(429, "X"), Image::rateLimited},
      {"500", server(500), Image::network},
      {"502", server(502), Image::network},
      {"504", server(504), Image::network},
      {"401", server(401), std::nullopt},
      {"403", server(403, "ACCOUNT_DELETION_DUE"), std::nullopt},
      {"403 other", server(403, "IMAGE_INVALID"), std::nullopt},
      {"422", server(422, "IMAGE_INVALID"), Image::invalid},
      {"404", server(404), Image::network},
      {"400", server(400), Image::network},
      {"account deletion", APIError::accountDeletion(403, "ACCOUNT_DELETION_DUE", std::nullopt),
       std::nullopt},
      {"unauthorized", APIError::unauthorized(), std::nullopt},
      {"transport", APIError::transport(URLError::notConnectedToInternet), Image::network},
      {"decoding", APIError::decoding({}), Image::network},
  };
  for (const auto& c : cases) EXPECT_EQ(uploadFailure(c.error), c.reason) << c.name;
}

// Codes about an expired, missing or never uploaded image ask for a new upload, while an invalid
// image or too many of them cannot be sent. The match is exact, so lower case or a leading space
// gives nothing, just like an absent or unrelated code.
TEST(AssistantFailures, SendRejectionKnowsOnlyThePhotoCodes) {
  const std::pair<std::optional<QString>, std::optional<SendRejection>> cases[] = {
      {std::nullopt, std::nullopt},
      {QStringLiteral("IMAGE_EXPIRED"), SendRejection::reupload},
      {QStringLiteral("IMAGE_NOT_FOUND"), SendRejection::reupload},
      {QStringLiteral("IMAGE_NOT_UPLOADED"), SendRejection::reupload},
      {QStringLiteral("IMAGE_INVALID"), SendRejection::cannotSend},
      {QStringLiteral("TOO_MANY_IMAGES"), SendRejection::cannotSend},
      {QStringLiteral("image_not_found"), std::nullopt},
      {QStringLiteral(" IMAGE_EXPIRED"), std::nullopt},
      {QString(), std::nullopt},
      {QStringLiteral("ACCOUNT_DELETION_DUE"), std::nullopt},
  };
  for (const auto& [code, rejection] : cases) {
    // The code may be absent, so the failure message needs a printable substitute in its place.
    EXPECT_EQ(sendRejection(code), rejection)
        << code.value_or(QStringLiteral("<none>")).toStdString();
  }
}

// Distinct failures may share a sentence: tooMany reads as cannotSend, and streamTimeout and
// streamError both read as incomplete. They remain different values, so a key cannot be mapped
// back to its failure.
TEST(AssistantFailureTexts, KeysOfChatAndPhotoFailures) {
  const std::pair<Chat, const char*> cases[] = {
      {Chat::image(Image::network), "assistant.photo.uploadFailed"},
      {Chat::image(Image::rateLimited), "assistant.photo.rateLimited"},
      {Chat::image(Image::storageUnavailable), "assistant.photo.unavailableService"},
      {Chat::image(Image::invalid), "assistant.photo.invalid"},
      {Chat::image(Image::cannotSend), "assistant.photo.cannotSend"},
      {Chat::image(Image::tooMany), "assistant.photo.cannotSend"},
      {Chat::accountPending(), "assistant.chat.error.accountPending"},
      {Chat::accountBlocked(), "assistant.chat.error.accountBlocked"},
      {Chat::signedOut(), "assistant.chat.error.signedOut"},
      {Chat::network(), "assistant.chat.error.network"},
      {Chat::temporary(), "assistant.chat.error.temporary"},
      {Chat::channelUnavailable(), "assistant.chat.error.channelUnavailable"},
      {Chat::streamTimeout(), "assistant.chat.error.incomplete"},
      {Chat::streamError(), "assistant.chat.error.incomplete"},
      {Chat::storeFailed(), "assistant.chat.error.storeFailed"},
      {Chat::unknown(), "assistant.chat.error.unknown"},
  };
  for (const auto& [failure, key] : cases) {
    EXPECT_EQ(AssistantChatFailureText::key(failure), QLatin1String(key)) << show(failure);
    // Photo failures can be reached through two text classes. Both must give the same key, or one
    // problem would read differently depending on which class was asked.
    if (const auto photo = failure.imageFailure()) {
      EXPECT_EQ(AssistantImageFailureText::key(*photo), QLatin1String(key)) << show(failure);
    }
  }
}

// Only the two denied permissions offer the way to the settings. The network case borrows a key
// from the session texts, and unavailable and failed share one sentence.
TEST(AssistantFailureTexts, KeysOfDictationFailures) {
  using D = DictationFailure;
  struct Case {
    D failure;
    const char* key;
    bool opensSettings;
  } const cases[] = {
      {D::micDenied, "assistant.voice.micDenied", true},
      {D::speechDenied, "assistant.voice.speechDenied", true},
      {D::micBusy, "assistant.voice.busy", false},
      {D::noSpeech, "assistant.voice.noSpeech", false},
      {D::unavailable, "assistant.voice.failed", false},
      {D::network, "session.failure.network", false},
      {D::failed, "assistant.voice.failed", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DictationFailureText::key(c.failure), QLatin1String(c.key)) << c.key;
    EXPECT_EQ(DictationFailureText::opensSettings(c.failure), c.opensSettings) << c.key;
  }
}

// Every key these texts can show, so that a case without a sentence is caught in both tables.
QStringList allKeys() {
  QStringList keys;
  // The loops list their enumerators by hand. Shared keys land in the list more than once, which
  // merely repeats a check.
  for (Image i : {Image::network, Image::rateLimited, Image::storageUnavailable, Image::invalid,
                  Image::cannotSend, Image::tooMany}) {
    keys << AssistantImageFailureText::key(i);
  }
  // Photo failures are left out because the loop above has added their keys, and
  // KeysOfChatAndPhotoFailures shows that both classes agree on them.
  for (const Chat& c :
       {Chat::accountPending(), Chat::accountBlocked(), Chat::signedOut(), Chat::network(),
        Chat::temporary(), Chat::channelUnavailable(), Chat::streamTimeout(), Chat::streamError(),
        Chat::storeFailed(), Chat::unknown()}) {
    keys << AssistantChatFailureText::key(c);
  }
  using D = DictationFailure;
  for (D d : {D::micDenied, D::speechDenied, D::micBusy, D::noSpeech, D::unavailable, D::network,
              D::failed}) {
    keys << DictationFailureText::key(d);
  }
  // These keys are not produced by a key() call on any failure, so they have to be added one by
  // one.
  keys << AssistantImageFailureText::kMaxPhotosKey.toString()
       << AssistantComposerNote::kCameraDeniedKey.toString()
       << AssistantBubblePhotoText::kUploadingKey.toString()
       << AssistantBubblePhotoText::kUnavailableKey.toString()
       << AssistantBubblePhotoText::kLabelKey.toString()
       << AssistantBubblePhotoText::kNumberedLabelKey.toString();
  return keys;
}

// A key missing from one language is reported with that language and the key, which points
// straight at the entry to add.
TEST(AssistantFailureTexts, EveryKeyHasASentenceInEnglishAndVietnamese) {
  const Localizer strings;
  for (const QString& key : allKeys()) {
    for (const char* language : {"en", "vi"}) {
      EXPECT_TRUE(strings.hasKey(QLatin1String(language), key))
          << language << " " << key.toStdString();
    }
    // Equal texts would mean that a sentence was copied into the other table without being
    // translated. Texts that are rightly the same in both languages therefore cannot be added to
    // allKeys.
    EXPECT_NE(strings.textIn(QStringLiteral("en"), key), strings.textIn(QStringLiteral("vi"), key))
        << key.toStdString();
  }
  // Checks the last step once: text() must give the sentence of the failure's key in the language
  // asked for, here Vietnamese.
  EXPECT_EQ(
      AssistantChatFailureText::text(Chat::streamTimeout(), QStringLiteral("vi"), strings),
      strings.textIn(QStringLiteral("vi"), QStringLiteral("assistant.chat.error.incomplete")));
}

// The states are tried in order: pending hides unavailable, and either one hides the number.
// Otherwise a number appears only when there is more than one photo, and then the index counts
// from zero, so index 2 of 3 reads "Photo 3".
TEST(AssistantFailureTexts, BubblePhotoLabels) {
  const Localizer strings;
  const auto label = [&](bool pending, bool unavailable, qint64 index, qint64 count,
                         const char* language = "en") {
    return AssistantBubblePhotoText::label(pending, unavailable, index, count,
                                           QLatin1String(language), strings);
  };
  const auto en = [&](const char* key) {
    return strings.textIn(QStringLiteral("en"), QLatin1String(key));
  };
  EXPECT_EQ(label(true, true, 1, 2), en("assistant.photo.uploading"));
  EXPECT_EQ(label(false, true, 1, 2), en("assistant.photo.unavailable"));
  // With a count of one or zero the index is ignored, even one that is out of range such as 5.
  EXPECT_EQ(label(false, false, 5, 1), en("assistant.photo.label"));
  EXPECT_EQ(label(false, false, 0, 0), en("assistant.photo.label"));
  EXPECT_EQ(label(false, false, 0, 2), QStringLiteral("Photo 1"));
  EXPECT_EQ(label(false, false, 2, 3), QStringLiteral("Photo 3"));
  EXPECT_EQ(label(false, false, 1, 2, "vi"), QStringLiteral("Ảnh 2"));
}

// The order of precedence is camera, dictation, a photo failure from the chat, the tray's own
// photo note, then the hint about the maximum. A chat failure that is not about a photo gives no
// note and does not block the rules below it: with Chat::network() and an invalid photo in the
// tray, the tray's note still appears.
TEST(AssistantComposerNoteTest, FirstApplyingRuleGivesTheNote) {
  using D = DictationFailure;
  using Inputs = AssistantComposerNote::Inputs;
  struct Expected {
    const char* key;
    Tone tone;
    std::optional<AssistantComposerNoteAction> action;
  };
  // The designated initializers must follow the declaration order of Inputs, so the order inside
  // the braces says nothing about precedence. An empty note means that nothing is to be shown.
  struct Case {
    const char* name;
    Inputs inputs;
    std::optional<Expected> note;
  } const cases[] = {
      {"nothing", {}, std::nullopt},
      {"camera over dictation",
       {.showsMaxHint = true, .cameraDenied = true, .dictationFailure = D::micBusy},
       Expected{"assistant.photo.cameraDenied", Tone::error, kOpenSettings}},
      {"mic denied",
       {.dictationFailure = D::micDenied},
       Expected{"assistant.voice.micDenied", Tone::error, kOpenSettings}},
      {"speech denied",
       {.dictationFailure = D::speechDenied},
       Expected{"assistant.voice.speechDenied", Tone::error, kOpenSettings}},
      {"mic busy",
       {.dictationFailure = D::micBusy},
       Expected{"assistant.voice.busy", Tone::warn, std::nullopt}},
      {"no speech",
       {.dictationFailure = D::noSpeech},
       Expected{"assistant.voice.noSpeech", Tone::warn, std::nullopt}},
      {"dictation network",
       {.dictationFailure = D::network},
       Expected{"session.failure.network", Tone::error, std::nullopt}},
      {"dictation unavailable",
       {.dictationFailure = D::unavailable},
       Expected{"assistant.voice.failed", Tone::error, std::nullopt}},
      {"dictation over a photo failure",
       {.photoNote = Image::invalid,
        .chatFailure = Chat::image(Image::cannotSend),
        .dictationFailure = D::failed},
       Expected{"assistant.voice.failed", Tone::error, std::nullopt}},
      {"chat photo failure over the tray's note",
       {.photoNote = Image::invalid, .chatFailure = Chat::image(Image::storageUnavailable)},
       Expected{"assistant.photo.unavailableService", Tone::warn, std::nullopt}},
      {"chat failure not about photos falls through",
       {.photoNote = Image::invalid, .chatFailure = Chat::network()},
       Expected{"assistant.photo.invalid", Tone::error, std::nullopt}},
      {"tray note over the hint",
       {.photoNote = Image::storageUnavailable, .showsMaxHint = true},
       Expected{"assistant.photo.unavailableService", Tone::warn, std::nullopt}},
      {"too many reads as cannot send",
       {.photoNote = Image::tooMany},
       Expected{"assistant.photo.cannotSend", Tone::error, std::nullopt}},
      {"hint",
       {.showsMaxHint = true, .chatFailure = Chat::temporary()},
       Expected{"assistant.photo.max", Tone::info, std::nullopt}},
      {"chat failure alone", {.chatFailure = Chat::streamError()}, std::nullopt},
  };
  const Localizer strings;
  for (const char* language : {"en", "vi"}) {
    for (const auto& c : cases) {
      const auto note = AssistantComposerNote::current(c.inputs, QLatin1String(language), strings);
      std::optional<AssistantComposerNote> expected;
      // The expected text is looked up by key, so rewording a sentence does not break the test.
      // The comparison covers text, tone and action together.
      if (c.note) {
        expected = AssistantComposerNote{
            strings.textIn(QLatin1String(language), QLatin1String(c.note->key)), c.note->tone,
            c.note->action};
      }
      EXPECT_EQ(note, expected) << language << " " << c.name;
    }
  }
}

}  // namespace
}  // namespace quor
