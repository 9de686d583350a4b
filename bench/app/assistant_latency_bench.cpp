// From a piece of an answer published on the user's private channel to its text drawn in the
// assistant's panel, interleaved round by round with the panel's own redraw of a piece handed to
// its chat. The socket path is the real one: the loopback channel server sends the event, our
// Pusher client and the reply stream carry it to the chat model, whose grown answer the panel
// model and the conversation view draw. The redraw alone hands the same kind of piece to a second
// chat model straight from memory, on the same window (the panel is given the one or the other
// panel model, as the caption benchmark hands its panel lines or the live session). Both are timed
// the same way: from the piece to the swap of the first frame whose synchronisation began after
// the panel's answer held the new text. The target: the socket path adds at most one frame
// interval (added_ms).
//
// Run on a display, e.g. tests/app/with_window_manager.sh build/bench/app/assistant_latency_bench
// (the window is drawn through X11 as a user sees it).

#include "QuorFeatures/accounts/models/account_model.h"
#include "QuorFeatures/assistant/models/assistant_panel_model.h"
#include "bench/support/frame_log.h"
#include "bench/support/side_by_side.h"
#include "stream/reverb_assistant_stream.h"
#include "tests/features/assistant/assistant_chat_model_fixture.h"
#include "tools/loopback-servers/pusher_test_server.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace quor {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using bench::FrameLog;
using testing::pumpUntil;

constexpr int kSamples = 60;

// Whether a styled text of the answer drawn under `item` holds `word`.
bool drawsWord(const QQuickItem* item, const QString& word) {
  if (item->objectName() == u"styledText" && item->property("text").toString().contains(word))
    return true;
  const auto children = item->childItems();
  return std::any_of(children.cbegin(), children.cend(),
                     [&](const QQuickItem* child) { return drawsWord(child, word); });
}

