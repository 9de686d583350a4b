/*
 * Exercises TopicModel with working catalogue, custom preset and settings stores, and with fakes
 * for the network, the session and the account stream. Tests queue a catalogue body through
 * fetch(), select topics per mode, and look at three outcomes: the lists the model returns, the
 * selection kept in the settings, and the calls that reached FakeSession. Selections are saved in
 * the fixture's settings document, so removing that key shows whether a later call writes
 * anything. Account states arrive asynchronously, so a test that yields one calls spin() before it
 * asserts.
 */
#include "QuorFeatures/settings/models/topic_model.h"
#include "settings_test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <deque>
#include <memory>

namespace quor {
namespace {

using testing::TempDefaults;

// Records what the model hands over instead of acting on it, so a test can count the calls and
// compare context and applyNow. The state and request it reports are whatever the test has set.
struct FakeSession : TopicSession {
  SessionState current{SessionState::Idle{}};
  std::optional<SessionRequest> currentRequest;
  struct Call {
    std::optional<SonioxContext> context;
    bool applyNow;
  };
  QList<Call> calls;

  SessionState state() const override { return current; }
  std::optional<SessionRequest> request() const override { return currentRequest; }
  void setTopicContext(std::optional<SonioxContext> context, bool applyNow) override {
    calls.append({std::move(context), applyNow});
  }
  // Sets state and mode together, because a selection is handed over only when the session is
  // active and its mode fits the topic's.
  void run(TranslationMode mode, SessionState state = {SessionState::Live{}}) {
    current = state;
    currentRequest = SessionRequest({SourceLanguage::automatic(), LanguageCode("en")}, mode);
  }
};

// The producer is filled in when authStates() is called, so a test can yield only after the model
// has asked for the stream.
struct FakeAccounts : AccountStates {
  AsyncStream<std::optional<AuthUser>>::Continuation producer;
  AsyncStream<std::optional<AuthUser>> authStates() override {
    auto [stream, continuation] = AsyncStream<std::optional<AuthUser>>::make();
    producer = continuation;
    // A structured binding is not moved implicitly on return, so the move has to be written out.
    return std::move(stream);
  }
};

// Each preset is offered for meetings alone and carries the language in its name, such as "EN
// standup" and "VI standup", so a test can read off which language was used. Repeated ids are kept
// as given.
QByteArray catalogBody(std::initializer_list<const char*> ids) {
  Json presets = Json::array();
  for (const char* id : ids) {
    presets.push_back({{"id", id},
                       {"modes", {"meeting"}},
                       {"name", {{"en", std::string("EN ") + id}, {"vi", std::string("VI ") + id}}},
                       {"domain", "Work"},
                       {"topic", std::string("About ") + id}});
  }
  return json::dump(Json{{"version", "v1"}, {"presets", presets}});
}

// Lets yielded values travel through the event loop. processEvents() handles what is pending and
// returns, so several rounds give follow-up events a turn without a timed wait.
void spin() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Member order is part of the setup: the model comes last because it is constructed from the
// others, and so it is also destroyed first, while they still exist.
struct TopicFixture : ::testing::Test {
  TempDefaults t;
  QTemporaryDir dir;
  SettingsStore settings{*t.defaults, "settings.v2", "macos", {"en"}};
  CustomPresetStore custom{dir.filePath("Topics/custom.json")};
  std::shared_ptr<std::deque<QByteArray>> bodies = std::make_shared<std::deque<QByteArray>>();
  ContextPresetCatalogStore catalog{
      [b = bodies](std::optional<QString>) -> QCoro::Task<APIResult<ContextPresetsAnswer>> {
        // Each request uses up one queued body. Calling front() on an empty deque is undefined, so
        // a body has to be queued before a refresh, as fetch() does.
        QByteArray body = b->front();
        b->pop_front();
        co_return ContextPresetsAnswer::catalog(body);
      },
      []() -> QCoro::Task<APIResult<void>> { co_return APIResult<void>{}; },
      dir.filePath("context-presets.json"), [] { return true; }};
  FakeSession session;
  FakeAccounts accounts;
  QString language = "en";
  // The language is read through a callback, so a new value shows in the next list asked for, even
  // without a notification.
  TopicModel model{catalog, custom, settings, session, &accounts, [this] { return language; }};

