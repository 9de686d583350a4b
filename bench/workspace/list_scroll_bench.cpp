// Scrolling the conversation list in a real window (run it under Xvfb): the 95th-percentile
// frame time with 10,000 rows must be at most 1.2 times that with 100 rows, and the resident
// memory may grow by at most 30 MB from 100 to 10,000 rows. Both sizes run in one process, the
// smaller first; compare the counters p95_ms and rss_mb of the two runs. The "long" runs use
// rows of several wrapped lines, which the list was not tuned on.
//
//   xvfb-run -a -s "-screen 0 1400x1000x24" build/bench/workspace/workspace_list_scroll_bench
//   ... workspace_list_scroll_bench --shot DIR   (pictures of the views instead)

#include "QuorDesign/text/texts.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "core/defaults/user_defaults.h"
#include "core/localization/localizer.h"
#include "core/secure/secure_store.h"
#include "tests/support/offline_live_session.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(QuorDesignPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_LivePlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_WorkspacePlugin)

namespace {

using namespace quor;

constexpr auto kHarness = R"(
import QtQuick
import QuorDesign
import QuorFeatures.Workspace
Rectangle {
    id: root
    width: 1100
    height: 820
    color: IceColor.canvas
    property alias list: list
    property alias bar: bar
    QtObject {
        id: assistant
        property var focus: null
        property QtObject account: QtObject { property var pendingDeletionAt: null }
        property QtObject chat: QtObject { property bool canSend: true }
        function ask(segment) {}
        function run(action, segment) {}
    }
    QtObject {
        id: fastActions
        property var enabled: [{ id: "summary", icon: "doc.on.doc", name: "Summarise in {my_language}" },
                               { id: "reply", icon: "bubble.left.and.bubble.right", name: "Suggest a reply" }]
    }
    LanguageBar {
        id: bar
        x: 24; y: 16
        width: root.width - 48
        session: benchSession
    }
    Rectangle {
        x: 24; y: bar.y + bar.height + 16
        width: root.width - 48
        height: root.height - y - 24
        radius: 18
        color: IceColor.surface
        clip: true
        ConversationList {
            id: list
            anchors.fill: parent
            session: benchSession
            style: ({ size: 19, fontKey: "system", colour: "ink", showOriginal: true })
            assistant: assistant
            actions: fastActions
        }
    }
}
)";

// The other views, for looking at them.
constexpr auto kGallery = R"(
import QtQuick
import QuorDesign
import QuorFeatures.Interpreter
import QuorFeatures.Workspace
Rectangle {
    width: 1100
    height: 820
    color: IceColor.canvas
    Rectangle {
        x: 24; y: 24; width: 680; height: 520; radius: 18
        color: IceColor.surface
        WelcomeSceneFitting { anchors.fill: parent; anchors.margins: 20; isNarrow: true }
    }
    InterpreterConfigView {
        x: 740; y: 24
        interpreter: QtObject {
            property bool isEnabled: false
            property bool readsTheirs: true
            property bool readsMine: true
            property bool showsMicNote: true
            property string blockedReason: "virtualMicMissing"
            property bool isConfigPresented: true
        }
    }
    ConversationRow {
        x: 24; y: 570; width: 1052
        row: ({ rowID: "r", speakerLabel: "Speaker 1", languageName: "Arabic", time: "14:05:09",
                originalText: "مرحبا بالجميع، شكرا لانضمامكم", originalLanguage: "ar",
                translationText: "Hello everyone, thanks for joining", translationLanguage: "en" })
        isDiscussed: true
    }
    ConversationRow {
        x: 24; y: 700; width: 1052
        row: ({ rowID: "s", speakerLabel: "Speaker 2", languageName: "English", time: "14:05:12",
                originalText: "Thank you, glad to be here", originalLanguage: "en",
                translationText: "شكرا، سعيد بوجودي هنا", translationLanguage: "ar" })
    }
}
)";

struct Rig {
  Rig() {
    settings = std::make_shared<SettingsStore>(defaults, QStringLiteral("settings.v2"),
                                               QStringLiteral("macos"));
    session = testing::makeOfflineLiveSession(settings, clock, &localizer);
    session->apply(SessionUpdate::transcriptReset());
    session->apply(SessionUpdate::state(SessionState{SessionState::Live{}}));

    view.engine()->rootContext()->setContextProperty(QStringLiteral("benchSession"), session.get());
    design::useLocalizer(*view.engine(), &localizer);
    QQmlComponent component(view.engine());
    component.setData(kHarness, QUrl(QStringLiteral("qrc:/bench/Harness.qml")));
    root = qobject_cast<QQuickItem*>(component.create());
    if (!root) qFatal("%s", qPrintable(component.errorString()));
    view.setContent(QUrl(), &component, root);
    view.resize(1100, 820);
    view.show();
    conversation = root->property("list").value<QQuickItem*>();
    list = conversation->property("list").value<QQuickItem*>();
    listState = conversation->property("listState").value<QObject*>();
  }