// Waits for the panel to hold `word` and for the frame that draws it; the time from `changed`.
std::optional<double> drawnMs(QQuickWindow& window, const FrameLog& frames, const QString& word,
                              Clock::time_point changed) {
  Clock::time_point held{};
  if (!pumpUntil(
          [&] {
            if (held == Clock::time_point{} && drawsWord(window.contentItem(), word))
              held = Clock::now();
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

// The channel server's own signature, as the backend's broadcasting endpoint answers.
QCoro::Task<std::expected<ReverbAuthorization, QString>> signChannel(
    test::PusherTestServer::Options application, QString socketId, QString channel) {
  co_return ReverbAuthorization{QString::fromStdString(
      test::PusherTestServer::sign(application, socketId.toStdString(), channel.toStdString()))};
}

// A chat model over a stream, the backend answering every question with 202, a store in a
// temporary folder, and a panel model over it; its question is asked and streaming.
struct Assistant {
  explicit Assistant(std::shared_ptr<AssistantStreaming> replies) : stream(std::move(replies)) {
    settings.update([](AppSettings& s) {
      s.setAssistantModel(test::kModel);
      s.setAiImageConsent(true);
    });
    auth->user = test::passwordUser(true, test::kUid);
    AssistantChatModel::Services services{
        APIClient(QUrl(QStringLiteral("https://backend.test")), backend.transport(),
                  fakeAuth.headers()),
        auth,
        stream,
        std::make_shared<ConversationStore>(dir.path(), ConversationStore::FileIO::live(),
                                            [](const QString&) {}),
        &settings,
        [] { return QList<AssistantContextLine>{}; },
        [](const QString&) { return std::optional<QList<AssistantContextLine>>{}; },
        [] { return QStringLiteral("en"); },
        AssistantClock::live(),
        [] { return std::chrono::system_clock::now(); },
        [](QByteArray bytes) -> QCoro::Task<AssistantImagePreparer::Result> {
          AssistantImagePreparer::Result prepared = AssistantImagePreparer::Prepared{bytes};
          co_return prepared;
        },
        [](const QString&) {},
        &strings};
    chat = std::make_unique<AssistantChatModel>(std::move(services));
    account = std::make_unique<AccountModel>(
        AccountServices{auth,
                        APIClient(QUrl(QStringLiteral("https://backend.test")), backend.transport(),
                                  fakeAuth.headers()),
                        nullptr,
                        {}},
        nullptr, [] { return QStringLiteral("UTC"); });
    AssistantPanelModel::Services view;
    view.chat = chat.get();
    view.session = {[] { return std::optional<SessionRequest>{}; },
                    [](const QUuid&) { return std::optional<QDateTime>{}; }};
    view.account = account.get();
    view.settings = &settings;
    view.stream = stream;
    view.uiLanguage = [] { return QStringLiteral("en"); };
    view.now = [] { return std::chrono::system_clock::now(); };
    view.fastAction = [](const QString&) { return std::optional<FastAction>{}; };
    view.strings = &strings;
    panel = std::make_unique<AssistantPanelModel>(std::move(view));
  }

  ~Assistant() {
    panel.reset();
    chat.reset();
    testing::drainEvents();
  }

  // Starts the chat and asks; true once the answer streams.
  bool ask() {
    QCoro::waitFor(panel->start());
    chat->setDraft(QStringLiteral("What was said?"));
    QCoro::waitFor(chat->send(std::nullopt));
    if (!chat->streamingConversationID() || chat->current().messages.isEmpty()) return false;
    requestId = chat->current().messages.last().requestId.value_or(QString());
    return !requestId.isEmpty();
  }

  // The next piece: a word of its own, so that its drawing can be told from the last one's.
  QString grow(int n) {
    piece = QStringLiteral(" **word%1** and").arg(n);
    accumulated += piece;
    return QStringLiteral("word%1").arg(n);
  }

  QTemporaryDir dir;
  InMemoryDefaults defaults;
  SettingsStore settings{defaults, QString::fromLatin1(SettingsStore::kDefaultsKey),
                         QStringLiteral("macos"), QStringList{QStringLiteral("en")}};
  Localizer strings{QString::fromLatin1(Localizer::kEnglish)};
  std::shared_ptr<test::FakeAuthProvider> auth = std::make_shared<test::FakeAuthProvider>();
  test::FakeAuth fakeAuth;
  test::FakeBackend backend;
  std::shared_ptr<AssistantStreaming> stream;
  std::unique_ptr<AssistantChatModel> chat;
  std::unique_ptr<AccountModel> account;
  std::unique_ptr<AssistantPanelModel> panel;
  QString requestId;
  QString piece;
  QString accumulated = QStringLiteral("The answer so far:");
};

constexpr char kWindow[] = R"(
import QtQuick
import QuorDesign
import QuorFeatures.Assistant

Window {
    id: window
    required property var panelModel
    required property var strings
    width: 460
    height: 820
    visible: true
    color: IceColor.canvas
    Component.onCompleted: Texts.localizer = window.strings

    AssistantPanel {
        anchors.fill: parent
        panel: window.panelModel
        // No hints: the intro is not what is timed.
        fastActions: null
        reduceMotion: true
    }
}
)";

// One benchmark, so that both figures share the machine's state: each round times the panel's
// redraw of a piece handed to its chat and a piece's way from the channel server to the panel's
// pixels, in alternating order, on the same window.
void BM_ChannelPieceToPanelPixels(benchmark::State& state) {
  bench::windowApplication("assistant_latency_bench");
  test::PusherTestServer channels(test::PusherTestServer::Options{.tls = false});
  const test::PusherTestServer::Options application = channels.options();
  ReverbAuthorize authorize = [application](QString socketId, QString channel) {
    return signChannel(application, std::move(socketId), std::move(channel));
  };
  Assistant viaSocket(ReverbAssistantStream::make(
      ReverbClient::live(ReverbSettings{QStringLiteral("localhost"), channels.port(),
                                        QString::fromStdString(application.key)}),
      std::move(authorize), [](const QString&) {}));
  auto handedStream = std::make_shared<test::FakeStream>();
  Assistant handed(handedStream);
  if (!viaSocket.ask() || !handed.ask()) {
    state.SkipWithError("the questions were not accepted");
    return;
  }

  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(kWindow, QUrl(QStringLiteral("qrc:/assistant_latency_bench/Window.qml")));
  std::unique_ptr<QObject> root(component.createWithInitialProperties(
      {{QStringLiteral("panelModel"), QVariant::fromValue<QObject*>(handed.panel.get())},
       {QStringLiteral("strings"), QVariant::fromValue<QObject*>(&handed.strings)}}));
  auto* window = qobject_cast<QQuickWindow*>(root.get());
  if (!window) {
    state.SkipWithError(component.errorString().toStdString().c_str());
    return;
  }
  pumpUntil([&] { return window->isExposed(); });
  FrameLog frames(window);
  const std::string channel = "private-assistant." + test::kUid.toStdString();

  int n = 0;
  const auto show = [&](Assistant& assistant) {
    window->setProperty("panelModel", QVariant::fromValue<QObject*>(assistant.panel.get()));
    testing::pumpUntil([] { return false; }, 30ms);  // settled, as between two pieces
  };
  const auto redraw = [&]() -> std::optional<double> {
    show(handed);
    const QString word = handed.grow(++n);
    const auto changed = Clock::now();
    handedStream->push(
        {AssistantStreamEvent::Delta{handed.requestId, handed.piece, handed.accumulated}});
    return drawnMs(*window, frames, word, changed);
  };
  const auto channelPiece = [&]() -> std::optional<double> {
    show(viaSocket);
    const QString word = viaSocket.grow(++n);
    const nlohmann::json data{{"request_id", viaSocket.requestId.toStdString()},
                              {"delta", viaSocket.piece.toStdString()},
                              {"accumulated", viaSocket.accumulated.toStdString()}};
    const auto changed = Clock::now();
    channels.publish(channel, "AssistantTextDelta", data.dump());
    return drawnMs(*window, frames, word, changed);
  };

  const bench::SideBySide figures =
      bench::frameRounds(state, "the panel did not draw the piece", channelPiece, redraw);
  root.reset();
  bench::reportAddedLatency(state, figures, "the panel's redraw of a piece handed to its chat");
}

BENCHMARK(BM_ChannelPieceToPanelPixels)->Unit(benchmark::kMillisecond)->Iterations(kSamples);

}  // namespace
}  // namespace quor
