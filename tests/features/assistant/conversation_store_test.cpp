/*
 * Tests a conversation store against real files in a temporary folder, checking both what its
 * calls return and what they leave on disk. The fixture wraps the live file functions in switches
 * that can make chosen paths fail, and collects the events the store reports from another thread.
 * Tests save through the store or seed files by hand, then rebuild the store over the same folder
 * to imitate a later run. An account has to be opened before saves succeed. The index file keeps
 * the order of saving while the returned list is sorted by time, so tests check the two
 * separately.
 */
#include "QuorFeatures/assistant/store/conversation_store.h"

#include "core/json/json.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <sys/xattr.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quor {
namespace {

using StoreError = ConversationStore::StoreError;

const QString kUid = QStringLiteral("uid-1");
const QString kCorrupt = QLatin1String(ConversationStore::kStoreCorrupt);
const QString kWriteFailed = QLatin1String(ConversationStore::kStoreWriteFailed);

// Pads n with zeros to twelve decimal digits, so uuid(7) ends in 000000000007. The fixed width
// makes text order follow number order, which the checks on ids with equal times rely on.
QString uuid(int n) {
  return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Builds the same value for the same arguments, so a test can compare a loaded conversation with a
// second call. The creation time is fixed at 1000 whatever updatedAt is.
StoredConversation conversation(const QString& id, std::int64_t updatedAt, int messages = 1) {
  QList<StoredMessage> list;
  for (int i = 0; i < messages; ++i) {
    StoredMessage m;
    m.id = uuid(9000 + i);
    m.text = QStringLiteral("question %1").arg(i);
    m.createdAt = updatedAt;
    list.append(m);
  }
  return {id,
          ConversationKind::chat,
          QStringLiteral("title"),
          1000,
          updatedAt,
          std::nullopt,
          std::nullopt,
          list};
}

// Blocks the test until the task finishes while Qt's event loop keeps running, so a result coming
// back from another thread can be delivered.
template <typename T>
T await(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}

// A file that cannot be opened reads as empty, so a comparison with empty bytes would not show
// that the file exists.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Goes around the store and its failure switches. A failed ASSERT leaves this helper alone, not
// the calling test, which carries on with the failure recorded.
void writeFile(const QString& path, const QByteArray& bytes) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// Keeps the order given, because the position of an entry in the index is part of what the tests
// check.
QByteArray indexOf(const QList<ConversationSummary>& entries) {
  OrderedJson array = OrderedJson::array();
  for (const auto& e : entries) array.push_back(e.toJson());
  return QByteArray::fromStdString(array.dump());
}

QStringList idsOf(const QList<ConversationSummary>& entries) {
  QStringList ids;
  for (const auto& e : entries) ids.append(e.id);
  return ids;
}

// A real store in a temporary root, whose file seam can be told to fail.
class StoreTest : public ::testing::Test {
 protected:
  // The members declared further down already have their initial values here, so reset() can use
  // the log and the switches.
  StoreTest() { reset(); }

  // Starts a new run over the same folder: the files stay, while the store and the logged lines
  // start afresh. The old store goes first, so that two stores never exist at once.
  void reset() {
    store.reset();
    {
      std::lock_guard lock(events->mutex);
      events->lines.clear();
    }
    const ConversationFileIO live = ConversationFileIO::live();
    // The lambdas hold the shared pointers rather than copies of the functions. A test can
    // therefore assign to *failWrite or *failRead later, and the store already running sees the
    // new rule on its next call.
    auto fails = failWrite;
    auto failsRead = failRead;
    ConversationFileIO io{[live, fails](const QByteArray& bytes, const QString& path) {
                            // A failing path returns false before the live write runs, so the old
                            // file stays untouched.
                            return !(*fails)(path) && live.write(bytes, path);
                          },
                          [live, failsRead](const QString& path) -> std::optional<QByteArray> {
                            // No value stands for a read that did not work, as opposed to bytes
                            // that make no sense; the store treats the two differently.
                            if ((*failsRead)(path)) return std::nullopt;
                            return live.read(path);
                          }};
    auto sink = events;
    // The callback runs on the thread the store reports from, so it takes the lock and notes that
    // thread for the test on threading.
    store = std::make_unique<ConversationStore>(dir.path(), io, [sink](const QString& event) {
      std::lock_guard lock(sink->mutex);
      sink->lines.append(event);
      sink->threads.append(QThread::currentThread());
    });
  }

  QStringList logged() const {
    std::lock_guard lock(events->mutex);
    return events->lines;
  }

  QString account(const QString& uid = kUid) const {
    return dir.path() + QStringLiteral("/assistant/") + ConversationStore::folderName(uid);
  }
  QString index() const { return account() + QStringLiteral("/index.json"); }
  QString file(const QString& id) const {
    return account() + QStringLiteral("/conversations/") + id + QStringLiteral(".json");
  }
  QString images(const QString& id) const { return account() + QStringLiteral("/images/") + id; }
  QString photo(const QString& id, const QString& local) const {
    return images(id) + QLatin1Char('/') + local + QStringLiteral(".jpg");
  }

  // Conversation files and an index as an earlier run left them, without the store.
  void seed(const QList<StoredConversation>& conversations) {
    QList<ConversationSummary> entries;
    for (const auto& c : conversations) {
      writeFile(file(c.id), QByteArray::fromStdString(c.toJson().dump()));
      entries.append(c.summary());
    }
    // Entries stand in the order of the argument, which plays the part of the order of earlier
    // saves.
    writeFile(index(), indexOf(entries));
  }

  // A missing, unreadable or non-array index gives an empty list, so an empty result alone does
  // not prove that an empty index was written. The elements must be valid summaries, since the
  // parsed value is dereferenced at once.
  QList<ConversationSummary> indexOnDisk() const {
    QList<ConversationSummary> entries;
    const auto parsed = json::parse(readFile(index()));
    if (!parsed || !parsed->is_array()) return entries;
    for (const Json& e : *parsed) entries.append(*ConversationSummary::fromJson(e));
    return entries;
  }

  // The store's thread appends while the test thread reads, so the mutex guards both lists.
  struct Events {
    std::mutex mutex;
    QStringList lines;
    QList<QThread*> threads;
  };

  // Declared before the store, hence destroyed after it, so the folder still exists while the
  // store shuts down.
  QTemporaryDir dir;
  std::shared_ptr<Events> events = std::make_shared<Events>();
  // Decides by path which writes fail; at first none do.
  std::shared_ptr<std::function<bool(const QString&)>> failWrite =
      std::make_shared<std::function<bool(const QString&)>>([](const QString&) { return false; });
  std::shared_ptr<std::function<bool(const QString&)>> failRead =
      std::make_shared<std::function<bool(const QString&)>>([](const QString&) { return false; });
  std::unique_ptr<ConversationStore> store;
};

// The literals pin the folder names, because a changed name would make the store look in a new
// folder and miss an account's earlier conversations. The accented uid tells encodings apart: its
// letter is two bytes in UTF-8 but one in Latin-1, so the digest would differ.
TEST(ConversationStoreFolderName, IsTheDigestPrefixOfTheUtf8Uid) {
  EXPECT_EQ(ConversationStore::folderName(QString()), QStringLiteral("e3b0c44298fc1c14"));
  EXPECT_EQ(ConversationStore::folderName(QStringLiteral("abc")),
            QStringLiteral("ba7816bf8f01cfea"));
  EXPECT_EQ(ConversationStore::folderName(QStringLiteral("\u00e9")),
            QStringLiteral("4a99557e4033c353"));
}

TEST_F(StoreTest, SavesLoadsAndListsAcrossRuns) {
  await(store->open(kUid));
  EXPECT_TRUE(await(store->list()).isEmpty());
  // Opening an account and listing it leaves the disk alone; folders come with the first save.
  EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/assistant")));

  // Times and ids are chosen so that the orders differ: saved as 2, 3, 1, but listed newest first,
  // with the smaller id winning the tie at 5000, as 2, 1, 3.
  const auto a = conversation(uuid(1), 5000, 2);
  const auto b = conversation(uuid(2), 7000);
  const auto c = conversation(uuid(3), 5000);
  for (const auto& x : {b, c, a}) ASSERT_TRUE(await(store->save(x)));

  EXPECT_EQ(idsOf(await(store->list())), (QStringList{uuid(2), uuid(1), uuid(3)}));
  EXPECT_EQ(idsOf(indexOnDisk()), (QStringList{uuid(2), uuid(3), uuid(1)}));
  EXPECT_EQ(indexOnDisk().last().messageCount, 2);
  // Other users of the machine can neither read the file nor list or enter the account's folder.
  EXPECT_EQ(QFileInfo(file(uuid(1))).permissions() & QFile::ReadOther, 0);
  EXPECT_EQ(QFileInfo(account()).permissions() & (QFile::ReadOther | QFile::ExeOther), 0);

  char value[16] = {};
  const auto got = ::getxattr(QFile::encodeName(dir.path() + QStringLiteral("/assistant")).data(),
                              "user.xdg.robots.backup", value, sizeof(value));
  // The value has no closing zero, so its length comes from the return value. A file system
  // without user attributes is accepted too, as the call then fails with one of these codes.
  if (got >= 0)
    EXPECT_EQ(std::string(value, got), "false");
  else
    EXPECT_TRUE(errno == ENOTSUP || errno == EOPNOTSUPP);

  reset();
  await(store->open(kUid));
  // These values come from the files alone, as the new store has no memory of the saves.
  EXPECT_EQ(idsOf(await(store->list())), (QStringList{uuid(2), uuid(1), uuid(3)}));
  EXPECT_EQ(await(store->load(uuid(1))), a);
  // Saving again replaces the entry and moves it to the end.
  ASSERT_TRUE(await(store->save(conversation(uuid(2), 1000, 3))));
  // The index was 2, 3, 1. Replacing 2 in place would keep that order; removing it and appending
  // gives 3, 1, 2.
  EXPECT_EQ(idsOf(indexOnDisk()), (QStringList{uuid(3), uuid(1), uuid(2)}));
  EXPECT_EQ(indexOnDisk().last().messageCount, 3);
  EXPECT_TRUE(logged().isEmpty());
}

TEST_F(StoreTest, ServesCallsInTheirOrderOffTheCallersThread) {
  // Started together, not awaited one by one.
  std::vector<QCoro::Task<ConversationStore::Result<>>> saves;
  // A QCoro task starts when it is called, so the saves below are issued while opening may still
  // be running. Were they served before it, they would fail with noAccount.
  auto opening = store->open(kUid);
  QStringList ids;
  for (int i = 1; i <= 20; ++i) {
    ids.append(uuid(i));
    // Times fall from 99 to 80 as the ids rise, so newest first equals the order of saving and one
    // list of ids serves both checks.
    saves.push_back(store->save(conversation(uuid(i), 100 - i)));
  }
  // This id is refused, which produces the one event needed to learn the store's thread.
  saves.push_back(store->save(conversation(QStringLiteral("bad"), 1)));
  // Requested after the saves but before they are awaited, so it holds all twenty entries only if
  // calls are served in turn.
  auto listing = store->list();
  await(std::move(opening));
  // Results are dropped on purpose: the last save is meant to fail, and the checks below show
  // whether the others worked.
  for (auto& save : saves) (void)await(std::move(save));

  EXPECT_EQ(idsOf(await(std::move(listing))), ids);
  EXPECT_EQ(idsOf(indexOnDisk()), ids);
  // The lists are read directly under this lock; calling logged() here would lock the same mutex a
  // second time.
  std::lock_guard lock(events->mutex);
  ASSERT_EQ(events->lines, QStringList{kWriteFailed});
  EXPECT_NE(events->threads.first(), QThread::currentThread());
}

TEST_F(StoreTest, RefusesWorkWhileClosedOrForIdsThatAreNoUuids) {
  // No open() has run on the fixture's store. The lack of an account is reported to the caller but
  // not logged as a write failure, and nothing is created on disk.
  EXPECT_EQ(await(store->save(conversation(uuid(1), 1))).error(), StoreError::noAccount);
  EXPECT_EQ(await(store->saveImage("x", uuid(1), uuid(2))).error(), StoreError::noAccount);
  EXPECT_FALSE(await(store->hasImage(uuid(1), uuid(2))));
  EXPECT_TRUE(logged().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/assistant")));

  // The second and third are 36 characters long like a real id, so a check of length alone would
  // let them pass: one would climb out of the folder, the other has braces in place of its outer
  // digits.
  for (const QString& bad : {QStringLiteral("x"), QStringLiteral("../") + uuid(1).mid(3),
                             QLatin1Char('{') + uuid(1).mid(1, 34) + QLatin1Char('}')}) {
    SCOPED_TRACE(bad.toStdString());
    // Starts an empty log, so the count of three belongs to this id alone.
    reset();
    await(store->open(kUid));
    EXPECT_EQ(await(store->save(conversation(bad, 1))).error(), StoreError::writeFailed);
    EXPECT_EQ(await(store->saveImage("x", uuid(1), bad)).error(), StoreError::writeFailed);
    EXPECT_EQ(await(store->saveImage("x", bad, uuid(1))).error(), StoreError::writeFailed);
    EXPECT_EQ(logged(), (QStringList{kWriteFailed, kWriteFailed, kWriteFailed}));
    // Loading by a bad id is answered like a missing conversation, without an event, hence still
    // three below.
    EXPECT_EQ(await(store->load(bad)), std::nullopt);
    EXPECT_EQ(logged().size(), 3);
  }
  // One of the two ids was valid in each image save, yet not even the parent folder was made: both
  // are checked before folders are created.
  EXPECT_FALSE(QFileInfo::exists(account() + QStringLiteral("/images")));
  // Ids go into names as given; letters of either case pass.
  const QString upper = QStringLiteral("ABCDEF00-0000-4000-8000-00000000000A");
  // Uses the store left open by the last round of the loop. Changing the case of the id on the way
  // would make the comparisons below fail.
  ASSERT_TRUE(await(store->save(conversation(upper, 1))));
  EXPECT_TRUE(QFileInfo::exists(file(upper)));
  EXPECT_EQ(await(store->load(upper)), conversation(upper, 1));
}

TEST_F(StoreTest, OpenRepairsTheIndexElementByElement) {
  const auto a = conversation(uuid(1), 10);
  const auto gone = conversation(uuid(2), 20);
  const auto big = conversation(uuid(3), 30);
  const std::string entryA = a.summary().toJson().dump();
  auto withId = [&](const std::string& id) {
    auto e = a.summary().toJson();
    e["id"] = id;
    return e.dump();
  };
  auto otherKind = a.summary().toJson();
  otherKind["id"] = uuid(4).toStdString();
  otherKind["kind"] = "other";

  struct Case {
    const char* name;
    std::string index;
    QStringList kept;
    int corrupt;
    // The entry whose files go with it.
    QString removed{};
  };
  // Damage to the whole index and to single elements is handled apart. If the file is no JSON
  // array, the list is empty, nothing is logged and the bytes stay. Otherwise each dropped element
  // costs one event: in "bad elements" the 7, the second copy of a and the id x make three,
  // leaving the first copy.
  const Case cases[] = {
      {"top level object", "{\"a\":" + entryA + "}", {}, 0},
      {"not json", "[" + entryA, {}, 0},
      {"bad elements", "[" + entryA + ",7," + entryA + "," + withId("x") + "]", {uuid(1)}, 3},
      {"unknown kind", "[" + entryA + "," + otherKind.dump() + "]", {uuid(1)}, 1},
      {"file gone",
       "[" + gone.summary().toJson().dump() + "," + entryA + "]",
       {uuid(1)},
       1,
       uuid(2)},
      {"file too big",
       "[" + entryA + "," + big.summary().toJson().dump() + "]",
       {uuid(1)},
       1,
       uuid(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the root itself as well; seed() creates the path again.
    ASSERT_TRUE(QDir(dir.path()).removeRecursively());
    seed({a, big});
    // Photos for both entries that may be dropped show that images go along with the entry, even
    // for uuid(2), which has no conversation file.
    writeFile(photo(uuid(2), uuid(7)), "jpeg");
    writeFile(photo(uuid(3), uuid(7)), "jpeg");
    {
      QFile f(file(uuid(3)));
      // One byte over the limit, the smallest size to be refused.
      ASSERT_TRUE(f.resize(ConversationStore::maxFileBytes + 1));
    }
    const QByteArray raw = QByteArray::fromStdString(c.index);
    writeFile(index(), raw);
    reset();

    await(store->open(kUid));
    EXPECT_EQ(idsOf(await(store->list())), c.kept);
    // Makes as many copies of the event name as elements were dropped; zero gives an empty list.
    EXPECT_EQ(logged(), QStringList(c.corrupt, kCorrupt));
    if (c.corrupt == 0) {
      // An index that could not be read is not overwritten by opening.
      EXPECT_EQ(readFile(index()), raw);
    } else {
      EXPECT_EQ(idsOf(indexOnDisk()), c.kept);
    }
    if (!c.removed.isEmpty()) {
      EXPECT_FALSE(QFileInfo::exists(file(c.removed)));
      EXPECT_FALSE(QFileInfo::exists(images(c.removed)));
    }
    // Even where the list came out empty, the conversation's file is kept.
    EXPECT_TRUE(QFileInfo::exists(file(uuid(1))));
  }
}

TEST_F(StoreTest, LoadDropsAListedConversationWhoseFileIsDamaged) {
  const auto good = conversation(uuid(1), 10);
  // This and the next two variants break one value of an otherwise valid file, so the refusal can
  // be traced to that value.
  auto schema2 = conversation(uuid(2), 20).toJson();
  schema2["schemaVersion"] = 2;
  auto otherId = conversation(uuid(3), 30).toJson();
  otherId["id"] = uuid(4).toStdString();
  auto badStatus = conversation(uuid(5), 50).toJson();
  badStatus["messages"][0]["status"] = "lost";

  struct Case {
    const char* name;
    QString id;
    QByteArray content;
  };
  const Case cases[] = {
      {"schema version 2", uuid(2), QByteArray::fromStdString(schema2.dump())},
      {"another id inside", uuid(3), QByteArray::fromStdString(otherId.dump())},
      {"unknown status", uuid(5), QByteArray::fromStdString(badStatus.dump())},
      {"not json", uuid(6), "{\"schemaVersion\":1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(QDir(dir.path()).removeRecursively());
    // Gives the index a sound entry; the file seeded with it is then overwritten, so the index is
    // in order and the damage sits in the file.
    auto listed = conversation(c.id, 99);
    seed({good, listed});
    writeFile(file(c.id), c.content);
    writeFile(photo(c.id, uuid(7)), "jpeg");
    reset();
    await(store->open(kUid));

    EXPECT_EQ(await(store->load(c.id)), std::nullopt);
    EXPECT_EQ(idsOf(await(store->list())), QStringList{uuid(1)});
    EXPECT_EQ(idsOf(indexOnDisk()), QStringList{uuid(1)});
    EXPECT_FALSE(QFileInfo::exists(file(c.id)));
    EXPECT_FALSE(QFileInfo::exists(images(c.id)));
    EXPECT_EQ(logged(), QStringList{kCorrupt});
  }

  // Not listed: nothing is removed or logged.
  writeFile(file(uuid(8)), "garbage");
  // The store of the last round is still open, so its log already holds one line and must not
  // grow.
  EXPECT_EQ(await(store->load(uuid(8))), std::nullopt);
  EXPECT_TRUE(QFileInfo::exists(file(uuid(8))));
  EXPECT_EQ(logged(), QStringList{kCorrupt});
}

TEST_F(StoreTest, LoadKeepsAConversationWhoseReadFailedOnce) {
  seed({conversation(uuid(1), 10)});
  *failRead = [this](const QString& path) { return path == file(uuid(1)); };
  // The rule was set before this, so opening runs under it too and must keep the entry although
  // the file cannot be read.
  reset();
  await(store->open(kUid));
  EXPECT_EQ(await(store->load(uuid(1))), std::nullopt);
  // A failed read may pass, so it must not be taken for damage, which would delete the file.
  EXPECT_EQ(idsOf(await(store->list())), QStringList{uuid(1)});
  EXPECT_TRUE(logged().isEmpty());
  *failRead = [](const QString&) { return false; };
  EXPECT_EQ(await(store->load(uuid(1))), conversation(uuid(1), 10));
}

TEST_F(StoreTest, SaveEvictsTheOldestBeyondTheCap) {
  // 200 listed, updatedAt 1000 + i; 0 and 1 share the smallest time, so the smaller id goes first.
  QList<StoredConversation> full;
  for (int i = 0; i < ConversationStore::maxConversations; ++i) {
    full.append(conversation(uuid(100 + i), i == 0 ? 1001 : 1000 + i));
  }
  // Puts uuid(101) ahead of uuid(100) in the index, so evicting whatever stands first would remove
  // the wrong one of the pair.
  std::swap(full[0], full[1]);

  struct Case {
    const char* name;
    StoredConversation saved;
    QStringList evicted;
  };
  // A new conversation makes 201 entries, so one has to go. The one just saved is exempt: with
  // time 1 it is older than the rest, yet uuid(100) is evicted. Saving a listed one replaces its
  // entry, so the count stays at 200 and nothing goes, even if it becomes the oldest.
  const Case cases[] = {
      {"new conversation", conversation(uuid(1), 5000), {uuid(100)}},
      {"new and oldest of all", conversation(uuid(1), 1), {uuid(100)}},
      {"one of them again", conversation(uuid(150), 7), {}},
      {"the oldest again", conversation(uuid(100), 1), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(QDir(dir.path()).removeRecursively());
    seed(full);
    for (const auto& x : full) writeFile(photo(x.id, uuid(7)), "jpeg");
    reset();
    await(store->open(kUid));

    ASSERT_TRUE(await(store->save(c.saved)));
    const auto onDisk = indexOnDisk();
    EXPECT_EQ(onDisk.size(), ConversationStore::maxConversations);
    EXPECT_EQ(onDisk.last(), c.saved.summary());
    EXPECT_EQ(await(store->list()).size(), ConversationStore::maxConversations);
    // The index entry, the file and the photos have to go or stay together.
    for (const auto& x : full) {
      const bool evicted = c.evicted.contains(x.id);
      EXPECT_EQ(idsOf(onDisk).contains(x.id), !evicted) << x.id.toStdString();
      EXPECT_EQ(QFileInfo::exists(file(x.id)), !evicted) << x.id.toStdString();
      EXPECT_EQ(QFileInfo::exists(images(x.id)), !evicted) << x.id.toStdString();
    }
    EXPECT_TRUE(logged().isEmpty());
  }
}

TEST_F(StoreTest, FailedWritesLeaveTheListAndTheOldFilesAsTheyWere) {
  await(store->open(kUid));
  const auto first = conversation(uuid(1), 10);
  ASSERT_TRUE(await(store->save(first)));
  const QByteArray firstFile = readFile(file(uuid(1)));

  // The conversation file cannot be written: the old one stays whole.
  *failWrite = [this](const QString& path) { return path == file(uuid(1)); };
  EXPECT_EQ(await(store->save(conversation(uuid(1), 20, 4))).error(), StoreError::writeFailed);
  EXPECT_EQ(readFile(file(uuid(1))), firstFile);
  EXPECT_EQ(logged(), QStringList{kWriteFailed});

  // The index cannot be written: the list is as before, the new file is on disk.
  *failWrite = [this](const QString& path) { return path == index(); };
  // The conversation file is written before the index, so a failure here leaves a file that no
  // entry points to. The list in memory must follow the index on disk and not gain uuid(2).
  EXPECT_EQ(await(store->save(conversation(uuid(2), 30))).error(), StoreError::writeFailed);
  EXPECT_EQ(await(store->list()), QList<ConversationSummary>{first.summary()});
  EXPECT_TRUE(QFileInfo::exists(file(uuid(2))));
  EXPECT_EQ(logged(), (QStringList{kWriteFailed, kWriteFailed}));

  // A conversation too big to be read back is not written at all.
  *failWrite = [](const QString&) { return false; };
  auto huge = conversation(uuid(3), 40);
  // Writes work again, so the refusal comes from the size. Each letter takes one byte, so the text
  // alone fills the limit and the JSON around it goes over.
  huge.messages[0].text = QString(ConversationStore::maxFileBytes, QLatin1Char('a'));
  EXPECT_EQ(await(store->save(huge)).error(), StoreError::writeFailed);
  EXPECT_FALSE(QFileInfo::exists(file(uuid(3))));
  EXPECT_EQ(logged().size(), 3);
}

TEST_F(StoreTest, DeletesOneAllOrAWholeAccount) {
  await(store->open(kUid));
  // A new chat that was never saved, in an account with no folder yet.
  await(store->deleteConversation(uuid(9)));
  EXPECT_TRUE(logged().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(account()));
  // Times rise with the ids: once uuid(2) is gone, the list reads 3, 1 and the index, in order of
  // saving, 1, 3.
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(await(store->save(conversation(uuid(i), i))));
    ASSERT_TRUE(await(store->saveImage("jpeg", uuid(i), uuid(7))));
  }

  await(store->deleteConversation(uuid(2)));
  EXPECT_EQ(idsOf(await(store->list())), (QStringList{uuid(3), uuid(1)}));
  EXPECT_EQ(idsOf(indexOnDisk()), (QStringList{uuid(1), uuid(3)}));
  EXPECT_FALSE(QFileInfo::exists(file(uuid(2))));
  EXPECT_FALSE(QFileInfo::exists(images(uuid(2))));
  // Removing what is not there is no failure.
  await(store->deleteConversation(uuid(2)));
  EXPECT_TRUE(logged().isEmpty());

  // Empties the account without closing it, so the save below works at once and brings the folders
  // back.
  await(store->deleteAll());
  EXPECT_TRUE(await(store->list()).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(index()));
  EXPECT_FALSE(QFileInfo::exists(account() + QStringLiteral("/conversations")));
  EXPECT_FALSE(QFileInfo::exists(account() + QStringLiteral("/images")));
  ASSERT_TRUE(await(store->save(conversation(uuid(4), 4))));
  EXPECT_EQ(idsOf(indexOnDisk()), QStringList{uuid(4)});

  // Another account's purge leaves the open one alone.
  const QString other = QStringLiteral("uid-2");
  // Written by hand, because the store has kUid open and not this account.
  writeFile(account(other) + QStringLiteral("/index.json"), "[]");
  await(store->purge(other));
  EXPECT_FALSE(QFileInfo::exists(account(other)));
  EXPECT_EQ(idsOf(await(store->list())), QStringList{uuid(4)});

  // Purging the open account closes it too: from here the list is empty and a save gets noAccount.
  await(store->purge(kUid));
  EXPECT_FALSE(QFileInfo::exists(account()));
  EXPECT_TRUE(await(store->list()).isEmpty());
  EXPECT_EQ(await(store->save(conversation(uuid(5), 5))).error(), StoreError::noAccount);
  EXPECT_TRUE(logged().isEmpty());
}

TEST_F(StoreTest, PhotosAreKeptAsGivenAndReadWithinTheirLimit) {
  await(store->open(kUid));
  // The length is given because of the zero byte inside; without it the array would end there and
  // the loss of later bytes would go unseen.
  const QByteArray bytes("\xff\xd8 any bytes \0 kept", 19);
  // No conversation uuid(1) was saved, so a photo can come before its conversation.
  ASSERT_TRUE(await(store->saveImage(bytes, uuid(1), uuid(2))));
  EXPECT_EQ(readFile(photo(uuid(1), uuid(2))), bytes);
  EXPECT_EQ(await(store->loadImage(uuid(1), uuid(2))), bytes);
  EXPECT_TRUE(await(store->hasImage(uuid(1), uuid(2))));
  EXPECT_FALSE(await(store->hasImage(uuid(1), uuid(3))));
  EXPECT_EQ(await(store->loadImage(uuid(1), uuid(3))), std::nullopt);

  // A file of exactly the limit loads, and one byte more gives no value. hasImage() answers true
  // for both, as it tells of presence and not of size.
  for (const qint64 size :
       {ConversationStore::maxImageBytes, ConversationStore::maxImageBytes + 1}) {
    QFile f(photo(uuid(1), uuid(2)));
    ASSERT_TRUE(f.resize(size));
    const auto loaded = await(store->loadImage(uuid(1), uuid(2)));
    EXPECT_EQ(loaded.has_value(), size == ConversationStore::maxImageBytes) << size;
    EXPECT_TRUE(await(store->hasImage(uuid(1), uuid(2))));
  }

  *failWrite = [](const QString&) { return true; };
  // A failed photo write ends like a failed conversation write: writeFailed for the caller and one
  // event.
  EXPECT_EQ(await(store->saveImage(bytes, uuid(1), uuid(4))).error(), StoreError::writeFailed);
  EXPECT_EQ(logged(), QStringList{kWriteFailed});
}

}  // namespace
}  // namespace quor
