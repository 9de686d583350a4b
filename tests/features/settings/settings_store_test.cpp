/*
 * Checks how AppSettings gets its first values and how SettingsStore loads, announces and saves
 * them. A store reads its JSON document from the suite at construction and writes it back on
 * setSettings() or update(); t.stored() then opens the file through a separate suite, so an
 * assertion sees what was really written. Much of the work concerns damaged documents: a bad
 * member is replaced in memory by its default, while its stored text is carried through later
 * saves until that member is changed.
 */
#include "QuorFeatures/settings/models/settings_store.h"
#include "settings_test_support.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>

namespace quor {
namespace {

using testing::TempDefaults;

const QString kKey = QStringLiteral("settings.v2");

TEST(AppSettingsDefaults, FollowTheFirstPreferredCatalogueLanguage) {
  struct Case {
    QStringList tags;
    const char* target;
    const char* meetingFrom;
    const char* meetingTo;
  };
  // Region suffixes are dropped with either separator, so "de-AT" gives "de" and "pt_BR" gives
  // "pt". The meeting pair runs from that language to English, or to Vietnamese when the language
  // is English itself. If no tag is known, the target is "en" but the meeting pair becomes "vi" to
  // "en".
  const Case cases[] = {
      {{"de-AT", "en"}, "de", "de", "en"},
      {{"en-GB"}, "en", "en", "vi"},
      {{"pt_BR"}, "pt", "pt", "en"},
      {{"xx-YY", "tlh"}, "en", "vi", "en"},
      {{}, "en", "vi", "en"},
  };
  for (const Case& c : cases) {
    const AppSettings s = AppSettings::defaults("macos", c.tags);
    EXPECT_EQ(s.pair, (LanguagePair{SourceLanguage::automatic(), LanguageCode(c.target)}))
        << c.target;
    EXPECT_EQ(s.entertainmentPair, s.pair);
    EXPECT_EQ(s.meetingPair, (MeetingPair{LanguageCode(c.meetingFrom), LanguageCode(c.meetingTo)}));
  }
  EXPECT_EQ(AppSettings::defaults("macos", {}).audioSource, AudioSourceKind::systemAudio);
  EXPECT_EQ(AppSettings::defaults("linux", {}).audioSource, AudioSourceKind::microphone);
}

TEST(SettingsStore, RoundTripsEveryMemberThroughTheSuite) {
  TempDefaults t;
  AppSettings changed;
  {
    // The inner scope ends this store before reopen() deletes the suite it was built on.
    SettingsStore store(*t.defaults, kKey, "macos", {"en"});
    changed = store.settings();
    changed.pair = {SourceLanguage::specific(LanguageCode("fr")), LanguageCode("ja")};
    changed.recentLanguages = {LanguageCode("ja"), LanguageCode::fromRaw("zh-Hant")};
    changed.subtitle = {design::SubtitleFontSize::large, true, 0.55};
    changed.meetingDisplay.latest.colour = MeetingColour::teal;
    changed.meetingDisplay.layout = MeetingLayout::classic;
    changed.setAiImageConsent(true);
    changed.setMeetingTopic(ContextPresetID::custom("ctx-1"));
    changed.setAssistantModels({"a", "b"});
    store.setSettings(changed);
  }
  t.reopen();
  SettingsStore again(*t.defaults, kKey, "macos", {"en"});
  EXPECT_EQ(again.settings(), changed);
  // Consent that was never set is left out of the document rather than written as false.
  EXPECT_FALSE(t.stored(kKey).contains("aiChatConsent"));
}

TEST(SettingsStore, NotifiesOnlyOnChangeButSavesEveryWrite) {
  TempDefaults t;
  SettingsStore store(*t.defaults, kKey, "macos", {"en"});
  EXPECT_FALSE(t.defaults->contains(kKey)) << "construction writes nothing";
  QSignalSpy spy(&store, &SettingsStore::settingsChanged);
  // Writing equal settings emits nothing, yet it creates the document that construction did not.
  store.setSettings(store.settings());
  EXPECT_EQ(spy.count(), 0);
  EXPECT_TRUE(t.defaults->contains(kKey));
  QSignalSpy autoContext(&store, &SettingsStore::autoOptimizeContextChanged);
  store.update([](AppSettings& s) { s.pair.target = LanguageCode("de"); });
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(t.stored(kKey)["pair"]["target"], "de");
  EXPECT_EQ(autoContext.count(), 0);
  store.setAutoOptimizeContext(false);  // absent already reads false
  EXPECT_EQ(autoContext.count(), 0);
  // The value read did not change, so there was no signal, but the explicit false is now stored.
  EXPECT_EQ(t.stored(kKey)["autoOptimizeContext"], false);
  store.setAutoOptimizeContext(true);
  EXPECT_EQ(autoContext.count(), 1);
}

TEST(SettingsStore, UnreadableMemberFallsBackAloneAndSurvivesTheNextSave) {
  TempDefaults t;
  AppSettings base = AppSettings::defaults("macos", {"en"});
  Json doc = base.toJson();
  doc["audioSource"] = "bluetooth";                 // a case from another version
  doc["subtitle"]["fontSize"] = "huge";             // nested unknown case
  doc["meetingDisplay"]["latest"].erase("colour");  // nested missing member
  doc["autoOptimizeContext"] = "yes";               // optional of the wrong type
  doc["aiImageConsent"] = nullptr;                  // null reads as absent
  doc["meetingTopic"] = "builtin:Not Valid";        // stored text that does not parse
  doc["futureMember"] = {{"x", 1}};
  doc["pair"]["target"] = "ja";
  t.put(kKey, json::dump(doc));

  // The document came from the macos defaults, whose audio source is systemAudio. Loading it as
  // linux makes the fallback microphone, so the assertion can tell a default filled in now from a
  // value left over.
  SettingsStore store(*t.defaults, kKey, "linux", {"en"});
  const AppSettings& s = store.settings();
  EXPECT_EQ(s.pair.target, LanguageCode("ja"));
  EXPECT_EQ(s.audioSource, AudioSourceKind::microphone);
  EXPECT_EQ(s.subtitle.fontSize, design::SubtitleFontSize::small);
  EXPECT_FALSE(s.autoOptimizeContextStored.has_value());
  EXPECT_FALSE(s.aiImageConsentStored.has_value());
  // The topic text does not parse, so the getter reports no topic while the raw text stays
  // available for saving.
  EXPECT_EQ(s.meetingTopic(), std::nullopt);
  EXPECT_EQ(s.meetingTopicStored, QString("builtin:Not Valid"));

  store.update([](AppSettings& a) { a.pair.target = LanguageCode("ko"); });
  const Json saved = t.stored(kKey);
  EXPECT_EQ(saved["pair"]["target"], "ko");
  EXPECT_EQ(saved["audioSource"], "bluetooth");
  EXPECT_EQ(saved["subtitle"]["fontSize"], "huge");
  EXPECT_EQ(saved["autoOptimizeContext"], "yes");
  EXPECT_EQ(saved["futureMember"]["x"], 1);
  EXPECT_EQ(saved["meetingTopic"], "builtin:Not Valid");
  // Null is the exception among the odd values: it counts as absent and is not carried over.
  EXPECT_FALSE(saved.contains("aiImageConsent"));

  // A member the user changes is written as changed, and stays so on later saves.
  store.update([](AppSettings& a) {
    a.audioSource = AudioSourceKind::systemAudio;
    a.setAutoOptimizeContext(true);
  });
  // Microphone is also the fallback that stood in for "bluetooth". Going back to it must not
  // revive the old text, so equality with the default is not enough to treat a member as
  // untouched.
  store.update([](AppSettings& a) { a.audioSource = AudioSourceKind::microphone; });
  const Json later = t.stored(kKey);
  EXPECT_EQ(later["audioSource"], "microphone");
  EXPECT_EQ(later["autoOptimizeContext"], true);
  EXPECT_EQ(later["subtitle"]["fontSize"], "huge");
}

TEST(SettingsStore, DocumentThatIsNotJsonIsKeptAsACopyBeforeItIsReplaced) {
  // A deep unknown member would be copied and walked at every save; it is refused unread.
  const QByteArray deep = R"({"recentLanguages":["de"],"later":)" + QByteArray(40'000, '[') +
                          QByteArray(40'000, ']') + "}";
  // The second document is well formed and holds a readable "de", so expecting plain defaults
  // shows that nothing is taken from a refused document.
  for (const QByteArray& stored : {QByteArray("{not json"), deep}) {
    TempDefaults t;
    t.put(kKey, stored);
    SettingsStore store(*t.defaults, kKey, "macos", {"en"});
    EXPECT_EQ(store.settings(), AppSettings::defaults("macos", {"en"}));
    EXPECT_EQ(t.defaults->data(kKey), stored) << "loading never writes";
    store.update([](AppSettings& a) { a.recentLanguages = {LanguageCode("fr")}; });
    // The copy has to hold the original bytes, since the same update replaces them under the main
    // key.
    EXPECT_EQ(t.defaults->data(store.unreadableCopyKey()), stored);
    EXPECT_EQ(t.stored(kKey)["recentLanguages"], Json::array({"fr"}));
  }
}

TEST(SettingsStore, NonFiniteNumberIsNotSavedButKeptInMemory) {
  TempDefaults t;
  SettingsStore store(*t.defaults, kKey, "macos", {"en"});
  store.update([](AppSettings& a) { a.subtitle.backgroundOpacity = 0.4; });
  store.update([](AppSettings& a) {
    a.subtitle.backgroundOpacity = std::numeric_limits<double>::quiet_NaN();
  });
  // NaN is unequal to itself, hence isnan(). JSON has no number for it, and the file keeps the
  // last finite value, 0.4.
  EXPECT_TRUE(std::isnan(store.settings().subtitle.backgroundOpacity));
  EXPECT_EQ(t.stored(kKey)["subtitle"]["backgroundOpacity"], 0.4);
}

}  // namespace
}  // namespace quor
