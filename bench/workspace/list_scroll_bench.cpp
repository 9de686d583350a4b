// Scrolling the whole conversation list, from its first row to its last and back, at 100 and at
// 10,000 rows, each list in its own window, the two sizes taking turns a few frames at a time
// through every round. A frame costs what the GUI thread spends on it, in CPU time, from the
// change to the swap: on the software renderer's loop that thread lays out, renders and hands the
// image over itself, and its wall time would also hold the window's 5 ms wait for its update
// request (which hides whatever part of the work falls within it: a list makes its new rows as
// its contentY is set, once that wait has begun) and the time the thread waits for a core. A
// round's figure is its p95 frame less the median of the same list's unchanged frames; beside it,
// the median of its turns' medians (the median of each turn's frames) net of the same; the
// benchmark reports the rows each round created, what each cost and where a frame's time goes.
// Targets: net p95 frame at 10,000 rows at most 1.2 times that at 100, and filling 10,000 rows
// costs at most 30 MB more resident memory than 100. The "long" runs use rows of several wrapped
// lines, which the list was not tuned on.
//
// The lists draw with the renderer the application picks (QuorTranslate/main.cpp): without a GPU,
// Qt Quick's software renderer, unless QT_QUICK_BACKEND or QSG_RHI_BACKEND asks for another.
//
//   QT_QPA_PLATFORM=offscreen build/bench/workspace/workspace_list_scroll_bench
//   xvfb-run -a -s "-screen 0 1400x1000x24" build/bench/workspace/workspace_list_scroll_bench
//   ... workspace_list_scroll_bench --shot DIR   (pictures of the views instead)

#include "QuorDesign/items/renderer_choice.h"
#include "QuorDesign/text/texts.h"
#include "QuorFeatures/assistant/fastactions/fast_actions_model.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "api/api_client.h"
#include "api/http_transport.h"
#include "bench/support/qml_warnings.h"
#include "bench/support/side_by_side.h"
#include "core/defaults/user_defaults.h"
#include "core/localization/localizer.h"
#include "core/secure/secure_store.h"
#include "tests/support/offline_live_session.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(QuorDesignPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_InterpreterPlugin)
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
    // What the rows read of the assistant's panel: nothing asked yet, so every row offers its
    // actions.
    QtObject {
        id: assistant
        property var focus: null
        property bool canSend: true
        function ask(segment) {}
        function startRun(action, segment) {}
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
            actions: benchFastActions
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
        rowID: "r"; speakerLabel: "Speaker 1"; languageName: "Arabic"; time: "14:05:09"
        originalText: "مرحبا بالجميع، شكرا لانضمامكم"; originalLanguage: "ar"
        translationText: "Hello everyone, thanks for joining"; translationLanguage: "en"
        isDiscussed: true
    }
    ConversationRow {
        x: 24; y: 700; width: 1052
        rowID: "s"; speakerLabel: "Speaker 2"; languageName: "English"; time: "14:05:12"
        originalText: "Thank you, glad to be here"; originalLanguage: "en"
        translationText: "شكرا، سعيد بوجودي هنا"; translationLanguage: "ar"
    }
}
)";

// The calling thread's CPU time.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct FrameCost {
  double cpuMs = 0;
  double wallMs = 0;
  // The CPU time by step: the change itself (a list lays out and makes its new rows as its
  // contentY is set), the polish, synchronising and rendering, handing the image to the window
  // system, and what is left (deleting the rows let go of).
  std::array<double, 5> stepsMs{};
};

constexpr std::array<const char*, 5> kSteps = {"change", "polish", "sync and render", "hand-over",
                                               "deletion and the rest"};

