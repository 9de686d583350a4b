// Idle resident memory, signed in: the application (main window shown, the demo account signed in
// on the local stack, no session) against a Qt Quick Controls window showing one text field and
// two buttons in the bundled font (controls_form), in interleaved rounds, each process fresh.
// Every sample of either starts as a first launch does: a HOME of its own, and for the
// application a keyring without a session, so that it opens on the sign-in screen, where the
// road types the account in; it is measured only on the idle workspace (the road reads the
// screen from the views).
// Both run on both renderers, and each is compared with the other on the same one: Qt Quick's
// software renderer (the application's own choice where there is no GPU, as under Xvfb) and
// OpenGL (on such a machine Mesa's llvmpipe, which maps LLVM). Prints each round, min/median/max
// of each and of the two ratios (target: app <= 1.3 x form), and where the difference lies: the
// median resident memory of each mapping from /proc/PID/smaps, on each renderer. A QML warning in
// the log of either, or a process on another renderer than the one asked for, ends the run
// (with QUOR_FORM_QML_WARNING=1 the form makes one, and the run must end at its first sample).
// Run inside the test wrappers, in this order: tests/core/secure/with_keyring.sh env
// QUOR_PIPEWIRE_BUS=1 tests/audio/pipewire/with_pipewire.sh tests/app/with_window_manager.sh
// build/bench/app/idle_memory_bench [ROUNDS] [SETTLE_SECONDS]

#include "bench/support/qml_warnings.h"
#include "bench/support/side_by_side.h"
#include "core/secure/keychain_store.h"
#include "core/secure/secure_store.h"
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

// What a child is started with: the renderer asked for, in the variables Qt Quick reads (the
// application keeps them over its own choice), and a HOME of its own, as at a first launch.
QMap<QString, QString> childVariables(Renderer renderer, const QString& home) {
  QMap<QString, QString> variables{
      {QStringLiteral("QT_QUICK_BACKEND"), {}},
      {QStringLiteral("QSG_RHI_BACKEND"), {}},
      {QStringLiteral("HOME"), home},
      {QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config")},
      {QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache")},
      {QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data")},
  };
  if (renderer == Renderer::software) {
    variables[QStringLiteral("QT_QUICK_BACKEND")] = QStringLiteral("software");
  } else {
    variables[QStringLiteral("QSG_RHI_BACKEND")] = QStringLiteral("opengl");
  }
  return variables;
}

void apply(QProcessEnvironment& environment, const QMap<QString, QString>& variables) {
  for (auto it = variables.begin(); it != variables.end(); ++it) {
    if (it.value().isEmpty()) {
      environment.remove(it.key());
    } else {
      environment.insert(it.key(), it.value());
    }
  }
}

// This process's environment with `variables` while it lives: the road hands the application
// this process's environment.
class ScopedVariables {
 public:
  explicit ScopedVariables(const QMap<QString, QString>& variables) {
    for (auto it = variables.begin(); it != variables.end(); ++it) {
      const QByteArray name = it.key().toUtf8();
      saved_.insert(name, qEnvironmentVariableIsSet(name.constData())
                              ? std::optional(qgetenv(name.constData()))
                              : std::nullopt);
      if (it.value().isEmpty()) {
        qunsetenv(name.constData());
      } else {
        qputenv(name.constData(), it.value().toUtf8());
      }
    }
  }
  ~ScopedVariables() {
    for (auto it = saved_.begin(); it != saved_.end(); ++it) {
      if (it.value()) {
        qputenv(it.key().constData(), *it.value());
      } else {
        qunsetenv(it.key().constData());
      }
    }
  }
  ScopedVariables(const ScopedVariables&) = delete;
  ScopedVariables& operator=(const ScopedVariables&) = delete;

 private:
  QMap<QByteArray, std::optional<QByteArray>> saved_;
};

// The application's keyring entries (QuorTranslate/wiring/app_services.h, the identity client,
// the device identity): a first launch finds none. Each sample signs in and leaves a session
// there, which would launch the next one signed in.
constexpr char kKeyringService[] = "io.quortech.translate";
constexpr QStringView kSessionKey = u"identity.session";

QString clearKeyring() {
  quor::KeychainStore keyring(QString::fromLatin1(kKeyringService));
  for (const QStringView key : {kSessionKey, quor::SecureStoreKey::deviceToken}) {
    const auto cleared = keyring.set(std::nullopt, key);
    if (!cleared) {
      return QStringLiteral("cannot clear %1 in the keyring: %2")
          .arg(key.toString(), cleared.error().message);
    }
    if (keyring.string(key)) return QStringLiteral("the keyring still holds %1").arg(key);
  }
  return {};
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
  QTemporaryDir home;
  QProcess form;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  apply(environment, childVariables(renderer, home.path()));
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
  // Qt writes its warnings to standard error.
  const QStringList warnings = quor::bench::qmlWarningsIn(
      QString::fromUtf8(form.readAllStandardOutput() + form.readAllStandardError()));
  if (!warnings.isEmpty()) {
    *why = QStringLiteral("the form printed QML warnings:\n") + warnings.join(u'\n');
    return std::nullopt;
  }
  *why = wrongRenderer(s, renderer, "the form");
  return why->isEmpty() ? std::optional(s) : std::nullopt;
}

// The application signed in on a stack of its own, left to settle after the launch on the idle
// workspace.
std::optional<Sample> measureApp(std::chrono::seconds settle, Renderer renderer, QString* why) {
  QTemporaryDir home;
  QTemporaryDir out;
  AppRoad road({QStringLiteral(QUOR_ROAD_APP), QStringLiteral(QUOR_ROAD_STACK),
                QStringLiteral(QUOR_ROAD_FIREBASE)},
               out.path());
  *why = clearKeyring();
  if (why->isEmpty()) *why = road.startStack();
  if (why->isEmpty()) {
    const ScopedVariables variables(childVariables(renderer, home.path()));
    *why = road.startApp({});
  }
  if (why->isEmpty()) *why = road.signIn();
  if (!why->isEmpty()) return std::nullopt;
  settleFor(settle);
  if (const QString shown = road.screen(); shown != u"ready") {
    *why =
        QStringLiteral("the application settled on \"%1\", not on the idle workspace").arg(shown);
    return std::nullopt;
  }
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
      "%d interleaved rounds, %lld s settle; each sample a first launch (own HOME, no session "
      "in the keyring), the application signed in on its sign-in screen and measured on the "
      "idle workspace\n",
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
