#include "QuorFeatures/settings/models/custom_preset_store.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quor {
namespace {

struct CustomPresetFixture : ::testing::Test {
  QTemporaryDir dir;
  QString file = dir.filePath("Topics/custom-topics.v1.json");
  QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
  std::unique_ptr<CustomPresetStore> store = make();

  std::unique_ptr<CustomPresetStore> make() {
    return std::make_unique<CustomPresetStore>(file, [this] { return now; });
  }
  CustomPresetSaveResult add(const QString& name, const QString& terms = {}) {
    now = now.addMSecs(1);
    return store->save(std::nullopt, name, "d", "t", terms, "s");
  }
};

TEST_F(CustomPresetFixture, SavedTopicIsNormalisedWrittenAndReadBack) {
  const CustomPresetSaveResult r = add("  Weekly sync \n", " Qt , ,QML,  ");
  ASSERT_TRUE(r.isSaved());
  const CustomPreset saved = std::get<CustomPresetSaveResult::Saved>(r.value).preset;
  EXPECT_EQ(saved.name, "Weekly sync");
  EXPECT_EQ(saved.terms, "Qt, QML");
  EXPECT_EQ(saved.savedAt, now.toMSecsSinceEpoch());
  EXPECT_TRUE(saved.id.startsWith("ctx-1700000000001-"));

  const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
  EXPECT_EQ(QFile::permissions(file) & others, 0);
  EXPECT_EQ(QFile::permissions(QFileInfo(file).absolutePath()) & (others | QFile::ExeOther), 0);

  add("Second");
  EXPECT_EQ(store->presets().front().name, "Second") << "newest first";
  EXPECT_EQ(make()->presets(), store->presets());
}

TEST_F(CustomPresetFixture, DuplicateNamesAreRefusedExceptForTheTopicItself) {
  const CustomPresetSaveResult r = add("Design Review");
  const QString id = std::get<CustomPresetSaveResult::Saved>(r.value).preset.id;
  EXPECT_EQ(add("  design review "),
            CustomPresetSaveResult{CustomPresetSaveResult::DuplicateName{}});
  EXPECT_TRUE(store->save(id, "DESIGN REVIEW", "", "", "", "").isSaved());
  EXPECT_EQ(store->presets().size(), 1);
}

TEST_F(CustomPresetFixture, FiftyTopicsStopNewOnesButNotEdits) {
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(add(QString("Topic %1").arg(i)).isSaved());
  EXPECT_FALSE(store->canCreate());
  EXPECT_EQ(add("One more"), CustomPresetSaveResult{CustomPresetSaveResult::LimitReached{}});
  const QString oldest = store->presets().back().id;
  EXPECT_TRUE(store->save(oldest, "Renamed", "", "", "", "").isSaved());
  EXPECT_EQ(store->presets().front().id, oldest) << "an edit moves to the front";
  EXPECT_TRUE(store->save(QString("unknown-id"), "Fifty-first", "", "", "", "").isSaved());
  EXPECT_EQ(store->presets().size(), 51);
}

TEST_F(CustomPresetFixture, BareArrayFileIsReadAndNamelessEntriesDropped) {
  QDir().mkpath(QFileInfo(file).absolutePath());
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(R"([{"id":"a","name":"Kept","savedAt":5},{"id":"b","name":"  "},{"id":"c"}])");
  f.close();
  const auto reopened = make();
  ASSERT_EQ(reopened->presets().size(), 1);
  EXPECT_EQ(reopened->presets().front().name, "Kept");
}

TEST_F(CustomPresetFixture, FailedWritesChangeNothing) {
  add("Kept");
  QSignalSpy spy(store.get(), &CustomPresetStore::presetsChanged);
  // A regular file where the folder should be: no user, root included, can write there.
  QFile blocker(dir.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  CustomPresetStore blocked(dir.filePath("blocker/Topics/x.json"), [this] { return now; });
  EXPECT_EQ(blocked.save(std::nullopt, "New", "", "", "", ""),
            CustomPresetSaveResult{CustomPresetSaveResult::Failed{}});
  EXPECT_TRUE(blocked.presets().isEmpty());

  CustomPresetStore failingEncoder(
      file, [this] { return now; },
      [](const QList<CustomPreset>&, const QDateTime&) -> std::expected<QByteArray, QString> {
        return std::unexpected(QString("no"));
      });
  failingEncoder.remove(failingEncoder.presets().front().id);
  EXPECT_EQ(failingEncoder.presets().size(), 1);
  EXPECT_EQ(spy.count(), 0);
}

TEST_F(CustomPresetFixture, RemoveAllDeletesTheFileAndToleratesItsAbsence) {
  add("One");
  store->removeAll();
  EXPECT_TRUE(store->presets().isEmpty());
  EXPECT_FALSE(QFile::exists(file));
  add("Two");
  QFile::remove(file);
  store->removeAll();
  EXPECT_TRUE(store->presets().isEmpty());

  add("Three");
  CustomPresetStore stuck(
      file, [this] { return now; }, CustomPresetStore::fileEncoder(),
      [](const QString&) -> std::expected<void, DataFiles::RemoveError> {
        return std::unexpected(DataFiles::RemoveError{false, "busy"});
      });
  stuck.removeAll();
  EXPECT_EQ(stuck.presets().size(), 1);
}

}  // namespace
}  // namespace quor
