// libsecret before Qt (see keychain_store.cpp).
#include <libsecret/secret.h>

#include "core/secure/keychain_store.h"
#include "core/secure/secure_store.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace quor {
namespace {

// Builds a service name from the running test and a suffix, so that tests sharing a keyring do not
// meet each other's items. An example is
// io.quortech.translate.test.KeychainStore.NonUtf8ItemReadsAsNone.a. It must be called from inside
// a test, because current_test_info() is null elsewhere.
QString uniqueService(const char* suffix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return QStringLiteral("io.quortech.translate.test.%1.%2.%3")
      .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()),
           QString::fromUtf8(suffix));
}

// One store implementation to put through the shared tests: a label for the test name, and a
// factory that is given the service.
struct StoreKind {
  const char* name;
  std::function<std::unique_ptr<SecureStore>(const QString& service)> make;
};

// Behaviour that both stores must share. Each TEST_P below runs once per StoreKind, so a rule
// added here binds the in-memory store and the keychain alike.
class SecureStoreContract : public ::testing::TestWithParam<StoreKind> {
 protected:
  // The same suffix within one test gives the same service name, so a second keychain store made
  // that way would address the same items.
  std::unique_ptr<SecureStore> make(const char* suffix = "a") {
    return GetParam().make(uniqueService(suffix));
  }
};

TEST_P(SecureStoreContract, NeverWrittenKeyReadsNoneAndDeletes) {
  auto store = make();
  // Absent reads as nullopt, and deleting an absent key succeeds, so a caller may clear a key
  // without looking first.
  EXPECT_EQ(store->string(SecureStoreKey::deviceToken), std::nullopt);
  EXPECT_TRUE(store->set(std::nullopt, SecureStoreKey::deviceToken).has_value());
  EXPECT_EQ(store->string(SecureStoreKey::deviceToken), std::nullopt);
}

TEST_P(SecureStoreContract, WriteReadReplaceDelete) {
  auto store = make();
  // Characters outside ASCII, to show that the text survives being stored and read back.
  const QString first = QStringLiteral("tøken-1 ✓");
  ASSERT_TRUE(store->set(first, SecureStoreKey::deviceToken).has_value());
  EXPECT_EQ(store->string(SecureStoreKey::deviceToken), first);

  // A second write under the same key replaces the value, not fails as a duplicate.
  ASSERT_TRUE(store->set(QStringLiteral("token-2"), SecureStoreKey::deviceToken).has_value());
  EXPECT_EQ(store->string(SecureStoreKey::deviceToken), QStringLiteral("token-2"));

  // A second key shows that the delete removes only the key it names.
  ASSERT_TRUE(store->set(QStringLiteral("other"), u"other.key").has_value());
  ASSERT_TRUE(store->set(std::nullopt, SecureStoreKey::deviceToken).has_value());
  EXPECT_EQ(store->string(SecureStoreKey::deviceToken), std::nullopt);
  EXPECT_EQ(store->string(u"other.key"), QStringLiteral("other"));
}

TEST_P(SecureStoreContract, EmptyValueIsStoredNotDeleted) {
  auto store = make();
  // Only nullopt means delete. A default QString is null as well as empty, and must still be
  // stored.
  ASSERT_TRUE(store->set(QString(), SecureStoreKey::deviceToken).has_value());
  // An optional holding an empty string differs from nullopt, so this would fail if the item were
  // missing.
  EXPECT_EQ(store->string(SecureStoreKey::deviceToken), QString());
}

