#include "QuorFeatures/assistant/models/assistant_chat_model.h"

#include "QuorFeatures/assistant/rules/assistant_policy.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "core/assistant/text_utils.h"

#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cstdlib>

// The model's state, its lifecycle, the account it has open and the conversation list. Sending
// is in assistant_chat_send.cpp, the reply and the end of a turn in assistant_chat_reply.cpp,
// the photos of a request in assistant_chat_photos.cpp.

namespace quor {

namespace {

QString newUuidText() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

}  // namespace

AssistantChatModel::AssistantChatModel(Services services, QObject* parent)
    : QObject(parent),
      api_(std::move(services.api)),
      auth_(std::move(services.auth)),
      stream_(std::move(services.stream)),
      store_(std::move(services.store)),
      settings_(services.settings),
      transcriptLines_(std::move(services.transcriptLines)),
      meetingLines_(std::move(services.meetingLines)),
      uiLanguage_(std::move(services.uiLanguage)),
      clock_(std::move(services.clock)),
      now_(std::move(services.now)),
      log_(std::move(services.log)),
      strings_(services.strings),
      models_(std::move(services.models)),
      current_(makeEmptyConversation(now_())),
      attachments_(new AssistantAttachments(api_, *settings_, std::move(services.prepareImage),
                                            log_, ContinuousClock::shared(), this)) {
  attachments_->setOnAccountFailure([self = QPointer(this)](const APIError& error) {
    if (self) self->recordAccountFailure(error);
  });
  // What views read of the list follows the three values it is made of.
  connect(this, &AssistantChatModel::conversationsChanged, this,
          &AssistantChatModel::refreshListed);
  connect(this, &AssistantChatModel::currentChanged, this, &AssistantChatModel::refreshListed);
  connect(this, &AssistantChatModel::streamingConversationIDChanged, this,
          &AssistantChatModel::refreshListed);
  listedShown_ = listedConversations();
  canSendShown_ = canSend();
  modelChoiceShown_ = modelChoiceValue();
  if (settings_) {
    connect(settings_, &SettingsStore::settingsChanged, this, [this] {
      QString choice = modelChoiceValue();
      if (choice == modelChoiceShown_) return;
      modelChoiceShown_ = std::move(choice);
      emit modelChoiceChanged();
    });
  }
}

AssistantChatModel::~AssistantChatModel() = default;

// Observed values.

void AssistantChatModel::setDraft(const QString& draft) {
  if (draft_ == draft) return;
  draft_ = draft;
  emit draftChanged();
}

void AssistantChatModel::setConversations(QList<ConversationSummary> value) {
  if (conversations_ == value) return;
  conversations_ = std::move(value);
  emit conversationsChanged();
}

void AssistantChatModel::setCurrent(StoredConversation value) {
  if (current_ == value) return;
  if (current_.id != value.id) ++currentChoice_;
  current_ = std::move(value);
  emit currentChanged();
}

void AssistantChatModel::setStreamingConversationID(std::optional<QString> value) {
  if (streamingConversationID_ == value) return;
  streamingConversationID_ = std::move(value);
  emit streamingConversationIDChanged();
  refreshCanSend();
}

void AssistantChatModel::setInFlight(bool inFlight) {
  inFlight_ = inFlight;
  refreshCanSend();
}

void AssistantChatModel::refreshCanSend() {
  const bool now = canSend();
  if (now == canSendShown_) return;
  canSendShown_ = now;
  emit canSendChanged();
}

void AssistantChatModel::refreshListed() {
  QList<ConversationSummary> now = listedConversations();
  if (now == listedShown_) return;
  listedShown_ = std::move(now);
  emit listedConversationsChanged();
}

void AssistantChatModel::setLastFailure(std::optional<AssistantChatFailure> value) {
  if (lastFailure_ == value) return;
  lastFailure_ = value;
  emit lastFailureChanged();
}

void AssistantChatModel::setUnsavedConversationIDs(QSet<QString> value) {
  if (unsavedConversationIDs_ == value) return;
  unsavedConversationIDs_ = std::move(value);
  emit unsavedConversationIDsChanged();
}

void AssistantChatModel::setPendingPhotoIds(QSet<QString> value) {
  if (pendingPhotoIds_ == value) return;
  pendingPhotoIds_ = std::move(value);
  emit pendingPhotoIdsChanged();
}

// Derived values.

bool AssistantChatModel::canSend() const {
  if (streamingConversationID_ || inFlight_) return false;
  const auto user = signedInUser();
  // An account whose stored data was purged is not open, and its answers could not be kept.
  return user.has_value() && (!purgedUID_ || *purgedUID_ != user->uid);
}

bool AssistantChatModel::canSendDraft() const {
  if (!canSend() || !attachments_->allUploaded()) return false;
  return !trimmed(draft_).isEmpty() || !attachments_->items().isEmpty();
}

QList<ConversationSummary> AssistantChatModel::listedConversations() const {
  QSet<QString> taken;
  for (const auto& summary : conversations_) taken.insert(summary.id);
  QList<ConversationSummary> listed;
  auto offer = [&](const StoredConversation& candidate) {
    if (taken.contains(candidate.id)) return;
    taken.insert(candidate.id);
    listed.append(candidate.summary());
  };
  if (streamingConversation_) offer(*streamingConversation_);
  if (!current_.messages.isEmpty()) offer(current_);
  listed.append(conversations_);
  return listed;
}

QVariantMap AssistantChatModel::summaryValue(const ConversationSummary& summary) {
  return {
      {QStringLiteral("id"), summary.id},
      {QStringLiteral("title"), summary.title},
      {QStringLiteral("kind"), summary.kind == ConversationKind::meeting ? QStringLiteral("meeting")
                                                                         : QStringLiteral("chat")},
      {QStringLiteral("createdAt"), QVariant::fromValue<qint64>(summary.createdAt)},
      {QStringLiteral("updatedAt"), QVariant::fromValue<qint64>(summary.updatedAt)},
      {QStringLiteral("messageCount"), QVariant::fromValue<qint64>(summary.messageCount)}};
}

QVariantList AssistantChatModel::listedConversationsValue() const {
  QVariantList listed;
  listed.reserve(listedShown_.size());
  for (const ConversationSummary& summary : listedShown_) listed.append(summaryValue(summary));
  return listed;
}

QVariantMap AssistantChatModel::currentValue() const {
  const qsizetype lastLength =
      current_.messages.isEmpty() ? 0 : current_.messages.last().text.size();
  return {{QStringLiteral("id"), current_.id},
          {QStringLiteral("title"), current_.title},
          {QStringLiteral("messageCount"), QVariant::fromValue<qint64>(current_.messages.size())},
          {QStringLiteral("lastTextLength"), QVariant::fromValue<qint64>(lastLength)}};
}

QStringList AssistantChatModel::unsavedConversationIDsValue() const {
  QStringList ids(unsavedConversationIDs_.cbegin(), unsavedConversationIDs_.cend());
  ids.sort();
  return ids;
}

QStringList AssistantChatModel::availableModels() const {
  QStringList offered;
  if (settings_) offered = settings_->settings().assistantModels();
  if (offered.isEmpty()) offered = models_;
  return offered;
}

std::optional<QString> AssistantChatModel::modelChoice() const {
  if (!settings_) return std::nullopt;
  const AppSettings& settings = settings_->settings();
  if (const auto& stored = settings.assistantModel()) {
    if (QString model = trimmed(*stored); !model.isEmpty()) return model;
  }
  // With no choice saved, the first model offered: a question must not fail for want of a
  // choice the user was never asked to make.
  const QStringList offered = availableModels();
  if (!offered.isEmpty()) {
    if (QString model = trimmed(offered.first()); !model.isEmpty()) return model;
  }
  return std::nullopt;
}

// Helpers.

StoredConversation AssistantChatModel::makeEmptyConversation(
    std::chrono::system_clock::time_point at) {
  const std::int64_t ms = epochMilliseconds(at);
  return StoredConversation(newUuidText(), ConversationKind::chat, QString(), ms, ms, std::nullopt,
                            std::nullopt, {});
}

std::int64_t AssistantChatModel::epochMilliseconds(std::chrono::system_clock::time_point at) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  constexpr std::int64_t perMs = 1'000'000;
  std::int64_t ms = ns / perMs;
  const std::int64_t rest = ns % perMs;
  if (std::abs(rest) * 2 >= perMs) ms += rest < 0 ? -1 : 1;
  return ms;
}

