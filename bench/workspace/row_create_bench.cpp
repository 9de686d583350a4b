// Creating one transcript row as the list's delegate creates it, interleaved round by round with
// a row of the same texts in plain Text items (the reference). Target: at most twice the plain row.
//
// Beside the module's row (compiled ahead of time with the module) the benchmark loads copies of
// the row's QML from the source tree, whole and with one part left out at a time, so that the
// difference to the whole copy says what that part costs. Each copy is compared with the plain row
// of the same round, and with the whole copy. The module's row is also measured on texts the
// tuning did not use (long lines, every line or none translated, every row discussed), and the
// time a row takes to build its actions when the keyboard reaches it is given beside.
//
//   QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
//   build/bench/workspace/workspace_row_create_bench

#include "QuorDesign/text/texts.h"
#include "bench/support/qml_warnings.h"
#include "bench/support/side_by_side.h"
#include "core/localization/localizer.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <vector>

Q_IMPORT_QML_PLUGIN(QuorDesignPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_WorkspacePlugin)

namespace {

using namespace quor;

constexpr int kRowsPerBatch = 24;

// The list's delegate, with what the list hands it: the row's texts into its required properties,
// the style, the enabled fast actions, and an assistant that can act on every committed row.
// ROW is the row type under test.
constexpr auto kHarness = R"(
import QtQuick
import QuorDesign
import QuorFeatures.Workspace
Item {
    id: host
    width: 1052
    height: 800
    property real textSize: 19
    property string fontKey: "system"
    property string colour: "ink"
    property var enabledActions: [{ id: "summary", icon: "doc.on.doc", name: "Summarise in {my_language}" },
                                  { id: "reply", icon: "bubble.left.and.bubble.right", name: "Suggest a reply" }]
    property bool isBusy: false
    property string target: "vi"
    property string focusedSegmentID: ""
    // Every row the one the assistant talks about (the discussed row's cost).
    property bool discussAll: false
    property QtObject assistant: QtObject {}
    function hasSegment(id) { return id !== "" }

    property Component subject: Component {
        ROW {
            width: host.width
            textSize: host.textSize
            fontKey: host.fontKey
            colour: host.colour
            actions: host.enabledActions
            isDiscussed: host.discussAll
                         || (host.focusedSegmentID !== "" && host.focusedSegmentID === rowID)
            isBusy: host.isBusy
            target: host.target
            canAsk: host.assistant !== null && host.hasSegment(rowID)
            canRun: canAsk
            onAsk: {}
            onRun: (action) => {}
        }
    }

    // The same texts in plain Text items: speaker, language and time on a line, then the original
    // and the translation wrapped to the row's width.
    property Component plain: Component {
        Item {
            required property string rowID
            required property var speakerLabel
            required property var languageName
            required property var time
            required property var originalText
            required property var originalLanguage
            required property var translationText
            required property var translationLanguage

            width: host.width
            implicitHeight: column.implicitHeight
            Column {
                id: column
                x: 20
                width: parent.width - 40
                Item {
                    width: parent.width
                    height: speaker.implicitHeight
                    Text { id: speaker; text: speakerLabel; font.pixelSize: 13 }
                    Text { x: speaker.implicitWidth + 8; text: languageName; font.pixelSize: 13 }
                    Text { anchors.right: parent.right; text: time; font.pixelSize: 13 }
                }
                Text { width: parent.width; text: originalText; wrapMode: Text.Wrap; font.pixelSize: 14 }
                Text { width: parent.width; text: translationText ?? ""; wrapMode: Text.Wrap; font.pixelSize: 19 }
            }
        }
    }
}
)";

constexpr auto kReference =
    "five plain Text items of the same texts (speaker, language, time, "
    "original and translation wrapped)";

QString readSource(const QString& relative) {
  QFile file(QStringLiteral(QUOR_SOURCE_DIR "/") + relative);
  if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(file.fileName()));
  return QString::fromUtf8(file.readAll());
}

// Surgery on a QML text, one line at a time; each step fails (nullopt) when its line is missing,
// so a variant that no longer fits the row's source says so instead of measuring the whole row.
class Qml {
 public:
  explicit Qml(const QString& text) : lines_(text.split(u'\n')) {}

  QString text() const { return lines_.join(u'\n'); }

