// Cold start to the first drawn frame, each sample a fresh process: the application
// (quortranslate_test_build, which with QUOR_STARTUP_TRACE ends at its main window's first frame
// and tells how long each step took) with an empty HOME and with a signed-in one, against a Qt
// Quick Controls window showing one text field and two buttons in the bundled font
// (controls_form, the reference) and a bare Qt Quick window that draws only a colour
// (startup_probe, the second figure). Each round runs every program SAMPLES times, interleaved in
// an order that turns round by round, and keeps each program's median; the ratios are taken
// round by round and given as min / median / max (target: app <= 1.3 x form in both HOME cases).
// Every program draws with the renderer the application picks itself (without a GPU, Qt Quick's
// software renderer). The signed-in HOME is made once, by signing the demo account in on the
// local stack, which keeps running. Run inside the test wrappers, in this order:
//   tests/core/secure/with_keyring.sh env QUOR_PIPEWIRE_BUS=1 tests/audio/pipewire/with_pipewire.sh
//   tests/app/with_window_manager.sh build/bench/app/startup_bench [ROUNDS] [SAMPLES]

#include "bench/support/side_by_side.h"
#include "core/secure/keychain_store.h"
#include "core/secure/secure_store.h"
#include "tests/app/support/app_road.h"
#include "tests/support/event_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using quor::bench::SideBySide;
using quor::bench::spreadOf;
using quor::testing::AppRoad;
using quor::testing::pumpUntil;

// The application's keyring entries: what a signed-in HOME has there and an empty one has not.
constexpr char kKeyringService[] = "io.quortech.translate";
constexpr QStringView kSessionKey = u"identity.session";

enum Program { kBare, kForm, kAppEmpty, kAppSignedIn, kPrograms };
constexpr std::array<const char*, kPrograms> kNames = {"bare window", "controls form",
                                                       "app, empty HOME", "app, signed in"};

// The application's own steps, in the order it prints them.
constexpr std::array<const char*, 6> kSteps = {"before_main", "application", "engine",
                                               "container",   "main_qml",    "shown"};

struct Sample {
  double ms = 0;
  QMap<QString, double> steps;
};

bool hasRenderNode() {
  return !QDir(QStringLiteral("/dev/dri"))
              .entryList({QStringLiteral("renderD*")}, QDir::System)
              .isEmpty();
}

QProcessEnvironment baseEnvironment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  // The application's choice where there is no GPU (QuorTranslate/main.cpp), made for all.
  if (!hasRenderNode() && !environment.contains(QStringLiteral("QT_QUICK_BACKEND"))) {
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
  }
  return environment;
}

void useHome(QProcessEnvironment& environment, const QString& home) {
  environment.insert(QStringLiteral("HOME"), home);
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
  environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
}

// One fresh process, from its start until it printed its first frame.
std::optional<Sample> launch(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& environment, QString* why) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setStandardErrorFile(QProcess::nullDevice());
  const auto spawned = std::chrono::steady_clock::now();
  process.start(program, arguments);
  // The event loop runs meanwhile: the road is the tray host the application asks.
  pumpUntil([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, 20s);
  const auto seen = std::chrono::steady_clock::now();
  const QByteArray line = process.canReadLine() ? process.readLine().trimmed() : QByteArray();
  process.kill();
  process.waitForFinished(5000);
  if (!line.startsWith("frame")) {
    *why = program + QStringLiteral(" drew no frame");
    return std::nullopt;
  }
  Sample sample;
  sample.ms = std::chrono::duration<double, std::milli>(seen - spawned).count();
  for (const QByteArray& field : line.split(' ').mid(1)) {
    const QList<QByteArray> pair = field.split('=');
    if (pair.size() != 2) continue;
    if (pair[0] == "entered") {
      const auto entered =
          std::chrono::steady_clock::time_point(std::chrono::nanoseconds(pair[1].toLongLong()));
      sample.steps[QStringLiteral("before_main")] =
          std::chrono::duration<double, std::milli>(entered - spawned).count();
    } else {
      sample.steps[QString::fromLatin1(pair[0])] = pair[1].toDouble();
    }
  }
  return sample;
}

