/*
 * Assembles a live session model whose surroundings a test can steer and inspect. The rig's
 * constructor wires the fakes and its own lambdas into the model's dependencies, and those lambdas
 * append what the model does to plain lists in the rig. A test changes a fake or calls the model,
 * pumps the event loop until a state is reached, then reads the lists. The lambdas point back into
 * the rig, so the model must go before the members they write to.
 */
#pragma once

// A live session model over the real engine for tests: the backend stand-in answers credentials
// and context generation on loopback, the speech channel and the audio sources are the engine
// tests' fakes (or the real channel, given one), and time, ticks, the network path, the account
// and the platform hooks are the test's.

#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "core/defaults/user_defaults.h"
#include "core/secure/secure_store.h"
#include "tests/api/support/fake_auth.h"
#include "tests/realtime/engine/engine_fakes.h"
#include "tests/support/event_loop.h"
#include "tools/loopback-servers/backend_test_server.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <memory>
#include <vector>

namespace quor::testing {

// Tests write the pending date directly, which tells nobody, so they call the model's
// accountChanged afterwards. The refresh completes without suspending, so its count is up to date
// at once.
class FakeAccount final : public LiveSessionAccount {
 public:
  std::optional<QString> pending;
  int refreshes = 0;
  std::optional<QString> pendingDeletionAt() const override { return pending; }
  QCoro::Task<void> refresh() override {
    ++refreshes;
    co_return;
  }
};

// Holds one handler: a new start replaces it and cancel drops it.
class FakePath final : public NetworkPathMonitor {
 public:
  std::function<void(bool)> handler;
  void start(std::function<void(bool)> onPath) override { handler = std::move(onPath); }
  void cancel() override { handler = nullptr; }
  // Drains events after the handler, so the model's queued reaction has run by the time this
  // returns. With no handler set it only drains.
  void report(bool satisfied) {
    if (handler) handler(satisfied);
    drainEvents();
  }
};

// Starts out visible and counts every hide call, even when already hidden, so a repeated hide
// shows up in a test.
class FakePresenter final : public SubtitlePresenting {
 public:
  int hides = 0;
  bool visible = true;
  void show() override { visible = true; }
  void hide() override {
    ++hides;
    visible = false;
  }
  bool isVisible() const override { return visible; }
};

// Can be neither copied nor moved, because it has its own destructor and a unique_ptr member. The
// captured this therefore stays valid for the rig's whole life.
struct ModelRig {
  explicit ModelRig(std::shared_ptr<TranslationChannel> realChannel = nullptr,
                    QUrl proxy = QUrl(QStringLiteral("wss://speech.test/ws"))) {
    // Queued before the model exists, so the first start finds good credentials. Tests that need a
    // refusal queue their own answer later.
    backend.enqueue("POST", "/api/v2/session/start",
                    test::ScriptedAnswer::json(
                        200, R"({"session_id":"sess-1","ws_ticket":"ticket-1","expires_at":"x"})"));
    settings = std::make_shared<SettingsStore>(
        defaults, QString::fromLatin1(SettingsStore::kDefaultsKey), QStringLiteral("macos"));
    AppEnvironment environment;
    environment.apiBaseURL = backend.baseURL();
    environment.proxyWebSocketURL = proxy;
    environment.platform = QStringLiteral("macos");
    APIClient api(backend.baseURL(),
                  APIClient::urlSessionTransport(std::make_shared<HttpSession>()), auth.headers());
    auto secure = std::make_shared<InMemorySecureStore>();
    auto identity = std::make_shared<DeviceIdentityStore>(api, secure, QStringLiteral("macos"),
                                                          QStringLiteral("1.0"),
                                                          [] { return QStringLiteral("UTC"); });
    auto config = std::make_shared<AppConfigService>(api, std::make_shared<InMemoryDefaults>(),
                                                     QString::fromLatin1(kAppConfigKey));
    std::shared_ptr<TranslationChannel> ch = realChannel;
    // A given channel wins over the fake. The fake member still exists then, but the model does
    // not use it, so its requests stay empty.
    if (!ch) ch = channel;
    // The availability lambda reads the member on each call, so a test can change the flag after
    // the model is built.
    PlatformCapabilities platform(
        QStringLiteral("macos"), SubtitleSurface::panel, [this] { return systemAudioAvailable; },
        [this](bool on) { keepAwake.push_back(on); });
    Dependencies deps(
        environment, api, nullptr, identity, config, secure, settings,
        [this](AudioSourceKind kind) -> std::shared_ptr<AudioSource> {
          // Kind and source are pushed together, so the same index in both lists belongs to one
          // build.
          sourceKinds.push_back(kind);
          sources.push_back(std::make_shared<FakeSource>());
          return sources.back();
        },
        [ch] { return ch; }, SessionPolicy::desktop(), std::move(platform),
        [this](const QString& code, const std::map<QString, QString>&) { nonFatal << code; },
        presenter, {});
    // These fields have to be set before deps is moved into the model below.
    deps.autoContextTicks = contextTicks.factory();
    deps.now = [this] { return now; };
    model = std::make_unique<LiveSessionModel>(
        std::move(deps), LiveSessionSeams{account, path, &clock, engineTicks.factory(),
                                          [] { return QStringLiteral("Europe/Berlin"); }, nullptr});
    // State signals and the sessionEnded callback write to the same list, which is what lets a
    // test check their order.
    QObject::connect(model.get(), &LiveSessionModel::stateChangedTo, [this](const SessionState& s) {
      states.push_back(s);
      calls << QStringLiteral("stateChanged");
    });
    model->onSessionEnded = [this] { calls << QStringLiteral("sessionEnded"); };
    QObject::connect(model.get(), &LiveSessionModel::segmentsCommitted,
                     [this](const QList<TranscriptSegment>& s) { committed.append(s); });
    model->onEchoPathChanged = [this](const std::optional<EchoPath>& p) { echoPaths.push_back(p); };
  }