void AssistantChatModel::log(const QString& line) const {
  if (log_) log_(line);
}

std::optional<AuthUser> AssistantChatModel::signedInUser() const {
  if (!auth_) return std::nullopt;
  return auth_->currentUser();
}

bool AssistantChatModel::accountStillIs(const QString& uid, std::int64_t generation) const {
  if (generation != accountGeneration_) return false;
  const auto user = signedInUser();
  return user && user->uid == uid;
}

void AssistantChatModel::recordAccountFailure(const APIError& error) {
  setLastFailure(AssistantChatFailure::from(error));
}

std::optional<int> AssistantChatModel::messageIndex(const QList<StoredMessage>& messages,
                                                    const QString& id) {
  for (int i = 0; i < messages.size(); ++i) {
    if (messages[i].id == id) return i;
  }
  return std::nullopt;
}

// Ends a streaming turn at once, without a status, a save or a failure.
void AssistantChatModel::dropStreamingTurn() {
  stopWatchdog();
  activeRequestId_.reset();
  setStreamingConversationID(std::nullopt);
  streamingConversation_.reset();
  releaseUnacceptedPhotos();
}

// Lifecycle.

QCoro::Task<void> AssistantChatModel::start() {
  if (started_) co_return;
  started_ = true;
  QPointer self(this);
  startEventsTask();
  const auto user = signedInUser();
  std::optional<QString> uid;
  if (user) uid = user->uid;
  auto loading = loadAccount(uid);
  co_await std::move(loading);
  if (!self) co_return;
  startStatesTask();
}