int fail(const QString& why) {
  std::fprintf(stderr, "startup_bench: %s\n", qPrintable(why));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 5;
  const int samples = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  // The signed-in HOME: this process's own, where the road signs the demo account in.
  QTemporaryDir out;
  AppRoad road({QStringLiteral(QUOR_ROAD_APP), QStringLiteral(QUOR_ROAD_STACK),
                QStringLiteral(QUOR_ROAD_FIREBASE)},
               out.path());
  QString why = road.startStack();
  if (why.isEmpty()) why = road.startApp({});
  if (why.isEmpty()) why = road.signIn();
  if (!why.isEmpty()) return fail(why);
  quor::testing::stopProcess(road.app());
  quor::KeychainStore keyring(QString::fromLatin1(kKeyringService));
  const std::optional<QString> session = keyring.string(kSessionKey);
  const std::optional<QString> deviceToken = keyring.string(quor::SecureStoreKey::deviceToken);
  if (!session) return fail(QStringLiteral("the sign-in left no session in the keyring"));

  const QProcessEnvironment base = baseEnvironment();
  QProcessEnvironment appEnvironment = base;
  appEnvironment.insert(QStringLiteral("QUOR_TEST_CONFIGURATION"),
                        road.file(QStringLiteral("configuration")));
  appEnvironment.insert(QStringLiteral("QUOR_STARTUP_TRACE"), QStringLiteral("1"));

  std::printf(
      "cold start to the first frame, each sample a fresh process: %d interleaved rounds of %d "
      "samples, a round's median each\n"
      "reference: controls_form (Qt Quick Controls window, one text field and two buttons, "
      "bundled font); second figure: a bare Qt Quick window drawing only a colour\n"
      "renderer for every process: %s\n",
      rounds, samples,
      base.contains(QStringLiteral("QT_QUICK_BACKEND"))
          ? qPrintable(base.value(QStringLiteral("QT_QUICK_BACKEND")) +
                       QStringLiteral(" (the application's choice without a GPU)"))
          : "Qt's default");
  std::fflush(stdout);

  const auto run = [&](Program program) -> std::optional<Sample> {
    QTemporaryDir home;
    QProcessEnvironment environment = program >= kAppEmpty ? appEnvironment : base;
    if (program == kAppSignedIn) {
      (void)keyring.set(session, kSessionKey);
      (void)keyring.set(deviceToken, quor::SecureStoreKey::deviceToken);
    } else {
      useHome(environment, home.path());
      if (program == kAppEmpty) {
        (void)keyring.set(std::nullopt, kSessionKey);
        (void)keyring.set(std::nullopt, quor::SecureStoreKey::deviceToken);
      }
    }
    switch (program) {
      case kBare:
        return launch(QStringLiteral(QUOR_STARTUP_PROBE), {QStringLiteral("bare")}, environment,
                      &why);
      case kForm:
        return launch(QStringLiteral(QUOR_CONTROLS_FORM), {}, environment, &why);
      default:
        return launch(QStringLiteral(QUOR_ROAD_APP), {}, environment, &why);
    }
  };

  std::array<std::vector<double>, kPrograms> medians;
  std::array<QMap<QString, std::vector<double>>, kPrograms> steps;
  for (int round = 0; round < rounds; ++round) {
    std::array<std::vector<double>, kPrograms> times;
    for (int i = 0; i < samples; ++i) {
      // Each program goes first as often as the others, so a drift of the machine favours none.
      for (int k = 0; k < kPrograms; ++k) {
        const auto program = static_cast<Program>((k + round + i) % kPrograms);
        const std::optional<Sample> sample = run(program);
        if (!sample) return fail(why);
        times[program].push_back(sample->ms);
        for (auto it = sample->steps.cbegin(); it != sample->steps.cend(); ++it) {
          steps[program][it.key()].push_back(it.value());
        }
      }
    }
    std::printf("round %d:", round + 1);
    for (int p = 0; p < kPrograms; ++p) {
      medians[p].push_back(spreadOf(times[p]).median);
      std::printf("  %s %.1f ms", kNames[p], medians[p].back());
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  (void)keyring.set(session, kSessionKey);
  (void)keyring.set(deviceToken, quor::SecureStoreKey::deviceToken);

  std::printf("\nms, min / median / max over the rounds; ratio round by round\n");
  const auto row = [&](const char* label, Program subject, Program reference) {
    SideBySide figures;
    for (int r = 0; r < rounds; ++r) figures.add(medians[subject][r], medians[reference][r]);
    quor::bench::printRow(label, figures, "%.1f");
  };
  row("app, empty HOME / form", kAppEmpty, kForm);
  row("app, signed in / form", kAppSignedIn, kForm);
  row("app, empty HOME / bare", kAppEmpty, kBare);
  row("app, signed in / bare", kAppSignedIn, kBare);
  row("form / bare", kForm, kBare);
  std::printf("target: app <= 1.30 x form in both HOME cases\n");

  std::printf("\nwhere the application's time goes, ms, median of all samples:\n");
  for (const Program program : {kAppEmpty, kAppSignedIn}) {
    std::printf("  %-16s", kNames[program]);
    for (const char* step : kSteps) {
      std::printf("  %s %.1f", step, spreadOf(steps[program][QString::fromLatin1(step)]).median);
    }
    std::printf("\n");
  }
  return 0;
}