  // Removes the element whose opening line (ending in "{") is the nearest one above the first
  // line containing `marker` with less indentation than it, or the marker's own line if it opens.
  bool removeElement(const QString& marker) {
    const auto at = find(marker);
    if (!at) return false;
    qsizetype open = *at;
    if (!lines_[open].trimmed().endsWith(u'{')) {
      const auto indent = indentOf(lines_[open]);
      while (open > 0 &&
             !(lines_[open].trimmed().endsWith(u'{') && indentOf(lines_[open]) < indent))
        --open;
    }
    int depth = 0;
    for (qsizetype i = open; i < lines_.size(); ++i) {
      depth += int(lines_[i].count(u'{')) - int(lines_[i].count(u'}'));
      if (depth <= 0) {
        lines_.remove(open, i - open + 1);
        return true;
      }
    }
    return false;
  }

  // Removes every line containing `marker`; false when none does.
  bool removeLines(const QString& marker) {
    const auto before = lines_.size();
    lines_.removeIf([&](const QString& line) { return line.contains(marker); });
    return lines_.size() != before;
  }

  // Replaces the lines from the first one containing `from` to the next one containing `to`.
  bool replaceLines(const QString& from, const QString& to, const QString& with) {
    const auto begin = find(from);
    if (!begin) return false;
    for (qsizetype i = *begin; i < lines_.size(); ++i) {
      if (lines_[i].contains(to)) {
        lines_.remove(*begin, i - *begin + 1);
        lines_.insert(*begin, with);
        return true;
      }
    }
    return false;
  }

  bool replace(const QString& what, const QString& with) {
    const QString joined = text();
    if (!joined.contains(what)) return false;
    lines_ = QString(joined).replace(what, with).split(u'\n');
    return true;
  }

 private:
  std::optional<qsizetype> find(const QString& marker) const {
    for (qsizetype i = 0; i < lines_.size(); ++i)
      if (lines_[i].contains(marker)) return i;
    return std::nullopt;
  }
  static qsizetype indentOf(const QString& line) {
    qsizetype n = 0;
    while (n < line.size() && line[n] == u' ') ++n;
    return n;
  }

  QStringList lines_;
};

// The row's three files, copied; a variant changes some of them.
struct RowSources {
  Qml row{readSource(QStringLiteral("QuorFeatures/workspace/qml/ConversationRow.qml"))};
  Qml caption{readSource(QStringLiteral("QuorFeatures/workspace/qml/DesktopCaptionText.qml"))};
  Qml cluster{readSource(QStringLiteral("QuorFeatures/workspace/qml/RowActionCluster.qml"))};
};

struct Variant {
  QString name;
  // Changes the copies; false when the sources no longer have what it takes out.
  std::function<bool(RowSources&)> strip;
};

bool noExtras(RowSources& s) {
  return s.row.removeElement(QStringLiteral("id: extras")) &&
         s.row.removeLines(QStringLiteral("extras.item"));
}
bool noDiscussing(RowSources& s) {
  return s.row.removeElement(QStringLiteral("id: discussing")) &&
         s.row.replace(QStringLiteral("discussing.y + (root.isDiscussed ? discussing.height : 0)"),
                       QStringLiteral("(translation.visible ? translation.y + translation.height"
                                      " : translation.y)"));
}
bool noHover(RowSources& s) {
  if (!s.row.removeElement(QStringLiteral("id: hover")) ||
      !s.row.replace(QStringLiteral("property alias isHovering: hover.hovered"),
                     QStringLiteral("property bool isHovering: false")))
    return false;
  // The extras' Loader reads it too, where another variant has not taken that Loader out.
  s.row.replace(QStringLiteral("hover.hovered"), QStringLiteral("false"));
  return true;
}
bool noDot(RowSources& s) {
  return s.row.removeElement(QStringLiteral("y: (speaker.height - 5) / 2"));
}
bool captionNoExtras(RowSources& s) {
  return s.caption.removeLines(QStringLiteral("horizontalAlignment:")) &&
         s.caption.removeLines(QStringLiteral("Accessible."));
}
bool captionFixedFont(RowSources& s) {
  return s.caption.replaceLines(QStringLiteral("font: IceTextStyle.sized"),
                                QStringLiteral("\"default\")"),
                                QStringLiteral("    font.pixelSize: root.size"));
}
bool captionFixedColour(RowSources& s) {
  return s.caption.replaceLines(QStringLiteral("color: !emphasized"),
                                QStringLiteral(": IceColor.ink"),
                                QStringLiteral("    color: \"black\""));
}
bool rowNoAccessibility(RowSources& s) {
  return s.row.removeLines(QStringLiteral("Accessible.")) &&
         s.row.removeLines(QStringLiteral("AccessibilityID."));
}