struct Rig {
  Rig() {
    settings = std::make_shared<SettingsStore>(defaults, QStringLiteral("settings.v2"),
                                               QStringLiteral("macos"));
    session = testing::makeOfflineLiveSession(settings, clock, &localizer);
    session->apply(SessionUpdate::transcriptReset());
    session->apply(SessionUpdate::state(SessionState{SessionState::Live{}}));

    // The rows' actions come from the real model over in-memory settings (the four built-in
    // ones, switched on); nothing reaches the backend.
    desktop = std::make_unique<DesktopSettingsStore>(
        defaults, QString::fromLatin1(DesktopSettingsStore::kDefaultsKey), AppSettings{});
    fastActions = std::make_unique<FastActionsModel>(
        *desktop, APIClient(QUrl(QStringLiteral("http://127.0.0.1:9")),
                            APIClient::urlSessionTransport(std::make_shared<HttpSession>()),
                            AuthHeaders::none()));
    view.engine()->rootContext()->setContextProperty(QStringLiteral("benchSession"), session.get());
    view.engine()->rootContext()->setContextProperty(QStringLiteral("benchFastActions"),
                                                     fastActions.get());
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
    // When each step of a frame ended, in the GUI thread's CPU time, when it renders the frame.
    const auto mark = [this](double& at) {
      return [this, &at] {
        rendersOnItsThread = QThread::currentThread() == view.thread();
        if (rendersOnItsThread) at = threadCpuMs();
      };
    };
    QObject::connect(&view, &QQuickWindow::beforeSynchronizing, &view, mark(polishedAt_),
                     Qt::DirectConnection);
    QObject::connect(&view, &QQuickWindow::afterRendering, &view, mark(renderedAt_),
                     Qt::DirectConnection);
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, mark(swappedAt_),
                     Qt::DirectConnection);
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

  // Runs `change` and waits, in an event loop of its own as the application's, for the frame that
  // shows it, then deletes the rows the list let go of (processEvents() alone would leave them
  // alive, and the other list's next frame would pay for them). Returns what that cost the GUI
  // thread, which on the software renderer's loop polishes, synchronises, renders and hands the
  // image to the window system itself: its CPU time, which leaves out the time other processes
  // hold the core, and its wall time beside it.
  template <typename Change>
  FrameCost frame(Change change) {
    QEventLoop loop;
    auto connection =
        QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    const double cpuBefore = threadCpuMs();
    timer.start();
    change();
    const double changed = threadCpuMs();
    polishedAt_ = renderedAt_ = swappedAt_ = changed;
    view.update();
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double done = threadCpuMs();
    const FrameCost cost{done - cpuBefore,
                         static_cast<double>(timer.nsecsElapsed()) / 1e6,
                         {changed - cpuBefore, polishedAt_ - changed, renderedAt_ - polishedAt_,
                          swappedAt_ - renderedAt_, done - swappedAt_}};
    QObject::disconnect(connection);
    return cost;
  }

  ManualClock clock;
  InMemoryDefaults defaults;
  Localizer localizer;
  std::shared_ptr<SettingsStore> settings;
  std::unique_ptr<DesktopSettingsStore> desktop;
  std::unique_ptr<FastActionsModel> fastActions;
  std::unique_ptr<LiveSessionModel> session;
  QQuickView view;
  QQuickItem* root = nullptr;
  QQuickItem* conversation = nullptr;
  QQuickItem* list = nullptr;
  QObject* listState = nullptr;
  // Whether the GUI thread renders the frames itself, so that its CPU time is the frame's.
  std::atomic<bool> rendersOnItsThread = false;

 private:
  double polishedAt_ = 0, renderedAt_ = 0, swappedAt_ = 0;
};

// After a garbage collection and with freed heap given back, so that what is left is what the
// rows and the views hold.
double residentMB(Rig& rig) {
  rig.view.engine()->collectGarbage();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  malloc_trim(0);
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// A page a frame, as the list's own Page Down moves it: the same at both sizes, so that a frame
// brings in as many new rows at either, and few enough frames that 10,000 rows pass in a minute.
double pageStep(const QQuickItem* list) { return std::max(40.0, list->height() - 40.0); }
// The two lists take turns this many scroll frames at a time, each after a few unchanged frames
// of its own: so a change of the machine's load within a round weighs on both lists and on their
// references alike.
constexpr int kTurnFrames = 32;
constexpr int kIdleFramesATurn = 6;

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * double(values.size() - 1))];
}

// One list filled to one size, in its own window, and what its rounds measured.
struct Sized {
  Sized(int rows, bool longLines) : rows(rows) {
    const double before = residentMB(rig);
    rig.fill(rows, longLines);
    rssFilledMB = residentMB(rig) - before;
    // As during a user's scroll: the list does not pull itself back to the newest line.
    QMetaObject::invokeMethod(rig.listState, "began");
  }
  ~Sized() { QMetaObject::invokeMethod(rig.listState, "ended"); }