  void fetch(std::initializer_list<const char*> ids) {
    bodies->push_back(catalogBody(ids));
    catalog.refresh();
    QCoro::waitFor(catalog.refreshFinished());
    QCoro::waitFor(catalog.fileWorkFinished());
  }
  // Passing no id creates a new topic. If the save is refused, std::get throws and the test fails
  // here rather than later with a useless id.
  QString addCustom(const QString& name) {
    const auto r = model.saveCustomTopic(std::nullopt, name, "Domain", "Topic", "a, b", "");
    return std::get<CustomPresetSaveResult::Saved>(r.value).preset.id;
  }
};

TEST_F(TopicFixture, BuiltinTopicsComeFromTheCatalogueInTheInterfaceLanguage) {
  EXPECT_TRUE(model.builtinTopics().isEmpty());
  EXPECT_EQ(model.preset(ContextPresetID::builtin("standup")), std::nullopt);
  // The repeated id must count once: three entries give two topics.
  fetch({"standup", "retro", "standup"});
  language = "vi";
  const QList<ContextPreset> topics = model.builtinTopics();
  ASSERT_EQ(topics.size(), 2);
  EXPECT_EQ(topics[0].name, "VI standup");
  EXPECT_EQ(model.topicName(ContextPresetID::builtin("retro")), QString("VI retro"));
  EXPECT_EQ(model.builtinTopics(ContextMode::entertainment).size(), 0);
  EXPECT_EQ(model.builtinTopicItems().size(), 2);
  const std::optional<SonioxContext> ctx = model.context(ContextPresetID::builtin("standup"));
  ASSERT_TRUE(ctx.has_value());
  EXPECT_TRUE(ctx->general.has_value());
}

// Each input of the lists the views read announces the new list.
TEST_F(TopicFixture, EachInputOfTheTopicListsNotifiesThem) {
  struct Case {
    const char* name;
    std::function<void(TopicFixture&)> change;
    const char* signal;
    std::function<bool(TopicFixture&)> shows;
  };
  const Case cases[] = {
      {"the catalogue fetched",
       [](TopicFixture& f) {
         f.fetch({"standup", "retro"});
       },
       "builtinTopicsChanged()",
       [](TopicFixture& f) { return f.model.builtinTopicItems().size() == 2; }},
      {"the interface language",
       [](TopicFixture& f) {
         f.language = "vi";
         f.model.interfaceLanguageChanged();
       },
       "builtinTopicsChanged()",
       [](TopicFixture& f) {
         return f.model.builtinTopicItems().value(0).toMap().value("name").toString() ==
                "VI standup";
       }},
      {"a custom topic added", [](TopicFixture& f) { f.addCustom("Mine"); },
       "customTopicsChanged()",
       [](TopicFixture& f) { return f.model.customTopicItems().size() == 1; }},
  };
  // The cases share one fixture and run in order. Starting with one topic makes the first case's
  // count of two a real change, and the language case then has a name to translate.
  fetch({"standup"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.shows(*this));
    // A signal given as text needs the "2" that Qt's SIGNAL() macro puts in front of the
    // signature.
    QSignalSpy spy(&model, QByteArray("2").append(c.signal).constData());
    c.change(*this);
    EXPECT_GE(spy.count(), 1);
    EXPECT_TRUE(c.shows(*this));
  }
}

TEST_F(TopicFixture, SelectingStoresAndHandsOverOnlyToAMatchingActiveSession) {
  fetch({"standup"});
  const auto standup = ContextPresetID::builtin("standup");

  // A subtitles session does not take a meeting topic: the choice is stored, but nothing is handed
  // over.
  session.run(TranslationMode::subtitles);
  model.select(standup, ContextMode::meeting, true);
  EXPECT_EQ(model.selectedID(ContextMode::meeting), standup);
  EXPECT_TRUE(session.calls.isEmpty());

  for (SessionState idle :
       {SessionState{SessionState::Idle{}}, SessionState{SessionState::Stopping{}},
        SessionState{SessionState::Failed{}}}) {
    session.run(TranslationMode::conversation, idle);
    // Selecting what is already selected does nothing, so the selection is cleared first to make
    // the next call a real change.
    model.select(std::nullopt, ContextMode::meeting, true);
    model.select(standup, ContextMode::meeting, true);
  }
  EXPECT_TRUE(session.calls.isEmpty());

  // Reconnecting counts as active. Clearing the topic is handed over too, as an empty context, and
  // applyNow is passed on unchanged.
  session.run(TranslationMode::conversation, SessionState{SessionState::Reconnecting{2}});
  model.select(std::nullopt, ContextMode::meeting, false);
  ASSERT_EQ(session.calls.size(), 1);
  EXPECT_FALSE(session.calls[0].context.has_value());
  EXPECT_FALSE(session.calls[0].applyNow);
  model.select(standup, ContextMode::meeting, true);
  ASSERT_EQ(session.calls.size(), 2);
  EXPECT_EQ(session.calls[1].context, model.context(standup));
}

TEST_F(TopicFixture, SelectingWhatIsStoredWritesNothing) {
  model.select(ContextPresetID::custom("x"), ContextMode::entertainment, false);
  // With the document removed, its absence afterwards proves that the repeated selection saved
  // nothing.
  t.defaults->remove("settings.v2");
  session.run(TranslationMode::subtitles);
  model.select(ContextPresetID::custom("x"), ContextMode::entertainment, true);
  EXPECT_FALSE(t.defaults->contains("settings.v2"));
  // Text that does not parse reads as no topic, so selecting none is no change and the stored text
  // is not written over.
  settings.update([](AppSettings& s) { s.meetingTopicStored = "nonsense"; });
  t.defaults->remove("settings.v2");
  model.select(std::nullopt, ContextMode::meeting, true);
  EXPECT_FALSE(t.defaults->contains("settings.v2"));
  EXPECT_TRUE(session.calls.isEmpty());
}

TEST_F(TopicFixture, EditingAndDeletingTheSelectedCustomTopicReachTheSession) {
  const QString id = addCustom("Planning");
  EXPECT_TRUE(session.calls.isEmpty()) << "a new topic is never handed over";
  model.select(ContextPresetID::custom(id), ContextMode::meeting, false);
  model.select(ContextPresetID::custom(id), ContextMode::entertainment, false);
  session.run(TranslationMode::conversation);
  session.calls.clear();

  ASSERT_TRUE(model.saveCustomTopic(id, "Planning", "Finance", "Budget", "", "").isSaved());
  ASSERT_EQ(session.calls.size(), 1);
  EXPECT_TRUE(session.calls[0].applyNow);
  EXPECT_EQ(session.calls[0].context, model.context(ContextPresetID::custom(id)));

  // The topic was selected in both modes and both are cleared, but the conversation session gets a
  // single call, since only the meeting selection concerns it.
  model.deleteCustomTopic(id);
  EXPECT_EQ(model.selectedID(ContextMode::meeting), std::nullopt);
  EXPECT_EQ(model.selectedID(ContextMode::entertainment), std::nullopt);
  ASSERT_EQ(session.calls.size(), 2);
  EXPECT_FALSE(session.calls[1].context.has_value());
  EXPECT_TRUE(session.calls[1].applyNow);
  EXPECT_TRUE(model.customTopics().isEmpty());
}

TEST_F(TopicFixture, NewCatalogueClearsOnlyVanishedBuiltinSelections) {
  fetch({"standup", "retro"});
  const QString id = addCustom("Mine");
  model.select(ContextPresetID::builtin("retro"), ContextMode::meeting, false);
  model.select(ContextPresetID::custom(id), ContextMode::entertainment, false);
  // The new catalogue lacks "retro", so the meeting selection naming it is dropped. The custom
  // selection does not depend on the catalogue and stays.
  fetch({"standup"});
  EXPECT_EQ(model.selectedID(ContextMode::meeting), std::nullopt);
  EXPECT_EQ(model.selectedID(ContextMode::entertainment), ContextPresetID::custom(id));
}

TEST_F(TopicFixture, AccountChangesAfterTheFirstStateWipeTopicsAndSelections) {
  fetch({"standup"});
  addCustom("Mine");
  model.select(ContextPresetID::builtin("standup"), ContextMode::meeting, false);
  accounts.producer.yield(AuthUser{"u1"});
  spin();
  EXPECT_EQ(model.customTopics().size(), 1) << "the first state resets nothing";
  // The same user again is no change and must not wipe anything.
  accounts.producer.yield(AuthUser{"u1"});
  spin();
  EXPECT_TRUE(model.hasCatalog());

  accounts.producer.yield(std::nullopt);
  spin();
  EXPECT_TRUE(model.customTopics().isEmpty());
  EXPECT_EQ(model.selectedID(ContextMode::meeting), std::nullopt);
  EXPECT_FALSE(model.hasCatalog());

  // Going from signed out to a user is a change as well, so a topic made in between does not pass
  // to the new account.
  addCustom("Again");
  accounts.producer.yield(AuthUser{"u2"});
  spin();
  EXPECT_TRUE(model.customTopics().isEmpty());
}

// The first tag of the interface language wins, trimmed but otherwise unchanged: " en-GB " gives
// "en-GB", and "vi_VN" keeps its underscore. Without such a tag the plain interface language is
// returned.
TEST(TopicModelRules, PreferredLanguagePicksTheUsersTagOfTheInterfaceLanguage) {
  EXPECT_EQ(TopicModel::preferredLanguage("en", {"fr-FR", " en-GB ", "en"}), "en-GB");
  EXPECT_EQ(TopicModel::preferredLanguage("en", {"fr"}), "en");
  EXPECT_EQ(TopicModel::preferredLanguage("vi", {"vi_VN"}), "vi_VN");
}

}  // namespace
}  // namespace quor
