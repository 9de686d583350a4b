// The preview record: what it holds, where its suites live, that its calls carry no identity and
// that a session runs end to end over its silent source and replayed conversation.

#include "QuorFeatures/preview/preview_dependencies.h"

#include "QuorFeatures/settings/models/settings_store.h"
#include "QuorRealtime/engine/live_session_engine.h"
#include "QuorRealtime/replay/replay_channel.h"
#include "api/services/silent_audio_source.h"
#include "core/defaults/defaults_suite.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

namespace quor {
namespace {

using namespace std::chrono_literals;

// Every suite the application writes, here inside a temporary home.
class PreviewTest : public ::testing::Test {
 protected:
  // HOME is redirected before any path is looked up, so the suites land in the temporary folder.
  // The last assertion ends the test before it could write to or list the user's own folder if the
  // redirection had no effect.
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    savedHome_ = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home_.path()));
    QStandardPaths::setTestModeEnabled(true);
    ASSERT_TRUE(suiteFolder().startsWith(home_.path()));
  }
  // googletest runs this after a failed test too, so the test mode and HOME do not leak into the
  // next one.
  void TearDown() override {
    QStandardPaths::setTestModeEnabled(false);
    qputenv("HOME", savedHome_);
  }

  // Asks for the path of a made-up suite and keeps its folder, so the tests follow whatever
  // location DefaultsSuite picks.
  static QString suiteFolder() {
    return QFileInfo(DefaultsSuite::suitePath(QStringLiteral("x"))).absolutePath();
  }
  // A folder that does not exist lists as empty, which suits the checks that nothing is left
  // behind.
  static QStringList suiteFiles() { return QDir(suiteFolder()).entryList(QDir::Files, QDir::Name); }

 private:
  QTemporaryDir home_;
  QByteArray savedHome_;
};

// Runs the event loop until the predicate holds or the time is up. The 2 ms heartbeat is needed
// because WaitForMoreEvents blocks until something happens: on a quiet loop neither the predicate
// nor the limit would be looked at again. The predicate is asked once more at the end, so a
// condition met in the last pass still counts.
template <typename Predicate>
bool pumpUntil(Predicate done, std::chrono::milliseconds atMost = 10s) {
  QTimer heartbeat;
  heartbeat.start(2);
  const auto limit = std::chrono::steady_clock::now() + atMost;
  while (!done() && std::chrono::steady_clock::now() < limit) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return done();
}

// The predicate never holds, so this spends about 3 ms of real time on letting queued work and
// coroutines move on, without touching a manual clock.
void settle() {
  pumpUntil([] { return false; }, 3ms);
}

// Collects Qt log messages while an instance lives, then puts the previous handler back. The
// handler is a plain function pointer with no room for an object, so the lines are static and
// outlast the instance. Messages may come from other threads, hence the mutex.
class LogLines {
 public:
  LogLines() { previous_ = qInstallMessageHandler(&LogLines::handle); }
  ~LogLines() { qInstallMessageHandler(previous_); }
  // Returns a copy made under the lock, so the caller can read it while logging goes on.
  static QStringList all() {
    QMutexLocker guard(&mutex());
    return lines();
  }

 private:
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    QMutexLocker guard(&mutex());
    // A line reads as level, category and text. Warnings become "error" and every other level
    // "other".
    lines().append(QStringLiteral("%1 %2 %3")
                       .arg(type == QtWarningMsg ? "error" : "other")
                       .arg(QString::fromLatin1(context.category), text));
  }
  static QMutex& mutex() {
    static QMutex m;
    return m;
  }
  static QStringList& lines() {
    static QStringList l;
    return l;
  }
  QtMessageHandler previous_;
};