bool noKeys(RowSources& s) { return s.row.removeElement(QStringLiteral("Keys.onPressed")); }

std::vector<Variant> variants() {
  const auto all = [](RowSources& s) {
    return noExtras(s) && noDiscussing(s) && noHover(s) && captionNoExtras(s) &&
           captionFixedFont(s) && captionFixedColour(s) && rowNoAccessibility(s) && noKeys(s);
  };
  return {
      {QStringLiteral("whole row (copy)"), [](RowSources&) { return true; }},
      {QStringLiteral("no actions' and ring's Loader"), noExtras},
      {QStringLiteral("no discussing Loader"), noDiscussing},
      {QStringLiteral("no HoverHandler"), noHover},
      {QStringLiteral("no speaker dot"), noDot},
      {QStringLiteral("caption: no mirroring, a11y"), captionNoExtras},
      {QStringLiteral("caption: no sized() font"), captionFixedFont},
      {QStringLiteral("caption: no colour switch"), captionFixedColour},
      {QStringLiteral("row: no Accessible, IDs"), rowNoAccessibility},
      {QStringLiteral("row: no Keys handler"), noKeys},
      {QStringLiteral("all of the above but the dot"), all},
  };
}

// The texts of the rows: a meeting's transcript as it comes (the tuning's shape), and shapes it
// was not tuned on: long lines that wrap, every line translated, none translated, and every row
// the one the assistant talks about.
enum class Shape { meeting, longLines, allTranslated, noneTranslated, discussed };

const char* nameOf(Shape shape) {
  switch (shape) {
    case Shape::meeting:
      return "meeting";
    case Shape::longLines:
      return "long lines";
    case Shape::allTranslated:
      return "every line translated";
    case Shape::noneTranslated:
      return "no line translated";
    case Shape::discussed:
      return "every row discussed";
  }
  return "";
}

// A meeting's transcript: three speakers, the translation missing now and then while it is on
// its way, and an Arabic original from time to time.
QVariantMap segment(int n, Shape shape) {
  QVariantMap m;
  m[QStringLiteral("rowID")] = QStringLiteral("row-%1").arg(n);
  m[QStringLiteral("speakerLabel")] = QStringLiteral("Speaker %1").arg(n % 3 + 1);
  m[QStringLiteral("time")] = QStringLiteral("14:%1:%2")
                                  .arg(n / 60 % 60, 2, 10, QChar(u'0'))
                                  .arg(n % 60, 2, 10, QChar(u'0'));
  if (n % 8 == 5) {
    m[QStringLiteral("languageName")] = QStringLiteral("Arabic");
    m[QStringLiteral("originalText")] = QStringLiteral("مرحبا بالجميع، شكرا لانضمامكم %1").arg(n);
    m[QStringLiteral("originalLanguage")] = QStringLiteral("ar");
  } else {
    m[QStringLiteral("languageName")] = QStringLiteral("English");
    m[QStringLiteral("originalText")] =
        QStringLiteral("Line %1 of what was said in the meeting today, and a little more").arg(n);
    m[QStringLiteral("originalLanguage")] = QStringLiteral("en");
  }
  const bool translated =
      shape == Shape::allTranslated || (shape != Shape::noneTranslated && n % 4 != 3);
  if (shape == Shape::longLines) {
    const QString more = QStringLiteral(
        ", and then the speaker went on about the budget, the schedule and who will do what");
    m[QStringLiteral("originalText")] =
        m[QStringLiteral("originalText")].toString() + more.repeated(4);
  }
  if (translated) {
    m[QStringLiteral("translationText")] =
        QStringLiteral("Dòng %1 của điều đã nói trong cuộc họp hôm nay, và thêm một chút").arg(n);
    if (shape == Shape::longLines) {
      m[QStringLiteral("translationText")] =
          m[QStringLiteral("translationText")].toString() +
          QStringLiteral(", rồi người nói tiếp tục về ngân sách, lịch trình và ai sẽ làm gì")
              .repeated(4);
    }
    m[QStringLiteral("translationLanguage")] = QStringLiteral("vi");
  } else {
    m[QStringLiteral("translationText")] = QString();
    m[QStringLiteral("translationLanguage")] = QString();
  }
  return m;
}

