/*
 * Checks how the desktop settings are read from, migrated into and written to one JSON document in
 * a temporary defaults suite. Most tests put a raw document under the key, construct the store and
 * compare its settings with what is stored afterwards. The rest change settings through the store
 * and watch its signals. Two rules recur: a bad value costs no more than its own member, and data
 * the store cannot read is preserved when it next saves.
 */
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "settings_test_support.h"

#include <QSignalSpy>

namespace quor {
namespace {

using testing::TempDefaults;

const QString kKey = QStringLiteral("desktop.v1");

// Builds a complete fast action, with the id repeated in the name so that entries can be told
// apart.
Json action(const char* id, bool enabled = true) {
  return Json{{"id", id},
              {"icon", "quiz"},
              {"name", std::string("Name ") + id},
              {"prompt", "Do it"},
              {"enabled", enabled}};
}

// Passes a document through a real store and returns the settings by value, because the store and
// its defaults are gone once this returns.
DesktopSettings readStored(const Json& doc) {
  TempDefaults t;
  t.put(kKey, json::dump(doc));
  DesktopSettingsStore store(*t.defaults, kKey, AppSettings{});
  return store.settings();
}

TEST(DesktopSettingsStore, FirstRunTakesSubtitleValuesFromTheAppSettingsAndSaves) {
  struct Case {
    design::SubtitleFontSize size;
    double opacity;
    DesktopSubtitleSize expectedSize;
    double expectedOpacity;
  };
  using F = design::SubtitleFontSize;
  // Large is carried over, while small has no desktop counterpart and becomes medium. An opacity
  // of 0.7 turns into 0.3, and so does 0.7005, which is close enough to count as 0.7; 0.702 is not
  // and stays. Other values are held between 0.3 and 1.0, so 1.4 gives 1.0 and 0.1 gives 0.3.
  const Case cases[] = {
      {F::large, 0.7, DesktopSubtitleSize::large, 0.3},
      {F::small, 0.65, DesktopSubtitleSize::medium, 0.65},
      {F::medium, 0.7005, DesktopSubtitleSize::medium, 0.3},
      {F::small, 0.702, DesktopSubtitleSize::medium, 0.702},
      {F::small, 1.4, DesktopSubtitleSize::medium, 1.0},
      {F::small, 0.1, DesktopSubtitleSize::medium, 0.3},
  };
  for (const Case& c : cases) {
    TempDefaults t;
    AppSettings legacy;
    legacy.subtitle = {c.size, false, c.opacity};
    DesktopSettingsStore store(*t.defaults, kKey, legacy);
    EXPECT_EQ(store.settings().subtitleSize, c.expectedSize) << c.opacity;
    EXPECT_DOUBLE_EQ(store.settings().subtitleOpacity, c.expectedOpacity);
    EXPECT_TRUE(t.defaults->contains(kKey)) << "the first-run record is written at once";
  }
}

// The application writes the first-run record after its window has drawn; a change before that
// writes it with the change, and an existing record is never rewritten by saveMigration().
TEST(DesktopSettingsStore, FirstRunRecordWrittenLaterIsWrittenOnceByTheFirstOfSaveOrChange) {
  AppSettings legacy;
  legacy.subtitle = {design::SubtitleFontSize::large, false, 0.7};
  {
    TempDefaults t;
    // The final `true` postpones the first write: the migrated values are in memory at once, but
    // the key stays absent until saveMigration() or a change.
    DesktopSettingsStore store(*t.defaults, kKey, legacy, nullptr, true);
    EXPECT_EQ(store.settings().subtitleSize, DesktopSubtitleSize::large);
    EXPECT_FALSE(t.defaults->contains(kKey));
    store.saveMigration();
    EXPECT_EQ(t.stored(kKey)["subtitleSize"], "large");
  }
  {
    TempDefaults t;
    DesktopSettingsStore store(*t.defaults, kKey, legacy, nullptr, true);
    // A change writes the whole record, so the migrated subtitle size goes to disk together with
    // the collapsed flag.
    store.setAssistantCollapsed(true);
    EXPECT_EQ(t.stored(kKey)["subtitleSize"], "large");
    // Replacing the record behind the store's back makes a second write visible: it would put the
    // large size back in place of "{}".
    t.put(kKey, "{}");
    store.saveMigration();
    EXPECT_EQ(t.defaults->data(kKey), QByteArray("{}")) << "written once only";
  }
  {
    TempDefaults t;
    // Even an empty object counts as an existing record, so no migration is pending for this
    // store.
    t.put(kKey, "{}");
    DesktopSettingsStore store(*t.defaults, kKey, legacy, nullptr, true);
    store.saveMigration();
    EXPECT_EQ(t.defaults->data(kKey), QByteArray("{}"));
  }
}

TEST(DesktopSettingsStore, ReadsFieldByField) {
  EXPECT_EQ(readStored(Json::object()), DesktopSettings{});

  // Bad and partial values are mixed on purpose. Opacity 0.05 is raised to 0.3, the unknown size
  // "small" falls back to medium, and transcript size 50 is lowered to 36 while the members it
  // leaves out take their defaults.
  const DesktopSettings d = readStored(Json{
      {"subtitleOpacity", 0.05},
      {"subtitleSize", "small"},
      {"transcript", {{"size", 50}, {"font", "serif"}}},
      {"topic", {{"name", "n"}, {"domain", "d"}, {"topic", "t"}, {"speakers", "s"}}},
      {"virtualMicPromptedVersion", 2.5},
      {"interpreterOriginalLevel", "muted"},
      {"fastActions", Json::array({action("a"), 5, "x", action("b")})},
  });
  EXPECT_EQ(d.subtitleOpacity, 0.3);
  EXPECT_EQ(d.subtitleSize, DesktopSubtitleSize::medium);
  EXPECT_EQ(d.transcript,
            (TranscriptStyle{36, MeetingFont::serif, MeetingColour::defaultColour, true}));
  EXPECT_FALSE(d.topic.has_value()) << "a topic without terms is dropped";
  // 2.5 is not a whole number; it is dropped rather than cut to 2.
  EXPECT_FALSE(d.virtualMicPromptedVersion.has_value());
  EXPECT_EQ(d.interpreterOriginalLevel, InterpreterOriginalLevel::muted);
  // The 5 and the "x" are skipped one by one, and the valid actions keep their order, so "b" moves
  // up to index 1.
  ASSERT_EQ(d.fastActions.size(), 2);
  EXPECT_EQ(d.fastActions[1].id, "b");

  EXPECT_EQ(readStored(Json{{"subtitleOpacity", 7}}).subtitleOpacity, 1.0);
  EXPECT_EQ(readStored(Json{{"transcript", 3}}).transcript, TranscriptStyle{});
  // An empty array is a valid choice of no actions, unlike a value of another type, which brings
  // back the default ones.
  EXPECT_TRUE(readStored(Json{{"fastActions", Json::array()}}).fastActions.isEmpty());
}

TEST(DesktopSettingsStore, FastActionsOfAnotherTypeDropOnlyThatMemberAndAreKept) {
  TempDefaults t;
  // The nested braces make an object, {"a": 1}, where the store expects an array.
  t.put(kKey, json::dump(Json{{"fastActions", {{"a", 1}}}, {"assistantCollapsed", true}}));
  DesktopSettingsStore store(*t.defaults, kKey, AppSettings{});
  EXPECT_EQ(store.settings().fastActions, DefaultFastActions::all());
  EXPECT_TRUE(store.settings().assistantCollapsed);
  // This update does not touch the fast actions, so the save must write back the value it could
  // not read, not the defaults that stand in for it in memory.
  store.update([](DesktopSettings& d) { d.interpreterEnabled = true; });
  EXPECT_EQ(t.stored(kKey)["fastActions"], (Json{{"a", 1}}));
  EXPECT_EQ(t.stored(kKey)["interpreterEnabled"], true);
}

TEST(DesktopSettingsStore, UnreadableDocumentIsNotWrittenBackThenKeptAsACopy) {
  TempDefaults t;
  // Valid JSON, but an array where an object is needed. Loading leaves it untouched; the first
  // change copies it to the key for unreadable data before the new document takes its place.
  t.put(kKey, "[1,2]");
  DesktopSettingsStore store(*t.defaults, kKey, AppSettings{});
  EXPECT_EQ(store.settings(), DesktopSettings{});
  EXPECT_EQ(t.defaults->data(kKey), QByteArray("[1,2]"));
  store.setAssistantCollapsed(true);
  EXPECT_EQ(t.defaults->data(store.unreadableCopyKey()), QByteArray("[1,2]"));
  EXPECT_EQ(t.stored(kKey)["assistantCollapsed"], true);
}

TEST(DesktopSettingsStore, MigrateSavedModelMovesOnlyIntoAnEmptyOlderStore) {
  struct Case {
    std::optional<QString> older;
    std::optional<QString> desktop;
    std::optional<QString> expected;
  };
  // The model name is trimmed on its way over, a value already in the older store wins, and a
  // blank name counts as none.
  const Case cases[] = {
      {std::nullopt, QString("  gpt-x \n"), QString("gpt-x")},
      {QString("kept"), QString("other"), QString("kept")},
      {std::nullopt, QString("   "), std::nullopt},
  };
  for (const Case& c : cases) {
    TempDefaults t;
    SettingsStore older(*t.defaults, "settings.v2", "macos", {"en"});
    older.update([&](AppSettings& s) { s.assistantModelStored = c.older; });
    Json doc = DesktopSettings{}.toJson();
    // The member is added to the raw JSON so that the store meets it while loading, as it would a
    // document saved earlier.
    if (c.desktop) doc["assistantModel"] = c.desktop->toStdString();
    t.put(kKey, json::dump(doc));
    DesktopSettingsStore store(*t.defaults, kKey, older.settings());
    store.migrateSavedModel(older);
    EXPECT_EQ(older.settings().assistantModelStored, c.expected);
    // The desktop copy is cleared in every case, including those where nothing moved, so a later
    // migration finds nothing to carry over.
    EXPECT_FALSE(store.settings().assistantModel.has_value());
    EXPECT_FALSE(t.stored(kKey).contains("assistantModel"));
  }
}

TEST(DesktopSettingsStore, EachPropertyNotifiesOnlyForItsOwnChange) {
  TempDefaults t;
  DesktopSettingsStore store(*t.defaults, kKey, AppSettings{});
  QSignalSpy subtitle(&store, &DesktopSettingsStore::subtitleChanged);
  QSignalSpy collapsed(&store, &DesktopSettingsStore::assistantCollapsedChanged);
  QSignalSpy topic(&store, &DesktopSettingsStore::hasTopicChanged);
  store.setAssistantCollapsed(true);
  store.update([](DesktopSettings& d) { d.subtitleOpacity = 0.8; });
  // Changes a setting that none of the three spies covers, so their counts must not move.
  store.update([](DesktopSettings& d) { d.interpreterEnabled = true; });
  EXPECT_EQ(collapsed.count(), 1);
  EXPECT_EQ(subtitle.count(), 1);
  EXPECT_EQ(topic.count(), 0);
  // Reads by name through Qt's meta-object system, which also covers the property declaration
  // itself.
  EXPECT_DOUBLE_EQ(store.property("subtitleOpacity").toDouble(), 0.8);
}

TEST(DesktopSettingsStore, TopicGivesTheStartContextAndIsForgotten) {
  TempDefaults t;
  DesktopSettingsStore store(*t.defaults, kKey, AppSettings{});
  QSignalSpy spy(&store, &DesktopSettingsStore::settingsChanged);
  // Setting equal values is not a change and must emit nothing.
  store.setSettings(store.settings());
  EXPECT_EQ(spy.count(), 0);

  // A topic whose fields are all blank can be stored, but it yields no context to start with.
  store.update(
      [](DesktopSettings& d) { d.topic = DesktopTopic{std::nullopt, " ", "\n", "", "", "  "}; });
  EXPECT_EQ(store.startContext(), std::nullopt);
  store.update([](DesktopSettings& d) {
    d.topic = DesktopTopic{QString("builtin:x"), "Standup", "Software", "", "Qt, QML", ""};
  });
  const std::optional<SonioxContext> context = store.startContext();
  ASSERT_TRUE(context.has_value());
  // The comma-separated text becomes a list of trimmed terms.
  EXPECT_EQ(context->terms, (std::optional<QStringList>(QStringList{"Qt", "QML"})));

  store.forgetAccountData();
  EXPECT_FALSE(store.settings().topic.has_value());
  EXPECT_FALSE(t.stored(kKey).contains("topic"));
  // With the topic already gone from memory, a second call has nothing to clear. Removing the key
  // first exposes any needless save, which would create it again.
  t.defaults->remove(kKey);
  store.forgetAccountData();
  EXPECT_FALSE(t.defaults->contains(kKey)) << "nothing to forget writes nothing";
}

}  // namespace
}  // namespace quor
