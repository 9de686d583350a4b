/*
 * Builds the assistant's chat model, its fast actions and its panel, and connects them to the live
 * session and the account. The closures handed to the models reach the session, the localizer and
 * the fast actions through weak pointers, so a call after one of these is destroyed gives an empty
 * answer, or English for the language. Chat and panel share one reply stream. When an account is
 * gone, a hook on the account model and one on the identity provider both lead to the chat's
 * accountGone.
 */
#include "QuorTranslate/wiring/assistant_chat_wiring.h"

#include "QuorFeatures/accounts/models/account_model.h"
#include "QuorFirebase/firebase_auth_provider.h"

#include "QuorFeatures/assistant/fastactions/fast_actions_model.h"
#include "QuorFeatures/assistant/models/assistant_chat_model.h"
#include "QuorFeatures/assistant/models/assistant_panel_model.h"
#include "QuorFeatures/assistant/photos/assistant_image_preparer.h"
#include "QuorFeatures/assistant/store/conversation_store.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "core/assistant/assistant_turn_builder.h"
#include "core/localization/localizer.h"
#include "core/log/log.h"

#include <QPointer>
#include <QStandardPaths>

namespace quor {

AssistantChatModel* makeAssistantChat(const APIClient& api, std::shared_ptr<AuthProviding> auth,
                                      std::shared_ptr<AssistantStreaming> stream,
                                      SettingsStore* settings, LiveSessionModel* session,
                                      const Localizer* localizer, QObject* parent,
                                      QStringList models) {
  // Bare event names only: the lines carry no ids, paths or texts.
  auto writeLog = [](const QString& line) { log::notice(Log::assistant(), "%1", pub(line)); };
  auto store = std::make_shared<ConversationStore>(
      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
      ConversationStore::FileIO::live(), writeLog);

  // A QPointer turns null when its object is destroyed, so the closures below test it at each
  // call.
  QPointer<LiveSessionModel> live = session;
  QPointer<const Localizer> texts = localizer;
  // These values are matched by position, so a change to the order of Services must be repeated
  // here.
  AssistantChatModel::Services services{
      api, std::move(auth), std::move(stream), std::move(store), settings,
      [live] {
        if (!live) return QList<AssistantContextLine>{};
        return AssistantTurnBuilder::contextLines(
            live->segments(), [live](const QUuid& id) -> std::optional<QDateTime> {
              // This lookup holds its own copy of the pointer and does not rely on the check
              // above.
              if (!live) return std::nullopt;
              return live->segmentStart(id);
            });
      },
      // The desktop has no meeting runs.
      [](const QString&) { return std::optional<QList<AssistantContextLine>>{}; },
      [texts] { return texts ? texts->language() : QString::fromLatin1(Localizer::kEnglish); },
      AssistantClock::live(), [] { return std::chrono::system_clock::now(); },
      [](QByteArray bytes) { return AssistantImagePreparer::prepare(std::move(bytes)); }, writeLog,
      localizer, std::move(models)};
  return new AssistantChatModel(std::move(services), parent);
}

AssistantPanelModel* makeAssistantPanel(const AppServices& services, AssistantChatModel& chat,
                                        LiveSessionModel& session, AccountModel& account,
                                        FastActionsModel& fastActions) {
  QPointer<LiveSessionModel> live = &session;
  QPointer<const Localizer> texts = services.localizer;
  QPointer<FastActionsModel> actions = &fastActions;
  AssistantPanelModel::Services panel;
  panel.chat = &chat;
  panel.session = {[live]() -> std::optional<SessionRequest> {
                     if (!live) return std::nullopt;
                     return live->request();
                   },
                   [live](const QUuid& id) -> std::optional<QDateTime> {
                     if (!live) return std::nullopt;
                     return live->segmentStart(id);
                   }};
  panel.account = &account;
  panel.settings = services.settings;
  panel.stream = services.assistantStream;
  panel.uiLanguage = [texts] {
    return texts ? texts->language() : QString::fromLatin1(Localizer::kEnglish);
  };
  panel.now = [] { return std::chrono::system_clock::now(); };
  panel.fastAction = [actions](const QString& id) -> std::optional<FastAction> {
    if (!actions) return std::nullopt;
    // The list is read anew at each call. The first match is returned as a copy, so it stays valid
    // if the list changes later.
    for (const FastAction& action : actions->actions()) {
      if (action.id == id) return action;
    }
    return std::nullopt;
  };
  panel.strings = services.localizer;
  return new AssistantPanelModel(std::move(panel), services.owner);
}

// The panel takes references to the chat and the fast actions, so both are built before it.
AssistantChatWiring wireAssistantChat(const AppServices& services, LiveSessionModel& session,
                                      AccountModel& account, DesktopSettingsStore& desktop) {
  AssistantChatWiring wiring;
  wiring.chat = makeAssistantChat(
      services.deps->api(), services.deps->auth(), services.assistantStream, services.settings,
      &session, services.localizer, services.owner, services.environment->assistantModels);
  wiring.fastActions = new FastActionsModel(desktop, services.deps->api(), services.owner);
  wiring.panel = makeAssistantPanel(services, *wiring.chat, session, account, *wiring.fastActions);
  QPointer<AssistantChatModel> chat = wiring.chat;
  // Taking uid by value gives the coroutine its own copy while it is suspended. Awaiting this hook
  // also awaits the chat's work.
  account.onAccountGone = [chat](QString uid) -> QCoro::Task<void> {
    if (!chat) co_return;
    auto forgetting = chat->accountGone(std::move(uid));
    co_await std::move(forgetting);
  };
  if (services.identityProvider) {
    TaskKeeper* tasks = services.tasks;
    // This hook returns nothing to await, so the task keeper runs the work. The task captures uid
    // by copy because the reference may not outlast the call.
    services.identityProvider->onAccountGone = [tasks, chat](const QString& uid) {
      if (!chat) return;
      tasks->spawn([chat, uid](CancellationToken) -> QCoro::Task<void> {
        // Tested again, since the chat may be destroyed between the hook and the start of the
        // task.
        if (!chat) co_return;
        auto forgetting = chat->accountGone(uid);
        co_await std::move(forgetting);
      });
    };
  }
  return wiring;
}

}  // namespace quor
