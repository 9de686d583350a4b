// The assistant panel's QML tests: the real string tables, a fast actions model over in-memory
// settings for the intro's hints, and the real panel and chat models as "testPanel", which find
// the hints' actions in that model.

#include "tests/features/assistant/assistant_panel_rig.h"
#include "tests/features/assistant/assistant_qml_context.h"
#include "tests/support/qml_test_setup.h"

#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

namespace quor {

class PanelSetup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    shared = std::make_unique<testing::AssistantViewsTestContext>(engine->rootContext());
    FastActionsModel& actions = shared->addFastActions();
    actions.restoreDefaults();
    panel = std::make_unique<testing::AssistantPanelRig>(
        shared->strings, [&actions](const QString& id) -> std::optional<FastAction> {
          for (const FastAction& action : actions.actions())
            if (action.id == id) return action;
          return std::nullopt;
        });
    engine->rootContext()->setContextProperty(QStringLiteral("testPanel"), panel.get());
  }

  void cleanupTestCase() {
    panel.reset();
    shared.reset();
  }

 public:
  std::unique_ptr<testing::AssistantViewsTestContext> shared;
  std::unique_ptr<testing::AssistantPanelRig> panel;
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::PanelSetup)

#include "panel_qml_setup.moc"
