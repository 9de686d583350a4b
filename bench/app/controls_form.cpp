// The reference the application's idle memory is measured against: a Qt Quick Controls window of
// the application's size showing one text field and two buttons in the bundled font, in the
// Basic style the application uses. Prints "frame" once the first frame is drawn, then idles
// until it is ended. With QUOR_FORM_QML_WARNING set, one of its bindings fails as it loads, so
// that a benchmark's check for QML warnings can be seen to end the run.

#include "QuorDesign/text/ice_fonts.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char* argv[]) {
  QGuiApplication application(argc, argv);
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  quor::design::IceFonts::ensureLoaded();
  QQmlApplicationEngine engine;
  QByteArray form = R"(
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
ApplicationWindow {
    width: 1360; height: 880; visible: true; color: "#EEF6FB"
    font.family: "Inter"
    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12
        TextField { Layout.preferredWidth: 320; placeholderText: "E-mail" }
        RowLayout {
            Button { text: "Cancel" }
            Button { text: "Continue" }
        }
    }
}
)";
  if (!qEnvironmentVariableIsEmpty("QUOR_FORM_QML_WARNING")) {
    form.insert(form.lastIndexOf('}'), "    property real unbound: noSuchItem.width\n");
  }
  // Named, so that its warnings name their file and line, as the application's do.
  engine.loadData(form, QUrl(QStringLiteral("qrc:/bench/ControlsForm.qml")));
  if (engine.rootObjects().isEmpty()) return 2;
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
  bool told = false;
  QObject::connect(window, &QQuickWindow::frameSwapped, &application, [&told] {
    if (told) return;
    told = true;
    std::fputs("frame\n", stdout);
    std::fflush(stdout);
  });
  return QGuiApplication::exec();
}
