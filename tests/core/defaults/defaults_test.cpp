/*
 * Checks the key/value store that keeps byte strings under text keys, both in memory and in an INI
 * file. The typed tests run one contract over both stores: they write, reopen and read again, so
 * the file store has to prove what reached the disk. The remaining tests concern the file alone:
 * where it lives, who may read it, how its text looks, and what is reported when a write fails.
 * Several of them put a folder, a FIFO or a damaged line at the path to force those failures, then
 * look at the file itself or at a copy of it.
 */
#include "core/defaults/defaults_suite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <thread>
#include <vector>

namespace quor {
namespace {

// Every permission bit for group and others; a mode that gives 0 when masked with this is open to
// the owner alone.
constexpr auto kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                         QFile::WriteOther | QFile::ExeOther;

// Both stores behind the one interface; `reopened` is what the next launch would see.
struct SuiteStore {
  // The folder is declared before the store because open() needs its path during construction.
  // Destruction runs the other way, so the store is gone before its folder is deleted.
  QTemporaryDir dir;
  std::unique_ptr<UserDefaults> store = open();
  std::unique_ptr<UserDefaults> open() const {
    return std::make_unique<DefaultsSuite>(dir.filePath("suite.ini"));
  }
  UserDefaults& reopened() {
    // The old store is destroyed before the new one opens; a plain assignment would build the new
    // one while the old still lived. References taken from store earlier dangle after this call.
    store.reset();
    store = open();
    return *store;
  }
};

struct MemoryStore {
  std::unique_ptr<UserDefaults> store = std::make_unique<InMemoryDefaults>();
  // Memory has nothing to reopen, so the same object stands in and the contract tests can be
  // written once.
  UserDefaults& reopened() { return *store; }
};

// The test framework builds a new fixture for each test, so each one starts with an empty store of
// its own.
template <typename Store>
class UserDefaultsContract : public ::testing::Test {
 protected:
  Store s;
};

using Stores = ::testing::Types<SuiteStore, MemoryStore>;
TYPED_TEST_SUITE(UserDefaultsContract, Stores);

TYPED_TEST(UserDefaultsContract, KeepsEveryByteStringExactly) {
  // The values are chosen to collide with the INI format: a tag that QSettings itself uses,
  // separators, quotes, line breaks, a NUL, broken UTF-8 and a byte-order mark. The NUL case
  // passes its length, 3 + 1 + 6 = 10, because a plain literal would end at the NUL.
  const QList<QByteArray> values = {
      R"({"pair":{"to":"de"},"list":[1,2]})",
      QByteArray(),
      "@ByteArray(looks like a tag)",
      "lines\nwith \"quotes\", commas; = and \\ back\tslashes",
      "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
      QByteArray("nul\0inside", 10),
      "\xff\xfe not UTF-8 \xc3",
      "\xef\xbb\xbf"
      "after a byte-order mark",
  };
  for (qsizetype i = 0; i < values.size(); ++i) {
    ASSERT_TRUE(this->s.store->setData(QString::number(i), values[i]));
  }
  UserDefaults& again = this->s.reopened();
  for (qsizetype i = 0; i < values.size(); ++i) {
    // The empty value makes this check necessary: it must count as stored, not as missing.
    EXPECT_TRUE(again.contains(QString::number(i)));
    EXPECT_EQ(again.data(QString::number(i)), values[i]) << "value " << i;
  }
}

TYPED_TEST(UserDefaultsContract, ReplacesAndRemovesOneKeyOnly) {
  UserDefaults& d = *this->s.store;
  EXPECT_FALSE(d.contains("settings.v2"));
  EXPECT_EQ(d.data("settings.v2"), std::nullopt);
  ASSERT_TRUE(d.setData("settings.v2", "first"));
  ASSERT_TRUE(d.setData("desktop.v1", "other"));
  ASSERT_TRUE(d.setData("settings.v2", "second"));
  EXPECT_EQ(d.data("settings.v2"), QByteArray("second"));

  ASSERT_TRUE(d.remove("settings.v2"));
  // Removing a key that was never stored is a success, since the outcome asked for already holds.
  ASSERT_TRUE(d.remove("never.stored"));
  UserDefaults& again = this->s.reopened();
  EXPECT_FALSE(again.contains("settings.v2"));
  EXPECT_EQ(again.data("settings.v2"), std::nullopt);
  EXPECT_EQ(again.data("desktop.v1"), QByteArray("other"));
}

// Four threads write 25 keys each, 100 different keys in all, while each also reads the keys of
// its neighbour; thread 3 reads those of thread 0. What these reads return depends on timing, so
// only the state after the joins is checked.
TYPED_TEST(UserDefaultsContract, IsSafeToShareBetweenThreads) {
  UserDefaults& d = *this->s.store;
  constexpr int kThreads = 4;
  constexpr int kWrites = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&d, t] {
      for (int i = 0; i < kWrites; ++i) {
        const QString key = QStringLiteral("t%1/%2").arg(t).arg(i);
        d.setData(key, key.toUtf8());
        (void)d.data(QStringLiteral("t%1/%2").arg((t + 1) % kThreads).arg(i));
        (void)d.contains(key);
      }
    });
  }
  // All threads must have ended before reopened() runs, because it destroys the file store they
  // hold by reference.
  for (auto& t : threads) t.join();
  UserDefaults& again = this->s.reopened();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kWrites; ++i) {
      const QString key = QStringLiteral("t%1/%2").arg(t).arg(i);
      EXPECT_EQ(again.data(key), key.toUtf8());
    }
  }
}