  // Marks the rows on screen; returns how many were not there at the last call.
  int newRows() {
    int created = 0;
    for (QQuickItem* item : rig.list->property("contentItem").value<QQuickItem*>()->childItems()) {
      if (!item->property("rowID").isValid() || item->property("benchSeen").isValid()) continue;
      item->setProperty("benchSeen", true);
      ++created;
    }
    return created;
  }

  void beginRound() {
    cpu_.clear();
    wall_.clear();
    for (auto& step : steps_) step.clear();
    idleCpu_.clear();
    idleWall_.clear();
    turnMedians_.clear();
    created_ = 0;
    passes_ = 0;
    faults_ = 0;
    clock_.start();
    beginPass();
  }

  // From the first row: to the last and back.
  void beginPass() {
    rig.list->setProperty("contentY", rig.list->property("originY"));
    rig.settle(5);
    newRows();
    down_ = true;
    ++passes_;
  }

  // Unchanged frames, the reference, measured as the scroll frames are.
  void idle(int frames) {
    for (int i = 0; i < frames; ++i) {
      const FrameCost cost = rig.frame([] {});
      idleCpu_.push_back(cost.cpuMs);
      idleWall_.push_back(cost.wallMs);
    }
  }

  // Up to `frames` frames of the pass under way, a page a frame; returns how many it made, fewer
  // once it is back at the first row.
  int scroll(int frames) {
    QQuickItem* list = rig.list;
    const auto y = [&] { return list->property("contentY").toDouble(); };
    const auto top = [&] { return list->property("originY").toDouble(); };
    const auto end = [&] {
      return std::max(top(), top() + list->property("contentHeight").toDouble() - list->height());
    };
    const double step = pageStep(list);
    for (int i = 0; i < frames;) {
      // The list's estimate of the rows not yet built moves its ends while it scrolls.
      const double target = down_ ? std::min(end(), y() + step) : std::max(top(), y() - step);
      if (std::abs(target - y()) < 0.5) {
        if (!down_) return i;
        down_ = false;
        continue;
      }
      const long faultsBefore = minorFaults();
      const FrameCost cost = rig.frame([&] { list->setProperty("contentY", target); });
      faults_ += minorFaults() - faultsBefore;
      cpu_.push_back(cost.cpuMs);
      wall_.push_back(cost.wallMs);
      turn_.push_back(cost.cpuMs);
      for (std::size_t i = 0; i < kSteps.size(); ++i) steps_[i].push_back(cost.stepsMs[i]);
      created_ += newRows();
      ++i;
    }
    return frames;
  }

  // A turn's scroll frames, as one figure: their median.
  void endTurn() {
    if (!turn_.empty()) turnMedians_.push_back(percentile(turn_, 0.5));
    turn_.clear();
  }

  void endRound() {
    const double idleCpu = percentile(idleCpu_, 0.5);
    const double idleWall = percentile(idleWall_, 0.5);
    const double turns = percentile(turnMedians_, 0.5) - idleCpu;
    std::fprintf(
        stderr,
        "%d rows: %zu frames in %zu turns and %d passes, %d rows created, %zu unchanged "
        "frames in %.1f s; CPU net of an unchanged frame (%.3f ms): turns' median %.3f ms, "
        "p95 %.3f ms; wall net (%.3f ms): median %.3f ms, p95 "
        "%.3f ms; %.1f page faults a "
        "frame; %.0f MB resident\n",
        rows, cpu_.size(), turnMedians_.size(), passes_, created_, idleCpu_.size(),
        double(clock_.elapsed()) / 1000, idleCpu, turns, percentile(cpu_, 0.95) - idleCpu, idleWall,
        percentile(wall_, 0.5) - idleWall, percentile(wall_, 0.95) - idleWall,
        cpu_.empty() ? 0 : double(faults_) / double(cpu_.size()), residentMB(rig));
    double net = 0;
    for (double t : cpu_) net += t - idleCpu;
    idleCpuMs.push_back(idleCpu);
    turnsCpuMs.push_back(percentile(turnMedians_, 0.5));
    p95CpuMs.push_back(percentile(cpu_, 0.95));
    netTurnsCpuMs.push_back(turns);
    netP95CpuMs.push_back(percentile(cpu_, 0.95) - idleCpu);
    for (std::size_t i = 0; i < kSteps.size(); ++i)
      stepsCpuMs[i].push_back(percentile(steps_[i], 0.5));
    netMedianWallMs.push_back(percentile(wall_, 0.5) - idleWall);
    netP95WallMs.push_back(percentile(wall_, 0.95) - idleWall);
    frames.push_back(double(cpu_.size()));
    rowsCreated.push_back(double(created_));
    rowsPerFrame.push_back(cpu_.empty() ? 0 : created_ / double(cpu_.size()));
    faultsPerFrame.push_back(cpu_.empty() ? 0 : double(faults_) / double(cpu_.size()));
    msPerRow.push_back(created_ > 0 ? net / created_ : 0);
  }

