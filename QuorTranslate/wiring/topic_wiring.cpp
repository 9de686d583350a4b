/*
 * Builds the topic model from the stores in the services and joins it to the live session, the
 * sign-in service and the interface language. The sign-in service is reached through a small
 * adapter that lives only as long as the wiring call.
 */
#include "QuorTranslate/wiring/topic_wiring.h"

#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/context_preset_catalog_store.h"
#include "QuorFeatures/settings/models/custom_preset_store.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "QuorFeatures/settings/models/topic_model.h"
#include "core/auth/auth_providing.h"
#include "core/localization/localizer.h"

#include <QPointer>

#include <memory>

namespace quor {

namespace {

// The sign-in service's states as the topic model reads them; the model opens its one stream
// while it is built.
class SignInStates final : public AccountStates {
 public:
  // Holds a reference, so the service must outlive the adapter.
  explicit SignInStates(AuthProviding& auth) : auth_(auth) {}
  AsyncStream<std::optional<AuthUser>> authStates() override { return auth_.authStates(); }

 private:
  AuthProviding& auth_;
};

}  // namespace

TopicModel* wireTopics(const AppServices& services, LiveSessionModel& session) {
  // Guarded because the model keeps the language function: once the localizer is gone, it answers
  // with English.
  QPointer<const Localizer> texts = services.localizer;
  auto language = [texts] {
    return TopicModel::preferredLanguage(
        texts ? texts->language() : QString::fromLatin1(Localizer::kEnglish),
        SettingsStore::systemPreferredLanguages());
  };
  // Stays null when there is no sign-in service, and the model is then built without account
  // states.
  std::unique_ptr<SignInStates> states;
  if (const std::shared_ptr<AuthProviding>& auth = services.deps->auth()) {
    states = std::make_unique<SignInStates>(*auth);
  }
  // The adapter is freed when this function returns, so the model must not keep the pointer.
  auto* topics = new TopicModel(*services.catalog, *services.customPresets, *services.settings,
                                session, states.get(), std::move(language), services.owner);
  QObject::connect(services.localizer, &Localizer::languageChanged, topics,
                   &TopicModel::interfaceLanguageChanged);
  return topics;
}

}  // namespace quor