void AssistantChatModel::startEventsTask() {
  if (eventsTask_.token().canBeCancelled()) return;
  eventsTask_ =
      TaskHandle::start([self = QPointer(this), stream = stream_](CancellationToken token) {
        return consumeEvents(self, stream, std::move(token));
      });
}

void AssistantChatModel::startStatesTask() {
  if (!auth_ || statesTask_.token().canBeCancelled()) return;
  statesTask_ = TaskHandle::start([self = QPointer(this), auth = auth_](CancellationToken token) {
    return followSignIn(self, auth, std::move(token));
  });
}

QCoro::Task<void> AssistantChatModel::consumeEvents(QPointer<AssistantChatModel> self,
                                                    std::shared_ptr<AssistantStreaming> stream,
                                                    CancellationToken token) {
  auto handing = stream->events();
  AssistantStreamEvents events = co_await std::move(handing);
  while (true) {
    auto next = events.next(token);
    std::optional<AssistantStreamEvent> event = co_await std::move(next);
    if (!event || !self) co_return;
    // Each event, an ending with its save included, is handled to its end before the next.
    auto handling = self->handle(std::move(*event));
    co_await std::move(handling);
  }
}

QCoro::Task<void> AssistantChatModel::followSignIn(QPointer<AssistantChatModel> self,
                                                   std::shared_ptr<AuthProviding> auth,
                                                   CancellationToken token) {
  AuthStateStream states = auth->authStates();
  while (true) {
    auto next = states.next(token);
    std::optional<std::optional<AuthUser>> state = co_await std::move(next);
    if (!state || !self) co_return;
    std::optional<QString> uid;
    if (*state) uid = (*state)->uid;
    auto changing = self->userChanged(uid);
    co_await std::move(changing);
  }
}

