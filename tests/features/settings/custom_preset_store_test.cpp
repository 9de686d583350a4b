/*
 * Runs the topic store against real files in a temporary directory, with the clock supplied by the
 * fixture. Tests save through the fixture's helper or the store itself, then compare the presets
 * held in memory with the file on disk, often by building a second store on the same path. Failure
 * cases use damaged files, a FIFO, a file where a folder should be, or an encoder and a remover
 * that return errors; each checks that neither the user's topics nor the old bytes are lost.
 */
#include "QuorFeatures/settings/models/custom_preset_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

namespace quor {
namespace {

struct CustomPresetFixture : ::testing::Test {
  // Members initialise in the order declared: `file` needs `dir`, and make() uses `file` and hands
  // out a clock that reads `now`, so `store` has to stay last.
  QTemporaryDir dir;
  QString file = dir.filePath("Topics/custom-topics.v1.json");
  QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
  std::unique_ptr<CustomPresetStore> store = make();

  std::unique_ptr<CustomPresetStore> make() {
    // The lambda reads `now` at each call, so moving the fixture's time also moves it for stores
    // already built.
    return std::make_unique<CustomPresetStore>(file, [this] { return now; });
  }
  CustomPresetSaveResult add(const QString& name, const QString& terms = {}) {
    // One millisecond per save gives each preset its own savedAt; the first one in a test is
    // stamped 1700000000001. The nullopt id asks for a new topic rather than an edit.
    now = now.addMSecs(1);
    return store->save(std::nullopt, name, "d", "t", terms, "s");
  }
};

TEST_F(CustomPresetFixture, SavedTopicIsNormalisedWrittenAndReadBack) {
  // Terms are split at commas, trimmed, and blank pieces dropped: " Qt , ,QML,  " leaves Qt and
  // QML, joined again with ", ". The name loses its outer whitespace, the newline included.
  const CustomPresetSaveResult r = add("  Weekly sync \n", " Qt , ,QML,  ");
  ASSERT_TRUE(r.isSaved());
  const CustomPreset saved = std::get<CustomPresetSaveResult::Saved>(r.value).preset;
  EXPECT_EQ(saved.name, "Weekly sync");
  EXPECT_EQ(saved.terms, "Qt, QML");
  EXPECT_EQ(saved.savedAt, now.toMSecsSinceEpoch());
  // The id embeds the time of the save in milliseconds, here the start time plus the one added by
  // the helper.
  EXPECT_TRUE(saved.id.startsWith("ctx-1700000000001-"));

  const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
  EXPECT_EQ(QFile::permissions(file) & others, 0);
  EXPECT_EQ(QFile::permissions(QFileInfo(file).absolutePath()) & (others | QFile::ExeOther), 0);

  add("Second");
  EXPECT_EQ(store->presets().front().name, "Second") << "newest first";
  // A fresh store has only the file to go by, so equality proves that the content and the order
  // both reached the disk.
  EXPECT_EQ(make()->presets(), store->presets());
}

TEST_F(CustomPresetFixture, DuplicateNamesAreRefusedExceptForTheTopicItself) {
  const CustomPresetSaveResult r = add("Design Review");
  const QString id = std::get<CustomPresetSaveResult::Saved>(r.value).preset.id;
  // Names are compared after trimming and without regard to case.
  EXPECT_EQ(add("  design review "),
            CustomPresetSaveResult{CustomPresetSaveResult::DuplicateName{}});
  // Passing the topic's own id makes this an edit, so the name it already holds does not count as
  // a duplicate, and the list stays at one entry.
  EXPECT_TRUE(store->save(id, "DESIGN REVIEW", "", "", "", "").isSaved());
  EXPECT_EQ(store->presets().size(), 1);
}

TEST_F(CustomPresetFixture, FiftyTopicsStopNewOnesButNotEdits) {
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(add(QString("Topic %1").arg(i)).isSaved());
  EXPECT_FALSE(store->canCreate());
  EXPECT_EQ(add("One more"), CustomPresetSaveResult{CustomPresetSaveResult::LimitReached{}});
  // With the newest first, back() is "Topic 0", the first one added.
  const QString oldest = store->presets().back().id;
  EXPECT_TRUE(store->save(oldest, "Renamed", "", "", "", "").isSaved());
  EXPECT_EQ(store->presets().front().id, oldest) << "an edit moves to the front";
  // An id the store does not hold is still saved, as an additional entry. The limit of 50 stops
  // saves without an id, which is why the list can reach 51 here.
  EXPECT_TRUE(store->save(QString("unknown-id"), "Fifty-first", "", "", "", "").isSaved());
  EXPECT_EQ(store->presets().size(), 51);
}

TEST_F(CustomPresetFixture, BareArrayFileIsReadAndNamelessEntriesDropped) {
  QDir().mkpath(QFileInfo(file).absolutePath());
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // A top-level array without the version envelope is accepted. Entry "b" has a blank name and "c"
  // has none, so of three entries only "a" remains.
  f.write(R"([{"id":"a","name":"Kept","savedAt":5},{"id":"b","name":"  "},{"id":"c"}])");
  f.close();
  const auto reopened = make();
  ASSERT_EQ(reopened->presets().size(), 1);
  EXPECT_EQ(reopened->presets().front().name, "Kept");
}

// What the next launch finds must not be lost to a save made while it could not be read.
TEST_F(CustomPresetFixture, UnreadableFileIsMovedAsideAndNeverWrittenOver) {
  // The text stops inside the name's string, so it cannot be parsed as JSON at all, unlike the
  // second case, which is valid JSON of the wrong shape.
  const QByteArray truncated = R"({"version":1,"contexts":[{"id":"a","name":"Lost)";
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"truncated", truncated},
      {"not an envelope", R"({"version":2,"topics":[]})"},
      {"too large", QByteArray(16 * 1024 * 1024 + 1, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from an empty folder keeps the copy set aside by one case from being taken for that
    // of the next.
    QDir(QFileInfo(file).absolutePath()).removeRecursively();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    f.close();

    store = make();
    EXPECT_TRUE(store->presets().isEmpty());
    ASSERT_TRUE(add("New").isSaved());
    // The first save sets the damaged file aside; the second replaces a good file and must leave
    // that copy alone.
    ASSERT_TRUE(add("Newer").isSaved());
    QFile copy(store->unreadableCopyPath());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), c.bytes);
    EXPECT_EQ(make()->presets().size(), 2);
  }

  // A second damaged file does not take the place of the first copy.
  QFile f(file);
  // The last case of the loop left its copy of 16 MiB plus one byte in the folder, so this file is
  // damaged while a copy already exists.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("[");
  f.close();
  store = make();
  ASSERT_TRUE(add("Again").isSaved());
  // The reported path still leads to the older, large copy; the newer damaged file gets the same
  // name with ".2" added.
  EXPECT_EQ(QFileInfo(store->unreadableCopyPath()).size(), 16 * 1024 * 1024 + 1);
  QFile second(store->unreadableCopyPath() + ".2");
  ASSERT_TRUE(second.open(QIODevice::ReadOnly));
  EXPECT_EQ(second.readAll(), "[");
}

