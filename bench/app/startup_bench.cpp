// Cold start to the first screen a user can use, each sample a fresh process: the application
// (quortranslate_test_build, which with QUOR_STARTUP_TRACE tells when its main window drew its
// first frame — the title bar and the launch indicator — and when it drew the first usable
// screen — the sign-in screen or the ready workspace, the indicator gone — with how long each
// start-up step took, and ends there) with an empty HOME and with a signed-in one, against a Qt
// Quick Controls window showing one text field and two buttons in the bundled font
// (controls_form, the reference, usable at its first frame) and a bare Qt Quick window that draws
// only a colour (startup_probe, the second figure). Each round runs every program SAMPLES times,
// interleaved in an order that turns round by round, and keeps each program's median; the ratios
// are taken round by round and given as min / median / max (target: the usable screen within
// 2 x the form in both HOME cases). Every program draws with the renderer the application picks
// itself (without a GPU, Qt Quick's software renderer). The signed-in HOME is made once, by
// signing the demo account in on the local stack, which keeps running and answers the
// application's launch. Run inside the test wrappers, in this order:
//   tests/core/secure/with_keyring.sh env QUOR_PIPEWIRE_BUS=1 tests/audio/pipewire/with_pipewire.sh
//   tests/app/with_window_manager.sh build/bench/app/startup_bench [ROUNDS] [SAMPLES]

#include "bench/support/qml_warnings.h"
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

// The application's own steps, in the order it prints them: to the first frame, then to the
// usable screen (the launch's route known, then that route's screen drawn).
constexpr std::array<const char*, 8> kSteps = {"before_main", "application", "engine", "container",
                                               "main_qml",    "shown",       "routed", "usable"};

