// The interpreter views' QML tests: real interpreter and virtual-microphone models, as
// `testRig`.

#include "tests/support/interpreter_rig.h"
#include "tests/support/qml_test_setup.h"

#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

namespace quor {

class InterpreterViewsSetup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    rig_ = std::make_unique<testing::InterpreterRig>();
    rig_->reset();
    engine->rootContext()->setContextProperty(QStringLiteral("testRig"), rig_.get());
  }
  void cleanupTestCase() { rig_.reset(); }

 private:
  std::unique_ptr<testing::InterpreterRig> rig_;
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::InterpreterViewsSetup)

#include "interpreter_qml_setup.moc"
