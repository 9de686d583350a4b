// Sending a question: the turn is built, its photos settled, the question and an empty answer
// recorded, the reply channel subscribed, the request posted and its answer checked, with one
// second attempt when the backend has lost a photo. A failure after the turn was recorded takes
// it back out (abandonSend); a check that finds the turn stale after a wait stops silently.

#include "QuorFeatures/assistant/models/assistant_chat_model.h"

#include "QuorFeatures/assistant/models/assistant_send_plan.h"
#include "QuorFeatures/assistant/rules/assistant_policy.h"
#include "core/assistant/assistant_prompts.h"
#include "core/assistant/assistant_turn_builder.h"
#include "core/assistant/text_utils.h"

#include <QTimeZone>
#include <QUuid>

namespace quor {

namespace {

// The %1 slots of these lines are filled by arg() at the place of logging: here the number of
// transcript lines, below the text of failureCode(), then two photo counts. None of them takes a
// question or an answer.
const QString kMeetingLinesLine = QStringLiteral("assistant_meeting_lines %1");
const QString kErrorLine = QStringLiteral("assistant_error %1");
const QString kSendLine = QStringLiteral("assistant_send images=%1 history_images=%2");
// Followed by the user's uid: for uid u1 an acceptance must name the channel assistant.u1, or
// answerFacts does not count it as accepted as asked.
const QString kChannelPrefix = QStringLiteral("assistant.");

using Role = AssistantMessageRecord::Role;

// Makes request and message ids. Request ids are later compared as plain text with those in events
// and acceptances, where case counts.
QString newUuidText() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QString photoTitle(const QString& uiLanguage) { return AssistantImageTurn::title(uiLanguage); }

QList<Json> wireHistory(const QList<AssistantHistoryItem>& history) {
  QList<Json> items;
  items.reserve(history.size());
  for (const auto& item : history) items.append(Json::parse(item.toJson().dump()));
  return items;
}

// The remote ids of the question's own photos, in plan order. Without photos the result is nullopt
// rather than an empty list, so the request body can tell the two apart. A photo with no remote id
// is skipped: for current [a, b] and remoteIds {a: r1} the result is [r1].
std::optional<QStringList> imageIdsOf(const AssistantImagePlan& plan,
                                      const QHash<QString, QString>& remoteIds) {
  if (plan.current.isEmpty()) return std::nullopt;
  QStringList ids;
  for (const QString& localId : plan.current) {
    if (const auto found = remoteIds.constFind(localId); found != remoteIds.constEnd()) {
      ids.append(*found);
    }
  }
  return ids;
}

// Adds up the photos of all earlier questions for the log: two questions with 1 and 2 photos give
// 3.
qsizetype historyImageCount(const AssistantImagePlan& plan) {
  qsizetype count = 0;
  for (const auto& ids : plan.history) count += ids.size();
  return count;
}

}  // namespace

namespace AssistantSendPlan {

using Kind = AnswerStep::Kind;
using Failure = AnswerStep::Failure;

// Being current is tested before success: a turn that was stopped or replaced during the wait must
// not be abandoned, as that would reset the state of whatever came after it.
AnswerStep afterSubscribe(bool subscribed, bool isCurrent) {
  if (!isCurrent) return {Kind::stop};
  if (!subscribed) return {Kind::abandon, Failure::channelUnavailable};
  return {Kind::proceed};
}

// Chooses the next step from one answer to the post. The order of the tests matters: a transport
// failure carries no outcome to look at, and a stale turn must be ruled out before rejections,
// because abandoning changes the shown conversation.
AnswerStep afterAnswer(const AnswerFacts& facts) {
  if (facts.transportFailed) {
    return facts.isCurrent ? AnswerStep{Kind::abandon, Failure::fromError} : AnswerStep{Kind::stop};
  }
  if (!facts.isCurrent) {
    // An answer that ended (or was stopped) before its acceptance arrived was stored with the
    // question's photos named in it: they are kept all the same.
    const bool keep = facts.acceptedAsAsked && facts.sameAccount && facts.endedBeforeAcceptance;
    return {keep ? Kind::keepImagesAndStop : Kind::stop};
  }
  // A reupload verdict is followed once. On the first such answer reuploaded is false and the
  // photos are sent again; if the second answer says the same, the turn is abandoned with
  // imageCannotSend. A rejection without a verdict, such as one with a status other than 422,
  // keeps its own error through fromOutcome.
  if (facts.rejected) {
    if (facts.verdict == SendRejection::reupload && !facts.reuploaded) return {Kind::reupload};
    return {Kind::abandon, facts.verdict ? Failure::imageCannotSend : Failure::fromOutcome};
  }
  // Neither rejected nor accepted under this request id and channel: the reply could not be
  // matched to this turn, so it is given up.
  if (!facts.acceptedAsAsked) return {Kind::abandon, Failure::unknown};
  return {Kind::proceed};
}

// Decides after the photos were sent again. As in the other steps, a turn that is no longer
// current stops whatever the result was. AccountFailed yields fromError, for which the caller has
// to take the error out of the upload outcome itself.
AnswerStep afterReupload(ReuploadResult result, bool isCurrent) {
  if (!isCurrent) return {Kind::stop};
  switch (result) {
    case ReuploadResult::ready:
      return {Kind::proceed};
    case ReuploadResult::accountChanged:
      return {Kind::stop};
    case ReuploadResult::accountFailed:
      return {Kind::abandon, Failure::fromError};
    case ReuploadResult::failed:
      return {Kind::abandon, Failure::imageCannotSend};
  }
  return {Kind::stop};
}

// Turns the stored messages into the records the turn builder reads. Ids are kept because
// applyTrimmedContexts later finds messages by them. A question's text passes through
// sentQuestion, told whether it had photos, so history is worded like the question was when sent;
// an answer goes in as stored.
QList<AssistantMessageRecord> requestRecords(const QList<StoredMessage>& messages,
                                             const QString& uiLanguage) {
  QList<AssistantMessageRecord> records;
  records.reserve(messages.size());
  for (const StoredMessage& message : messages) {
    AssistantMessageRecord record;
    record.id = message.id;
    record.role = message.role;
    record.content =
        message.role == Role::assistant
            ? message.text
            : AssistantImageTurn::sentQuestion(message.text, !message.images.isEmpty(), uiLanguage);
    record.turnContext = message.turnContext;
    records.append(std::move(record));
  }
  return records;
}

QList<StoredImageRef> questionImages(const std::optional<QList<StoredMessage>>& retriedMessages,
                                     const QList<AssistantAttachment>& photos) {
  // On a retry the first retried message is the question, since retry() cuts the list at it; its
  // photos are used again and the attachments are not looked at.
  if (retriedMessages && !retriedMessages->isEmpty()) return retriedMessages->first().images;
  QList<StoredImageRef> images;
  for (const AssistantAttachment& photo : photos) {
    // A photo that is not uploaded yet is recorded with its local id alone; the remote id and its
    // expiry are filled in only for the Uploaded state.
    StoredImageRef image{photo.id, std::nullopt, std::nullopt};
    if (const auto* up = std::get_if<AssistantAttachment::Uploaded>(&photo.state)) {
      image.remoteId = up->remoteId;
      image.remoteExpiresAt = up->expiresAt;
    }
    images.append(std::move(image));
  }
  return images;
}

// Appends the question and its empty answer, in that order, to a copy of the conversation.
// applyDelta relies on this: it writes into the last assistant message.
StoredConversation recordTurn(StoredConversation conversation, const RecordedTurn& turn) {
  StoredMessage question;
  question.id = turn.userMessageId;
  question.role = Role::user;
  question.text = turn.text;
  question.images = turn.images;
  question.turnContext = turn.turnContext;
  if (turn.focus) question.quote = StoredQuote(*turn.focus);
  question.status = StoredMessageStatus::complete;
  question.createdAt = turn.createdAt;
  StoredMessage answer;
  answer.id = turn.assistantMessageId;
  answer.role = Role::assistant;
  // Stays incomplete until endTurn sets the final status. Incomplete is also one of the two
  // statuses that retry() accepts.
  answer.status = StoredMessageStatus::incomplete;
  answer.model = turn.model;
  answer.createdAt = turn.createdAt;
  answer.requestId = turn.requestId;
  conversation.messages.append(std::move(question));
  conversation.messages.append(std::move(answer));
  // Only a conversation without a title gets one, so later questions do not rename it. A question
  // made of photos alone has no text to derive a title from and takes the photo title.
  if (conversation.title.isEmpty()) {
    conversation.title =
        turn.text.isEmpty() ? photoTitle(turn.uiLanguage) : AssistantPolicy::title(turn.text);
  }
  return conversation;
}

}  // namespace AssistantSendPlan

namespace {

// Covers the failures that need no further data. For fromError and fromOutcome the caller must
// build the failure from the error or outcome it holds; passed in here they would come out as
// unknown.
AssistantChatFailure failureOf(AnswerStep::Failure failure) {
  switch (failure) {
    case AnswerStep::Failure::channelUnavailable:
      return AssistantChatFailure::channelUnavailable();
    case AnswerStep::Failure::imageCannotSend:
      return AssistantChatFailure::image(AssistantImageFailure::cannotSend);
    case AnswerStep::Failure::none:
    case AnswerStep::Failure::fromError:
    case AnswerStep::Failure::fromOutcome:
    case AnswerStep::Failure::unknown:
      break;
  }
  return AssistantChatFailure::unknown();
}

}  // namespace

// The values one send notes at its start and keeps to its end.
struct AssistantChatModel::Turn {
  SendArgs args;
  QString uid;
  // The value of accountGeneration_ when the send began. Comparing the two after a wait shows
  // whether the account has changed since.
  std::int64_t generation = 0;
  QString conversationId;
  QString model;
  PreparedAssistantTurn prepared;
  // Shared, so that planning and re-uploading, which are coroutines, work on the same list as this
  // turn.
  std::shared_ptr<QList<StoredImageRef>> currentImages;
  AssistantImagePlan plan;
  // From local photo id to remote id. A second attempt overwrites the entries of the photos sent
  // again.
  QHash<QString, QString> remoteIds;
  // The photos of this question and of earlier ones, from which adoptFreshUploads plans again
  // after reuploadAll has updated them.
  SendGallery gallery;
  QString question;
  std::optional<QStringList> imageIds;
  QList<AssistantHistoryItem> history;
  // Changes on a second attempt, together with activeRequestId_; the two message ids stay the
  // same.
  QString requestId;
  QString userMessageId;
  QString assistantMessageId;
  // Set once the second attempt is prepared; it keeps afterAnswer from asking for a third.
  bool reuploaded = false;
};

QCoro::Task<void> AssistantChatModel::send(std::optional<AssistantFocus> focus) {
  // Trimmed before it is cut, so that blanks at the edges do not use up the limit.
  QString text = prefixByUTF16(trimmed(draft_), draftLimit);
  if (!canSendDraft()) co_return;
  SendArgs args;
  args.text = std::move(text);
  args.fromDraft = true;
  args.focus = std::move(focus);
  // Taken only after canSendDraft() has agreed. From here the photos travel in args, and
  // abandonSend gives them back through restore().
  args.photos = attachments_->takeAll();
  // The draft stays until the turn is recorded; a failure before that puts the text back.
  auto sending = sendTurn(std::move(args));
  co_await std::move(sending);
}

// False as soon as the account changes or activeRequestId_ differs. endTurn and abandonSend both
// reset that id, so a finished, stopped or undone turn is no longer current. To be asked again
// after each wait.
bool AssistantChatModel::isCurrent(const Turn& turn) const {
  return accountGeneration_ == turn.generation && activeRequestId_ == turn.requestId;
}

// Prepares and records one turn, then hands it to postTurn. Serves both send() and retry(). Once
// setInFlight(true) has run, each early end has to clear the flag again, directly or through
// failBeforeRequest; after the hand-over postTurn and acceptTurn do so.
QCoro::Task<void> AssistantChatModel::sendTurn(SendArgs args) {
  const auto user = signedInUser();
  if (!user) co_return;
  // The model may be destroyed while a coroutine waits. The guard is tested after each wait that
  // is followed by a use of members.
  QPointer self(this);
  setInFlight(true);

  auto turn = std::make_shared<Turn>();
  turn->uid = user->uid;
  turn->generation = accountGeneration_;
  // Noted before planning, the first wait, so that a switch to another conversation can be noticed
  // afterwards.
  turn->conversationId = current_.id;
  const auto model = modelChoice();
  if (!model) {
    failBeforeRequest(args, AssistantChatFailure::channelUnavailable());
    co_return;
  }
  turn->model = *model;
  const QString language = uiLanguage_ ? uiLanguage_() : QString();

  // The request turn, from the conversation as it stands.
  const QList<AssistantMessageRecord> records =
      AssistantSendPlan::requestRecords(current_.messages, language);
  QList<AssistantContextLine> lines;
  // A chat takes its lines from transcriptLines_, a meeting conversation from those of its own
  // run. When the source is not set or knows nothing of the run, the turn is built with no lines.
  if (current_.kind == ConversationKind::chat) {
    if (transcriptLines_) lines = transcriptLines_();
  } else {
    if (current_.meetingRunId && meetingLines_) {
      lines = meetingLines_(*current_.meetingRunId).value_or(QList<AssistantContextLine>{});
    }
    log(kMeetingLinesLine.arg(lines.size()));
  }
  std::optional<QString> focusText;
  if (args.focus) {
    focusText = AssistantTurnBuilder::focus(args.focus->original, args.focus->translation);
  }
  turn->prepared = AssistantTurnBuilder::prepareTurn(records, lines, focusText);
  // A context cut for this request stays cut in the conversation.
  applyTrimmedContexts(turn->prepared.trimmedTurns);

  turn->currentImages = std::make_shared<QList<StoredImageRef>>(
      AssistantSendPlan::questionImages(args.retriedMessages, args.photos));

  auto planning = planImages(turn->prepared, turn->currentImages, args.photos, turn->conversationId,
                             turn->uid, turn->generation);
  // The first wait of the send. The account, the open conversation and the model itself may have
  // changed when it returns, which is what the tests below sort out before anything is recorded.
  ImagesOutcome images = co_await std::move(planning);
  if (!self) co_return;
  if (const auto* failed = std::get_if<ImagesOutcome::AccountFailed>(&images.value)) {
    failBeforeRequest(args, AssistantChatFailure::from(failed->error));
    co_return;
  }
  if (std::holds_alternative<ImagesOutcome::CannotSend>(images.value)) {
    failBeforeRequest(args, AssistantChatFailure::image(AssistantImageFailure::cannotSend));
    co_return;
  }
  // No failure is shown and nothing is put back: the state now belongs to another account.
  if (std::holds_alternative<ImagesOutcome::AccountChanged>(images.value)) {
    setInFlight(false);
    co_return;
  }
  auto& ready = std::get<ImagesOutcome::Ready>(images.value);
  if (current_.id != turn->conversationId) {
    // The user opened another conversation meanwhile.
    if (!args.photos.isEmpty()) attachments_->restore(args.photos);
    setInFlight(false);
    co_return;
  }
  turn->plan = std::move(ready.plan);
  turn->remoteIds = std::move(ready.remoteIds);
  turn->gallery = std::move(ready.gallery);

  // Recording the turn.
  turn->question =
      AssistantImageTurn::sentQuestion(args.text, !turn->currentImages->isEmpty(), language);
  // The ids and the history must come from the same plan and the same remote ids;
  // adoptFreshUploads repeats the pair in the same way.
  turn->imageIds = imageIdsOf(turn->plan, turn->remoteIds);
  turn->history = AssistantImageSelection::apply(
      turn->plan, turn->remoteIds, turn->prepared.history, turn->prepared.keptUserMessageIds);
  // One time for both messages: recordTurn gives it to question and answer alike.
  const std::int64_t createdAt = nowMs();
  turn->requestId = newUuidText();
  turn->userMessageId = newUuidText();
  turn->assistantMessageId = newUuidText();

  AssistantSendPlan::RecordedTurn record;
  record.text = args.text;
  // Read after planning rather than before, so the record holds the shared list as planning left
  // it.
  record.images = *turn->currentImages;
  record.turnContext = turn->prepared.turnContext;
  record.focus = args.focus;
  record.model = turn->model;
  record.userMessageId = turn->userMessageId;
  record.assistantMessageId = turn->assistantMessageId;
  record.requestId = turn->requestId;
  record.createdAt = createdAt;
  record.uiLanguage = language;
  setCurrent(AssistantSendPlan::recordTurn(current_, record));

  // The photos count as pending until the turn is settled. unacceptedPhotoIds_ names those of this
  // turn, so that if the answer ends before the request is accepted, endTurn can release exactly
  // these and leave other pending photos alone.
  QSet<QString> pending = pendingPhotoIds_;
  unacceptedPhotoIds_.clear();
  for (const AssistantAttachment& photo : args.photos) {
    pending.insert(photo.id);
    unacceptedPhotoIds_.insert(photo.id);
  }
  setPendingPhotoIds(std::move(pending));

  if (current_.kind == ConversationKind::meeting && current_.meetingRunId) {
    const auto unsaved = unsavedMeetingChats_.constFind(*current_.meetingRunId);
    // The id is compared too, so a different unsaved chat of the same meeting keeps its entry.
    if (unsaved != unsavedMeetingChats_.constEnd() && unsaved->id == current_.id) {
      // From now on the end of the turn stores it like any conversation.
      unsavedMeetingChats_.remove(*current_.meetingRunId);
    }
  }
  if (args.fromDraft) setDraft(QString());
  setLastFailure(std::nullopt);
  // The request id, the streaming id and the conversation copy belong together: handle() drops
  // events without the first two, and applyDelta and endTurn do nothing without the copy. They are
  // set before the post, so pieces that overtake its answer are already taken in.
  activeRequestId_ = turn->requestId;
  setStreamingConversationID(current_.id);
  // Set after setCurrent, so the copy already holds the new question and the empty answer. It goes
  // on receiving the reply when the user opens another conversation.
  streamingConversation_ = current_;
  // The last use of the local args. From here abandonSend finds the text, the photos and the
  // retried messages in the turn.
  turn->args = std::move(args);

  auto posting = postTurn(turn);
  co_await std::move(posting);
}

// Subscribes, posts and acts on the answer. The subscription comes first because the reply arrives
// as events, and a post made earlier could be answered before anyone listens.
QCoro::Task<void> AssistantChatModel::postTurn(std::shared_ptr<Turn> turn) {
  QPointer self(this);
  // Own copies, so that the calls below do not depend on members while the coroutine is suspended.
  const std::shared_ptr<AssistantStreaming> stream = stream_;
  const APIClient api = api_;

  const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(subscribeTimeout);
  auto subscribing = stream->ensureSubscribed(turn->uid, timeout);
  const auto subscribed = co_await std::move(subscribing);
  if (!self) co_return;
  const AnswerStep channel =
      AssistantSendPlan::afterSubscribe(static_cast<bool>(subscribed), isCurrent(*turn));
  if (channel.kind != AnswerStep::Kind::proceed) {
    if (channel.kind == AnswerStep::Kind::abandon) {
      abandonSend(*turn, failureOf(channel.failure));
    }
    setInFlight(false);
    co_return;
  }

  const QString language = uiLanguage_ ? uiLanguage_() : QString();
  ConversationRequestBody body;
  body.requestId = turn->requestId;
  body.model = turn->model;
  body.systemPrompt = AssistantPrompts::chatSystemPrompt(AssistantPrompts::englishName(language));
  body.userMessage = turn->question;
  // An empty context leaves the field unset.
  if (!turn->prepared.transcriptContext.isEmpty()) {
    body.transcriptContext = turn->prepared.transcriptContext;
  }
  body.timezone = QString::fromUtf8(QTimeZone::systemTimeZoneId()).left(timeZoneLimit);
  body.history = wireHistory(turn->history);
  body.imageIds = turn->imageIds;
  turn->reuploaded = false;

  // Runs at most twice. Only a reupload step reaches the end of the loop, adoptFreshUploads then
  // sets reuploaded, and afterAnswer does not choose reupload again.
  while (true) {
    auto posting = startConversation(api, body);
    APIResult<ConversationOutcome> answer = co_await std::move(posting);
    if (!self) co_return;
    // The facts are gathered after the wait, so they describe the turn as it is now and not as it
    // was when posted.
    const AnswerStep step = AssistantSendPlan::afterAnswer(answerFacts(*turn, answer));
    switch (step.kind) {
      case AnswerStep::Kind::abandon:
        if (step.failure == AnswerStep::Failure::fromError) {
          abandonSend(*turn, AssistantChatFailure::from(answer.error()));
        } else if (step.failure == AnswerStep::Failure::fromOutcome) {
          abandonSend(*turn, AssistantChatFailure::from(*answer));
        } else {
          abandonSend(*turn, failureOf(step.failure));
        }
        setInFlight(false);
        co_return;
      case AnswerStep::Kind::stop:
        setInFlight(false);
        co_return;
      // The reply ended before the acceptance came in. The turn is already stored, so only its
      // photos are looked after; no watchdog is armed and nothing is undone.
      case AnswerStep::Kind::keepImagesAndStop: {
        auto keeping =
            keepImages(turn->args.photos, turn->conversationId, turn->uid, turn->generation);
        co_await std::move(keeping);
        if (!self) co_return;
        setInFlight(false);
        co_return;
      }
      case AnswerStep::Kind::proceed: {
        auto accepting = acceptTurn(turn);
        // acceptTurn clears the in-flight flag itself, and no member is touched after this wait,
        // so no guard is needed here.
        co_await std::move(accepting);
        co_return;
      }
      case AnswerStep::Kind::reupload:
        // Leaves the switch, not the loop: control goes on to the re-upload below.
        break;
    }
    auto reuploading = reuploadAll(turn);
    ReuploadOutcome again = co_await std::move(reuploading);
    if (!self) co_return;
    ReuploadResult result = ReuploadResult::ready;
    if (std::holds_alternative<ReuploadOutcome::AccountChanged>(again.value)) {
      result = ReuploadResult::accountChanged;
    } else if (std::holds_alternative<ReuploadOutcome::AccountFailed>(again.value)) {
      result = ReuploadResult::accountFailed;
    } else if (std::holds_alternative<ReuploadOutcome::Failed>(again.value)) {
      result = ReuploadResult::failed;
    }
    const AnswerStep uploaded = AssistantSendPlan::afterReupload(result, isCurrent(*turn));
    if (uploaded.kind != AnswerStep::Kind::proceed) {
      if (uploaded.kind == AnswerStep::Kind::abandon) {
        // The account error exists only inside the outcome; failureOf has no access to it and
        // would report unknown.
        const auto* failed = std::get_if<ReuploadOutcome::AccountFailed>(&again.value);
        abandonSend(*turn, failed ? AssistantChatFailure::from(failed->error)
                                  : failureOf(uploaded.failure));
      }
      setInFlight(false);
      co_return;
    }
    adoptFreshUploads(*turn, std::get<ReuploadOutcome::Ready>(again.value).remoteIds, body);
  }
}

// Gathers what afterAnswer needs as plain values, so the decision itself does not touch the model.
AnswerFacts AssistantChatModel::answerFacts(const Turn& turn,
                                            const APIResult<ConversationOutcome>& answer) const {
  AnswerFacts facts;
  facts.transportFailed = !answer;
  facts.isCurrent = isCurrent(turn);
  // Kept apart from isCurrent, which is also false when the turn has merely ended. With the same
  // account and endedRequestId_ equal to this request, the turn ended here and its photos can
  // still be kept.
  facts.sameAccount = accountGeneration_ == turn.generation;
  facts.endedBeforeAcceptance = endedRequestId_ == turn.requestId;
  facts.reuploaded = turn.reuploaded;
  if (answer) {
    const auto* accepted = std::get_if<ConversationOutcome::Accepted>(&answer->value);
    // Both the request id and the channel must be the ones asked for; a match on one alone is not
    // enough.
    facts.acceptedAsAsked = accepted && accepted->accepted.requestId == turn.requestId &&
                            accepted->accepted.channel == kChannelPrefix + turn.uid;
    if (const auto* rejected = std::get_if<ConversationOutcome::Rejected>(&answer->value)) {
      facts.rejected = true;
      // The code is read only for status 422. For other statuses the verdict stays empty and the
      // outcome's own failure is reported.
      if (rejected->status == 422) facts.verdict = sendRejection(rejected->code);
    }
  }
  return facts;
}

// Prepares the second attempt: the turn, the streaming state and the body all move to the new
// uploads. The model, prompt, question and context in the body stay as they were.
void AssistantChatModel::adoptFreshUploads(Turn& turn, const QHash<QString, QString>& fresh,
                                           ConversationRequestBody& body) {
  for (auto it = fresh.constBegin(); it != fresh.constEnd(); ++it) {
    turn.remoteIds.insert(it.key(), it.value());
  }
  // Planned anew because reuploadAll changed the gallery: a history photo that could not be sent
  // again is marked there and no longer counts as usable.
  turn.plan = AssistantImageSelection::plan(turn.gallery.current, turn.gallery.history, nowMs());
  turn.imageIds = imageIdsOf(turn.plan, turn.remoteIds);
  turn.history = AssistantImageSelection::apply(turn.plan, turn.remoteIds, turn.prepared.history,
                                                turn.prepared.keptUserMessageIds);
  // With a new id, late events of the rejected request fail the comparison in handle().
  // activeRequestId_ must change along with the turn's id, otherwise isCurrent would take this
  // turn for a stale one.
  turn.requestId = newUuidText();
  activeRequestId_ = turn.requestId;
  if (streamingConversation_) {
    if (const auto at = messageIndex(streamingConversation_->messages, turn.assistantMessageId)) {
      // The streaming copy is changed first because endTurn stores that one; the shown
      // conversation then follows if it is the same.
      streamingConversation_->messages[*at].requestId = turn.requestId;
      if (current_.id == streamingConversation_->id) setCurrent(*streamingConversation_);
    }
  }
  turn.reuploaded = true;
  body.requestId = turn.requestId;
  body.history = wireHistory(turn.history);
  body.imageIds = turn.imageIds;
}

QCoro::Task<void> AssistantChatModel::acceptTurn(std::shared_ptr<Turn> turn) {
  QPointer self(this);
  // Pieces that arrived while the request was on its way show now.
  if (streamingConversation_ && current_.id == streamingConversation_->id) {
    setCurrent(*streamingConversation_);
  }
  // Cleared before the wait below. If the answer ends while the photos are being kept,
  // releaseUnacceptedPhotos finds nothing and leaves them pending.
  unacceptedPhotoIds_.clear();
  auto keeping = keepImages(turn->args.photos, turn->conversationId, turn->uid, turn->generation);
  co_await std::move(keeping);
  if (!self) co_return;
  // Only the account is compared here, since the answer may have ended properly during the wait
  // and the send is still worth a log line. armWatchdog checks the request id itself and does
  // nothing for an ended turn.
  if (accountGeneration_ == turn->generation) {
    log(kSendLine.arg(turn->plan.current.size()).arg(historyImageCount(turn->plan)));
    armWatchdog(turn->requestId);
  }
  setInFlight(false);
}

// Sends every photo of the plan again, one after another, those of earlier questions first.
// Successes go into the gallery at once and into the returned map, which the caller merges into
// the turn only when the whole run was Ready.
QCoro::Task<AssistantChatModel::ReuploadOutcome> AssistantChatModel::reuploadAll(
    std::shared_ptr<Turn> turn) {
  QPointer self(this);
  QStringList ids;
  for (auto it = turn->plan.history.constBegin(); it != turn->plan.history.constEnd(); ++it) {
    ids.append(it.value());
  }
  ids.append(turn->plan.current);
  QHash<QString, QString> fresh;
  for (const QString& localId : ids) {
    auto uploading = reuploadImage(localId, turn->args.photos, turn->conversationId,
                                   turn->currentImages, turn->uid, turn->generation);
    ImageUploadOutcome outcome = co_await std::move(uploading);
    // The value is only a way out: postTurn tests its own guard before it looks at the result.
    if (!self) co_return ReuploadOutcome{ReuploadOutcome::AccountChanged{}};
    if (const auto* up = std::get_if<ImageUploadOutcome::Uploaded>(&outcome.value)) {
      fresh.insert(localId, up->remoteId);
      turn->gallery.update(localId, up->remoteId, up->expiresAt, true);
      continue;
    }
    if (std::holds_alternative<ImageUploadOutcome::Failed>(outcome.value) ||
        std::holds_alternative<ImageUploadOutcome::FileGone>(outcome.value)) {
      // The question cannot go without its own photo, so one such failure ends the run, even if
      // other photos were already sent.
      if (turn->gallery.hasCurrent(localId)) co_return ReuploadOutcome{ReuploadOutcome::Failed{}};
      // An earlier question's photo drops out of the request.
      turn->gallery.update(localId, std::nullopt, std::nullopt, false);
      continue;
    }
    if (const auto* failed = std::get_if<ImageUploadOutcome::AccountFailed>(&outcome.value)) {
      ReuploadOutcome result{ReuploadOutcome::AccountFailed{failed->error}};
      co_return result;
    }
    // What remains is the changed account; going on would upload for the wrong one.
    co_return ReuploadOutcome{ReuploadOutcome::AccountChanged{}};
  }
  ReuploadOutcome result{ReuploadOutcome::Ready{std::move(fresh)}};
  co_return result;
}

// Undoing a failed send.

void AssistantChatModel::failBeforeRequest(const SendArgs& args,
                                           const AssistantChatFailure& failure) {
  // No turn has been recorded yet, so no user message id is passed and abandonSend skips the
  // removal of messages.
  abandonSend(failure, args, std::nullopt, QString());
  setInFlight(false);
}

void AssistantChatModel::abandonSend(const Turn& turn, const AssistantChatFailure& failure) {
  abandonSend(failure, turn.args, turn.userMessageId, turn.assistantMessageId);
}

// Puts the state back to what it was before the send. For a retry of q2 in [q1, a1, q2, a2],
// retry() left [q1, a1] and recordTurn added a new pair; here that pair is taken out and the old
// q2, a2 are appended, which gives the first list again.
void AssistantChatModel::abandonSend(const AssistantChatFailure& failure, const SendArgs& args,
                                     const std::optional<QString>& userMessageId,
                                     const QString& assistantMessageId) {
  // The id goes first, so that from now on no event or watchdog of this request can match.
  activeRequestId_.reset();
  stopWatchdog();
  setStreamingConversationID(std::nullopt);
  QSet<QString> pending = pendingPhotoIds_;
  for (const AssistantAttachment& photo : args.photos) pending.remove(photo.id);
  setPendingPhotoIds(std::move(pending));
  unacceptedPhotoIds_.clear();
  if (userMessageId) {
    auto ofTurn = [&](const StoredMessage& m) {
      return m.id == *userMessageId || m.id == assistantMessageId;
    };
    // Works on whatever conversation is open. The ids are unique to this turn, so in another
    // conversation nothing is removed.
    StoredConversation without = current_;
    without.messages.removeIf(ofTurn);
    setCurrent(std::move(without));
    if (streamingConversation_) streamingConversation_->messages.removeIf(ofTurn);
  }
  if (args.retryConversationId) {
    restoreRemovedMessages(*args.retryConversationId,
                           args.retriedMessages.value_or(QList<StoredMessage>{}));
  }
  // Only now, because restoreRemovedMessages above looks for the conversation in this copy first.
  streamingConversation_.reset();
  setLastFailure(failure);
  // A retry did not come from the draft, so what the user may be typing is left untouched.
  if (args.fromDraft) {
    setDraft(args.text);
    if (!args.photos.isEmpty()) attachments_->restore(args.photos);
  }
  log(kErrorLine.arg(failureCode(failure)));
}

// Appends the messages a retry had cut off. If the streaming copy is that conversation, it is
// extended and the shown one is set from it; both are never extended separately, which would risk
// adding the messages twice.
void AssistantChatModel::restoreRemovedMessages(const QString& conversationId,
                                                const QList<StoredMessage>& messages) {
  if (streamingConversation_ && streamingConversation_->id == conversationId) {
    streamingConversation_->messages.append(messages);
    if (current_.id == conversationId) setCurrent(*streamingConversation_);
    return;
  }
  if (current_.id == conversationId) {
    StoredConversation restored = current_;
    restored.messages.append(messages);
    setCurrent(std::move(restored));
  }
}

// Writes the shortened contexts back by message id, so that later requests start from them. An id
// not found in the conversation is passed over. Called before the first wait of sendTurn, while
// current_ is still the conversation the records were made from.
void AssistantChatModel::applyTrimmedContexts(const QList<AssistantTrimmedTurn>& trimmed) {
  StoredConversation updated = current_;
  for (const AssistantTrimmedTurn& turn : trimmed) {
    if (const auto at = messageIndex(updated.messages, turn.messageId)) {
      updated.messages[*at].turnContext = turn.turnContext;
    }
  }
  setCurrent(std::move(updated));
}

}  // namespace quor
