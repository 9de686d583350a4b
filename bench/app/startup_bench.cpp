// Cold start to the first drawn frame: the application's main window against a bare Qt Quick
// window of the same Qt, each sample a fresh process (startup_probe). Run on a display, e.g.
// under tests/app/with_window_manager.sh. The target: app <= 1.5 x bare.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdlib>

namespace {

void startTo(benchmark::State& state, const char* mode) {
  int argc = 1;
  char name[] = "startup_bench";
  char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  (void)app;
  const QString probe = QStringLiteral(QUOR_STARTUP_PROBE);
  for (auto _ : state) {
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(probe, {QString::fromLatin1(mode)});
    if (!process.waitForReadyRead(20000)) {
      state.SkipWithError("the probe drew no frame");
      break;
    }
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    process.waitForFinished(5000);
  }
}

void BM_ColdStartBareQuickWindow(benchmark::State& state) { startTo(state, "bare"); }
void BM_ColdStartMainWindow(benchmark::State& state) { startTo(state, "app"); }

BENCHMARK(BM_ColdStartBareQuickWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_ColdStartMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