QCoro::Task<void> AssistantChatModel::loadAccount(std::optional<QString> uid) {
  QPointer self(this);
  const std::shared_ptr<ConversationStore> store = store_;
  ++accountGeneration_;
  openUID_ = uid;
  if (uid != purgedUID_) purgedUID_.reset();
  refreshCanSend();
  setPendingPhotoIds({});
  unacceptedPhotoIds_.clear();
  if (!uid) {
    const std::int64_t generation = accountGeneration_;
    auto closing = store->close();
    co_await std::move(closing);
    if (!self || generation != accountGeneration_) co_return;
    setConversations({});
    setCurrent(emptyChat());
    co_return;
  }
  const std::int64_t generation = accountGeneration_;
  auto opening = store->open(*uid);
  co_await std::move(opening);
  if (!self || generation != accountGeneration_) co_return;
  auto listing = store->list();
  QList<ConversationSummary> listed = co_await std::move(listing);
  if (!self || generation != accountGeneration_) co_return;
  setConversations(listed);
  if (listed.isEmpty()) {
    setCurrent(emptyChat());
    co_return;
  }
  const std::int64_t choice = currentChoice_;
  auto loading = store->load(listed.first().id);
  std::optional<StoredConversation> newest = co_await std::move(loading);
  if (!self || generation != accountGeneration_) co_return;
  // A chat the user chose from the list meanwhile stays open.
  if (choice != currentChoice_) co_return;
  if (newest) {
    setCurrent(std::move(*newest));
    co_return;
  }
  // The store dropped the unreadable entry.
  auto relisting = store->list();
  QList<ConversationSummary> relisted = co_await std::move(relisting);
  if (!self || generation != accountGeneration_) co_return;
  setConversations(relisted);
  setCurrent(emptyChat());
}

QCoro::Task<void> AssistantChatModel::userChanged(std::optional<QString> uid) {
  if (uid == openUID_) co_return;
  // The purged account, still signed in, is not opened again.
  if (uid && uid == purgedUID_) co_return;
  QPointer self(this);
  const std::shared_ptr<AssistantStreaming> stream = stream_;
  dropStreamingTurn();
  attachments_->accountChanged();
  meetingChatIDs_.clear();
  unsavedMeetingChats_.clear();
  auto disconnecting = stream->disconnect();
  co_await std::move(disconnecting);
  if (!self) co_return;
  setConversations({});
  setUnsavedConversationIDs({});
  unsavedImageChatIDs_.clear();
  setLastFailure(std::nullopt);
  setDraft(QString());
  setCurrent(emptyChat());
  auto loading = loadAccount(uid);
  co_await std::move(loading);
}

QCoro::Task<void> AssistantChatModel::accountGone(QString uid) {
  QPointer self(this);
  const std::shared_ptr<ConversationStore> store = store_;
  if (openUID_ && *openUID_ == uid) {
    // Every running send stops at its next check.
    ++accountGeneration_;
    dropStreamingTurn();
    attachments_->accountChanged();
    meetingChatIDs_.clear();
    unsavedMeetingChats_.clear();
    const std::shared_ptr<AssistantStreaming> stream = stream_;
    auto disconnecting = stream->disconnect();
    co_await std::move(disconnecting);
    if (!self) co_return;
    setConversations({});
    setLastFailure(std::nullopt);
    setPendingPhotoIds({});
    unacceptedPhotoIds_.clear();
    setCurrent(emptyChat());
  }
  auto purging = store->purge(uid);
  co_await std::move(purging);
  if (!self || openUID_ != uid) co_return;
  // The store closed the account's folder with it: nothing is open for it any more, and nothing
  // is sent until an account is open again.
  openUID_.reset();
  purgedUID_ = uid;
  refreshCanSend();
}

// The conversation list.

QCoro::Task<void> AssistantChatModel::open(QString id) {
  // Counted before anything else: going back to the open chat overtakes a load still running.
  const std::int64_t choice = ++currentChoice_;
  if (current_.id == id) co_return;
  if (streamingConversationID_ == id && streamingConversation_) {
    setCurrent(*streamingConversation_);
    co_return;
  }
  QPointer self(this);
  const std::shared_ptr<ConversationStore> store = store_;
  const std::int64_t generation = accountGeneration_;
  auto loading = store->load(id);
  std::optional<StoredConversation> found = co_await std::move(loading);
  if (!self || generation != accountGeneration_) co_return;
  // The user chose something else while it loaded: that choice stands (a chat deleted meanwhile
  // would come back).
  if (choice != currentChoice_) co_return;
  if (found) {
    setCurrent(std::move(*found));
    co_return;
  }
  auto listing = store->list();
  QList<ConversationSummary> listed = co_await std::move(listing);
  if (!self || generation != accountGeneration_) co_return;
  setConversations(std::move(listed));
}

