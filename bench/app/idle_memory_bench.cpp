// Idle resident memory, signed in: the application (main window shown, the demo account signed in
// on the local stack, no session) against a Qt Quick Controls window showing one text field and
// two buttons in the bundled font (controls_form), in interleaved rounds, each process fresh.
// Both run on both renderers, and each is compared with the other on the same one: Qt Quick's
// software renderer (the application's own choice where there is no GPU, as under Xvfb) and
// OpenGL (on such a machine Mesa's llvmpipe, which maps LLVM). Prints each round, min/median/max
// of each and of the two ratios (target: app <= 1.3 x form), and where the difference lies: the
// median resident memory of each mapping from /proc/PID/smaps, on each renderer. A QML warning in
// the application's log, or a process on another renderer than the one asked for, ends the run.
// Run inside the test wrappers, in this order: tests/core/secure/with_keyring.sh env
// QUOR_PIPEWIRE_BUS=1 tests/audio/pipewire/with_pipewire.sh tests/app/with_window_manager.sh
// build/bench/app/idle_memory_bench [ROUNDS] [SETTLE_SECONDS]

#include "bench/support/qml_warnings.h"
#include "bench/support/side_by_side.h"
#include "tests/app/support/app_road.h"
#include "tests/support/event_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using quor::testing::AppRoad;
using quor::testing::pumpUntil;
using quor::testing::settleFor;

// Resident KiB by mapping: a file's name, "[heap]", "[anon]" for unnamed memory, "[stack]", ...
using ByMapping = QMap<QString, qint64>;

struct Sample {
  double rssMiB = 0;
  ByMapping mappings;
};

QString mappingName(const QByteArray& header) {
  // address perms offset dev inode [path]
  const QList<QByteArray> fields = header.simplified().split(' ');
  if (fields.size() < 6) return QStringLiteral("[anon]");
  const QString path = QString::fromUtf8(fields.mid(5).join(' '));
  if (path.startsWith(u'[')) return path.section(u':', 0, 0).remove(u']') + u']';
  if (path.startsWith(QStringLiteral("/memfd:"))) return QStringLiteral("[memfd]");
  return QFileInfo(path).fileName();
}

Sample sample(qint64 pid) {
  Sample s;
  QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
  if (!smaps.open(QIODevice::ReadOnly)) return s;
  QString current = QStringLiteral("[anon]");
  qint64 total = 0;
  for (const QByteArray& line : smaps.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    const int colon = line.indexOf(':');
    const bool field =
        colon > 0 && !line.left(colon).contains(' ') && !line.left(colon).contains('-');
    if (!field) {
      current = mappingName(line);
    } else if (line.startsWith("Rss:")) {
      const qint64 kib = line.mid(4).trimmed().split(' ')[0].toLongLong();
      s.mappings[current] += kib;
      total += kib;
    }
  }
  s.rssMiB = double(total) / 1024;
  return s;
}

int fail(const QString& why) {
  std::fprintf(stderr, "idle_memory_bench: %s\n", qPrintable(why));
  return 1;
}

enum class Renderer { software, openGL };

const char* nameOf(Renderer renderer) {
  return renderer == Renderer::software ? "software renderer" : "OpenGL";
}

// Where a child runs on `renderer`: the variable Qt Quick reads, which the application keeps
// over its own choice.
void chooseRenderer(QProcessEnvironment& environment, Renderer renderer) {
  environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
  environment.remove(QStringLiteral("QSG_RHI_BACKEND"));
  if (renderer == Renderer::software) {
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
  } else {
    environment.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
  }
}

// OpenGL maps a Mesa driver ("*_dri.so"); the software renderer maps none.
QString wrongRenderer(const Sample& s, Renderer renderer, const char* who) {
  const bool mapsDriver = std::ranges::any_of(s.mappings.keys(), [](const QString& name) {
    return name.endsWith(QStringLiteral("_dri.so"));
  });
  if (mapsDriver == (renderer == Renderer::openGL)) return {};
  return QStringLiteral("%1 asked for the %2 %3 a GL driver")
      .arg(QLatin1String(who), QLatin1String(nameOf(renderer)),
           mapsDriver ? QStringLiteral("maps") : QStringLiteral("maps no"));
}