struct Sample {
  double firstFrameMs = 0;
  double usableMs = 0;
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

// Reads the application's step times from a line of its trace.
void readSteps(const QByteArray& line, std::chrono::steady_clock::time_point spawned,
               Sample& sample) {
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
}

// One fresh process, from its start until it printed its first frame and, for the application,
// its usable screen (the others are usable at their first frame).
std::optional<Sample> launch(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& environment, bool untilUsable, QString* why,
                             std::chrono::milliseconds linger = 0ms) {
  QProcess process;
  process.setProcessEnvironment(environment);
  const auto spawned = std::chrono::steady_clock::now();
  const auto since = [spawned](std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - spawned).count();
  };
  process.start(program, arguments);
  Sample sample;
  bool framed = false;
  bool usable = false;
  while (!usable) {
    // The event loop runs meanwhile: the road is the tray host the application asks.
    pumpUntil([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; },
              20s);
    if (!process.canReadLine()) break;
    const auto seen = std::chrono::steady_clock::now();
    const QByteArray line = process.readLine().trimmed();
    if (line.startsWith("frame") && !framed) {
      framed = true;
      sample.firstFrameMs = since(seen);
      readSteps(line, spawned, sample);
      if (!untilUsable) {
        sample.usableMs = sample.firstFrameMs;
        usable = true;
      }
    } else if (line.startsWith("usable") && framed) {
      sample.usableMs = since(seen);
      readSteps(line, spawned, sample);
      usable = true;
    }
  }
  if (usable && linger > 0ms) {
    pumpUntil([&] { return process.state() == QProcess::NotRunning; }, linger);
  }
  process.kill();
  process.waitForFinished(5000);
  // A start-up that printed a QML warning drew something other than what a user gets.
  const QStringList warnings =
      quor::bench::qmlWarningsIn(QString::fromUtf8(process.readAllStandardError()));
  if (!warnings.isEmpty()) {
    *why = program + QStringLiteral(" printed QML warnings:\n") + warnings.join(u'\n');
    return std::nullopt;
  }
  if (!usable) {
    *why = program +
           (framed ? QStringLiteral(" drew no usable screen") : QStringLiteral(" drew no frame"));
    return std::nullopt;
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
      "cold start to the first usable screen (the application's sign-in screen or ready "
      "workspace) and to the first frame, each sample a fresh process: %d interleaved rounds of "
      "%d samples, a round's median each\n"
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
                      false, &why);
      case kForm:
        return launch(QStringLiteral(QUOR_CONTROLS_FORM), {}, environment, false, &why);
      default:
        return launch(QStringLiteral(QUOR_ROAD_APP), {}, environment, true, &why);
    }
  };

  // A returning user's start: the application has opened on the workspace before and run past
  // its first screen (keeping what it keeps of that start), not only been signed in.
  (void)keyring.set(session, kSessionKey);
  (void)keyring.set(deviceToken, quor::SecureStoreKey::deviceToken);
  QProcessEnvironment settled = appEnvironment;
  settled.insert(QStringLiteral("QUOR_STARTUP_TRACE"), QStringLiteral("settled"));
  if (!launch(QStringLiteral(QUOR_ROAD_APP), {}, settled, true, &why, 10s)) return fail(why);

  // Per program and round: the median usable screen and the median first frame.
  std::array<std::vector<double>, kPrograms> usable;
  std::array<std::vector<double>, kPrograms> firstFrame;
  std::array<QMap<QString, std::vector<double>>, kPrograms> steps;
  for (int round = 0; round < rounds; ++round) {
    std::array<std::vector<double>, kPrograms> usableTimes;
    std::array<std::vector<double>, kPrograms> frameTimes;
    for (int i = 0; i < samples; ++i) {
      // Each program goes first as often as the others, so a drift of the machine favours none.
      for (int k = 0; k < kPrograms; ++k) {
        const auto program = static_cast<Program>((k + round + i) % kPrograms);
        const std::optional<Sample> sample = run(program);
        if (!sample) return fail(why);
        usableTimes[program].push_back(sample->usableMs);
        frameTimes[program].push_back(sample->firstFrameMs);
        for (const char* step : kSteps) {
          steps[program][QString::fromLatin1(step)].push_back(
              sample->steps.value(QString::fromLatin1(step)));
        }
      }
    }
    std::printf("round %d, usable (first frame):", round + 1);
    for (int p = 0; p < kPrograms; ++p) {
      usable[p].push_back(spreadOf(usableTimes[p]).median);
      firstFrame[p].push_back(spreadOf(frameTimes[p]).median);
      std::printf("  %s %.1f (%.1f) ms", kNames[p], usable[p].back(), firstFrame[p].back());
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  (void)keyring.set(session, kSessionKey);
  (void)keyring.set(deviceToken, quor::SecureStoreKey::deviceToken);

  std::printf("\nms, min / median / max over the rounds; ratio round by round\n");
  using Times = std::array<std::vector<double>, kPrograms>;
  const auto row = [&](const char* label, const Times& subject, Program s, const Times& reference,
                       Program r) {
    SideBySide figures;
    for (int i = 0; i < rounds; ++i) figures.add(subject[s][i], reference[r][i]);
    quor::bench::printRow(label, figures, "%.1f");
  };
  std::printf("the first usable screen against the form (headline):\n");
  row("usable, empty HOME / form", usable, kAppEmpty, usable, kForm);
  row("usable, signed in / form", usable, kAppSignedIn, usable, kForm);
  std::printf("target: the usable screen within 2.00 x the form in both HOME cases\n");
  std::printf("the first frame (title bar and launch indicator) against the form:\n");
  row("frame, empty HOME / form", firstFrame, kAppEmpty, firstFrame, kForm);
  row("frame, signed in / form", firstFrame, kAppSignedIn, firstFrame, kForm);
  std::printf("against the bare window:\n");
  row("usable, empty HOME / bare", usable, kAppEmpty, usable, kBare);
  row("usable, signed in / bare", usable, kAppSignedIn, usable, kBare);
  row("form / bare", usable, kForm, usable, kBare);

  std::printf(
      "\nwhere the application's time goes, ms, median of all samples (shown: to the first "
      "frame; routed: from there until the launch knew the route and the views had built its "
      "screen; usable: from there until that screen was drawn; a step that came earlier counts "
      "0):\n");
  for (const Program program : {kAppEmpty, kAppSignedIn}) {
    std::printf("  %-16s", kNames[program]);
    for (const char* step : kSteps) {
      std::printf("  %s %.1f", step, spreadOf(steps[program][QString::fromLatin1(step)]).median);
    }
    std::printf("\n");
  }
  return 0;
}
