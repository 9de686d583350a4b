// The context drawer's draft against the real stores and a live session model.

#include "live_test_support.h"

#include "QuorFeatures/live/models/context_drawer_model.h"
#include "QuorFeatures/settings/models/topic_model.h"
#include "core/text/text.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <deque>

namespace quor {
namespace {

using testing::ModelRig;
using S = SessionState;

QByteArray catalogBody() {
  Json presets = Json::array();
  presets.push_back({{"id", "standup"},
                     {"modes", {"meeting"}},
                     {"name", {{"en", "Stand-up"}, {"vi", "Họp nhanh"}}},
                     {"domain", "Work"},
                     {"topic", "Daily stand-up"}});
  return json::dump(Json{{"version", "v1"}, {"presets", presets}});
}

// Member order matters: the stores use the directory, the defaults and the rig, and topics refers
// to the stores. The draft comes last, so it is destroyed before the objects it was given.
struct DrawerFixture : ::testing::Test {
  ModelRig rig;
  QTemporaryDir dir;
  InMemoryDefaults desktopDefaults;
  DesktopSettingsStore desktop{desktopDefaults, "desktop.v1", rig.settings->settings()};
  CustomPresetStore custom{dir.filePath("Topics/custom.json")};
  ContextPresetCatalogStore catalog{
      [](std::optional<QString>) -> QCoro::Task<APIResult<ContextPresetsAnswer>> {
        co_return ContextPresetsAnswer::catalog(catalogBody());
      },
      []() -> QCoro::Task<APIResult<void>> { co_return APIResult<void>{}; },
      dir.filePath("context-presets.json"), [] { return true; }};
  TopicModel topics{catalog,    custom,  *rig.settings,
                    *rig.model, nullptr, [] { return QStringLiteral("en"); }};
  ContextDrawerModel draft;