TEST_F(PreviewTest, HoldsTheSelfContainedServices) {
  auto built = makePreviewDependencies();
  ASSERT_TRUE(built) << toString(built.error()).toStdString();
  const Dependencies& record = *built;

  AppEnvironment environment;
  environment.name = "Preview";
  environment.apiBaseURL = QUrl("https://preview.invalid");
  environment.proxyWebSocketURL = QUrl("wss://preview.invalid/ws");
  environment.firebasePlistName = "none";
  environment.platform = "macos";
  environment.appVersion = "0.0.0";
  environment.shareJoinBaseURL = QUrl("https://preview.invalid");
  environment.buildNumber = "0";
  EXPECT_EQ(record.environment(), environment);
  EXPECT_EQ(record.api().baseURL(), environment.apiBaseURL);

  EXPECT_EQ(record.auth(), nullptr);
  ASSERT_TRUE(record.deviceIdentity());
  // The identity service is there but holds no identity, unlike auth, which is absent altogether.
  EXPECT_EQ(record.deviceIdentity()->current(), std::nullopt);
  ASSERT_TRUE(record.appConfig());
  EXPECT_EQ(record.appConfig()->current(), AppConfig::defaults());
  // The cast shows that secrets stay in memory and do not reach the system's secure storage.
  ASSERT_TRUE(std::dynamic_pointer_cast<InMemorySecureStore>(record.secureStore()));
  EXPECT_EQ(record.secureStore()->string(SecureStoreKey::deviceToken), std::nullopt);

  ASSERT_TRUE(record.settings());
  EXPECT_EQ(record.settings()->key(), "settings.v2");
  EXPECT_EQ(record.settings()->platform(), "macos");
  EXPECT_EQ(record.settings()->settings().audioSource, AudioSourceKind::systemAudio);

  for (const auto kind : {AudioSourceKind::microphone, AudioSourceKind::systemAudio}) {
    // Both kinds get a silent source that still reports the kind asked for, so code that branches
    // on it behaves as usual.
    const auto source = record.makeAudioSource()(kind);
    ASSERT_TRUE(std::dynamic_pointer_cast<SilentAudioSource>(source));
    EXPECT_EQ(source->kind(), kind);
  }
  EXPECT_FALSE(record.makeConversationMicrophone);
  const auto channel = std::dynamic_pointer_cast<ReplayChannel>(record.makeChannel()());
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->fileURL(), ReplayChannel::previewRecordingUrl());
  EXPECT_EQ(channel->interval(), 100ms);
  // Two calls give two channels: the factory builds a new one and does not hand out a shared one.
  EXPECT_NE(record.makeChannel()(), record.makeChannel()());

  EXPECT_TRUE(record.sessionPolicy().stopCaptureOnPause);
  EXPECT_EQ(record.sessionPolicy().idleTimeout, 300s);
  // 17400 s is 4 hours 50 minutes; the idle limit above is 5 minutes.
  EXPECT_EQ(record.sessionPolicy().rotateAfter, 17400s);

  const PlatformCapabilities& platform = record.platform();
  EXPECT_EQ(platform.platform(), "macos");
  EXPECT_EQ(platform.subtitleSurface(), SubtitleSurface::panel);
  EXPECT_TRUE(platform.isSystemAudioAvailable());
  // Keeping awake can be called here, while the functions checked below are left empty and have to
  // be tested by a caller before use.
  platform.setKeepAwake(true);
  platform.setKeepAwake(false);
  EXPECT_FALSE(platform.requestSystemAudioPermission);
  EXPECT_FALSE(platform.requestMicrophonePermission);
  EXPECT_FALSE(platform.openAppSettings);
  EXPECT_FALSE(platform.openExternalURL);
  EXPECT_FALSE(platform.cameraAccess);

  EXPECT_EQ(record.subtitlePresenter, nullptr);
  EXPECT_FALSE(record.wrapSubtitlePreview);
  EXPECT_EQ(record.autoContext, AutoContextConfig::standard());
  // secsTo is signed, so the absolute value allows a difference of 5 seconds either way.
  EXPECT_LE(std::abs(record.now().secsTo(QDateTime::currentDateTimeUtc())), 5);

  // Only the event's name reaches the log; the details may hold anything.
  LogLines log;
  record.reportNonFatal()("engine.stall", {{"ticket", "secret-ticket"}});
  const QStringList lines = LogLines::all();
  // On a list, contains matches a whole line. The details are searched for in the joined text
  // instead, so they would be caught inside a longer line too.
  EXPECT_TRUE(lines.contains("error io.quortech.translate.app non-fatal: engine.stall"))
      << lines.join('\n').toStdString();
  EXPECT_FALSE(lines.join('\n').contains("secret-ticket"));
}

