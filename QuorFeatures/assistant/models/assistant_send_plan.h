#pragma once

// The decisions of sending a question, apart from their effects: what the request turn is made
// of, what the conversation records for it, and where each answer of the channel and the
// backend leads. The chat model gathers the facts, asks here and performs the step; everything
// here is pure and tested by tables.
//
//   const AnswerStep step = AssistantSendPlan::afterAnswer(facts);
//   if (step.kind == AnswerStep::Kind::reupload) ...

#include "QuorFeatures/assistant/photos/assistant_attachments.h"
#include "QuorFeatures/assistant/rules/assistant_failures.h"
#include "core/assistant/assistant_types.h"
#include "core/assistant/stored_conversation.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace quor {

// Where a step of the send goes next, and which failure (if any) takes the question back out.
struct AnswerStep {
  enum class Kind {
    // Take the recorded question back out with `failure`.
    abandon,
    // The turn is stale: stop without a word.
    stop,
    // Stale, but its answer ended before the acceptance arrived: keep the photos, then stop.
    keepImagesAndStop,
    // The backend lost a photo: upload the question's photos again and post once more.
    reupload,
    // Go on: the channel is there, or the backend accepted the turn.
    proceed,
  };
  enum class Failure { none, channelUnavailable, fromError, imageCannotSend, fromOutcome, unknown };

  Kind kind = Kind::proceed;
  Failure failure = Failure::none;

  bool operator==(const AnswerStep&) const = default;
};

// What the backend's answer to the posted turn is, as the plan needs it.
struct AnswerFacts {
  // The request could not be sent or its answer not read.
  bool transportFailed = false;
  // The turn is still the account's active request.
  bool isCurrent = true;
  // The account is still the one the turn was asked under.
  bool sameAccount = true;
  // The turn's answer already ended (or was stopped) before this acceptance arrived.
  bool endedBeforeAcceptance = false;
  // Accepted, with the turn's request id on the account's channel.
  bool acceptedAsAsked = false;
  // Refused, and the verdict on its photos for a 422 refusal.
  bool rejected = false;
  std::optional<SendRejection> verdict;
  // The photos were uploaded again once already.
  bool reuploaded = false;

  bool operator==(const AnswerFacts&) const = default;
};

// The outcome of uploading a question's photos again.
enum class ReuploadResult { ready, accountChanged, accountFailed, failed };

namespace AssistantSendPlan {

// After subscribing to the reply channel.
AnswerStep afterSubscribe(bool subscribed, bool isCurrent);
// After the backend answered the posted turn.
AnswerStep afterAnswer(const AnswerFacts& facts);
// After the photos were uploaded again for a second post.
AnswerStep afterReupload(ReuploadResult result, bool isCurrent);

// The conversation's messages as the request turn sends them: a question with photos is sent
// with the photo sentence of the interface language.
QList<AssistantMessageRecord> requestRecords(const QList<StoredMessage>& messages,
                                             const QString& uiLanguage);

// The photos the question carries: a retried question keeps the first retried message's,
// otherwise the attachments, with the backend's id once uploaded.
QList<StoredImageRef> questionImages(const std::optional<QList<StoredMessage>>& retriedMessages,
                                     const QList<AssistantAttachment>& photos);

// What the conversation records for a question before it is posted: the question as typed and
// an empty, incomplete answer waiting for the request's reply; an untitled conversation is named
// after the question (or the photo title for a photo alone).
struct RecordedTurn {
  QString text;
  QList<StoredImageRef> images;
  std::optional<AssistantTurnContext> turnContext;
  std::optional<AssistantFocus> focus;
  QString model;
  QString userMessageId;
  QString assistantMessageId;
  QString requestId;
  std::int64_t createdAt = 0;
  QString uiLanguage;
};
StoredConversation recordTurn(StoredConversation conversation, const RecordedTurn& turn);

}  // namespace AssistantSendPlan

}  // namespace quor
