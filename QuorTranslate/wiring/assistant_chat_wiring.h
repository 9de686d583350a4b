#pragma once

// The assistant as the composition root builds it: the chat with its conversation store under
// the application's data folder, the live transcript as the context of a question, the photo
// preparer, the continuous watchdog clock, the models the build offers and the "assistant" log;
// the panel model over the chat, the account and the live session; the user's fast actions. An
// account that the backend or the identity service reports gone takes its stored conversations
// with it.

#include "QuorTranslate/wiring/app_services.h"
#include "api/api_client.h"
#include "core/assistant/assistant_stream.h"
#include "core/auth/auth_providing.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace quor {

class AccountModel;
class AssistantChatModel;
class AssistantPanelModel;
class DesktopSettingsStore;
class FastActionsModel;
class LiveSessionModel;
class Localizer;
class SettingsStore;

// Call on the GUI thread. The model is a child of `parent`; nothing is started.
AssistantChatModel* makeAssistantChat(const APIClient& api, std::shared_ptr<AuthProviding> auth,
                                      std::shared_ptr<AssistantStreaming> stream,
                                      SettingsStore* settings, LiveSessionModel* session,
                                      const Localizer* localizer, QObject* parent,
                                      QStringList models = {});

struct AssistantChatWiring {
  AssistantChatModel* chat = nullptr;
  AssistantPanelModel* panel = nullptr;
  FastActionsModel* fastActions = nullptr;
};
// Takes both account-gone hooks: the account model's and, when sign-in is configured, the
// identity provider's.
AssistantChatWiring wireAssistantChat(const AppServices& services, LiveSessionModel& session,
                                      AccountModel& account, DesktopSettingsStore& desktop);

}  // namespace quor