TEST_F(PreviewTest, EveryRecordHasFreshSuitesThatGoWithItsLastCopy) {
  {
    auto first = makePreviewDependencies();
    auto second = makePreviewDependencies();
    ASSERT_TRUE(first && second);
    const QStringList files = suiteFiles();
    const QRegularExpression uuid(
        "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.ini");
    // The anchors keep the two kinds apart: the hex digits have to follow "preview." directly, so
    // a "preview.config." name does not count as a settings suite.
    const QRegularExpression settingsName("^preview\\." + uuid.pattern() + "$");
    const QRegularExpression configName("^preview\\.config\\." + uuid.pattern() + "$");
    // Two records with a settings and a config suite each make four files.
    ASSERT_EQ(files.size(), 4) << files.join(' ').toStdString();
    EXPECT_EQ(files.filter(settingsName).size(), 2);
    EXPECT_EQ(files.filter(configName).size(), 2);

    // A change lands in the first record's suite only, and its copies share the store.
    const Dependencies copy = *first;
    EXPECT_EQ(copy.settings(), first->settings());
    copy.settings()->setAutoOptimizeContext(true);
    EXPECT_TRUE(first->settings()->autoOptimizeContext());
    EXPECT_FALSE(second->settings()->autoOptimizeContext());
    int written = 0;
    for (const QString& file : files.filter(settingsName)) {
      // contains adds 0 or 1, so written is the number of suites on disk that hold the key.
      // Reading through a fresh DefaultsSuite shows that the change reached the file.
      written += DefaultsSuite(QDir(suiteFolder()).filePath(file)).contains("settings.v2");
    }
    EXPECT_EQ(written, 1);
  }
  // Both records and the copy went out of scope above. The copy shares the first record's suites,
  // so those could go only with the last of the two.
  EXPECT_EQ(suiteFiles(), QStringList());
}

TEST_F(PreviewTest, NoRecordWithoutAWritableSuite) {
  // A file where the suites' folder should be.
  QFile blocker(suiteFolder());
  // The parent folder has to exist for the blocking file to be created. With a file in the
  // folder's place, no suite can be made inside it.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(suiteFolder()).absolutePath()));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const auto built = makePreviewDependencies();
  ASSERT_FALSE(built);
  // The error names the settings suite, although the config suite would have met the same
  // obstacle.
  EXPECT_EQ(built.error(), PreviewUnavailable::settingsSuite);
}

TEST_F(PreviewTest, BackendCallsCarryNoIdentity) {
  auto record = makePreviewDependencies();
  ASSERT_TRUE(record);
  // Shared between the transport and the test, so the requests can still be read after the call.
  auto sent = std::make_shared<std::vector<HTTPRequest>>();
  Transport capture = [sent](HTTPRequest request) -> QCoro::Task<TransportResult> {
    sent->push_back(request);
    TransportReply reply;
    reply.body = QByteArray("{}");
    reply.response.status = 200;
    reply.response.url = request.url;
    co_return reply;
  };
  // The record's own identity functions over a transport that keeps the request.
  const APIClient probe(record->api().baseURL(), capture, record->api().headers());
  Endpoint endpoint;
  endpoint.method = HTTPMethod::post;
  endpoint.path = QStringLiteral("/api/v2/session/start");
  // With both flags set the client asks the identity functions for a token and a device. Without
  // them the missing headers would prove nothing.
  endpoint.requiresAuth = true;
  endpoint.requiresDevice = true;
  const auto reply = QCoro::waitFor(probe.perform(endpoint));
  // The call goes through without the headers; a missing identity does not refuse it.
  ASSERT_TRUE(reply);
  ASSERT_EQ(sent->size(), 1u);
  const HTTPRequest& request = sent->front();
  EXPECT_EQ(request.url.host(), "preview.invalid");
  EXPECT_EQ(request.url.scheme(), "https");
  EXPECT_EQ(request.header(kAuthorizationHeader), std::nullopt);
  EXPECT_EQ(request.header(kDeviceTokenHeader), std::nullopt);
}

