/*
 * Stands between the panel's views and the chat, account and settings: gestures become chat calls,
 * and the signals of those models come back as the panel's own change signals. refreshDerived()
 * recomputes the flags and refreshNotice() the notice; each compares with its stored result and
 * notifies on a difference. Chat operations are coroutines, so the panel or the chat may be
 * destroyed while one waits, and code that goes on to use them after a wait checks a QPointer
 * first. Questions from send() and run() meet in sendAbout(), which holds the pending-deletion
 * check and the account refresh that follows.
 */
#include "QuorFeatures/assistant/models/assistant_panel_model.h"

#include "QuorFeatures/accounts/models/account_model.h"
#include "QuorFeatures/assistant/markdown/assistant_markdown_text.h"
#include "QuorFeatures/assistant/models/conversation_view_messages.h"
#include "QuorFeatures/assistant/rules/assistant_failures.h"
#include "QuorFeatures/assistant/rules/assistant_notices.h"
#include "QuorFeatures/settings/language_names.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "core/localization/localizer.h"

#include <QVariant>

namespace quor {

AssistantPanelModel::AssistantPanelModel(Services services, QObject* parent)
    : QObject(parent),
      chat_(services.chat),
      now_(std::move(services.now)),
      session_(std::move(services.session)),
      account_(services.account),
      settings_(services.settings),
      uiLanguage_(std::move(services.uiLanguage)),
      markdownParser_(std::move(services.markdownParser)),
      fastAction_(std::move(services.fastAction)),
      strings_(services.strings),
      markdownCache_(markdownParser_) {
  Q_ASSERT(chat_ && account_ && settings_);
  // Taken before the connections, so the first refresh compares with the real state and not with
  // the defaults of Derived.
  derived_ = derived();
  const auto refresh = [this] { refreshDerived(); };
  connect(chat_.data(), &AssistantChatModel::streamingConversationIDChanged, this, refresh);
  connect(chat_.data(), &AssistantChatModel::canSendChanged, this, refresh);
  connect(account_.data(), &AccountModel::pendingDeletionAtChanged, this, refresh);
  // The empty notice is the starting value that refreshNotice() compares with, so noticeChanged
  // comes only when there is something to show.
  notice_ = AssistantNoticeArea::toVariant(std::nullopt);
  refreshNotice();
  const auto renotice = [this] { refreshNotice(); };
  connect(chat_.data(), &AssistantChatModel::streamingConversationIDChanged, this, renotice);
  connect(chat_.data(), &AssistantChatModel::lastFailureChanged, this, renotice);
  connect(chat_.data(), &AssistantChatModel::unsavedConversationIDsChanged, this, renotice);
  connect(chat_.data(), &AssistantChatModel::currentChanged, this, renotice);
  connect(account_.data(), &AccountModel::pendingDeletionAtChanged, this, renotice);
  // The notice also depends on the panel's own flag, so the panel listens to itself;
  // setLostConnection() therefore updates the notice before it reaches refreshDerived().
  connect(this, &AssistantPanelModel::lostConnectionChanged, this, renotice);
  if (strings_) connect(strings_.data(), &Localizer::languageChanged, this, renotice);
  if (services.stream) {
    // The task shares ownership of the stream but holds the panel through a QPointer, so a loop
    // that wakes up late can see that the panel is gone.
    statesTask_ = TaskHandle::start(
        [self = QPointer(this), stream = std::move(services.stream)](CancellationToken token) {
          return followStates(self, stream, std::move(token));
        });
  }
}

// The connection-state loop ends with its handle.
AssistantPanelModel::~AssistantPanelModel() = default;

QObject* AssistantPanelModel::accountObject() const { return account_.data(); }

QDateTime AssistantPanelModel::now() const {
  // The clock's finer ticks are cut to whole milliseconds, the unit QDateTime is built from here.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now_().time_since_epoch());
  return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::UTC);
}

// Observed values.

void AssistantPanelModel::setBeforeStart(StartHook hook) {
  // Two std::function values cannot be compared, so this setter has no early return for an equal
  // value.
  beforeStart_ = std::move(hook);
  emit beforeStartChanged();
}