// The last argument turns each kind's name into the test's suffix. GoogleTest needs these to be
// unique and made of letters, digits or underscores, so a new kind's name must be too.
INSTANTIATE_TEST_SUITE_P(
    Stores, SecureStoreContract,
    ::testing::Values(StoreKind{"InMemory",
                                [](const QString&) -> std::unique_ptr<SecureStore> {
                                  // The service is ignored here: each test makes its own object,
                                  // and that is what keeps the values apart.
                                  return std::make_unique<InMemorySecureStore>();
                                }},
                      StoreKind{"Keychain",
                                [](const QString& service) -> std::unique_ptr<SecureStore> {
                                  return std::make_unique<KeychainStore>(service);
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeychainStore, ServicesDoNotSeeEachOthersItems) {
  // The two stores differ only in their service and use the same key, so any mixing would show as
  // a wrong value or as a lost item after b's delete.
  KeychainStore a(uniqueService("a"));
  KeychainStore b(uniqueService("b"));
  ASSERT_TRUE(a.set(QStringLiteral("from-a"), SecureStoreKey::deviceToken).has_value());
  EXPECT_EQ(b.string(SecureStoreKey::deviceToken), std::nullopt);
  ASSERT_TRUE(b.set(QStringLiteral("from-b"), SecureStoreKey::deviceToken).has_value());
  ASSERT_TRUE(b.set(std::nullopt, SecureStoreKey::deviceToken).has_value());
  EXPECT_EQ(a.string(SecureStoreKey::deviceToken), QStringLiteral("from-a"));
}

// The read made ahead at the program's start is what the first read of its key gets, and only
// that one; a write of the key before it wins over whatever that read found. Whether it found a
// value can be looked at meanwhile.
TEST(KeychainStore, AReadMadeAheadIsTakenOnceAndLosesToAWrite) {
  const QString service = uniqueService("a");
  KeychainStore store(service);
  ASSERT_TRUE(store.set(QStringLiteral("saved"), SecureStoreKey::deviceToken).has_value());
  // prepare, awaitPreparedRead and preparedReadFound are static: the read made ahead belongs to
  // the process and not to one store, which is why prepare has to be told the service.
  KeychainStore::prepare(service, SecureStoreKey::deviceToken);
  EXPECT_EQ(store.string(SecureStoreKey::deviceToken), QStringLiteral("saved"));
  // nullopt means that no prepared read is waiting, here because the line above took it. True and
  // false, further down, tell whether a waiting read found a value.
  EXPECT_EQ(KeychainStore::preparedReadFound(), std::nullopt);
  ASSERT_TRUE(store.set(QStringLiteral("newer"), SecureStoreKey::deviceToken).has_value());
  // Must come from the keyring again; the "saved" that was read ahead has been used up.
  EXPECT_EQ(store.string(SecureStoreKey::deviceToken), QStringLiteral("newer"));

  KeychainStore::prepare(service, SecureStoreKey::deviceToken);
  // A read of another key does not take it; it has found "newer" before the write.
  EXPECT_EQ(store.string(u"other.key"), std::nullopt);
  // Waits until the read is finished, so that it surely holds "newer" before the write. Otherwise
  // it could still pick up "newest" by itself, and the check after the write would prove nothing.
  KeychainStore::awaitPreparedRead();
  // Looking at what it found does not take it.
  EXPECT_EQ(KeychainStore::preparedReadFound(), true);
  EXPECT_EQ(KeychainStore::preparedReadFound(), true);
  ASSERT_TRUE(store.set(QStringLiteral("newest"), SecureStoreKey::deviceToken).has_value());
  // The write threw the prepared result away, so the next read sees "newest" and not the stale
  // "newer".
  EXPECT_EQ(KeychainStore::preparedReadFound(), std::nullopt);
  EXPECT_EQ(store.string(SecureStoreKey::deviceToken), QStringLiteral("newest"));

  // A key with nothing saved is read ahead as found nothing.
  KeychainStore::prepare(service, u"other.key");
  KeychainStore::awaitPreparedRead();
  EXPECT_EQ(KeychainStore::preparedReadFound(), false);
  EXPECT_EQ(store.string(u"other.key"), std::nullopt);
}

// Plants an item through libsecret directly, under the same service and account attributes but
// with another schema name, and then reads it through the store.
TEST(KeychainStore, NonUtf8ItemReadsAsNone) {
  // Another program may have written raw bytes under our attributes.
  static const SecretSchema raw = {"other.writer",
                                   SECRET_SCHEMA_DONT_MATCH_NAME,
                                   {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
  // Kept in a variable because the store call below is given a pointer into it.
  const QByteArray service = uniqueService("a").toUtf8();
  // The bytes 0xFF and 0xFE do not occur in valid UTF-8, so this value cannot be decoded as text.
  const char bytes[] = {'\xff', '\xfe', 'a'};
  SecretValue* value = secret_value_new(bytes, sizeof bytes, "application/octet-stream");
  GError* error = nullptr;
  // The attributes are a variable argument list of name and value pairs, which the final nullptr
  // must end. The account has to be the text behind SecureStoreKey::deviceToken; with any other,
  // the read below would find nothing and pass for the wrong reason.
  ASSERT_TRUE(secret_password_store_binary_sync(&raw, SECRET_COLLECTION_DEFAULT, "raw", value,
                                                nullptr, &error, "service", service.constData(),
                                                "account", "device.token", nullptr));
  // Storing does not take over the test's reference, so it is released here.
  secret_value_unref(value);

  KeychainStore store(QString::fromUtf8(service));
  EXPECT_EQ(store.string(SecureStoreKey::deviceToken), std::nullopt);
}

// Without a Secret Service there is no fallback: a write fails with the bus's error and a read
// gives none. Runs in a fresh process so that libsecret has no connection yet.
TEST(KeychainStoreDeathTest, WithoutSecretServiceWritesFail) {
  // This style runs the test program again for the child instead of only forking, so main runs
  // there too and no open connection is inherited.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in the child, so the changed bus address does not reach other tests. It has to
  // be set before the store is first used. The exit code is 0 only if the write failed with a
  // filled-in error and the read gave none; the printed line shows which of the two broke.
  EXPECT_EXIT(
      {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quor-test-bus", 1);
        KeychainStore store(QStringLiteral("io.quortech.translate.test.nobus"));
        const auto written = store.set(QStringLiteral("v"), SecureStoreKey::deviceToken);
        const bool failed =
            !written && !written.error().domain.isEmpty() && !written.error().message.isEmpty();
        const bool readNone = !store.string(SecureStoreKey::deviceToken).has_value();
        std::fprintf(stderr, "failed=%d readNone=%d\n", failed, readNone);
        std::exit(failed && readNone ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "failed=1 readNone=1");
}

}  // namespace
}  // namespace quor

// Runs the tests only when QUOR_TEST_SECRET_SERVICE is set. Otherwise it replaces itself with the
// keyring script, passing its own path and arguments on. The variable is what ends the cycle: a
// program started again without it would wrap itself once more.
int main(int argc, char** argv) {
  if (!std::getenv("QUOR_TEST_SECRET_SERVICE")) {
    // The link has to be resolved now: once execv has replaced this process, /proc/self/exe names
    // the shell and not the test program.
    std::string self = "/proc/self/exe";
    char path[4096];
    // readlink writes no terminator, so one byte is kept back for the one added below.
    const ssize_t n = readlink(self.c_str(), path, sizeof path - 1);
    if (n > 0) {
      path[n] = '\0';
      self = path;
    }
    // execv wants pointers to non-const char, hence the casts. The pointer into self stays valid
    // because the string is not changed after this.
    std::vector<char*> args{const_cast<char*>("/bin/sh"), const_cast<char*>(QUOR_KEYRING_SCRIPT),
                            self.data()};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    // execv finds the end of the list by this null pointer.
    args.push_back(nullptr);
    // Returns only on failure, so the lines after it are the error path.
    execv("/bin/sh", args.data());
    std::perror("cannot run the keyring wrapper");
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