TEST(DefaultsSuite, SuitesLiveInTheApplicationsConfigFolder) {
  // Test mode moves the standard locations away from the user's real configuration. It applies to
  // the whole process.
  QStandardPaths::setTestModeEnabled(true);
  const QString path = DefaultsSuite::suitePath("io.quortech.translate");
  EXPECT_TRUE(
      path.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
  EXPECT_TRUE(path.endsWith("/io.quortech.translate/io.quortech.translate.ini"));
  EXPECT_EQ(DefaultsSuite::standard()->filePath(), path);
  // A suite with a longer name shares the application's folder and differs only in its file name.
  EXPECT_TRUE(DefaultsSuite::suite("io.quortech.translate.appconfig")
                  ->filePath()
                  .endsWith("/io.quortech.translate/io.quortech.translate.appconfig.ini"));
}

TEST(DefaultsSuite, SuiteFileIsPrivateToTheUser) {
  QTemporaryDir dir;
  // A folder the suite creates itself, as on a first launch.
  DefaultsSuite suite(dir.filePath("config/suite.ini"));
  suite.setData("k", "v");
  const QString path = suite.filePath();
  EXPECT_EQ(QFile::permissions(path) & kOthers, 0);
  EXPECT_TRUE(QFile::permissions(path) & QFile::WriteOwner);
  EXPECT_EQ(QFile::permissions(QFileInfo(path).absolutePath()) & kOthers, 0);
}

TEST(DefaultsSuite, TextIsStoredReadableAndAnEmptySuiteStillGetsItsFile) {
  QTemporaryDir dir;
  DefaultsSuite empty(dir.filePath("empty.ini"));
  // Nothing has been set, yet the flush has to create the file, with private permissions from the
  // start.
  ASSERT_TRUE(empty.flush());
  EXPECT_TRUE(QFile::exists(empty.filePath()));
  EXPECT_EQ(QFile::permissions(empty.filePath()) & kOthers, 0);

  DefaultsSuite suite(dir.filePath("suite.ini"));
  ASSERT_TRUE(suite.setData("settings.v2", "recentLanguages"));
  QFile file(suite.filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  // The value stands as plain key=value text, with no byte-array wrapping around it.
  EXPECT_TRUE(text.contains("settings.v2=recentLanguages")) << text.toStdString();

  // Text that opens with U+FEFF is text too.
  ASSERT_TRUE(suite.setData("name",
                            "\xef\xbb\xbf"
                            "Name"));
  // A write replaces the file, so the handle opened earlier cannot be relied on to show the new
  // content; a new one opens what is at the path now.
  QFile rewritten(suite.filePath());
  ASSERT_TRUE(rewritten.open(QIODevice::ReadOnly));
  EXPECT_TRUE(
      rewritten.readAll().contains("name=\xef\xbb\xbf"
                                   "Name"));
  EXPECT_EQ(DefaultsSuite(suite.filePath()).data("name"), QByteArray("\xef\xbb\xbf"
                                                                     "Name"));
}

TEST(DefaultsSuite, EveryFolderItCreatesIsPrivate) {
  QTemporaryDir dir;
  // Neither folder level exists yet, so both have to be created, and the outer one must be as
  // private as the inner.
  DefaultsSuite suite(dir.filePath("config/io.quortech.translate/suite.ini"));
  ASSERT_TRUE(suite.setData("k", "v"));
  for (const char* folder : {"config", "config/io.quortech.translate"}) {
    EXPECT_EQ(QFile::permissions(dir.filePath(folder)) & kOthers, 0) << folder;
  }
}

TEST(DefaultsSuite, SomethingOtherThanAFileAtThePathIsNeitherReadNorWritten) {
  QTemporaryDir dir;
  const QString path = dir.filePath("suite.ini");
  // Reading a FIFO would block the thread until a writer comes.
  ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  DefaultsSuite suite(path);
  EXPECT_EQ(suite.data("k"), std::nullopt);
  EXPECT_FALSE(suite.contains("k"));
  EXPECT_FALSE(suite.setData("k", "v"));
  EXPECT_FALSE(suite.flush());
  // The refused write must also leave the FIFO in place, not swap it for a regular file.
  EXPECT_FALSE(QFileInfo(path).isFile());
}

TEST(DefaultsSuite, AWriteThatCannotReachTheDiskIsReported) {
  QTemporaryDir dir;
  QFile blocker(dir.filePath("not-a-folder"));
  // Opening for writing creates a regular file where the suite needs a folder, so the folder
  // cannot be made whatever rights the process has.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  DefaultsSuite suite(dir.filePath("not-a-folder/suite.ini"));
  EXPECT_EQ(suite.setData("k", "v").error().toStdString(), "the suite's folder could not be made");
  // Removing and flushing depend on the same folder, so they must report failure as well.
  EXPECT_FALSE(suite.remove("k"));
  EXPECT_FALSE(suite.flush());
}

// What the next launch reads: a copy of the file under a new name, so that no handle of this
// process serves it from memory.
std::unique_ptr<DefaultsSuite> nextLaunch(const QString& path) {
  const QString copy = path + QStringLiteral(".next");
  // QFile::copy does not overwrite, so the copy left by an earlier call has to go first. A failed
  // copy gives a null pointer, which callers check before use.
  QFile::remove(copy);
  if (!QFile::copy(path, copy)) return nullptr;
  return std::make_unique<DefaultsSuite>(copy);
}

TEST(DefaultsSuite, AWriteCountsByItsOwnOutcomeWhateverTheFileHeldOrTheWriteBefore) {
  struct Case {
    const char* name;
    bool damaged;  // a line Qt's INI reader rejects
    bool blocked;  // a folder in the file's place: the write fails, for root too
  };
  // The two conditions are crossed because a damaged file must not make a good write look failed,
  // nor hide a failed one.
  const Case cases[] = {
      {"intact", false, false},
      {"damaged", true, false},
      {"intact, blocked", false, true},
      {"damaged, blocked", true, true},
  };
  // A failed assertion ends its own case only.
  const auto check = [](const Case& c) {
    QTemporaryDir dir;
    const QString path = dir.filePath("suite.ini");
    // The temporary suite ends with this statement, so no other suite object is open when the file
    // is damaged below.
    ASSERT_TRUE(DefaultsSuite(path).setData("kept", "before"));
    if (c.damaged) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::Append));
      // The section header lacks its closing bracket. It comes after the valid line, which must
      // remain readable.
      file.write("[broken\n");
    }
    DefaultsSuite suite(path);
    EXPECT_EQ(suite.data("kept"), QByteArray("before"));
    if (c.blocked) {
      // The folder replaces the file only after the suite has opened and read it, so the failure
      // strikes a suite that is already in use.
      ASSERT_TRUE(QFile::remove(path));
      ASSERT_TRUE(QDir().mkdir(path));
    }

    const DefaultsWrite written = suite.setData("change", "after");
    if (!c.blocked) {
      ASSERT_TRUE(written) << written.error().toStdString();
      auto next = nextLaunch(path);
      ASSERT_TRUE(next);
      EXPECT_EQ(next->data("change"), QByteArray("after"));
      EXPECT_EQ(next->data("kept"), QByteArray("before"));
      // For the damaged case this shows that the write produced a whole new file: had it added to
      // the old one, the broken line would still be there.
      EXPECT_EQ(QSettings(path + ".next", QSettings::IniFormat).status(), QSettings::NoError)
          << "the write leaves a file Qt reads cleanly";
      EXPECT_TRUE(suite.flush());
      return;
    }
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().toStdString(), "the suite file could not be written");
    EXPECT_FALSE(suite.flush());
    // The failed write must not have removed or replaced what stood in its way.
    EXPECT_TRUE(QFileInfo(path).isDir());

    // Once the folder is gone, the next write succeeds and takes the pending change with it.
    ASSERT_TRUE(QDir().rmdir(path));
    // Only "later" is set here, yet "change" must arrive with it: a value whose write failed stays
    // pending in the suite.
    const DefaultsWrite later = suite.setData("later", "too");
    ASSERT_TRUE(later) << later.error().toStdString();
    auto next = nextLaunch(path);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->data("change"), QByteArray("after"));
    EXPECT_EQ(next->data("later"), QByteArray("too"));
  };
  for (const Case& c : cases) {
    // The trace adds the case's name to failures reported from inside the lambda.
    SCOPED_TRACE(c.name);
    check(c);
  }
}