// The form, drawn and left to settle.
std::optional<Sample> measureForm(std::chrono::seconds settle, Renderer renderer, QString* why) {
  QProcess form;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  chooseRenderer(environment, renderer);
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  form.setProcessEnvironment(environment);
  form.start(QStringLiteral(QUOR_CONTROLS_FORM), {});
  if (!pumpUntil([&] { return form.canReadLine() || form.state() == QProcess::NotRunning; }, 20s) ||
      !form.canReadLine()) {
    *why = QStringLiteral("the form drew no frame");
    return std::nullopt;
  }
  settleFor(settle);
  Sample s = sample(form.processId());
  form.terminate();
  form.waitForFinished(5000);
  const QStringList warnings = quor::bench::qmlWarningsIn(QString::fromUtf8(form.readAll()));
  if (!warnings.isEmpty()) {
    *why = QStringLiteral("the form printed QML warnings:\n") + warnings.join(u'\n');
    return std::nullopt;
  }
  *why = wrongRenderer(s, renderer, "the form");
  return why->isEmpty() ? std::optional(s) : std::nullopt;
}

// The application signed in on a stack of its own, left to settle after the launch. AppRoad
// hands the application this process's environment.
std::optional<Sample> measureApp(std::chrono::seconds settle, Renderer renderer, QString* why) {
  QTemporaryDir out;
  AppRoad road({QStringLiteral(QUOR_ROAD_APP), QStringLiteral(QUOR_ROAD_STACK),
                QStringLiteral(QUOR_ROAD_FIREBASE)},
               out.path());
  *why = road.startStack();
  if (why->isEmpty()) {
    qunsetenv("QT_QUICK_BACKEND");
    qunsetenv("QSG_RHI_BACKEND");
    if (renderer == Renderer::software) {
      qputenv("QT_QUICK_BACKEND", "software");
    } else {
      qputenv("QSG_RHI_BACKEND", "opengl");
    }
    *why = road.startApp({});
    qunsetenv("QT_QUICK_BACKEND");
    qunsetenv("QSG_RHI_BACKEND");
  }
  if (why->isEmpty()) *why = road.signIn();
  if (!why->isEmpty()) return std::nullopt;
  settleFor(settle);
  const Sample s = sample(road.app().processId());
  const QStringList warnings = quor::bench::qmlWarningsIn(road.log(QStringLiteral("app.log")));
  if (!warnings.isEmpty()) {
    *why = QStringLiteral("the application printed QML warnings:\n") + warnings.join(u'\n');
    return std::nullopt;
  }
  *why = wrongRenderer(s, renderer, "the application");
  return why->isEmpty() ? std::optional(s) : std::nullopt;
}

// Every round of one renderer: the application's and the form's samples side by side.
struct SameRenderer {
  Renderer renderer;
  quor::bench::SideBySide rss;
  std::vector<Sample> app, form;

  void add(const Sample& a, const Sample& f) {
    rss.add(a.rssMiB, f.rssMiB);
    app.push_back(a);
    form.push_back(f);
  }
};

qint64 medianKiB(const std::vector<Sample>& samples, const QString& mapping) {
  std::vector<double> values;
  for (const Sample& s : samples) values.push_back(double(s.mappings.value(mapping)));
  return static_cast<qint64>(quor::bench::medianOf(values));
}

