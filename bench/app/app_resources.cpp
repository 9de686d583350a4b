// The application's resident memory and CPU while idle (signed in, main window shown, no
// session) and while a live session runs on the local stack with speech playing and the subtitle
// panel shown. It drives the same road as the end-to-end test (tests/app/support/app_road.h) and
// samples /proc for the process over a window of each state. Run inside the test wrappers, in
// this order: tests/core/secure/with_keyring.sh env QUOR_PIPEWIRE_BUS=1
// tests/audio/pipewire/with_pipewire.sh tests/app/with_window_manager.sh
// build/bench/app/app_resources [SECONDS]

#include "core/localization/localizer.h"
#include "tests/app/support/app_road.h"
#include "tests/support/event_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

using namespace std::chrono_literals;
using quor::testing::AppRoad;
using quor::testing::pumpUntil;
using quor::testing::settleFor;

struct Sample {
  double cpuSeconds = 0;  // user and system time so far
  double rssMiB = 0;
};

Sample sample(qint64 pid) {
  Sample s;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (stat.open(QIODevice::ReadOnly)) {
    // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 12) {
      s.cpuSeconds =
          double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
  }
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmRSS:"))
        s.rssMiB = line.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
    }
  }
  return s;
}

// CPU as a share of one core over `window`, and the largest resident size seen.
void measure(const char* what, qint64 pid, std::chrono::seconds window) {
  const Sample first = sample(pid);
  QElapsedTimer wall;
  wall.start();
  double peak = first.rssMiB;
  while (wall.elapsed() < std::chrono::milliseconds(window).count()) {
    settleFor(250ms);
    peak = std::max(peak, sample(pid).rssMiB);
  }
  const Sample last = sample(pid);
  const double cpu = (last.cpuSeconds - first.cpuSeconds) / (double(wall.elapsed()) / 1000.0);
  std::printf("%-8s cpu %5.1f %% of one core   rss %6.1f MiB (peak %6.1f MiB) over %lld s\n", what,
              cpu * 100, last.rssMiB, peak, static_cast<long long>(window.count()));
  std::fflush(stdout);
}

int fail(const QString& why) {
  std::fprintf(stderr, "app_resources: %s\n", qPrintable(why));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const std::chrono::seconds window(argc > 1 ? std::max(1, atoi(argv[1])) : 10);
  QTemporaryDir out;
  AppRoad road({QStringLiteral(QUOR_ROAD_APP), QStringLiteral(QUOR_ROAD_STACK),
                QStringLiteral(QUOR_ROAD_FIREBASE)},
               out.path());
  if (QString why = road.startStack(); !why.isEmpty()) return fail(why);
  if (QString why = road.prepareSpeech(); !why.isEmpty()) return fail(why);
  if (QString why = road.startApp({}); !why.isEmpty()) return fail(why);
  if (QString why = road.signIn(); !why.isEmpty()) return fail(why);
  const qint64 pid = road.app().processId();

  quor::Localizer texts;
  const auto& menu = road.menu();
  settleFor(3s);  // the launch and the first account refresh behind it
  measure("idle", pid, window);

  if (!menu.click(texts.text(QStringLiteral("menu.start"))) ||
      !pumpUntil([&] { return menu.isEnabled(texts.text(QStringLiteral("menu.pause"))); }, 20s)) {
    return fail(QStringLiteral("the session did not go live: ") + menu.describe());
  }
  menu.click(texts.text(QStringLiteral("menu.subtitles.show")));
  road.playSpeech();
  settleFor(3s);
  measure("live", pid, window);
  road.stopSpeech();

  menu.click(texts.text(QStringLiteral("menu.stop")));
  pumpUntil([&] { return menu.isEnabled(texts.text(QStringLiteral("menu.start"))); }, 20s);
  settleFor(3s);
  measure("after", pid, window);
  menu.click(texts.text(QStringLiteral("menu.quit")));
  pumpUntil([&] { return road.app().state() == QProcess::NotRunning; }, 20s);
  return 0;
}