  void SetUp() override {
    // The refresh runs asynchronously. Both the fetch and the file work must finish before open(),
    // or the built-in preset might not be there to select.
    catalog.refresh();
    QCoro::waitFor(catalog.refreshFinished());
    QCoro::waitFor(catalog.fileWorkFinished());
    open();
  }
  // The desktop store goes in last, when settings, topics and session are in place. Clearing it
  // first makes each call go from null to the store again, which is how the tests load a topic
  // changed in the meantime.
  void open() {
    draft.setDesktop(nullptr);
    draft.setSettings(rig.settings.get());
    draft.setTopics(&topics);
    draft.setSession(rig.model.get());
    draft.setDesktop(&desktop);
  }
  QString builtinId() const { return ContextPresetID::builtin("standup").rawValue(); }
};

TEST_F(DrawerFixture, OpensOnTheStoredTopicAndChipsReplaceTheForm) {
  EXPECT_TRUE(draft.noneSelected());
  EXPECT_EQ(draft.form(), ContextForm{});

  // The stored text differs from the catalog's "Daily stand-up" on purpose: opening must show the
  // user's edited version and still mark the chip.
  desktop.update([&](DesktopSettings& s) {
    s.topic = DesktopTopic{builtinId(), "Stand-up", "Work", "edited topic", "", ""};
  });
  open();
  EXPECT_EQ(draft.selectedId(), builtinId());
  EXPECT_EQ(draft.topic(), "edited topic");
  EXPECT_FALSE(draft.noneSelected());

  draft.toggle(builtinId());  // the selected chip again: nothing selected, empty form
  EXPECT_TRUE(draft.noneSelected());
  EXPECT_EQ(draft.form(), ContextForm{});
  draft.toggle(builtinId());
  // Selecting the chip again brings the catalog's text; the stored edit is not restored.
  EXPECT_EQ(draft.topic(), "Daily stand-up");
  draft.setTopic("typed");  // editing keeps the chip
  EXPECT_EQ(draft.selectedId(), builtinId());

  // An id that can't be parsed selects no chip, but the stored fields still fill the form.
  desktop.update([](DesktopSettings& s) {
    s.topic = DesktopTopic{QStringLiteral("not an id"), "n", "d", "", "", ""};
  });
  open();
  EXPECT_EQ(draft.selectedId(), "");
  EXPECT_EQ(draft.domain(), "d");
}

TEST_F(DrawerFixture, FieldsAreCutToTheirLimitsEvenWhenTheStoredValueStaysTheSame) {
  int changes = 0;
  QObject::connect(&draft, &ContextDrawerModel::formChanged, [&] { ++changes; });
  draft.setName(QString(60, u'n'));
  const int afterSixty = changes;
  // Cut to 60, the name equals the old one, yet the change signal must fire. Without it an input
  // bound to the name would keep showing the 61st letter.
  draft.setName(QString(61, u'n'));  // the 61st letter: the input must be put back
  EXPECT_EQ(draft.name(), QString(60, u'n'));
  EXPECT_EQ(changes, afterSixty + 1);

  const QString pasted =
      QString::fromUtf8("👍🏽").repeated(1250);  // 2,500 scalars, two to a character
  // The limit counts scalars, not visible characters: 2,000 scalars are 1,000 of these two-scalar
  // emoji.
  draft.setTerms(pasted);
  EXPECT_EQ(text::scalarCount(draft.terms()), 2000);
  EXPECT_EQ(draft.terms(), QString::fromUtf8("👍🏽").repeated(1000));
}

TEST_F(DrawerFixture, SaveErrorsAndASuccessfulSave) {
  draft.setName("   ");
  // A name of blanks only is empty once trimmed, so nothing is saved.
  draft.saveTemplate();
  EXPECT_EQ(draft.saveError(), ContextDrawerModel::SaveError::nameRequired);
  EXPECT_TRUE(custom.presets().isEmpty());

  draft.setName("  Clinic ");
  EXPECT_EQ(draft.saveError(), std::nullopt);  // a change of the name clears it
  draft.setTerms("aspirin ,, ibuprofen");
  // Saving tidies the form too: the name is trimmed, the empty term between the two commas is
  // dropped, and the new template becomes the selected chip.
  draft.saveTemplate();
  ASSERT_EQ(custom.presets().size(), 1);
  EXPECT_EQ(draft.name(), "Clinic");
  EXPECT_EQ(draft.terms(), "aspirin, ibuprofen");
  EXPECT_EQ(draft.selectedId(), ContextPresetID::custom(custom.presets()[0].id).rawValue());
  EXPECT_FALSE(desktop.settings().topic);  // nothing stored, nothing sent
  EXPECT_EQ(rig.model->manualContext(), std::nullopt);

  draft.selectNone();
  // Differs from the saved "Clinic" only in case, which is enough to be a duplicate.
  draft.setName("CLINIC");
  draft.saveTemplate();
  EXPECT_EQ(draft.saveError(), ContextDrawerModel::SaveError::duplicateName);
  draft.setDomain("Medicine");  // another field keeps the error
  EXPECT_EQ(draft.saveError(), ContextDrawerModel::SaveError::duplicateName);
  draft.setName("CLINICS");
  EXPECT_EQ(draft.saveError(), std::nullopt);

  // Starts at the one template already saved, so t1 to t49 bring the total to 50.
  for (int i = static_cast<int>(custom.presets().size()); i < 50; ++i) {
    custom.save(std::nullopt, QStringLiteral("t%1").arg(i), "", "", "", "");
  }
  EXPECT_FALSE(draft.canSaveTemplate());
  // "CLINICS" is a valid and unused name, so the full list is the only reason left to refuse.
  draft.saveTemplate();
  EXPECT_EQ(draft.saveError(), ContextDrawerModel::SaveError::limit);
}

TEST_F(DrawerFixture, ApplyStoresTheTopicAndHandsItToARunningSessionOnly) {
  // A name alone gives the session nothing to work with, so it is not stored as a topic.
  draft.setName("Only a name");
  draft.apply();
  EXPECT_FALSE(desktop.settings().topic);

  draft.setDomain("Medicine");
  draft.apply();  // idle: stored only
  ASSERT_TRUE(desktop.settings().topic);
  EXPECT_EQ(desktop.settings().topic->domain, "Medicine");
  EXPECT_EQ(rig.model->manualContext(), std::nullopt);

  // The session starts with the topic stored while idle, so its context counts as applied without
  // another apply().
  rig.startLive(desktop.startContext());
  EXPECT_TRUE(rig.model->isContextApplied());
  draft.setDomain("Law");
  // While the session is live, the same call also replaces its manual context at once.
  draft.apply();
  ASSERT_TRUE(rig.model->manualContext());
  EXPECT_EQ(rig.model->manualContext(), draft.form().manualContext());

  draft.selectNone();
  draft.apply();  // an empty form removes the topic and the session's context
  EXPECT_FALSE(desktop.settings().topic);
  EXPECT_EQ(rig.model->manualContext(), std::nullopt);
  EXPECT_FALSE(rig.model->isContextApplied());
}

TEST_F(DrawerFixture, TheSwitchWritesAtOnce) {
  EXPECT_FALSE(draft.autoOptimize());
  // No apply() follows: unlike the form fields, the switch goes straight to the settings.
  draft.setAutoOptimize(true);
  EXPECT_EQ(rig.settings->settings().autoOptimizeContextStored, true);
}

}  // namespace
}  // namespace quor
