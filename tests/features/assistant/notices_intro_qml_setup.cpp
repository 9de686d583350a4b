// The assistant's notices' and intro's QML tests: the real string tables, a fast actions model
// over in-memory settings that the tests fill through `testSetup`, and the notice rule for the
// area's states.

#include "QuorFeatures/assistant/fastactions/fast_actions_model.h"
#include "QuorFeatures/assistant/rules/assistant_notices.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "core/localization/localizer.h"
#include "tests/features/assistant/assistant_qml_context.h"
#include "tests/support/qml_test_setup.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QVariantMap>

#include <memory>

namespace quor {
namespace {

std::optional<AssistantChatFailure> failureNamed(const QString& name) {
  if (name == u"network") return AssistantChatFailure::network();
  if (name == u"storeFailed") return AssistantChatFailure::storeFailed();
  if (name == u"accountPending") return AssistantChatFailure::accountPending();
  if (name == u"streamError") return AssistantChatFailure::streamError();
  return std::nullopt;
}

}  // namespace

class NoticesIntroSetup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    shared = std::make_unique<testing::AssistantViewsTestContext>(engine->rootContext());
    shared->addFastActions();
    engine->rootContext()->setContextProperty(QStringLiteral("testSetup"), this);
  }

  void cleanupTestCase() { shared.reset(); }

 public:
  // Each entry: { id, icon, name, enabled }; the prompt is the name.
  Q_INVOKABLE void setActions(const QVariantList& entries) {
    QList<FastAction> actions;
    for (const QVariant& entry : entries) {
      const QVariantMap map = entry.toMap();
      actions.append(FastAction{map.value(QStringLiteral("id")).toString(),
                                map.value(QStringLiteral("icon")).toString(),
                                map.value(QStringLiteral("name")).toString(),
                                map.value(QStringLiteral("name")).toString(),
                                map.value(QStringLiteral("enabled"), true).toBool(), std::nullopt});
    }
    shared->store->update([&](DesktopSettings& s) { s.fastActions = actions; });
  }

  Q_INVOKABLE void restoreDefaultActions() { shared->fastActions->restoreDefaults(); }

  // The slot's notice in English for the inputs of `map` (the rule's field names; `lastFailure`
  // a failure's case name).
  Q_INVOKABLE QVariant notice(const QVariantMap& map) const {
    const auto flag = [&](const char* name) { return map.value(QLatin1String(name)).toBool(); };
    const AssistantNoticeArea::Inputs inputs{
        .showsOnlyBlockedCard = flag("showsOnlyBlockedCard"),
        .lostConnection = flag("lostConnection"),
        .streaming = flag("streaming"),
        .lastFailure = failureNamed(map.value(QStringLiteral("lastFailure")).toString()),
        .currentUnsaved = flag("currentUnsaved"),
        .pendingDeletion = flag("pendingDeletion")};
    return AssistantNoticeArea::toVariant(
        AssistantNoticeArea::notice(inputs, QStringLiteral("en"), shared->strings));
  }

  Q_INVOKABLE QString text(const QString& key) const { return shared->strings.text(key); }

  std::unique_ptr<testing::AssistantViewsTestContext> shared;
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::NoticesIntroSetup)

#include "notices_intro_qml_setup.moc"
