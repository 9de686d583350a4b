#pragma once

// The assistant chat as the composition root builds it: its conversation store under the
// application's data folder, the live transcript as the context of a question, the photo
// preparer, the continuous watchdog clock and the "assistant" log. An account that the backend
// or the identity service reports gone takes its stored conversations with it.

#include "QuorTranslate/wiring/app_services.h"
#include "api/api_client.h"
#include "core/assistant/assistant_stream.h"
#include "core/auth/auth_providing.h"

#include <QObject>

#include <memory>

namespace quor {

class AccountModel;
class AssistantChatModel;
class LiveSessionModel;
class Localizer;
class SettingsStore;

// Call on the GUI thread. The model is a child of `parent`; nothing is started.
AssistantChatModel* makeAssistantChat(const APIClient& api, std::shared_ptr<AuthProviding> auth,
                                      std::shared_ptr<AssistantStreaming> stream,
                                      SettingsStore* settings, LiveSessionModel* session,
                                      const Localizer* localizer, QObject* parent);

struct AssistantChatWiring {
  AssistantChatModel* chat = nullptr;
};
// Takes both account-gone hooks: the account model's and, when sign-in is configured, the
// identity provider's.
AssistantChatWiring wireAssistantChat(const AppServices& services, LiveSessionModel& session,
                                      AccountModel& account);

}  // namespace quor
