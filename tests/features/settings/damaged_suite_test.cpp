#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "core/defaults/defaults_suite.h"
#include "core/json/json.h"
#include "tests/support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quor {
namespace {

using testing::LogCapture;

// The application settings, changed in two steps as the user would.
struct AppStore {
  static QString key() { return QString::fromLatin1(SettingsStore::kDefaultsKey); }
  static QString failure() { return QStringLiteral("settings could not be saved: "); }
  static QByteArray intact() { return json::dump(AppSettings::defaults("macos", {"en"}).toJson()); }

  explicit AppStore(UserDefaults& defaults) : store(defaults, key(), "macos", {"en"}) {}
  void change(int step) {
    if (step == 1) store.setAutoOptimizeContext(true);
    if (step == 2) store.update([](AppSettings& a) { a.recentLanguages = {LanguageCode("fr")}; });
  }
  bool holds(int steps) const {
    return store.autoOptimizeContext() &&
           (steps < 2 || store.settings().recentLanguages == QList{LanguageCode("fr")});
  }

  SettingsStore store;
};

// The desktop preferences (the fast actions' document), changed the same way.
struct DesktopStore {
  static QString key() { return QString::fromLatin1(DesktopSettingsStore::kDefaultsKey); }
  static QString failure() { return QStringLiteral("desktop_settings_save_failed reason="); }
  static QByteArray intact() { return json::dump(DesktopSettings{}.toJson()); }

  explicit DesktopStore(UserDefaults& defaults) : store(defaults, key(), AppSettings{}) {}
  void change(int step) {
    if (step == 1) store.setAssistantCollapsed(true);
    if (step == 2) store.setTranscriptShowOriginal(false);
  }
  bool holds(int steps) const {
    return store.assistantCollapsed() && (steps < 2 || !store.transcriptShowOriginal());
  }

  DesktopSettingsStore store;
};

template <typename Store>
class DamagedSuite : public ::testing::Test {};

using Stores = ::testing::Types<AppStore, DesktopStore>;
TYPED_TEST_SUITE(DamagedSuite, Stores);

// Damage that Qt's INI reader or the store's JSON reading meets at start loses no change of the
// session; only a write that really fails is logged, with its reason, and the change stays in
// memory for the next save.
TYPED_TEST(DamagedSuite, KeepsTheUsersChangeAndLogsOnlyARealFailure) {
  using Store = TypeParam;
  struct Case {
    const char* name;
    bool iniLine;   // an unterminated section line
    bool document;  // the store's document is not JSON
    bool blocked;   // a folder in the file's place once the store is open: writes fail
  };
  const Case cases[] = {
      {"neither", false, false, false},       {"INI line alone", true, false, false},
      {"document alone", false, true, false}, {"both", true, true, false},
      {"blocked", false, false, true},        {"both, blocked", true, true, true},
  };
  const QByteArray notJson("{not json");

  const auto check = [&](const Case& c) {
    QTemporaryDir dir;
    const QString path = dir.filePath("suite.ini");
    ASSERT_TRUE(DefaultsSuite(path).setData(Store::key(), c.document ? notJson : Store::intact()));
    if (c.iniLine) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::Append));
      file.write("[broken\n");
    }

    const LogCapture log;
    DefaultsSuite suite(path);
    Store store(suite);
    if (c.blocked) {
      ASSERT_TRUE(QFile::remove(path));
      ASSERT_TRUE(QDir().mkdir(path));
    }
    store.change(1);
    EXPECT_TRUE(store.holds(1));
    int steps = 1;
    if (c.blocked) {
      EXPECT_EQ(log.matching(Store::failure()).join('\n').toStdString(),
                (Store::failure() + "the suite file could not be written").toStdString());
      ASSERT_TRUE(QDir().rmdir(path));
      store.change(2);
      steps = 2;
    }
    EXPECT_EQ(log.matching(Store::failure()).size(), c.blocked ? 1 : 0)
        << log.all().join('\n').toStdString();

    // The next launch, from a copy that no handle of this process has read.
    const QString next = dir.filePath("next.ini");
    ASSERT_TRUE(QFile::copy(path, next));
    EXPECT_EQ(QSettings(next, QSettings::IniFormat).status(), QSettings::NoError);
    DefaultsSuite nextSuite(next);
    const Store again(nextSuite);
    EXPECT_TRUE(again.holds(steps)) << "the user's change reached the disk";
    if (c.document) {
      EXPECT_EQ(nextSuite.data(Store::key() + ".unreadable"), notJson);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check(c);
  }
}

}  // namespace
}  // namespace quor