void AssistantChatModel::newConversation() {
  // The last turn's failure was about the chat left behind; the new one has nothing to retry.
  setLastFailure(std::nullopt);
  setCurrent(emptyChat());
}

QCoro::Task<void> AssistantChatModel::deleteConversation(QString id) {
  deletedConversationIDs_.insert(id);
  if (streamingConversationID_ == id) dropStreamingTurn();
  if (current_.id == id) setCurrent(emptyChat());
  QPointer self(this);
  const std::shared_ptr<ConversationStore> store = store_;
  const std::int64_t generation = accountGeneration_;
  auto deleting = store->deleteConversation(id);
  co_await std::move(deleting);
  if (!self || generation != accountGeneration_) co_return;
  auto listing = store->list();
  QList<ConversationSummary> listed = co_await std::move(listing);
  if (!self || generation != accountGeneration_) co_return;
  setConversations(std::move(listed));
}

QCoro::Task<void> AssistantChatModel::deleteAll() {
  for (const ConversationSummary& summary : listedConversations())
    deletedConversationIDs_.insert(summary.id);
  dropStreamingTurn();
  meetingChatIDs_.clear();
  unsavedMeetingChats_.clear();
  setCurrent(emptyChat());
  QPointer self(this);
  const std::shared_ptr<ConversationStore> store = store_;
  const std::int64_t generation = accountGeneration_;
  auto deleting = store->deleteAll();
  co_await std::move(deleting);
  if (!self || generation != accountGeneration_) co_return;
  setConversations({});
}

// Meeting chats.

QCoro::Task<void> AssistantChatModel::openMeetingChat(QString runId) {
  const auto entry = meetingChatIDs_.constFind(runId);
  if (entry == meetingChatIDs_.constEnd()) {
    startMeetingChat(runId);
    co_return;
  }
  const QString chatId = *entry;
  if (current_.id == chatId) {
    ++currentChoice_;
    co_return;
  }
  if (const auto unsaved = unsavedMeetingChats_.constFind(runId);
      unsaved != unsavedMeetingChats_.constEnd()) {
    setCurrent(*unsaved);
    co_return;
  }
  const bool known = streamingConversationID_ == chatId ||
                     std::any_of(conversations_.begin(), conversations_.end(),
                                 [&](const ConversationSummary& s) { return s.id == chatId; });
  QPointer self(this);
  if (known) {
    auto opening = open(chatId);
    co_await std::move(opening);
    if (!self || current_.id == chatId) co_return;
  }
  startMeetingChat(runId);
}

void AssistantChatModel::startMeetingChat(const QString& runId) {
  const auto at = wallNow();
  const std::int64_t ms = epochMilliseconds(at);
  const QString language = uiLanguage_ ? uiLanguage_() : QString();
  QString title;
  if (strings_) {
    title = AssistantPolicy::meetingTitle(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), language,
                                          QTimeZone::systemTimeZone(), *strings_);
  }
  StoredConversation chat(newUuidText(), ConversationKind::meeting, title, ms, ms, runId,
                          std::nullopt, {});
  meetingChatIDs_.insert(runId, chat.id);
  unsavedMeetingChats_.insert(runId, chat);
  setCurrent(std::move(chat));
}

void AssistantChatModel::endMeetingRun(const QString& runId) {
  meetingChatIDs_.remove(runId);
  unsavedMeetingChats_.remove(runId);
  if (current_.kind == ConversationKind::meeting && current_.meetingRunId == runId &&
      current_.messages.isEmpty()) {
    setCurrent(emptyChat());
  }
}

void AssistantChatModel::selectModel(const QString& modelId) {
  if (!settings_) return;
  settings_->update([&](AppSettings& settings) { settings.setAssistantModel(modelId); });
}

}  // namespace quor