  void put(benchmark::State& state, const std::string& prefix) {
    const auto put = [&](const std::string& name, const std::vector<double>& values) {
      state.counters[prefix + name] = bench::medianOf(values);
    };
    put("idle_cpu_ms", idleCpuMs);
    put("turns_cpu_ms", turnsCpuMs);
    put("net_turns_cpu_ms", netTurnsCpuMs);
    put("net_p95_cpu_ms", netP95CpuMs);
    put("net_p95_wall_ms", netP95WallMs);
    put("rows_created", rowsCreated);
    put("ms_per_row_created", msPerRow);
    state.counters[prefix + "rss_filled_mb"] = rssFilledMB;
  }

  int rows;
  Rig rig;
  double rssFilledMB = 0;
  std::array<std::vector<double>, kSteps.size()> stepsCpuMs;
  std::vector<double> idleCpuMs, turnsCpuMs, p95CpuMs, netTurnsCpuMs, netP95CpuMs, netMedianWallMs,
      netP95WallMs, frames, rowsCreated, rowsPerFrame, faultsPerFrame, msPerRow;

 private:
  static long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
  }

  std::array<std::vector<double>, kSteps.size()> steps_;
  std::vector<double> cpu_, wall_, idleCpu_, idleWall_, turn_, turnMedians_;
  int created_ = 0;
  int passes_ = 0;
  long faults_ = 0;
  bool down_ = true;
  QElapsedTimer clock_;
};

const char* rendererName(QQuickWindow& window) {
  const QSGRendererInterface* renderer = window.rendererInterface();
  switch (renderer ? renderer->graphicsApi() : QSGRendererInterface::Unknown) {
    case QSGRendererInterface::Software:
      return "Qt Quick's software renderer";
    case QSGRendererInterface::OpenGL:
      return "OpenGL";
    case QSGRendererInterface::Vulkan:
      return "Vulkan";
    default:
      return "another renderer";
  }
}

