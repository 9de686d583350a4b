// The streamed answer of the chat model: events of the active request grow the answer, a
// watchdog ends a reply that stays silent, and every ending goes through endTurn, which stores
// the conversation. Also stop() and retry().

#include "QuorFeatures/assistant/models/assistant_chat_model.h"

#include <ranges>

namespace quor {

namespace {

// Optionals already, so that no temporary is made among a coroutine call's arguments
// (core/async/task.h).
const std::optional<QString> kDoneLine = QStringLiteral("assistant_done");
const std::optional<QString> kStreamErrorLine = QStringLiteral("assistant_error streamError");
const std::optional<QString> kTimeoutLine = QStringLiteral("assistant_timeout");
const std::optional<QString> kStopLine = QStringLiteral("assistant_stop");
const std::optional<AssistantChatFailure> kNoFailure;
const std::optional<AssistantChatFailure> kStreamError = AssistantChatFailure::streamError();
const std::optional<AssistantChatFailure> kStreamTimeout = AssistantChatFailure::streamTimeout();
const QString kStoreFailedLine = QStringLiteral("assistant_store_failed");

using Role = AssistantMessageRecord::Role;

// The last assistant message, searched from the end.
StoredMessage* lastAssistantMessage(StoredConversation& conversation) {
  for (StoredMessage& message : conversation.messages | std::views::reverse) {
    if (message.role == Role::assistant) return &message;
  }
  return nullptr;
}

}  // namespace

QString AssistantChatModel::failureCode(const AssistantChatFailure& failure) {
  using Case = AssistantChatFailure::Case;
  switch (failure.kind()) {
    case Case::image:
      return QStringLiteral("image");
    case Case::accountPending:
      return QStringLiteral("accountPending");
    case Case::accountBlocked:
      return QStringLiteral("accountBlocked");
    case Case::signedOut:
      return QStringLiteral("signedOut");
    case Case::network:
      return QStringLiteral("network");
    case Case::temporary:
      return QStringLiteral("temporary");
    case Case::channelUnavailable:
      return QStringLiteral("channelUnavailable");
    case Case::streamTimeout:
      return QStringLiteral("streamTimeout");
    case Case::streamError:
      return QStringLiteral("streamError");
    case Case::storeFailed:
      return QStringLiteral("storeFailed");
    case Case::unknown:
      break;
  }
  return QStringLiteral("unknown");
}

QCoro::Task<void> AssistantChatModel::handle(AssistantStreamEvent event) {
  if (!activeRequestId_ || !streamingConversationID_ || event.requestId() != *activeRequestId_) {
    co_return;
  }
  if (const auto* delta = std::get_if<AssistantStreamEvent::Delta>(&event.value)) {
    applyDelta(delta->accumulated);
    armWatchdog(delta->requestId);
    co_return;
  }
  if (std::holds_alternative<AssistantStreamEvent::Done>(event.value)) {
    auto ending = endTurn(StoredMessageStatus::complete, kNoFailure, kDoneLine);
    co_await std::move(ending);
    co_return;
  }
  // The server's error code is neither shown nor logged.
  auto ending = endTurn(StoredMessageStatus::incomplete, kStreamError, kStreamErrorLine);
  co_await std::move(ending);
}

void AssistantChatModel::applyDelta(const QString& accumulated) {
  if (!streamingConversation_) return;
  StoredConversation& streaming = *streamingConversation_;
  // Found without touching the list, which would copy it while current_ shares it.
  const QList<StoredMessage>& messages = std::as_const(streaming.messages);
  qsizetype at = messages.size() - 1;
  while (at >= 0 && messages.at(at).role != Role::assistant) --at;
  // The answer never shrinks, so a late or repeated event cannot roll it back.
  if (at < 0 || accumulated.size() <= messages.at(at).text.size()) return;
  const bool shown = current_.id == streaming.id;
  // current_ holds the same messages; let go of them first so that writing the answer does not
  // copy the whole list on every piece.
  if (shown) current_.messages = {};
  streaming.messages[at].text = accumulated;
  // The answer grew, so the conversation differs: no need to compare it whole on every piece.
  if (shown) {
    current_ = streaming;
    currentAnswerGrew_ = at == streaming.messages.size() - 1;
    emit currentChanged();
    currentAnswerGrew_ = false;
  }
}

void AssistantChatModel::armWatchdog(const QString& requestId) {
  if (activeRequestId_ != requestId) return;
  const std::int64_t token = ++watchdogToken_;
  watchdogTask_ = TaskHandle::start([self = QPointer(this), clock = clock_, token,
                                     requestId](CancellationToken cancel) -> QCoro::Task<void> {
    auto sleeping = clock.sleep(watchdog, std::move(cancel));
    const bool slept = co_await std::move(sleeping);
    if (!slept || !self) co_return;
    auto firing = self->watchdogFired(token, requestId);
    co_await std::move(firing);
  });
}

void AssistantChatModel::stopWatchdog() {
  ++watchdogToken_;
  watchdogTask_ = TaskHandle();
}

QCoro::Task<void> AssistantChatModel::watchdogFired(std::int64_t token, QString requestId) {
  // A watchdog re-armed, stopped or ended meanwhile finds a newer token.
  if (token != watchdogToken_ || activeRequestId_ != requestId) co_return;
  auto ending = endTurn(StoredMessageStatus::failed, kStreamTimeout, kTimeoutLine);
  co_await std::move(ending);
}

QCoro::Task<void> AssistantChatModel::endTurn(StoredMessageStatus status,
                                              std::optional<AssistantChatFailure> failure,
                                              std::optional<QString> logLine) {
  if (!streamingConversationID_ || !streamingConversation_) co_return;
  QPointer self(this);
  const std::shared_ptr<ConversationStore> store = store_;
  StoredConversation conversation = *streamingConversation_;
  endedRequestId_ = activeRequestId_;
  stopWatchdog();
  activeRequestId_.reset();
  setStreamingConversationID(std::nullopt);
  streamingConversation_.reset();
  releaseUnacceptedPhotos();
  setLastFailure(failure);
  if (StoredMessage* answer = lastAssistantMessage(conversation)) answer->status = status;
  conversation.updatedAt = nowMs();
  if (current_.id == conversation.id) setCurrent(conversation);
  const std::int64_t generation = accountGeneration_;
  if (logLine) log(*logLine);
  auto saving = saveConversation(std::move(conversation));
  co_await std::move(saving);
  if (!self || generation != accountGeneration_) co_return;
  auto listing = store->list();
  QList<ConversationSummary> listed = co_await std::move(listing);
  // The summaries of another account are not ours to show.
  if (!self || generation != accountGeneration_) co_return;
  setConversations(std::move(listed));
}

QCoro::Task<void> AssistantChatModel::saveConversation(StoredConversation conversation) {
  QPointer self(this);
  const std::shared_ptr<ConversationStore> store = store_;
  const QString id = conversation.id;
  auto saving = store->save(std::move(conversation));
  const ConversationStore::Result<> saved = co_await std::move(saving);
  if (!self) co_return;
  QSet<QString> unsaved = unsavedConversationIDs_;
  if (saved) {
    // Photos that could not be kept keep the conversation marked.
    if (unsavedImageChatIDs_.contains(id)) co_return;
    unsaved.remove(id);
    setUnsavedConversationIDs(std::move(unsaved));
    co_return;
  }
  const bool isNew = !unsaved.contains(id);
  unsaved.insert(id);
  setUnsavedConversationIDs(std::move(unsaved));
  if (isNew) log(kStoreFailedLine);
}

void AssistantChatModel::releaseUnacceptedPhotos() {
  if (unacceptedPhotoIds_.isEmpty()) return;
  QSet<QString> pending = pendingPhotoIds_;
  pending.subtract(unacceptedPhotoIds_);
  setPendingPhotoIds(std::move(pending));
  unacceptedPhotoIds_.clear();
}

QCoro::Task<void> AssistantChatModel::stop() {
  if (!streamingConversationID_) co_return;
  // A request still on its way is not cancelled; its answer finds the turn ended.
  auto ending = endTurn(StoredMessageStatus::stopped, kNoFailure, kStopLine);
  co_await std::move(ending);
}

QCoro::Task<void> AssistantChatModel::retry() {
  if (!canSend()) co_return;
  const QList<StoredMessage>& messages = current_.messages;
  if (messages.isEmpty()) co_return;
  const StoredMessage& last = messages.last();
  if (last.role != Role::assistant || (last.status != StoredMessageStatus::incomplete &&
                                       last.status != StoredMessageStatus::failed)) {
    co_return;
  }
  int question = -1;
  for (int i = messages.size() - 1; i >= 0; --i) {
    if (messages[i].role == Role::user) {
      question = i;
      break;
    }
  }
  if (question < 0) co_return;
  SendArgs args;
  args.text = messages[question].text;
  args.fromDraft = false;
  if (messages[question].quote) args.focus = messages[question].quote->focus();
  args.retryConversationId = current_.id;
  args.retriedMessages = messages.mid(question);
  StoredConversation shortened = current_;
  shortened.messages = messages.mid(0, question);
  setCurrent(std::move(shortened));
  auto sending = sendTurn(std::move(args));
  co_await std::move(sending);
}

}  // namespace quor