struct Rig {
  Rig() {
    design::useLocalizer(*view.engine(), &localizer);
    view.resize(1100, 820);
    view.show();
    if (!dir.isValid()) qFatal("no temporary folder");
    container = new QQuickItem(view.contentItem());
    container->setSize({1100, 820});
  }

  // One harness for the row type `rowType`, written into the temporary folder beside the copies.
  QQuickItem* harness(const QString& rowType) {
    const QString path = dir.filePath(QStringLiteral("Harness%1.qml").arg(rowType));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write(QString::fromUtf8(kHarness).replace(QStringLiteral("ROW"), rowType).toUtf8());
    file.close();
    QQmlComponent component(view.engine(), QUrl::fromLocalFile(path));
    auto* host = qobject_cast<QQuickItem*>(component.create());
    if (!host) qFatal("%s", qPrintable(component.errorString()));
    host->setParentItem(container);
    return host;
  }

  // Writes a variant's three files under names of their own.
  bool writeVariant(const QString& prefix, const Variant& variant) {
    RowSources s;
    if (!variant.strip(s)) return false;
    const auto rename = [&](QString text) {
      return text
          .replace(QStringLiteral("DesktopCaptionText {"), prefix + QStringLiteral("Caption {"))
          .replace(QStringLiteral("RowActionCluster {"), prefix + QStringLiteral("Cluster {"));
    };
    const std::pair<QString, QString> files[] = {
        {QStringLiteral("Row"), rename(s.row.text())},
        {QStringLiteral("Caption"), rename(s.caption.text())},
        {QStringLiteral("Cluster"), rename(s.cluster.text())}};
    for (const auto& [type, text] : files) {
      QFile file(dir.filePath(prefix + type + QStringLiteral(".qml")));
      if (!file.open(QIODevice::WriteOnly)) return false;
      file.write(text.toUtf8());
    }
    return true;
  }

  // Lets the window draw one frame.
  void frame() {
    bool swapped = false;
    auto connection = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    QElapsedTimer timer;
    timer.start();
    view.update();
    while (!swapped && timer.elapsed() < 1000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
  }

  // Microseconds per row of creating kRowsPerBatch rows from `component` in `parent`, stacked as
  // the list stacks them; the rows are drawn once and destroyed outside the timing.
  double createBatch(QQmlComponent* component, QQuickItem* parent, int& next) {
    // Every batch starts from a collected heap, so that no batch pays for another's garbage.
    view.engine()->collectGarbage();
    std::vector<QQuickItem*> rows;
    rows.reserve(kRowsPerBatch);
    QElapsedTimer timer;
    timer.start();
    double y = 0;
    for (int i = 0; i < kRowsPerBatch; ++i) {
      QObject* object = component->beginCreate(component->creationContext());
      auto* item = qobject_cast<QQuickItem*>(object);
      if (!item) qFatal("%s", qPrintable(component->errorString()));
      component->setInitialProperties(object, segment(next++, shape));
      item->setParentItem(parent);
      item->setY(y);
      component->completeCreate();
      y += item->implicitHeight();
      rows.push_back(item);
    }
    const double us = static_cast<double>(timer.nsecsElapsed()) / 1e3 / kRowsPerBatch;
    frame();
    for (QQuickItem* item : rows) delete item;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frame();
    return us;
  }

  // Microseconds per row of revealing its actions from the keyboard (the row takes the focus and
  // builds its cluster and focus ring), for kRowsPerBatch rows created beforehand.
  double revealBatch(QQmlComponent* component, QQuickItem* parent, int& next) {
    std::vector<QQuickItem*> rows;
    double y = 0;
    for (int i = 0; i < kRowsPerBatch; ++i) {
      QObject* object = component->beginCreate(component->creationContext());
      auto* item = qobject_cast<QQuickItem*>(object);
      if (!item) qFatal("%s", qPrintable(component->errorString()));
      component->setInitialProperties(object, segment(next++, shape));
      item->setParentItem(parent);
      item->setY(y);
      component->completeCreate();
      y += item->implicitHeight();
      rows.push_back(item);
    }
    frame();
    QElapsedTimer timer;
    timer.start();
    for (QQuickItem* item : rows) {
      item->forceActiveFocus(Qt::TabFocusReason);
      if (!item->property("cluster").value<QObject*>()) qFatal("a focused row built no cluster");
    }
    const double us = static_cast<double>(timer.nsecsElapsed()) / 1e3 / kRowsPerBatch;
    frame();
    for (QQuickItem* item : rows) delete item;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frame();
    return us;
  }

  Shape shape = Shape::meeting;
  Localizer localizer;
  QQuickView view;
  QTemporaryDir dir;
  QQuickItem* container = nullptr;
};

QQmlComponent* componentOf(QQuickItem* host, const char* name) {
  auto* component = qobject_cast<QQmlComponent*>(host->property(name).value<QObject*>());
  if (!component) qFatal("the harness has no %s", name);
  return component;
}

void createRow(benchmark::State& state) {
  Rig rig;
  rig.shape = static_cast<Shape>(state.range(0));
  const bool tuned = rig.shape == Shape::meeting;
  struct Case {
    QString name;
    QQuickItem* host = nullptr;
    bench::SideBySide againstPlain;
    std::vector<double> against;  // ratio to the whole copy, round by round
    std::vector<double> saved;    // µs below the whole copy, round by round
  };
  std::vector<Case> cases;
  cases.push_back(
      {QStringLiteral("module row"), rig.harness(QStringLiteral("ConversationRow")), {}, {}, {}});
  // The stripped copies only on the tuning's shape: the others check the module's row.
  const auto list = tuned ? variants() : std::vector<Variant>{};
  std::vector<QString> missing;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const QString prefix = QStringLiteral("V%1").arg(i);
    if (!rig.writeVariant(prefix, list[i])) {
      missing.push_back(list[i].name);
      continue;
    }
    cases.push_back({list[i].name, rig.harness(prefix + QStringLiteral("Row")), {}, {}, {}});
  }
  QQuickItem* plainHost = cases.front().host;
  if (rig.shape == Shape::discussed)
    for (Case& c : cases) c.host->setProperty("discussAll", true);
  int next = 0;
  // A round unmeasured first, so that every type is compiled and every font loaded.
  for (Case& c : cases) rig.createBatch(componentOf(c.host, "subject"), c.host, next);
  rig.createBatch(componentOf(plainHost, "plain"), plainHost, next);