TEST_F(CustomPresetFixture, AFifoAtThePathIsNotOpened) {
  QDir().mkpath(QFileInfo(file).absolutePath());
  // Opening it for reading would wait for a writer that never comes.
  ASSERT_EQ(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
  store = make();
  EXPECT_TRUE(store->presets().isEmpty());
  ASSERT_TRUE(add("New").isSaved());
  EXPECT_TRUE(QFileInfo(file).isFile());
  // The FIFO itself was moved aside: something exists at the copy path, but it is not a regular
  // file, while a regular file now stands at the original path.
  EXPECT_FALSE(QFileInfo(store->unreadableCopyPath()).isFile());
  EXPECT_TRUE(QFileInfo::exists(store->unreadableCopyPath()));
}

TEST_F(CustomPresetFixture, EveryFolderCreatedForTheFileIsPrivate) {
  // The application's own folder is created by the first write into one of its subfolders.
  const QString appFolder = dir.filePath("data/io.quortech.translate");
  // None of the three folders exists yet, so a single save has to create the whole chain.
  CustomPresetStore nested(appFolder + "/Topics/custom-topics.v1.json", [this] { return now; });
  ASSERT_TRUE(nested.save(std::nullopt, "One", "", "", "", "").isSaved());
  const auto private0700 = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  for (const QString& folder : {dir.filePath("data"), appFolder, appFolder + "/Topics"}) {
    // QFile::permissions() also reports the rights of the current user as separate flags; the mask
    // leaves those out so that the rest can be compared with 0700 exactly.
    const auto perms = QFile::permissions(folder) &
                       (private0700 | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::ExeOther | QFile::WriteGroup | QFile::WriteOther);
    EXPECT_EQ(perms, private0700) << folder.toStdString();
  }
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
  // This store has read "Kept" from the shared file. Removing it needs a rewrite, the encoder
  // refuses, and so the entry must stay in memory to match the disk.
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
  // The file disappears without the store knowing; removeAll() treats that as done and still
  // empties the list.
  QFile::remove(file);
  store->removeAll();
  EXPECT_TRUE(store->presets().isEmpty());

  add("Three");
  CustomPresetStore stuck(
      file, [this] { return now; }, CustomPresetStore::fileEncoder(),
      [](const QString&) -> std::expected<void, DataFiles::RemoveError> {
        return std::unexpected(DataFiles::RemoveError{false, "busy"});
      });
  // When the remover reports an error the list is kept, since the topics are still on disk. "One"
  // and "Two" were removed earlier, which leaves "Three" alone.
  stuck.removeAll();
  EXPECT_EQ(stuck.presets().size(), 1);
}

}  // namespace
}  // namespace quor
