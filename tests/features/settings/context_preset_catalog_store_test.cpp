/*
 * Runs the preset catalogue store against a scripted backend, a settable time and a cache file in
 * a temporary folder. A test queues answers, asks for a refresh and settles, and then compares the
 * catalogue in memory, the file, the versions sent and the status lines in the log. Making another
 * store over the same path plays the part of the next launch, which starts from the cache.
 */
#include "QuorFeatures/settings/models/context_preset_catalog_store.h"
#include "settings_test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <deque>
#include <memory>

namespace quor {
namespace {

using testing::LogCapture;

// Builds a valid catalogue body in which each id also serves as the English name; the other fields
// are fixed because the tests do not compare them.
QByteArray catalogBody(const char* version, std::initializer_list<const char*> ids) {
  Json presets = Json::array();
  for (const char* id : ids) {
    presets.push_back({{"id", id},
                       {"modes", {"meeting"}},
                       {"name", {{"en", id}}},
                       {"domain", "d"},
                       {"topic", "t"}});
  }
  return json::dump(Json{{"version", version}, {"presets", presets}});
}

// Answers are taken from the front in order, with no check for an empty queue, so a test has to
// queue one for each request it sets off, a retry included. versions grows by one per request and
// so doubles as the request count.
struct FakeBackend {
  std::deque<APIResult<ContextPresetsAnswer>> answers;
  QList<std::optional<QString>> versions;
  int reregisters = 0;
  bool reregisterFails = false;
  // When set, a request waits for its timeout.
  std::shared_ptr<QTimer> gate;
};

struct CatalogFixture : ::testing::Test {
  QTemporaryDir dir;
  QString cachePath = dir.filePath("context-presets.json");
  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
  bool signedIn = true;
  QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
  LogCapture logs;