// Both sizes side by side: a round scrolls the 10,000-row list from its first row to its last
// and back once, and the 100-row list as many frames, pass after pass, the two taking turns a
// few frames at a time, in an order that alternates. A frame costs the GUI thread's CPU time
// from the change to the swap, less the median of the same list's unchanged frames, so that what
// is left is what scrolling costs.
void scrollList(benchmark::State& state) {
  const bool longLines = state.range(0) != 0;
  Sized small(100, longLines);
  Sized large(10000, longLines);
  bool smallFirst = true;
  for (auto _ : state) {
    small.beginRound();
    large.beginRound();
    // The short list's turn goes on into its next pass.
    const auto turnOfSmall = [&] {
      small.idle(kIdleFramesATurn);
      for (int left = kTurnFrames; (left -= small.scroll(left)) > 0;) small.beginPass();
      small.endTurn();
    };
    for (bool more = true; more; smallFirst = !smallFirst) {
      if (smallFirst) turnOfSmall();
      large.idle(kIdleFramesATurn);
      more = large.scroll(kTurnFrames) == kTurnFrames;
      large.endTurn();
      if (!smallFirst) turnOfSmall();
    }
    small.endRound();
    large.endRound();
  }
  const auto pair = [](const std::vector<double>& subject, const std::vector<double>& reference) {
    bench::SideBySide figures;
    for (std::size_t i = 0; i < subject.size() && i < reference.size(); ++i)
      figures.add(subject[i], reference[i]);
    return figures;
  };
  std::printf(
      "\nscrolling the whole list and back, %.0f px (a page) a frame, %s lines, drawn by %s on %s; "
      "a frame is the GUI thread's CPU time from the change to the swap (its wall time, shown "
      "for comparison, holds the window's wait for its update request and follows the load of "
      "the machine); turns: the median of the turns' medians, %d frames a turn; headline: the net "
      "p95 frame; min / median / max over %zu rounds\n",
      pageStep(small.rig.list), longLines ? "long" : "short", rendererName(small.rig.view),
      small.rig.rendersOnItsThread ? "the GUI thread" : "a thread of its own, left out",
      kTurnFrames, small.frames.size());
  for (Sized* sized : {&small, &large}) {
    const std::string size = std::to_string(sized->rows) + " rows";
    std::printf(
        "%s, a round: %s frames, %s rows created, %s rows a frame, %s page faults a frame, %.1f "
        "MB filled\n",
        size.c_str(), bench::format(bench::spreadOf(sized->frames), "%.0f").c_str(),
        bench::format(bench::spreadOf(sized->rowsCreated), "%.0f").c_str(),
        bench::format(bench::spreadOf(sized->rowsPerFrame), "%.2f").c_str(),
        bench::format(bench::spreadOf(sized->faultsPerFrame), "%.1f").c_str(), sized->rssFilledMB);
    bench::printRow(size + ", CPU ms, turns", pair(sized->turnsCpuMs, sized->idleCpuMs));
    bench::printRow(size + ", CPU ms, p95", pair(sized->p95CpuMs, sized->idleCpuMs));
    std::printf("%-28s net of the unchanged frame: turns %s ms, p95 %s ms; %s ms a row created\n",
                "", bench::format(bench::spreadOf(sized->netTurnsCpuMs)).c_str(),
                bench::format(bench::spreadOf(sized->netP95CpuMs)).c_str(),
                bench::format(bench::spreadOf(sized->msPerRow)).c_str());
    std::printf("%-28s the steps' medians:", "");
    for (std::size_t i = 0; i < kSteps.size(); ++i)
      std::printf("%s %s %s ms", i > 0 ? ";" : "", kSteps[i],
                  bench::format(bench::spreadOf(sized->stepsCpuMs[i])).c_str());
    std::printf("\n");
    std::printf("%-28s wall time, net: median %s ms, p95 %s ms\n", "",
                bench::format(bench::spreadOf(sized->netMedianWallMs)).c_str(),
                bench::format(bench::spreadOf(sized->netP95WallMs)).c_str());
  }
  std::printf("(reference of the lines above: an unchanged frame of the same list)\n");
  bench::printRow("10,000 / 100, CPU net, p95", pair(large.netP95CpuMs, small.netP95CpuMs));
  bench::printRow("10,000 / 100, CPU net, turns", pair(large.netTurnsCpuMs, small.netTurnsCpuMs));
  bench::printRow("10,000 / 100, wall net, p95", pair(large.netP95WallMs, small.netP95WallMs));
  bench::printRow("10,000 / 100, CPU ms a row", pair(large.msPerRow, small.msPerRow));
  small.put(state, "r100_");
  large.put(state, "r10000_");
  bench::report(state, pair(large.netP95CpuMs, small.netP95CpuMs),
                "the 100-row list; p95 frame, GUI thread CPU, net of an unchanged frame", "ms");
}

}  // namespace

BENCHMARK(scrollList)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // The application's choice of renderer, made before the first window.
  design::preferSoftwareRendererWithoutGPU();
  const bench::QmlWarningsEndTheRun warnings("workspace_list_scroll_bench");
  const QStringList args = app.arguments();
  if (const auto at = args.indexOf(QStringLiteral("--shot")); at >= 0 && at + 1 < args.size()) {
    Rig r;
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
    if (gallery.isError()) qFatal("%s", qPrintable(gallery.errorString()));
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