void AssistantPanelModel::setFocus(std::optional<AssistantFocus> focus) {
  if (focus_ == focus) return;
  focus_ = std::move(focus);
  emit focusChanged();
}

QVariant AssistantPanelModel::focusValue() const {
  if (!focus_) return {};
  QVariantMap line{{QStringLiteral("segmentID"), focus_->segmentID.toString(QUuid::WithoutBraces)},
                   {QStringLiteral("original"), focus_->original}};
  // The optional keys are left out when there is no value, so a view has to test for their
  // presence.
  if (focus_->translation) line.insert(QStringLiteral("translation"), *focus_->translation);
  if (focus_->time) line.insert(QStringLiteral("time"), *focus_->time);
  return line;
}

void AssistantPanelModel::setShowsChatList(bool shows) {
  if (showsChatList_ == shows) return;
  showsChatList_ = shows;
  emit showsChatListChanged();
}

void AssistantPanelModel::setPendingChatDelete(std::optional<ConversationSummary> summary) {
  if (pendingChatDelete_ == summary) return;
  pendingChatDelete_ = std::move(summary);
  emit pendingChatDeleteChanged();
  // isAskingToDelete joins this summary with the delete-all flag. Replacing one summary by another
  // emits pendingChatDeleteChanged, but the joined value stays true and is not announced again.
  refreshDerived();
}

void AssistantPanelModel::setAsksToDeleteAllChats(bool asks) {
  if (asksToDeleteAllChats_ == asks) return;
  asksToDeleteAllChats_ = asks;
  emit asksToDeleteAllChatsChanged();
  refreshDerived();
}

void AssistantPanelModel::setLostConnection(bool lost) {
  if (lostConnection_ == lost) return;
  lostConnection_ = lost;
  emit lostConnectionChanged();
  refreshDerived();
}

// Derived values.

bool AssistantPanelModel::deletionPending() const {
  // An account model that has been destroyed counts as having no pending deletion.
  return account_ && account_->pendingDeletionAt().has_value();
}

AssistantPanelState AssistantPanelModel::panelState() const {
  return deletionPending() ? AssistantPanelState::blocked : AssistantPanelState::available;
}

QString AssistantPanelModel::panelStateName() const {
  return isBlocked() ? QStringLiteral("blocked") : QStringLiteral("available");
}

bool AssistantPanelModel::canSend() const { return !deletionPending() && chat_->canSend(); }

bool AssistantPanelModel::isReconnecting() const {
  // The flag alone is not enough: it stays set until the stream reports connected, even if the
  // reply ends before that. With the flag set and no streaming conversation the result is false.
  return lostConnection_ && chat_->streamingConversationID().has_value();
}

AssistantPanelModel::Derived AssistantPanelModel::derived() const {
  return {isAskingToDelete(), isReconnecting(), canSend(), panelState()};
}

void AssistantPanelModel::refreshNotice() {
  QVariant now;
  if (strings_ && chat_) {
    const AssistantChatModel& chat = *chat_;
    AssistantNoticeArea::Inputs inputs;
    inputs.lostConnection = lostConnection_;
    inputs.streaming = chat.streamingConversationID().has_value();
    inputs.lastFailure = chat.lastFailure();
    inputs.currentUnsaved = chat.unsavedConversationIDs().contains(chat.current().id);
    inputs.pendingDeletion = deletionPending();
    // The uiLanguage callback wins when there is one; the localizer's own language is the
    // fallback.
    const QString language = uiLanguage_ ? uiLanguage_() : strings_->language();
    now = AssistantNoticeArea::toVariant(AssistantNoticeArea::notice(inputs, language, *strings_));
  } else {
    now = AssistantNoticeArea::toVariant(std::nullopt);
  }
  // Several signals can lead here for one change, such as a reply ending with a failure; comparing
  // the finished values keeps repeated calls with the same result quiet.
  if (now == notice_) return;
  notice_ = std::move(now);
  emit noticeChanged();
}