// A value the file holds already is not written again (each write replaces the file and waits
// for the disk), unless a failed write left it out of the file. A write leaves the file private,
// so a file opened up for others shows whether one ran.
TEST(DefaultsSuite, AValueTheFileHoldsIsNotWrittenAgain) {
  QTemporaryDir dir;
  const QString path = dir.filePath("suite.ini");
  // Each call also resets the probe. It reports whether the file is private again, then opens it
  // to others, so the next call answers only for writes made since this one.
  const auto written = [&path] {
    const bool ran = (QFile::permissions(path) & QFile::ReadOther) == 0;
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOther);
    return ran;
  };
  DefaultsSuite suite(path);
  ASSERT_TRUE(suite.setData("text", "v"));
  // These bytes are not valid UTF-8, so the comparison with the stored value has to work for them
  // as well as for text.
  ASSERT_TRUE(suite.setData("bytes", "\xff\xfe"));
  ASSERT_TRUE(written());
  EXPECT_TRUE(suite.setData("text", "v"));
  EXPECT_TRUE(suite.setData("bytes", "\xff\xfe"));
  EXPECT_FALSE(written());
  EXPECT_TRUE(suite.setData("text", "w"));
  EXPECT_TRUE(written());

  // A folder in the file's place fails the write; once it is gone, the same value is written.
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QDir().mkdir(path));
  EXPECT_FALSE(suite.setData("text", "x"));
  ASSERT_TRUE(QDir().rmdir(path));
  // Comparing with the value last set would skip this write, since "x" was set just before; only
  // what the file really holds may decide.
  ASSERT_TRUE(suite.setData("text", "x"));
  auto next = nextLaunch(path);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->data("text"), QByteArray("x"));
}

TEST(DefaultsSuite, ADamagedFileStillOpens) {
  // The app configuration's suite is opened with a flush; a refusal moves its cache elsewhere.
  QTemporaryDir dir;
  const QString path = dir.filePath("suite.ini");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[General]\nk=v\n[broken\n");
  // Closing pushes the buffered bytes to disk before the suite reads them.
  file.close();
  DefaultsSuite suite(path);
  EXPECT_TRUE(suite.flush());
  EXPECT_EQ(suite.data("k"), QByteArray("v"));
}

}  // namespace
}  // namespace quor