// Answers every request with the same fixed credential and asks no service. The replay channel
// takes its messages from a recording, so the ticket only has to be present.
class AnyCredential final : public SessionCredentialProviding {
 public:
  QCoro::Task<std::expected<SessionCredential, CredentialError>> credential(
      SessionRequest) override {
    SessionCredential credential;
    credential.endpoint = QUrl(QStringLiteral("wss://preview.invalid/ws"));
    credential.ticket = QStringLiteral("preview");
    credential.serverSessionId = QStringLiteral("preview");
    co_return credential;
  }
};

// Filled by the reading coroutine and polled by the test. The two flags latch: once set they stay
// set, so a state that passes between two polls is not missed.
struct Seen {
  std::vector<SessionUpdate> updates;
  QList<TranscriptSegment> committed;
  bool live = false;
  bool ended = false;
};

// Runs until next gives nothing. The shared pointer is taken by value, so the coroutine keeps the
// record alive, but the stream is a reference: the engine that owns it has to outlive the task.
QCoro::Task<void> read(AsyncStream<SessionUpdate>& updates, std::shared_ptr<Seen> seen,
                       CancellationToken token) {
  while (auto update = co_await updates.next(token)) {
    if (const auto* c = std::get_if<SessionUpdate::Committed>(&update->value)) {
      seen->committed.append(c->segments);
    } else if (const auto* s = std::get_if<SessionUpdate::State>(&update->value)) {
      seen->live |= s->state.is<SessionState::Live>();
      seen->ended |= s->state.is<SessionState::Ended>();
    }
    seen->updates.push_back(*update);
  }
}

TEST_F(PreviewTest, ASessionRunsOverTheSilentSourceAndTheReplay) {
  // Declared first because the record and the engine both use it until they are destroyed.
  ManualClock clock;
  auto record = makePreviewDependencies(clock);
  ASSERT_TRUE(record);
  LiveSessionEngine engine(
      record->makeChannel()(), record->sessionPolicy(), [&clock] { return secondTicks(clock); },
      LiveSessionEngine::sleepOn(clock), clock);
  auto seen = std::make_shared<Seen>();
  // Reading begins before the engine starts, so the first state changes find a reader.
  TaskHandle reading = TaskHandle::start([&engine, seen](CancellationToken token) {
    return read(engine.updates(), seen, std::move(token));
  });

  const AppSettings settings = record->settings()->settings();
  engine.start(SessionRequest(settings.pair, TranslationMode::subtitles),
               record->makeAudioSource()(settings.audioSource), std::make_shared<AnyCredential>());
  // The replay and the silent source both step at 100 ms.
  for (int step = 0; step < 200 && seen->committed.size() < 2; ++step) {
    settle();
    clock.advance(100ms);
  }
  EXPECT_TRUE(seen->live);
  ASSERT_GE(seen->committed.size(), 2);
  for (const auto& segment : seen->committed) {
    EXPECT_FALSE(segment.original.text.trimmed().isEmpty());
    EXPECT_LE(segment.startMs, segment.endMs);
  }

  // Stopping waits for the service's last words on the clock.
  engine.stop();
  for (int step = 0; step < 200 && !seen->ended; ++step) {
    settle();
    clock.advance(100ms);
  }
  EXPECT_TRUE(seen->ended);
  // The reader is cancelled and given a turn to leave the stream while the engine still exists.
  reading.cancel();
  settle();
}

}  // namespace
}  // namespace quor