void AssistantPanelModel::refreshDerived() {
  const Derived now = derived();
  // The new values are stored before any signal goes out, so a slot that leads back here compares
  // with the current state and does not announce the same change twice.
  const Derived before = std::exchange(derived_, now);
  if (before.askingToDelete != now.askingToDelete) emit isAskingToDeleteChanged();
  if (before.reconnecting != now.reconnecting) emit isReconnectingChanged();
  if (before.canSend != now.canSend) emit canSendChanged();
  if (before.state != now.state) emit panelStateChanged();
}

// Operations.

QCoro::Task<void> AssistantPanelModel::start() {
  if (started_) co_return;
  // Set before the first wait, so that an overlapping call finds it.
  started_ = true;
  QPointer self(this);
  // Moving the hook out makes it run once and releases it afterwards. The local copy must live
  // through the wait below, because a coroutine lambda keeps its captures in the function object
  // and not in its own frame.
  const StartHook hook = std::exchange(beforeStart_, {});
  emit beforeStartChanged();
  if (hook) {
    auto running = hook();
    co_await std::move(running);
    // The hook may take long enough for the panel or the chat to be destroyed, so both are checked
    // before the chat starts.
    if (!self || !chat_) co_return;
  }
  auto starting = chat_->start();
  co_await std::move(starting);
}

void AssistantPanelModel::newChat() {
  setFocus(std::nullopt);
  setShowsChatList(false);
  chat_->newConversation();
}

QCoro::Task<void> AssistantPanelModel::open(QString id) {
  setFocus(std::nullopt);
  setShowsChatList(false);
  auto opening = chat_->open(std::move(id));
  co_await std::move(opening);
}

QCoro::Task<void> AssistantPanelModel::send() {
  // The line goes with the question only while the conversation shows it waiting; once a question
  // has quoted it, the next one is typed without it.
  auto sending = sendAbout(AssistantConversationView::pendingFocus(focus_, chat_->current()));
  co_await std::move(sending);
}

QCoro::Task<void> AssistantPanelModel::retry() {
  if (deletionPending()) co_return;
  QPointer self(this);
  auto retrying = chat_->retry();
  co_await std::move(retrying);
  // Members must not be touched once the panel is gone, and the refresh below reads several.
  if (!self) co_return;
  auto refreshing = refreshAccountIfPending();
  co_await std::move(refreshing);
}

QCoro::Task<void> AssistantPanelModel::sendAbout(std::optional<AssistantFocus> focus) {
  // Both send() and run() pass through here, so this check covers typed questions and fast actions
  // alike.
  if (deletionPending()) co_return;
  QPointer self(this);
  auto sending = chat_->send(std::move(focus));
  co_await std::move(sending);
  if (!self) co_return;
  auto refreshing = refreshAccountIfPending();
  co_await std::move(refreshing);
}

QCoro::Task<void> AssistantPanelModel::refreshAccountIfPending() {
  // Only the failure that reports a pending deletion asks for fresh account data. When the refresh
  // changes pendingDeletionAt, the connections made in the constructor recompute canSend, the
  // panel state and the notice.
  if (!chat_ || chat_->lastFailure() != AssistantChatFailure::accountPending() || !account_)
    co_return;
  auto refreshing = account_->refresh();
  co_await std::move(refreshing);
}

void AssistantPanelModel::fillHint(const FastAction& action) {
  setShowsChatList(false);
  const auto [mine, theirs] = languageNames();
  chat_->setDraft(FastActionRules::buildMessage(action.prompt, chat_->draft(), mine, theirs));
}

void AssistantPanelModel::ask(const TranscriptSegment& segment) {
  setShowsChatList(false);
  // A counter and not a flag, so each request is a change: asking twice about the same line goes
  // from 0 to 1 to 2 and notifies both times, while setFocus() stays silent the second time.
  ++focusRequest_;
  emit focusRequestChanged();
  setFocus(makeFocus(segment));
  chat_->setDraft(segment.translation ? segment.translation->text : segment.original.text);
}