  std::size_t round = 0;
  for (auto _ : state) {
    // The plain row before and after the subjects, the subjects' order turned each round.
    const double plainBefore = rig.createBatch(componentOf(plainHost, "plain"), plainHost, next);
    std::vector<double> subject(cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
      const std::size_t i = (k + round) % cases.size();
      subject[i] = rig.createBatch(componentOf(cases[i].host, "subject"), cases[i].host, next);
    }
    const double plainAfter = rig.createBatch(componentOf(plainHost, "plain"), plainHost, next);
    const double plain = (plainBefore + plainAfter) / 2;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      cases[i].againstPlain.add(subject[i], plain);
      if (cases.size() > 1) {
        cases[i].against.push_back(subject[i] / subject[1]);
        cases[i].saved.push_back(subject[1] - subject[i]);
      }
    }
    ++round;
  }

  std::printf(
      "\nµs per row created, %s (min / median / max over %zu rounds of %d rows); reference: %s\n",
      nameOf(rig.shape), round, kRowsPerBatch, kReference);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    if (i == 1)
      std::printf("copies of the row's QML from the source tree, each without one part:\n");
    bench::printRow(c.name.toStdString(), c.againstPlain, "%.0f");
    if (i > 1) {
      std::printf("%-28s   of the whole copy %s, saving %s µs a row\n", "",
                  bench::format(bench::spreadOf(c.against), "%.2f").c_str(),
                  bench::format(bench::spreadOf(c.saved), "%.0f").c_str());
    }
  }
  if (tuned) {
    std::vector<double> reveals;
    for (int i = 0; i < 5; ++i)
      reveals.push_back(rig.revealBatch(componentOf(plainHost, "subject"), plainHost, next));
    std::printf("%-28s %s µs a row (min / median / max over %zu rounds of %d rows)\n",
                "actions revealed (focus)", bench::format(bench::spreadOf(reveals), "%.0f").c_str(),
                reveals.size(), kRowsPerBatch);
  }
  for (const QString& name : missing)
    std::printf("%-28s n/a: the row's source no longer has what it leaves out\n", qPrintable(name));
  bench::report(state, cases.front().againstPlain, kReference);
}

}  // namespace

BENCHMARK(createRow)->ArgName("shape")->DenseRange(0, 4)->Iterations(15)->Unit(
    benchmark::kMillisecond);

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const quor::bench::QmlWarningsEndTheRun warnings("workspace_row_create_bench");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
