// The application's end: the store is the last to go, after the application object and its
// event loop are gone, with a fetch still waiting and cache work queued.

#include "QuorFeatures/settings/models/context_preset_catalog_store.h"
#include "core/json/json.h"
#include "tests/support/event_loop.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>

namespace quor {
namespace {

using namespace std::chrono_literals;

QByteArray catalogBody() {
  const Json preset = {{"id", "standup"},
                       {"modes", {"meeting"}},
                       {"name", {{"en", "Standup"}}},
                       {"domain", "d"},
                       {"topic", "t"}};
  return json::dump(Json{{"version", "v1"}, {"presets", Json::array({preset})}});
}

TEST(ContextPresetCatalogStoreShutDown, GoesAfterTheApplicationWithAFetchStillWaiting) {
  QTemporaryDir dir;
  const QString cachePath = dir.filePath(QStringLiteral("context-presets.json"));
  std::unique_ptr<ContextPresetCatalogStore> store;
  {
    int argc = 1;
    char name[] = "context_preset_catalog_store_shutdown_test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    auto answered = std::make_shared<int>(0);
    store = std::make_unique<ContextPresetCatalogStore>(
        [answered](std::optional<QString>) -> QCoro::Task<APIResult<ContextPresetsAnswer>> {
          // The first fetch answers; the second waits past the end of the loop.
          if ((*answered)++ > 0) {
            QTimer never;
            never.setSingleShot(true);
            never.start(1h);
            auto waiting = qCoro(&never).waitForTimeout();
            co_await std::move(waiting);
          }
          co_return ContextPresetsAnswer::catalog(catalogBody());
        },
        []() -> QCoro::Task<APIResult<void>> { co_return APIResult<void>{}; }, cachePath,
        [] { return true; });
    store->refresh();
    ASSERT_TRUE(testing::pumpUntil([&] { return store->hasCatalog(); }));
    ASSERT_TRUE(testing::pumpUntil([&] { return !store->isRefreshing(); }));
    QCoro::waitFor(store->fileWorkFinished());
    ASSERT_TRUE(QFile::exists(cachePath));
    store->refresh();
    testing::drainEvents();
    ASSERT_TRUE(store->isRefreshing());
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    QCoreApplication::exec();
    // Work queued after the loop, just before the application object goes, still runs.
    store->clear();
  }
  EXPECT_FALSE(QFile::exists(cachePath));
  // Its queue stopped with the application, so the store's own end waits for nothing.
  store->clear();
  store.reset();
}

}  // namespace
}  // namespace quor