  // Destroys the model first, then runs the events it left behind while the backend, clock and
  // fakes are still alive.
  ~ModelRig() {
    model.reset();
    drainEvents();
  }

  // Compares the whole state with its payload: Reconnecting 1 does not match Reconnecting 2.
  bool waitForState(const SessionState& state) {
    return pumpUntil([&] { return model->state() == state; });
  }
  void startLive(std::optional<SonioxContext> context = std::nullopt) {
    (void)model->start(std::move(context));
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_TRUE(waitForState(SessionState{SessionState::Live{}}));
  }
  void stop() {
    (void)model->stop();
    ASSERT_TRUE(pumpUntil(
        [&] { return model->state() == SessionState{SessionState::Ended{EndReason::user}}; }));
  }

  test::BackendTestServer backend;
  test::FakeAuth auth;
  InMemoryDefaults defaults;
  std::shared_ptr<SettingsStore> settings;
  ManualClock clock;
  TestTicks engineTicks;
  TestTicks contextTicks;
  std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
  std::shared_ptr<FakeAccount> account = std::make_shared<FakeAccount>();
  std::shared_ptr<FakePath> path = std::make_shared<FakePath>();
  std::shared_ptr<FakePresenter> presenter = std::make_shared<FakePresenter>();
  std::vector<std::shared_ptr<FakeSource>> sources;
  std::vector<AudioSourceKind> sourceKinds;
  std::vector<bool> keepAwake;
  bool systemAudioAvailable = true;
  QStringList nonFatal;
  // A fixed time, so dates derived from it are exact; it moves only when a test writes it.
  QDateTime now = QDateTime(QDate(2026, 12, 31), QTime(12, 0), Qt::UTC);
  std::vector<SessionState> states;
  QStringList calls;
  QList<TranscriptSegment> committed;
  std::vector<std::optional<EchoPath>> echoPaths;
  std::unique_ptr<LiveSessionModel> model;
};

}  // namespace quor::testing