// Where the difference lies on one renderer: each mapping's median over the rounds, the largest
// differences first; the mappings under 256 KiB either way are summed into one line.
void printByMapping(const SameRenderer& pair) {
  struct Row {
    QString name;
    qint64 app, form;
  };
  QMap<QString, bool> names;
  for (const auto* samples : {&pair.app, &pair.form}) {
    for (const Sample& s : *samples) {
      for (auto it = s.mappings.begin(); it != s.mappings.end(); ++it) names[it.key()] = true;
    }
  }
  std::vector<Row> rows;
  Row rest{QStringLiteral("(each under 256 KiB apart)"), 0, 0};
  for (auto it = names.begin(); it != names.end(); ++it) {
    const Row row{it.key(), medianKiB(pair.app, it.key()), medianKiB(pair.form, it.key())};
    if (std::abs(row.app - row.form) < 256) {
      rest.app += row.app;
      rest.form += row.form;
    } else {
      rows.push_back(row);
    }
  }
  std::ranges::sort(rows,
                    [](const Row& l, const Row& r) { return l.app - l.form > r.app - r.form; });
  rows.push_back(rest);
  std::printf("\n%s, by mapping (median resident KiB)   app     form     diff\n",
              nameOf(pair.renderer));
  qint64 app = 0, form = 0;
  for (const Row& r : rows) {
    std::printf("%-36s %8lld %8lld %8lld\n", qPrintable(r.name.left(36)),
                static_cast<long long>(r.app), static_cast<long long>(r.form),
                static_cast<long long>(r.app - r.form));
    app += r.app;
    form += r.form;
  }
  std::printf("%-36s %8lld %8lld %8lld\n", "(sum)", static_cast<long long>(app),
              static_cast<long long>(form), static_cast<long long>(app - form));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 3;
  const std::chrono::seconds settle(argc > 2 ? std::max(1, atoi(argv[2])) : 5);
  std::printf(
      "idle RSS signed in: quortranslate vs controls_form (Qt Quick Controls window, one "
      "text field and two buttons, bundled font), each on the software renderer and on OpenGL; "
      "%d interleaved rounds, %lld s settle\n",
      rounds, static_cast<long long>(settle.count()));
  SameRenderer software{Renderer::software, {}, {}, {}};
  SameRenderer openGL{Renderer::openGL, {}, {}, {}};
  for (int round = 0; round < rounds; ++round) {
    // Alternate the order, so that a drift of the machine favours neither side nor renderer.
    std::vector<std::pair<bool, Renderer>> order = {{false, Renderer::software},
                                                    {true, Renderer::software},
                                                    {true, Renderer::openGL},
                                                    {false, Renderer::openGL}};
    if (round % 2 == 1) std::ranges::reverse(order);
    std::optional<Sample> app[2], form[2];
    for (const auto& [isApp, renderer] : order) {
      QString why;
      const int at = renderer == Renderer::software ? 0 : 1;
      if (isApp) {
        app[at] = measureApp(settle, renderer, &why);
      } else {
        form[at] = measureForm(settle, renderer, &why);
      }
      if (!why.isEmpty()) return fail(why);
    }
    software.add(*app[0], *form[0]);
    openGL.add(*app[1], *form[1]);
    std::printf(
        "round %d: software renderer: app %6.1f MiB  form %6.1f MiB  ratio %.2f;  OpenGL: app "
        "%6.1f MiB  form %6.1f MiB  ratio %.2f\n",
        round + 1, app[0]->rssMiB, form[0]->rssMiB, app[0]->rssMiB / form[0]->rssMiB,
        app[1]->rssMiB, form[1]->rssMiB, app[1]->rssMiB / form[1]->rssMiB);
    std::fflush(stdout);
  }
  std::printf("\nmin / median / max over %d rounds (target: ratio <= 1.30 on each renderer)\n",
              rounds);
  for (const SameRenderer* pair : {&software, &openGL}) {
    std::printf("%-18s app %s MiB  form %s MiB  app - form %s MiB  ratio %s\n",
                nameOf(pair->renderer),
                quor::bench::format(quor::bench::spreadOf(pair->rss.subject), "%.1f").c_str(),
                quor::bench::format(quor::bench::spreadOf(pair->rss.reference), "%.1f").c_str(),
                quor::bench::format(pair->rss.difference(), "%.1f").c_str(),
                quor::bench::format(pair->rss.ratio(), "%.2f").c_str());
  }
  printByMapping(software);
  printByMapping(openGL);
  return 0;
}
