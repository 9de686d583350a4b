// The conversation list in a real window on an X server, scrolled with the pointer's wheel as
// a user would: scrolling up stops following and leaves the view where the user put it, scrolling
// back to the end resumes it, and every begun scroll report ends.

#include "QuorDesign/text/texts.h"
#include "tests/features/workspace/workspace_view_rig.h"
#include "tests/support/event_loop.h"
#include "tests/support/window_system.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <gtest/gtest.h>

#include <chrono>

Q_IMPORT_QML_PLUGIN(QuorDesignPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_LivePlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_WorkspacePlugin)

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::pumpUntil;
using testing::waitFor;

constexpr auto kView = R"(
import QtQuick
import QuorFeatures.Workspace
Item {
    id: root
    width: 700
    height: 600
    property alias list: list
    property int began: 0
    property int ended: 0
    ConversationList {
        id: list
        width: parent.width
        height: 420
        session: rigSession
    }
    Connections {
        target: list.observer
        function onBegan() { ++root.began }
        function onEnded() { ++root.ended }
    }
}
)";

void xdotool(const QStringList& args) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), args);
  // Forty notches 30 ms apart, on a busy machine.
  ASSERT_TRUE(process.waitForFinished(int(testing::kWindowSystemWait.count())));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

class ConversationListInAWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    view.engine()->rootContext()->setContextProperty(QStringLiteral("rigSession"),
                                                     rig.session.get());
    ASSERT_TRUE(design::useLocalizer(*view.engine(), &rig.localizer));
    QQmlComponent component(view.engine());
    component.setData(kView, QUrl(QStringLiteral("qrc:/test/View.qml")));
    root = qobject_cast<QQuickItem*>(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    view.setContent(QUrl(), &component, root);
    view.setPosition(40, 40);
    view.show();
    ASSERT_TRUE(waitFor([&] { return view.isExposed(); }));
    conversation = root->property("list").value<QQuickItem*>();
    list = conversation->property("list").value<QQuickItem*>();
    state = conversation->property("listState").value<QObject*>();
  }

  double fromEnd() const {
    return list->property("originY").toDouble() + list->property("contentHeight").toDouble() -
           list->height() - list->property("contentY").toDouble();
  }
  bool follows() const { return state->property("followsNewest").toBool(); }
  bool settled() const {
    return root->property("began").toInt() == root->property("ended").toInt() &&
           !state->property("userScrolling").toBool();
  }
  // Wheel notches with the pointer at (x, y) of the window: 4 scrolls up, 5 down.
  void wheel(int x, int y, const QString& button, int notches) {
    const QPoint at = view.mapToGlobal(QPoint(x, y));
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(notches),
             QStringLiteral("--delay"), QStringLiteral("30"), button});
  }

  testing::WorkspaceViewRig rig;
  QQuickView view;
  QQuickItem* root = nullptr;
  QQuickItem* conversation = nullptr;
  QQuickItem* list = nullptr;
  QObject* state = nullptr;
};

TEST_F(ConversationListInAWindow, WheelUpStopsFollowingAndBackDownResumes) {
  rig.commit(40);
  ASSERT_TRUE(waitFor([&] { return std::abs(fromEnd()) < 2; }));
  // The list's own scrolling reports nothing.
  EXPECT_EQ(root->property("began").toInt(), 0);

  wheel(200, 200, QStringLiteral("4"), 3);
  ASSERT_TRUE(waitFor([&] { return !follows() && settled(); }));
  const double away = fromEnd();
  EXPECT_GT(away, 28);
  EXPECT_TRUE(conversation->findChild<QObject*>(QStringLiteral("desktop.jumpToLatest"))
                  ->property("visible")
                  .toBool());

  // New lines arrive; the view stays where the user put it: the end moves away once they are
  // laid out, and stays away (a view that followed would come back meanwhile).
  rig.commit(3);
  EXPECT_TRUE(waitFor([&] { return fromEnd() > away + 100; }));
  pumpUntil([] { return false; }, 200ms);
  EXPECT_GT(fromEnd(), away + 100);
  EXPECT_FALSE(follows());

  // Back to the end, as a user does it: notches down until it follows again. How far a notch
  // goes depends on how fast the notches come, and a busy machine bunches them.
  ASSERT_TRUE(waitFor([&] {
    if (follows()) return true;
    if (settled() && !list->property("moving").toBool()) {
      wheel(200, 200, QStringLiteral("5"), 10);
      testing::syncWithServer();
    }
    return false;
  }));
  ASSERT_TRUE(waitFor([&] { return follows() && settled(); }));
  rig.commit(2);
  EXPECT_TRUE(waitFor([&] { return std::abs(fromEnd()) < 2; }));
}

TEST_F(ConversationListInAWindow, WheelOutsideTheListReportsNothing) {
  rig.commit(40);
  ASSERT_TRUE(waitFor([&] { return std::abs(fromEnd()) < 2; }));
  wheel(200, 520, QStringLiteral("4"), 3);
  // The notches have reached the window by now; what they could start has a moment to show.
  testing::syncWithServer();
  pumpUntil([] { return false; }, 300ms);
  EXPECT_EQ(root->property("began").toInt(), 0);
  EXPECT_TRUE(follows());
}

}  // namespace
}  // namespace quor
