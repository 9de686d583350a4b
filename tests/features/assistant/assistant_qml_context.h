#pragma once

// What every assistant view's QML test finds in its context: the English string tables, the
// folder where the views write pictures of themselves when asked (looking at them by eye), and
// for the views that show fast actions a model over in-memory settings.

#include "QuorFeatures/assistant/fastactions/fast_actions_model.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "api/api_client.h"
#include "api/http_transport.h"
#include "core/defaults/user_defaults.h"
#include "core/localization/localizer.h"

#include <QQmlContext>
#include <QString>
#include <QUrl>

#include <memory>

namespace quor::testing {

struct AssistantViewsTestContext {
  // Exposes the string tables as "testLocalizer" and the shot folder as "testShotDir".
  explicit AssistantViewsTestContext(QQmlContext* context) : context(context) {
    context->setContextProperty(QStringLiteral("testLocalizer"), &strings);
    context->setContextProperty(QStringLiteral("testShotDir"),
                                qEnvironmentVariable("QUOR_SHOT_DIR"));
  }

  // A fast actions model, exposed as "testFastActions"; nothing reaches the backend, the views
  // only read the list.
  FastActionsModel& addFastActions() {
    store = std::make_unique<DesktopSettingsStore>(
        defaults, QString::fromLatin1(DesktopSettingsStore::kDefaultsKey), AppSettings{});
    fastActions = std::make_unique<FastActionsModel>(
        *store, APIClient(QUrl(QStringLiteral("http://127.0.0.1:9")),
                          APIClient::urlSessionTransport(std::make_shared<HttpSession>()),
                          AuthHeaders::none()));
    context->setContextProperty(QStringLiteral("testFastActions"), fastActions.get());
    return *fastActions;
  }

  QQmlContext* context;
  Localizer strings{QString::fromLatin1(Localizer::kEnglish)};
  InMemoryDefaults defaults;
  std::unique_ptr<DesktopSettingsStore> store;
  std::unique_ptr<FastActionsModel> fastActions;
};

}  // namespace quor::testing