// The action and the segment are taken by value because the coroutine can outlive its caller:
// startRun() returns at the first wait and its locals end there.
QCoro::Task<void> AssistantPanelModel::run(FastAction action, TranscriptSegment segment) {
  // Checked before the draft and the focus are replaced, so a run that cannot be sent leaves what
  // the user typed in place.
  if (deletionPending() || !chat_->canSend()) co_return;
  setShowsChatList(false);
  setFocus(makeFocus(segment));
  const std::pair<QString, QString> names = languageNames();
  const QString input = segment.translation ? segment.translation->text : segment.original.text;
  chat_->setDraft(FastActionRules::buildMessage(action.prompt, input, names.first, names.second));
  // Passes the focus directly, without the pendingFocus() step of send(), so the line goes along
  // even if the conversation has already quoted it.
  auto sending = sendAbout(focus_);
  co_await std::move(sending);
}

void AssistantPanelModel::fillHint(const QString& actionId) {
  if (!fastAction_) return;
  if (const std::optional<FastAction> action = fastAction_(actionId)) fillHint(*action);
}

std::optional<TranscriptSegment> AssistantPanelModel::segmentFrom(const QVariantMap& segment) {
  const QUuid id = QUuid::fromString(segment.value(QStringLiteral("id")).toString());
  // A missing or malformed id parses to the null UUID; the callers then do nothing.
  if (id.isNull()) return std::nullopt;
  TranscriptSegment line;
  line.id = id;
  line.original.text = segment.value(QStringLiteral("original")).toString();
  const QVariant translation = segment.value(QStringLiteral("translation"));
  // A missing key gives an invalid variant, while a null from a view can arrive as a valid variant
  // that holds null, so both are tested.
  if (translation.isValid() && !translation.isNull()) {
    line.translation = CaptionText{};
    line.translation->text = translation.toString();
  }
  return line;
}

void AssistantPanelModel::ask(const QVariantMap& segment) {
  if (const std::optional<TranscriptSegment> line = segmentFrom(segment)) ask(*line);
}

void AssistantPanelModel::startRun(const QVariantMap& action, const QVariantMap& segment) {
  if (!fastAction_) return;
  // The view's map supplies only the id; the prompt comes from the action looked up by it.
  const std::optional<FastAction> known =
      fastAction_(action.value(QStringLiteral("id")).toString());
  const std::optional<TranscriptSegment> line = segmentFrom(segment);
  if (!known || !line) return;
  (void)run(*known, *line);
}

QVariant AssistantPanelModel::pendingChatDeleteValue() const {
  if (!pendingChatDelete_) return {};
  return AssistantChatModel::summaryValue(*pendingChatDelete_);
}

void AssistantPanelModel::askToDelete(const QVariantMap& summary) {
  const QString id = summary.value(QStringLiteral("id")).toString();
  for (const ConversationSummary& listed : chat_->listedConversations()) {
    if (listed.id == id) {
      // Stores the chat's own summary and not the view's map. An id that is not listed leaves the
      // current confirmation as it was.
      setPendingChatDelete(listed);
      return;
    }
  }
}

void AssistantPanelModel::confirmChatDelete() {
  if (!pendingChatDelete_) return;
  // Copied first, because closing the confirmation on the next line empties the optional that
  // holds it.
  const QString id = pendingChatDelete_->id;
  setPendingChatDelete(std::nullopt);
  // Read before the deletion starts, since the current conversation may be another one by the time
  // it ends.
  const bool wasOpen = chat_->current().id == id;
  // The values are parameters and not captures: a coroutine copies its parameters into its frame,
  // but captures would be destroyed with this temporary lambda at the end of the statement, while
  // the deletion may still be waiting.
  [](QPointer<AssistantPanelModel> self, QPointer<AssistantChatModel> chat, QString id,
     bool wasOpen) -> QCoro::Task<void> {
    if (!chat) co_return;
    auto deleting = chat->deleteConversation(std::move(id));
    co_await std::move(deleting);
    // With conversation A open, deleting B keeps the quoted line and deleting A clears it.
    if (self && wasOpen) self->setFocus(std::nullopt);
  }(this, chat_, id, wasOpen);
}

