// From a token frame arriving at the speech channel to its text drawn in the floating subtitle
// panel, interleaved round by round with the panel's own redraw of a changed text. The socket path
// is the real one: the loopback speech-service stand-in sends a frame, the speech channel, the
// engine, the live-session model and its bridge carry it to the panel. The redraw alone hands the
// panel changed lines directly. Both are timed the same way: from the change to the swap of the
// first frame whose synchronisation began after the panel's lines held the new text (the panel
// shows the translations). The target: the socket path adds at most one frame interval (added_ms).
//
// Run on a display, e.g. tests/app/with_window_manager.sh build/bench/app/caption_latency_bench
// (the window is drawn through X11 as a user sees it).

#include "QuorRealtime/channel/soniox_channel.h"
#include "QuorTranslate/live_session_controls.h"
#include "QuorTranslate/subtitle_panel_controller.h"
#include "QuorTranslate/wiring/model_bridges.h"
#include "bench/support/frame_log.h"
#include "bench/support/side_by_side.h"
#include "core/localization/localizer.h"
#include "tests/features/live/live_test_support.h"
#include "tools/loopback-servers/speech_test_server.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <vector>

namespace quor {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using bench::FrameLog;
using testing::pumpUntil;

constexpr int kSamples = 60;

// Lines the benchmark changes itself.
class HandedLines final : public LiveSessionControls {
 public:
  SessionState state() const override { return {SessionState::Live{}}; }
  bool canStart() const override { return false; }
  QString stateText() const override { return {}; }
  QList<design::SubtitleLine> subtitleLines() const override { return lines_; }
  std::optional<QString> subtitleNotice() const override { return std::nullopt; }
  void start() override {}
  void pause() override {}
  void resume() override {}
  void stop() override {}

  void setText(const QString& original, const QString& translation) {
    design::SubtitleLine line;
    line.id = QStringLiteral("live");
    line.isLive = true;
    line.original = {original, LanguageCode("en")};
    line.translation = {translation, LanguageCode("vi")};
    lines_ = {line};
    emit subtitlesChanged();
  }

 private:
  QList<design::SubtitleLine> lines_;
};

bool panelShows(const SubtitlePanelController& panel, const QString& text) {
  return QString::fromUtf8(QJsonDocument::fromVariant(panel.lines()).toJson()).contains(text);
}

// Waits for the panel to hold `text` and for the frame that draws it; the time from `changed`.
std::optional<double> drawnMs(const SubtitlePanelController& panel, const FrameLog& frames,
                              const QString& text, Clock::time_point changed) {
  Clock::time_point held{};
  if (!pumpUntil(
          [&] {
            if (held == Clock::time_point{} && panelShows(panel, text)) held = Clock::now();
            return held != Clock::time_point{};
          },
          5s)) {
    return std::nullopt;
  }
  std::optional<Clock::time_point> drawn;
  if (!pumpUntil([&] { return (drawn = frames.drawnAfter(held)).has_value(); }, 5s)) {
    return std::nullopt;
  }
  return std::chrono::duration<double, std::milli>(*drawn - changed).count();
}

struct Panel {
  Panel() {
    panel.show();
    pumpUntil([&] { return panel.window() && panel.window()->isExposed(); });
    frames = std::make_unique<FrameLog>(panel.window());
  }
  InMemoryDefaults defaults;
  QQmlEngine engine;
  SubtitlePanelController panel{engine, defaults, nullptr, nullptr};
  std::unique_ptr<FrameLog> frames;
};

// One benchmark, so that both figures share the machine's state: each round times the panel's
// redraw of a text handed to it and a token frame's way from the socket to the panel's pixels,
// in alternating order, on the same window.
void BM_TokenFrameToPanelPixels(benchmark::State& state) {
  bench::windowApplication("caption_latency_bench");
  test::SpeechTestServer speech;
  test::ConnectionScript script;
  script.steps = {test::step::AwaitMessages{1}};
  speech.setScript(script);
  auto channel = std::make_shared<SonioxChannel>(
      []() -> QCoro::Task<RealtimeConfig> { co_return RealtimeConfig{}; });
  testing::ModelRig model(channel, QUrl(QString::fromStdString(speech.url("/transcribe"))));
  Localizer localizer;
  LiveSessionBridge bridge(model.model.get(), &localizer, [] { return std::nullopt; });
  HandedLines lines;
  Panel rig;
  (void)model.model->start(std::nullopt);
  if (!model.waitForState(SessionState{SessionState::Live{}}) || !speech.waitForMessages(0, 1)) {
    state.SkipWithError("the session did not go live");
    return;
  }
  int n = 0;
  const auto redraw = [&]() -> std::optional<double> {
    rig.panel.setSession(&lines);
    testing::pumpUntil([] { return false; }, 30ms);  // settled, as between two frames of speech
    const QString text = QStringLiteral("Mẫu %1").arg(++n);
    const auto changed = Clock::now();
    lines.setText(QStringLiteral("Sample %1").arg(n), text);
    return drawnMs(rig.panel, *rig.frames, text, changed);
  };
  const auto tokenFrame = [&]() -> std::optional<double> {
    rig.panel.setSession(&bridge);
    testing::pumpUntil([] { return false; }, 30ms);
    ++n;
    const auto changed = Clock::now();
    speech.perform(0, test::step::SendText{test::tokenFrame({{.text = "Sample " + std::to_string(n),
                                                              .language = "en",
                                                              .speaker = "1",
                                                              .startMs = n * 1000,
                                                              .endMs = n * 1000 + 500},
                                                             {.text = "Mẫu " + std::to_string(n),
                                                              .translationStatus = "translation",
                                                              .language = "vi",
                                                              .speaker = "1"}})});
    return drawnMs(rig.panel, *rig.frames, QStringLiteral("Mẫu %1").arg(n), changed);
  };
  const bench::SideBySide figures =
      bench::frameRounds(state, "the panel did not draw the text", tokenFrame, redraw);
  rig.panel.setSession(nullptr);
  (void)model.model->stop();
  model.waitForState(SessionState{SessionState::Ended{EndReason::user}});
  bench::reportAddedLatency(state, figures, "the panel's redraw of a text handed to it");
}

BENCHMARK(BM_TokenFrameToPanelPixels)->Unit(benchmark::kMillisecond)->Iterations(kSamples);

}  // namespace
}  // namespace quor
