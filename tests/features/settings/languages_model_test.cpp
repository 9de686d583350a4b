/*
 * Tests the choice of source and target language and the list of recent ones, which the model
 * keeps in the settings store rather than in itself. Tests seed the list through the store, act on
 * the model, then check its getters, its signals or the stored JSON.
 */
#include "QuorFeatures/settings/models/languages_model.h"
#include "settings_test_support.h"

#include <QSignalSpy>

namespace quor {
namespace {

using testing::TempDefaults;

// Uses fromRaw so that lists can also hold codes outside the catalogue.
QList<LanguageCode> codes(std::initializer_list<const char*> list) {
  QList<LanguageCode> out;
  for (const char* c : list) out.append(LanguageCode::fromRaw(QString::fromLatin1(c)));
  return out;
}

// The declaration order matters: the store is built on the defaults and the model on the store,
// and destruction runs the other way.
struct LanguagesFixture : ::testing::Test {
  TempDefaults t;
  SettingsStore store{*t.defaults, "settings.v2", "macos", {"en"}};
  LanguagesModel model{store, LanguageCatalog::soniox()};

  void setRecent(std::initializer_list<const char*> list) {
    store.update([&](AppSettings& s) { s.recentLanguages = codes(list); });
  }
};

TEST_F(LanguagesFixture, NoteRecentPutsTheCodeFirstAndKeepsFive) {
  struct Case {
    std::initializer_list<const char*> before;
    const char* code;
    std::initializer_list<const char*> after;
  };
  // A known code moves to the front or is inserted there, and the list is then cut to five: "ja"
  // pushes out "it". Seven stored entries shrink the same way. Duplicates of other codes stay, and
  // "tlh", which is not in the catalogue, changes nothing.
  const Case cases[] = {
      {{"en", "fr", "de", "es", "it"}, "de", {"de", "en", "fr", "es", "it"}},
      {{"en", "fr", "de", "es", "it"}, "ja", {"ja", "en", "fr", "de", "es"}},
      {{"en", "fr", "de", "es", "it", "ko", "vi"}, "fr", {"fr", "en", "de", "es", "it"}},
      {{"en", "en", "fr"}, "fr", {"fr", "en", "en"}},
      {{"en"}, "tlh", {"en"}},
  };
  for (const Case& c : cases) {
    setRecent(c.before);
    model.noteRecent(LanguageCode::fromRaw(QString::fromLatin1(c.code)));
    EXPECT_EQ(model.recent(), codes(c.after)) << c.code;
  }
}

TEST_F(LanguagesFixture, CodeOutsideTheCatalogueSavesNothing) {
  // Clearing the key first means that any save, even of unchanged settings, would show up as its
  // return.
  t.defaults->remove("settings.v2");
  model.noteRecent(LanguageCode("tlh"));
  EXPECT_FALSE(t.defaults->contains("settings.v2"));
}

TEST_F(LanguagesFixture, SetTargetStoresAndNotesRecent) {
  setRecent({"fr", "de"});
  QSignalSpy target(&model, &LanguagesModel::targetChanged);
  QSignalSpy recent(&model, &LanguagesModel::recentChanged);
  model.setTarget(LanguageCode("de"));
  EXPECT_EQ(model.pair().target, LanguageCode("de"));
  EXPECT_EQ(model.recent(), codes({"de", "fr"}));
  EXPECT_EQ(target.count(), 1);
  EXPECT_EQ(recent.count(), 1);
  model.setTarget(LanguageCode("de"));
  EXPECT_EQ(target.count(), 1) << "the same target notifies nobody";
}

TEST_F(LanguagesFixture, SwapNeedsASpecificSource) {
  // The source starts as automatic detection, which cannot become a target, so this swap does
  // nothing.
  model.swap();
  EXPECT_TRUE(model.pair().source.isAuto());
  model.setSource(SourceLanguage::specific(LanguageCode("en")));
  model.setTarget(LanguageCode("vi"));
  // setTarget() has just noted "vi" as recent; emptying the list lets the check below see whether
  // swap() adds anything.
  setRecent({});
  model.swap();
  EXPECT_EQ(model.pair(),
            (LanguagePair{SourceLanguage::specific(LanguageCode("vi")), LanguageCode("en")}));
  EXPECT_TRUE(model.recent().isEmpty()) << "neither swap nor setSource touch the recent list";
  EXPECT_EQ(t.stored("settings.v2")["pair"]["target"], "en");
}

}  // namespace
}  // namespace quor
