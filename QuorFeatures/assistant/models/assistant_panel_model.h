#pragma once

// The view model of the workspace's AI column, over the assistant chat. It keeps what only the
// panel needs (the transcript line the next question is about, the chat list or the open
// conversation, the delete confirmations, a reply stream that lost its connection mid-reply),
// turns the panel's gestures into chat calls, keeps sending shut while the account's deletion
// is pending, and parses each answer's markdown once per length of its text.
//
//   AssistantPanelModel panel({.chat = &chat, .session = ..., .account = &account, ...});
//   auto starting = panel.start();       // once; the chat starts after the beforeStart hook
//   panel.ask(segment);                  // quotes the line and puts it into the composer
//   auto sending = panel.send();
//   const auto blocks = panel.markdown(message);
//
// Main thread only. Observed values notify only when they change; derived values notify when
// what they are computed from changes their result.

#include "QuorFeatures/assistant/markdown/assistant_markdown.h"
#include "QuorFeatures/assistant/models/assistant_chat_model.h"

#include "core/assistant/assistant_stream.h"
#include "core/assistant/assistant_types.h"
#include "core/assistant/fast_action.h"
#include "core/assistant/stored_conversation.h"
#include "core/async/task.h"
#include "core/session/session_types.h"
#include "core/session/transcript_types.h"

#include <qcoro/qcorotask.h>

#include <QtQml/qqmlregistration.h>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quor {

class AccountModel;
class Localizer;
class SettingsStore;

enum class AssistantPanelState { available, blocked };

class AssistantPanelModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The composition root builds the one panel model.")
  Q_PROPERTY(quor::AssistantChatModel* chat READ chatObject CONSTANT)
  Q_PROPERTY(QObject* account READ accountObject CONSTANT)
  Q_PROPERTY(int focusRequest READ focusRequest NOTIFY focusRequestChanged)
  Q_PROPERTY(bool hasFocus READ hasFocus NOTIFY focusChanged)
  // {segmentID, original, translation (absent when none), time (absent when unknown)}, or null
  // when no line is quoted.
  Q_PROPERTY(QVariant focus READ focusValue NOTIFY focusChanged)
  Q_PROPERTY(
      bool showsChatList READ showsChatList WRITE setShowsChatList NOTIFY showsChatListChanged)
  Q_PROPERTY(bool asksToDeleteAllChats READ asksToDeleteAllChats WRITE setAsksToDeleteAllChats
                 NOTIFY asksToDeleteAllChatsChanged)
  Q_PROPERTY(bool isAskingToDelete READ isAskingToDelete NOTIFY isAskingToDeleteChanged)
  Q_PROPERTY(bool lostConnection READ lostConnection NOTIFY lostConnectionChanged)
  Q_PROPERTY(bool isReconnecting READ isReconnecting NOTIFY isReconnectingChanged)
  Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
  Q_PROPERTY(bool isBlocked READ isBlocked NOTIFY panelStateChanged)
  // "available" or "blocked".
  Q_PROPERTY(QString panelState READ panelStateName NOTIFY panelStateChanged)
  // The notice slot's notice: null, or {tone, title, detail} with finished texts.
  Q_PROPERTY(QVariant notice READ notice NOTIFY noticeChanged)
  // The summary whose delete confirmation is open ({id, title, ...}), or null.
  Q_PROPERTY(QVariant pendingChatDelete READ pendingChatDeleteValue NOTIFY pendingChatDeleteChanged)

 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  using MarkdownParser = std::function<QList<AssistantMarkdownBlock>(const QString&)>;
  // Runs on the main thread before the chat starts.
  using StartHook = std::function<QCoro::Task<void>()>;

  // What the panel reads of the live session.
  struct Session {
    // The running session's request; none without one.
    std::function<std::optional<SessionRequest>()> request;
    // When a committed segment started; none when the session does not know it.
    std::function<std::optional<QDateTime>(const QUuid&)> segmentStart;
  };

  struct Services {
    AssistantChatModel* chat = nullptr;
    Session session;
    // Source of the pending deletion; refreshed after the backend refuses a question for it.
    AccountModel* account = nullptr;
    // The saved language pair, used while no session runs.
    const SettingsStore* settings = nullptr;
    // Only the connection-state loop keeps it.
    std::shared_ptr<AssistantStreaming> stream;
    // The interface language code, asked each time.
    std::function<QString()> uiLanguage;
    // The chat's own clock.
    Clock now;
    // None: AssistantMarkdown::blocks, a growing answer read on from where it was left.
    MarkdownParser markdownParser;
    // The user's fast action with that id; none when there is no such action.
    std::function<std::optional<FastAction>(const QString& id)> fastAction;
    // The notice texts; without them no notice shows.
    const Localizer* strings = nullptr;
  };

  // Their language's name when the speech service detects the spoken language.
  static constexpr auto kOtherLanguage = "the other language";

  explicit AssistantPanelModel(Services services, QObject* parent = nullptr);
  ~AssistantPanelModel() override;

  AssistantChatModel& chat() const { return *chat_; }
  AssistantChatModel* chatObject() const { return chat_.data(); }
  QObject* accountObject() const;
  // The chat's clock; the chat list's rows tell their times from it.
  Q_INVOKABLE QDateTime now() const;

  // Observed.
  const StartHook& beforeStart() const { return beforeStart_; }
  // Notifies on every assignment.
  void setBeforeStart(StartHook hook);
  const std::optional<AssistantFocus>& focus() const { return focus_; }
  void setFocus(std::optional<AssistantFocus> focus);
  bool hasFocus() const { return focus_.has_value(); }
  QVariant focusValue() const;
  int focusRequest() const { return focusRequest_; }
  bool showsChatList() const { return showsChatList_; }
  void setShowsChatList(bool shows);
  const std::optional<ConversationSummary>& pendingChatDelete() const { return pendingChatDelete_; }
  void setPendingChatDelete(std::optional<ConversationSummary> summary);
  bool asksToDeleteAllChats() const { return asksToDeleteAllChats_; }
  void setAsksToDeleteAllChats(bool asks);
  bool lostConnection() const { return lostConnection_; }

  // Derived.
  AssistantPanelState panelState() const;
  bool isBlocked() const { return panelState() == AssistantPanelState::blocked; }
  QString panelStateName() const;
  bool isAskingToDelete() const { return pendingChatDelete_.has_value() || asksToDeleteAllChats_; }
  bool canSend() const;
  bool isReconnecting() const;

  // Once; later calls, also overlapping ones, return at once.
  QCoro::Task<void> start();
  Q_INVOKABLE void newChat();
  QCoro::Task<void> open(QString id);
  // Sends the draft about the focused line; nothing while the account's deletion is pending.
  QCoro::Task<void> send();
  QCoro::Task<void> retry();
  Q_INVOKABLE void clearFocus() { setFocus(std::nullopt); }
  // The draft becomes the hint's prompt, with the current draft as its input.
  void fillHint(const FastAction& action);
  // Quotes the line, puts its text into the composer and asks for the composer's focus.
  void ask(const TranscriptSegment& segment);
  // Sends the action's question about the line, when a question can be sent.
  QCoro::Task<void> run(FastAction action, TranscriptSegment segment);
  // Forgets the panel's state of the signed-out account.
  Q_INVOKABLE void signedOut();

  // The message's blocks, parsed again only when its text's length changed; a text that grew
  // from the one parsed last is parsed from its last settled block on.
  QList<AssistantMarkdownBlock> markdown(const StoredMessage& message);
  // The same for a view's {id, text}, in the form the markdown view draws.
  Q_INVOKABLE QVariantList markdown(const QVariantMap& message);

  // For views: each starts the operation and returns at once.
  Q_INVOKABLE void startOpen(const QString& id) { (void)open(id); }
  Q_INVOKABLE void startSend() { (void)send(); }
  Q_INVOKABLE void startRetry() { (void)retry(); }
  // start(), for the workspace's start-up.
  Q_INVOKABLE void begin() { (void)start(); }
  // The hint of the user's fast action with that id; nothing for an unknown id.
  Q_INVOKABLE void fillHint(const QString& actionId);
  // ask() and run() with a transcript row's segment as the list gives it ({id, original,
  // translation, ...}) and a fast action as the rows show it ({id, ...}).
  Q_INVOKABLE void ask(const QVariantMap& segment);
  Q_INVOKABLE void startRun(const QVariantMap& action, const QVariantMap& segment);

  // The chat list's delete confirmations. askToDelete opens the one for a listed conversation
  // (by its id), cancelChatDelete closes it; the confirmations close themselves before the
  // deletion starts, and the focus goes when the open conversation goes.
  Q_INVOKABLE void askToDelete(const QVariantMap& summary);
  Q_INVOKABLE void cancelChatDelete() { setPendingChatDelete(std::nullopt); }
  Q_INVOKABLE void askToDeleteAll() { setAsksToDeleteAllChats(true); }
  Q_INVOKABLE void confirmChatDelete();
  Q_INVOKABLE void confirmDeleteAllChats();

  QVariant notice() const { return notice_; }
  QVariant pendingChatDeleteValue() const;

  // (my language, their language) for the fast-action prompts.
  std::pair<QString, QString> languageNames() const;

 signals:
  void beforeStartChanged();
  void focusChanged();
  void focusRequestChanged();
  void showsChatListChanged();
  void pendingChatDeleteChanged();
  void asksToDeleteAllChatsChanged();
  void isAskingToDeleteChanged();
  void lostConnectionChanged();
  void isReconnectingChanged();
  void canSendChanged();
  void panelStateChanged();
  void noticeChanged();

 private:
  struct Derived {
    bool askingToDelete = false;
    bool reconnecting = false;
    bool canSend = false;
    AssistantPanelState state = AssistantPanelState::available;
    bool operator==(const Derived&) const = default;
  };

  static QCoro::Task<void> followStates(QPointer<AssistantPanelModel> self,
                                        std::shared_ptr<AssistantStreaming> stream,
                                        CancellationToken token);
  void apply(AssistantStreamState state);
  void setLostConnection(bool lost);
  AssistantFocus makeFocus(const TranscriptSegment& segment) const;
  bool deletionPending() const;
  QCoro::Task<void> sendAbout(std::optional<AssistantFocus> focus);
  QCoro::Task<void> refreshAccountIfPending();
  Derived derived() const;
  // Tells observers of every derived value whose result changed.
  void refreshDerived();
  void refreshNotice();
  static std::optional<TranscriptSegment> segmentFrom(const QVariantMap& segment);

  // Fixed.
  QPointer<AssistantChatModel> chat_;
  Clock now_;
  Session session_;
  QPointer<AccountModel> account_;
  const SettingsStore* settings_;
  std::function<QString()> uiLanguage_;
  MarkdownParser markdownParser_;
  std::function<std::optional<FastAction>(const QString&)> fastAction_;
  QPointer<const Localizer> strings_;

  // Observed.
  StartHook beforeStart_;
  std::optional<AssistantFocus> focus_;
  int focusRequest_ = 0;
  bool showsChatList_ = false;
  std::optional<ConversationSummary> pendingChatDelete_;
  bool asksToDeleteAllChats_ = false;
  bool lostConnection_ = false;

  // Internal.
  TaskHandle statesTask_;
  bool started_ = false;
  AssistantMarkdownCache markdownCache_;
  std::optional<QString> cacheChatID_;
  Derived derived_;
  QVariant notice_;
};

}  // namespace quor