void AssistantPanelModel::confirmDeleteAllChats() {
  setAsksToDeleteAllChats(false);
  [](QPointer<AssistantPanelModel> self, QPointer<AssistantChatModel> chat) -> QCoro::Task<void> {
    if (!chat) co_return;
    auto deleting = chat->deleteAll();
    co_await std::move(deleting);
    // No comparison of ids is needed here, as the open conversation is covered by deleting them
    // all.
    if (self) self->setFocus(std::nullopt);
  }(this, chat_);
}

void AssistantPanelModel::signedOut() {
  setFocus(std::nullopt);
  setShowsChatList(false);
  setPendingChatDelete(std::nullopt);
  setAsksToDeleteAllChats(false);
  markdownCache_.clear();
  // Reset together with the cache, so the next markdown() call finds a different id and starts
  // fresh.
  cacheChatID_.reset();
}

AssistantFocus AssistantPanelModel::makeFocus(const TranscriptSegment& segment) const {
  AssistantFocus focus;
  focus.segmentID = segment.id;
  if (session_.segmentStart) focus.time = session_.segmentStart(segment.id);
  focus.original = segment.original.text;
  if (segment.translation) focus.translation = segment.translation->text;
  return focus;
}

// Language names.

std::pair<QString, QString> AssistantPanelModel::languageNames() const {
  std::optional<SessionRequest> request;
  if (session_.request) request = session_.request();
  // A running session's languages come before the saved ones, so the prompts match what is being
  // translated now.
  const LanguagePair pair = request ? request->pair() : settings_->settings().pair;
  const QString locale = uiLanguage_ ? uiLanguage_() : QString();

  QString mine = LanguageNames::capitalizedName(pair.target, locale);
  QString theirs;
  if (const std::optional<LanguageCode> source = pair.source.code()) {
    theirs = LanguageNames::localizedName(*source, locale);
    // A language without a localized name is shown by its raw code, so the prompt never gets an
    // empty name from this branch.
    if (theirs.isEmpty()) theirs = source->rawValue;
  } else {
    theirs = QString::fromLatin1(kOtherLanguage);
  }
  return {std::move(mine), std::move(theirs)};
}

// Markdown cache.

QList<AssistantMarkdownBlock> AssistantPanelModel::markdown(const StoredMessage& message) {
  const QString& chatID = chat_->current().id;
  // Entries are looked up by message id within one conversation, so a switch drops them all.
  // Before the first call cacheChatID_ is empty, which differs from any string, even an empty one.
  if (cacheChatID_ != chatID) {
    markdownCache_.clear();
    cacheChatID_ = chatID;
  }
  return markdownCache_.blocks(message.id, message.text);
}

QVariantList AssistantPanelModel::markdown(const QVariantMap& message) {
  StoredMessage stored;
  stored.id = message.value(QStringLiteral("id")).toString();
  stored.text = message.value(QStringLiteral("text")).toString();
  return AssistantMarkdownText::viewBlocks(markdown(stored));
}

// The reply stream's connection.

QCoro::Task<void> AssistantPanelModel::followStates(QPointer<AssistantPanelModel> self,
                                                    std::shared_ptr<AssistantStreaming> stream,
                                                    CancellationToken token) {
  auto handing = stream->states();
  AssistantStreamStates states = co_await std::move(handing);
  while (true) {
    auto next = states.next(token);
    std::optional<AssistantStreamState> state = co_await std::move(next);
    // No state means the sequence has ended. The panel is checked after each wait because it may
    // have been destroyed in the meantime.
    if (!state || !self) co_return;
    self->apply(*state);
  }
}

void AssistantPanelModel::apply(AssistantStreamState state) {
  switch (state) {
    case AssistantStreamState::connected:
      setLostConnection(false);
      break;
    case AssistantStreamState::reconnecting:
      // A reconnect while no reply is streaming interrupts nothing, so the flag stays as it is.
      if (chat_ && chat_->streamingConversationID()) setLostConnection(true);
      break;
    // These leave the flag alone: through reconnecting, disconnected, connecting and connected
    // during a reply, it is set at the first and cleared only at the last.
    case AssistantStreamState::disconnected:
    case AssistantStreamState::connecting:
      break;
  }
}

}  // namespace quor