  // The backend is shared with the closures, while signedIn and now are read through the fixture
  // at each call. A test can therefore change them after the store exists, but the store must not
  // outlive the fixture.
  std::unique_ptr<ContextPresetCatalogStore> make() {
    auto b = backend;
    auto store = std::make_unique<ContextPresetCatalogStore>(
        [b](std::optional<QString> version) -> QCoro::Task<APIResult<ContextPresetsAnswer>> {
          b->versions.append(version);
          // The local copy keeps the timer alive during the wait. The version was noted before it,
          // so a request held here already counts as sent.
          if (auto gate = b->gate) {
            auto opened = qCoro(gate.get()).waitForTimeout();
            co_await std::move(opened);
          }
          APIResult<ContextPresetsAnswer> a = b->answers.front();
          b->answers.pop_front();
          co_return a;
        },
        [b]() -> QCoro::Task<APIResult<void>> {
          ++b->reregisters;
          if (b->reregisterFails) co_return std::unexpected(APIError::transport(-1009));
          co_return APIResult<void>{};
        },
        cachePath, [this] { return signedIn; }, [this] { return now; });
    // Reading the cache is finished before the store is handed over, so a test sees a cached
    // catalogue straight away.
    QCoro::waitFor(store->loadFinished());
    return store;
  }
  void answer(APIResult<ContextPresetsAnswer> a) { backend->answers.push_back(std::move(a)); }
  void answerCatalog(const char* version, std::initializer_list<const char*> ids) {
    answer(ContextPresetsAnswer::catalog(catalogBody(version, ids)));
  }
  // The order counts: a refresh queues its cache write as it ends, so waiting for file work first
  // could return before there was any.
  static void settle(ContextPresetCatalogStore& store) {
    QCoro::waitFor(store.refreshFinished());
    QCoro::waitFor(store.fileWorkFinished());
  }
  QStringList statusLines() const { return logs.matching("context_presets status="); }
};

TEST_F(CatalogFixture, FirstFetchSetsTheCatalogueCachesItAndLogs) {
  auto store = make();
  int replaced = 0;
  QSignalSpy changed(store.get(), &ContextPresetCatalogStore::catalogChanged);
  store->onCatalogReplaced = [&](const PresetCatalog& c) {
    EXPECT_EQ(store->catalog(), c) << "observers see the new catalogue first";
    ++replaced;
  };
  answerCatalog("v1", {"standup", "retro"});
  store->refreshIfStale();
  settle(*store);

  // Nothing is cached yet, so the first request carries no version.
  EXPECT_EQ(backend->versions, (QList<std::optional<QString>>{std::nullopt}));
  ASSERT_TRUE(store->hasCatalog());
  EXPECT_EQ(replaced, 1);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(store->fetchedAt(), now);
  EXPECT_EQ(statusLines(), QStringList{"context_presets status=200 count=2"});

  // The next launch starts from the cache and asks with its version.
  auto next = make();
  EXPECT_EQ(next->catalog(), store->catalog());
  EXPECT_EQ(next->fetchedAt(), now);
  // 900 seconds is the age at which refreshIfStale asks again; the next test checks both sides of
  // it.
  now = now.addSecs(900);
  answer(ContextPresetsAnswer::notModified());
  next->refreshIfStale();
  settle(*next);
  EXPECT_EQ(backend->versions.back(), QString("v1"));
}

TEST_F(CatalogFixture, StalenessAndSignInDecideWhetherToFetch) {
  auto store = make();
  answerCatalog("v1", {"a"});
  store->refresh();
  settle(*store);
  const QDateTime fetched = now;
  struct Case {
    qint64 secondsLater;
    bool signedIn;
    bool fetches;
  };
  // An age of 899 s is still fresh, a clock set back by 60 s does not count as stale, and 5000 s
  // is stale but signed out. The fetching row comes last because its answer moves the fetch time,
  // while every row is measured from the first fetch.
  const Case cases[] = {
      {899, true, false}, {-60, true, false}, {5000, false, false}, {900, true, true}};
  for (const Case& c : cases) {
    now = fetched.addSecs(c.secondsLater);
    signedIn = c.signedIn;
    const qsizetype before = backend->versions.size();
    answer(ContextPresetsAnswer::notModified());
    store->refreshIfStale();
    settle(*store);
    EXPECT_EQ(backend->versions.size() - before, c.fetches ? 1 : 0) << c.secondsLater;
    // No request took this answer; left in the queue it would be served to the next one.
    if (!c.fetches) backend->answers.pop_back();
  }
  signedIn = false;
  answer(std::unexpected(APIError::unauthorized()));
  // A plain refresh does not look at the sign-in state: it asks even when signed out and logs the
  // refusal.
  store->refresh();
  settle(*store);
  EXPECT_EQ(statusLines().back(), "context_presets status=UNAUTHORIZED count=1");
}

TEST_F(CatalogFixture, NotModifiedMovesTheTimeAndRewritesTheCache) {
  auto store = make();
  answer(ContextPresetsAnswer::notModified());
  store->refresh();
  settle(*store);
  // A "not modified" answer sets the time even when there is no catalogue to go with it.
  EXPECT_EQ(store->fetchedAt(), now);
  EXPECT_FALSE(QFile::exists(cachePath)) << "nothing to cache without a catalogue";
  EXPECT_EQ(statusLines().back(), "context_presets status=304 count=0");

  answerCatalog("v1", {"a"});
  store->refresh();
  settle(*store);
  int replaced = 0;
  store->onCatalogReplaced = [&](const PresetCatalog&) { ++replaced; };
  // The time moves on 1000 s so that the old and the new stamp in the file can be told apart. The
  // catalogue itself is unchanged, so its observer stays silent.
  now = now.addSecs(1000);
  answer(ContextPresetsAnswer::notModified());
  store->refresh();
  settle(*store);
  EXPECT_EQ(replaced, 0);
  QFile file(cachePath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(PresetCatalog::fetchedAt(file.readAll()), now);
  EXPECT_EQ(statusLines().back(), "context_presets status=304 count=1");
}

TEST_F(CatalogFixture, FailuresKeepTheCatalogueAndLogASafeStatus) {
  auto store = make();
  answerCatalog("v1", {"a"});
  store->refresh();
  settle(*store);
  const auto held = store->catalog();
  // Each answer is a failure with the status expected in the log. An empty version counts as a
  // decoding error though the JSON is well formed. A server code with a line break would split the
  // log line in two, so it is logged as OTHER.
  struct Case {
    APIResult<ContextPresetsAnswer> answer;
    const char* status;
  };
  const Case cases[] = {
      {ContextPresetsAnswer::catalog(R"({"version":"","presets":[]})"), "DECODING"},
      {std::unexpected(APIError::transport(-1001)), "TRANSPORT_-1001"},
      {std::unexpected(APIError::decoding("bad")), "DECODING"},
      {std::unexpected(APIError::server(500, "BOOM", "x")), "BOOM"},
      {std::unexpected(APIError::server(500, "FORGED\ncontext_presets status=200", "x")), "OTHER"},
  };
  for (const Case& c : cases) {
    answer(c.answer);
    store->refresh();
    settle(*store);
    // The catalogue from the first fetch survives each failure, which is also why every status
    // line ends in count=1.
    EXPECT_EQ(store->catalog(), held);
    EXPECT_EQ(statusLines().back(), QString("context_presets status=%1 count=1").arg(c.status));
  }
}

TEST_F(CatalogFixture, UnknownDeviceReregistersOnceAndRetries) {
  auto store = make();
  const auto invalid = std::unexpected(APIError::server(403, "INVALID_DEVICE", "no"));
  // Re-registration fails here, yet the request is repeated all the same and the second answer is
  // accepted.
  backend->reregisterFails = true;
  answer(invalid);
  answerCatalog("v2", {"a"});
  store->refresh();
  settle(*store);
  EXPECT_EQ(backend->reregisters, 1);
  EXPECT_TRUE(store->hasCatalog());
  EXPECT_EQ(logs.matching("device re-registration failed").size(), 1);

  // Two refusals in a row: the first leads to one re-registration and one retry, the second ends
  // the refresh. Another retry would find the queue empty.
  answer(invalid);
  answer(invalid);
  store->refresh();
  settle(*store);
  EXPECT_EQ(backend->reregisters, 2);
  EXPECT_EQ(backend->versions.back(), QString("v2"));
  EXPECT_EQ(statusLines().back(), "context_presets status=INVALID_DEVICE count=1");
}

TEST_F(CatalogFixture, ClearDropsAnAnswerInFlightAndRemovesTheCacheAfterPendingWrites) {
  auto store = make();
  answerCatalog("v1", {"a"});
  store->refresh();
  settle(*store);
  ASSERT_TRUE(QFile::exists(cachePath));

  backend->gate = std::make_shared<QTimer>();
  backend->gate->setSingleShot(true);
  // A minute is long enough to keep the request in flight until the test releases it below.
  backend->gate->start(60000);
  answerCatalog("v2", {"b"});
  store->refresh();
  store->refresh();  // ignored while the first runs
  const qsizetype lines = statusLines().size();
  store->clear();
  EXPECT_TRUE(store->isRefreshing()) << "the cancelled refresh still has to end";
  // Restarting the same timer with no delay lets the waiting request go on and deliver "v2" after
  // the clear.
  backend->gate->start(0);
  settle(*store);
  EXPECT_FALSE(store->isRefreshing());
  EXPECT_FALSE(store->hasCatalog());
  EXPECT_FALSE(store->fetchedAt().has_value());
  // Two fetches and one clear give 1, so it is the clear that moves the generation. The late
  // answer belongs to the one before and is dropped without a log line.
  EXPECT_EQ(store->generation(), 1);
  EXPECT_EQ(statusLines().size(), lines);
  // One request for "v1" and one held at the gate; the refresh called while that one ran sent
  // nothing.
  EXPECT_EQ(backend->versions.size(), 2);
  EXPECT_FALSE(QFile::exists(cachePath));
}

TEST_F(CatalogFixture, CacheWithoutTimeIsShownAndStaleOversizedCacheIsIgnored) {
  {
    QFile f(cachePath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A bare body, without the time the store adds when it writes the cache itself.
    f.write(catalogBody("v7", {"a"}));
  }
  auto store = make();
  EXPECT_TRUE(store->hasCatalog());
  EXPECT_FALSE(store->fetchedAt().has_value());
  answer(ContextPresetsAnswer::notModified());
  // With no fetch time there is no age to compare, so the catalogue counts as stale and the store
  // asks at once, sending the cached version.
  store->refreshIfStale();
  settle(*store);
  EXPECT_EQ(backend->versions.back(), QString("v7"));

  {
    QFile f(cachePath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray big = catalogBody("v8", {"a"});
    // Dropping the closing brace, adding a field and closing again keeps the JSON valid, so it is
    // the size alone that gets the file ignored.
    big.chop(1);
    big += ",\"pad\":\"" + QByteArray(70000, 'x') + "\"}";
    f.write(big);
  }
  EXPECT_FALSE(make()->hasCatalog());
}

TEST_F(CatalogFixture, ACatalogueWhoseCacheWouldOutgrowTheLimitLeavesThePreviousCache) {
  auto store = make();
  answerCatalog("v1", {"a"});
  store->refresh();
  settle(*store);

  // An answer of exactly the largest size read; its cache adds "fetchedAt".
  Json entry = {{"id", "b"}, {"modes", {"meeting"}}, {"name", {{"en", "B"}}}, {"domain", "d"}};
  entry["topic"] = "";
  // Measures the body with an empty topic, then fills the topic with the missing number of
  // letters. Each "t" takes one byte unescaped: a bare size of 100 and a limit of 1000 would need
  // 900 of them.
  const qsizetype bare = json::dump(Json{{"version", "v2"}, {"presets", {entry}}}).size();
  entry["topic"] = std::string(static_cast<size_t>(PresetCatalog::maxBytes - bare), 't');
  const QByteArray body = json::dump(Json{{"version", "v2"}, {"presets", {entry}}});
  ASSERT_EQ(body.size(), PresetCatalog::maxBytes);
  ASSERT_GT(PresetCatalog::decode(body)->cacheData(now).size(), PresetCatalog::maxBytes);
  answer(ContextPresetsAnswer::catalog(body));
  store->refresh();
  settle(*store);
  // The new catalogue is used in memory although its cache could not be written.
  EXPECT_EQ(store->catalog()->version, "v2");
  EXPECT_EQ(logs.matching("preset cache could not be written").size(), 1);

  EXPECT_LE(QFileInfo(cachePath).size(), PresetCatalog::maxBytes);
  const auto next = make();
  ASSERT_TRUE(next->hasCatalog());
  // The file still holds the earlier catalogue, so the next launch starts from "v1" and not from
  // nothing.
  EXPECT_EQ(next->catalog()->version, "v1");
}

}  // namespace
}  // namespace quor