  void fill(int rows, bool longLines) {
    QCoro::waitFor(session->stop());
    session->apply(SessionUpdate::state(SessionState{SessionState::Idle{}}));
    QCoro::waitFor(session->newSession());
    session->apply(SessionUpdate::transcriptReset());
    session->apply(SessionUpdate::state(SessionState{SessionState::Live{}}));
    QList<TranscriptSegment> segments;
    for (int n = 0; n < rows; ++n) {
      TranscriptSegment s;
      s.id = QUuid::createUuid();
      s.speaker = QString::number(n % 3);
      QString said = QStringLiteral("Line %1 of what was said in the meeting today").arg(n);
      if (longLines)
        said = (said + QStringLiteral(", and then it went on for a while ")).repeated(4);
      s.original = {said, LanguageCode("en")};
      if (n % 4 != 3) {
        s.translation = CaptionText{QStringLiteral("Dòng %1 của điều đã nói trong cuộc họp").arg(n),
                                    LanguageCode("vi")};
      }
      s.startMs = n * 2000;
      s.endMs = n * 2000 + 1500;
      segments.append(s);
    }
    session->apply(SessionUpdate::committed(segments));
    settle(30);
  }

  // Lets the window draw `frames` frames.
  void settle(int frames) {
    for (int i = 0; i < frames; ++i) frame([] {});
  }

  // Runs `change` and waits for the frame that shows it; returns how long that took.
  template <typename Change>
  double frame(Change change) {
    bool swapped = false;
    auto connection = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    QElapsedTimer timer;
    timer.start();
    change();
    view.update();
    while (!swapped && timer.elapsed() < 1000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
  }

  ManualClock clock;
  InMemoryDefaults defaults;
  Localizer localizer;
  std::shared_ptr<SettingsStore> settings;
  std::unique_ptr<LiveSessionModel> session;
  QQuickView view;
  QQuickItem* root = nullptr;
  QQuickItem* conversation = nullptr;
  QQuickItem* list = nullptr;
  QObject* listState = nullptr;
};

// After a garbage collection and with freed heap given back, so that what is left is what the
// rows and the views hold.
Rig& rig() {
  static Rig* shared = new Rig;
  return *shared;
}

double residentMB() {
  rig().view.engine()->collectGarbage();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  malloc_trim(0);
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

void scrollList(benchmark::State& state) {
  Rig& r = rig();
  const int rows = static_cast<int>(state.range(0));
  const bool longLines = state.range(1) != 0;
  const double before = residentMB();
  r.fill(rows, longLines);
  state.counters["rss_filled_mb"] = residentMB();
  state.counters["rss_before_mb"] = before;
  std::vector<double> times;
  // As during a user's scroll: the list does not pull itself back to the newest line.
  QMetaObject::invokeMethod(r.listState, "began");
  for (auto _ : state) {
    // Up from the end by a wheel notch a frame, then back down, as a reader would.
    for (int direction : {-1, 1}) {
      for (int i = 0; i < 240; ++i) {
        times.push_back(r.frame([&] {
          const double y = r.list->property("contentY").toDouble();
          r.list->setProperty("contentY", y + direction * 40.0);
        }));
      }
    }
  }
  QMetaObject::invokeMethod(r.listState, "ended");
  std::sort(times.begin(), times.end());
  state.counters["p95_ms"] = times[static_cast<std::size_t>(0.95 * double(times.size() - 1))];
  state.counters["median_ms"] = times[times.size() / 2];
  state.counters["rss_mb"] = residentMB();
}

}  // namespace

BENCHMARK(scrollList)
    ->Args({100, 0})
    ->Args({10000, 0})
    ->Args({100, 1})
    ->Args({10000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (const auto at = args.indexOf(QStringLiteral("--shot")); at >= 0 && at + 1 < args.size()) {
    Rig& r = rig();
    r.fill(400, false);
    r.session->apply(SessionUpdate::live(
        LiveLine{QStringLiteral("2"),
                 {QStringLiteral("and this is still being said"), LanguageCode("en")},
                 {QStringLiteral("và điều này vẫn đang được nói"), LanguageCode("vi")}}));
    r.settle(30);
    r.view.grabWindow().save(args[at + 1] + QStringLiteral("/list-following.png"));
    QMetaObject::invokeMethod(r.listState, "began");
    r.frame(
        [&] { r.list->setProperty("contentY", r.list->property("contentY").toDouble() - 900); });
    r.settle(10);
    r.view.grabWindow().save(args[at + 1] + QStringLiteral("/list-scrolled.png"));
    QQmlComponent gallery(r.view.engine());
    gallery.setData(kGallery, QUrl(QStringLiteral("qrc:/bench/Gallery.qml")));
    auto* views = qobject_cast<QQuickItem*>(gallery.create());
    if (!views) qFatal("%s", qPrintable(gallery.errorString()));
    views->setParentItem(r.view.contentItem());
    views->setZ(10);
    r.settle(30);
    r.view.grabWindow().save(args[at + 1] + QStringLiteral("/views.png"));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
