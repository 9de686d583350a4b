// Idle resident memory, signed in: the application (main window shown, the demo account signed in
// on the local stack, no session) against a Qt Quick Controls window showing one text field and
// two buttons in the bundled font (controls_form), in interleaved rounds, each process fresh.
// The form runs twice a round: on the renderer Qt picks by default, and on Qt Quick's software
// renderer, which the application picks where there is no GPU (as under Xvfb). Prints each round,
// min/median/max of each and of the ratios (target: app <= 1.3 x form), and where the difference
// lies: resident memory of the last round by mapping, from /proc/PID/smaps. Run inside the test
// wrappers, in this order: tests/core/secure/with_keyring.sh env QUOR_PIPEWIRE_BUS=1
// tests/audio/pipewire/with_pipewire.sh tests/app/with_window_manager.sh
// build/bench/app/idle_memory_bench [ROUNDS] [SETTLE_SECONDS]

#include "tests/app/support/app_road.h"
#include "tests/support/event_loop.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

// The form, drawn and left to settle.
std::optional<Sample> measureForm(std::chrono::seconds settle, bool software) {
  QProcess form;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (software) environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  form.setProcessEnvironment(environment);
  form.start(QStringLiteral(QUOR_CONTROLS_FORM), {});
  if (!pumpUntil([&] { return form.canReadLine() || form.state() == QProcess::NotRunning; }, 20s) ||
      !form.canReadLine()) {
    return std::nullopt;
  }
  settleFor(settle);
  Sample s = sample(form.processId());
  form.terminate();
  form.waitForFinished(5000);
  return s;
}

// The application signed in on a stack of its own, left to settle after the launch.
std::optional<Sample> measureApp(std::chrono::seconds settle, QString* why) {
  QTemporaryDir out;
  AppRoad road({QStringLiteral(QUOR_ROAD_APP), QStringLiteral(QUOR_ROAD_STACK),
                QStringLiteral(QUOR_ROAD_FIREBASE)},
               out.path());
  *why = road.startStack();
  if (why->isEmpty()) *why = road.startApp({});
  if (why->isEmpty()) *why = road.signIn();
  if (!why->isEmpty()) return std::nullopt;
  settleFor(settle);
  return sample(road.app().processId());
}

struct Spread {
  double min, median, max;
};

Spread spread(std::vector<double> values) {
  std::ranges::sort(values);
  return {values.front(), values[values.size() / 2], values.back()};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 3;
  const std::chrono::seconds settle(argc > 2 ? std::max(1, atoi(argv[2])) : 5);
  std::printf(
      "idle RSS signed in: quortranslate vs controls_form (Qt Quick Controls window, one "
      "text field and two buttons, bundled font); %d interleaved rounds, %lld s settle\n",
      rounds, static_cast<long long>(settle.count()));
  std::vector<double> app, form, softForm, ratio, softRatio;
  Sample lastApp, lastForm;
  for (int round = 0; round < rounds; ++round) {
    // Alternate which goes first, so a drift of the machine favours neither.
    std::optional<Sample> a, f, soft;
    QString why;
    if (round % 2 == 0) {
      f = measureForm(settle, false);
      soft = measureForm(settle, true);
      a = measureApp(settle, &why);
    } else {
      a = measureApp(settle, &why);
      soft = measureForm(settle, true);
      f = measureForm(settle, false);
    }
    if (!f || !soft) return fail(QStringLiteral("the form drew no frame"));
    if (!a) return fail(why);
    app.push_back(a->rssMiB);
    form.push_back(f->rssMiB);
    softForm.push_back(soft->rssMiB);
    ratio.push_back(a->rssMiB / f->rssMiB);
    softRatio.push_back(a->rssMiB / soft->rssMiB);
    std::printf(
        "round %d: app %6.1f MiB  form %6.1f MiB (software renderer %6.1f)  ratio %.2f "
        "(%.2f)\n",
        round + 1, a->rssMiB, f->rssMiB, soft->rssMiB, ratio.back(), softRatio.back());
    std::fflush(stdout);
    lastApp = *a;
    lastForm = *f;
  }
  const auto print = [](const char* what, Spread s, const char* unit) {
    std::printf("%-22s min %6.2f  median %6.2f  max %6.2f %s\n", what, s.min, s.median, s.max,
                unit);
  };
  print("app RSS", spread(app), "MiB");
  print("controls_form RSS", spread(form), "MiB");
  print("  software renderer", spread(softForm), "MiB");
  print("ratio app / form", spread(ratio), "(target <= 1.30)");
  print("  / software form", spread(softRatio), "");

  // Where the difference lies, largest first.
  struct Row {
    QString name;
    qint64 app, form;
  };
  std::vector<Row> rows;
  QMap<QString, qint64> all = lastApp.mappings;
  for (auto it = lastForm.mappings.begin(); it != lastForm.mappings.end(); ++it) all[it.key()];
  for (auto it = all.begin(); it != all.end(); ++it) {
    rows.push_back({it.key(), lastApp.mappings.value(it.key()), lastForm.mappings.value(it.key())});
  }
  std::ranges::sort(rows, [](const Row& l, const Row& r) {
    return std::max(l.app, l.form) > std::max(r.app, r.form);
  });
  std::printf("\nlast round by mapping (resident KiB)      app     form     diff\n");
  for (std::size_t i = 0; i < std::min<std::size_t>(rows.size(), 30); ++i) {
    const Row& r = rows[i];
    std::printf("%-36s %8lld %8lld %8lld\n", qPrintable(r.name.left(36)),
                static_cast<long long>(r.app), static_cast<long long>(r.form),
                static_cast<long long>(r.app - r.form));
  }
  return 0;
}
