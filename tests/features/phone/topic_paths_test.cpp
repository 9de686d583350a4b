// The meeting and entertainment models with a real topic model over the user's own topics.

#include "QuorFeatures/phone/models/entertainment_model.h"
#include "QuorFeatures/phone/models/meeting_model.h"
#include "core/context/context_merge.h"
#include "tests/features/live/live_test_support.h"
#include "tests/features/phone/meeting_fixture_fakes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace quor {
namespace {

using S = SessionState;

// Topics refers to the stores, settings and session model declared above it, so they have to be
// built before it and destroyed after it. The constructor body runs once all of them exist.
struct TopicRig {
  TopicRig() {
    const auto saved = topics.saveCustomTopic(std::nullopt, QStringLiteral("Board meeting"),
                                              QStringLiteral("Finance"), QStringLiteral("Budget"),
                                              QStringLiteral("EBITDA, capex"), QString());
    // std::get throws if the save was refused, so a test cannot go on with an empty id.
    customId = std::get<CustomPresetSaveResult::Saved>(saved.value).preset.id;
  }
  testing::ModelRig rig;
  QTemporaryDir dir;
  CustomPresetStore custom{dir.filePath(QStringLiteral("Topics/custom.json"))};
  // The fetch fails by design and the cache path lies in a fresh folder, so the saved custom topic
  // is the one preset a test can find.
  ContextPresetCatalogStore catalog{
      [](std::optional<QString>) -> QCoro::Task<APIResult<ContextPresetsAnswer>> {
        co_return std::unexpected(APIError::transport(-1));
      },
      []() -> QCoro::Task<APIResult<void>> { co_return APIResult<void>{}; },
      dir.filePath(QStringLiteral("context-presets.json")), [] { return true; }};
  TopicModel topics{catalog,    custom,  *rig.settings,
                    *rig.model, nullptr, [] { return QStringLiteral("en"); }};
  QString customId;
  ContextPresetID id() const { return ContextPresetID::custom(customId); }
};

TEST(PhoneTopicsTest, TheMeetingTopicNamesItselfAndGoesWithTheRequest) {
  TopicRig t;
  auto synth = std::make_shared<testing::FakeSystemSynthesizer>();
  ManualClock clock;
  SpeechReader reader(
      synth, [](const LanguageCode&) { return true; }, sleepOn(clock));
  MeetingModel::Options options;
  // Session, speech and topics are passed as plain pointers. Their owners are declared before the
  // meeting model and so outlive it.
  options.session = t.rig.model.get();
  options.speech = &reader;
  options.sleep = sleepOn(clock);
  options.topics = &t.topics;
  MeetingModel meeting(std::move(options));
  EXPECT_EQ(meeting.topicName(), std::nullopt);
  EXPECT_EQ(meeting.makeSessionRequest(meeting.pair()).context(), std::nullopt);
  t.topics.select(t.id(), ContextMode::meeting, false);
  EXPECT_EQ(meeting.topicName(), QStringLiteral("Board meeting"));
  // The pair is given explicitly, and the request has to take its source from that argument.
  const auto request =
      meeting.makeSessionRequest(MeetingPair{LanguageCode("de"), LanguageCode("en")});
  EXPECT_EQ(request.mode(), TranslationMode::conversation);
  EXPECT_EQ(request.pair().source, SourceLanguage::specific(LanguageCode("de")));
  // Checked first because two empty optionals compare equal, and the comparison below would then
  // pass without any context.
  ASSERT_TRUE(request.context());
  EXPECT_EQ(request.context(),
            ContextMerge::merge(ManualContext::build(t.topics.preset(t.id())), std::nullopt));
  // Written straight into the settings, past select. Text that names no topic reads as no topic.
  t.rig.settings->update([](AppSettings& s) { s.meetingTopicStored = QStringLiteral("nonsense"); });
  EXPECT_EQ(meeting.topicName(), std::nullopt);
}

TEST(PhoneTopicsTest, EntertainmentStoresTopicsAtOnceOnlyWhenStarting) {
  TopicRig t;
  HomeModel home(*t.rig.model, t.rig.settings.get());
  EntertainmentModel model(*t.rig.model, home, &t.topics);
  // Before a session starts, choosing a topic stores it without an apply step.
  model.chooseTopic(t.id());
  EXPECT_EQ(t.rig.settings->settings().entertainmentTopic(), t.id());
  EXPECT_EQ(model.draftTopicName(), QStringLiteral("Board meeting"));
  (void)model.start();
  // Starting goes on in the event loop, so the request is read only once the session is live.
  ASSERT_TRUE(t.rig.waitForState(S{S::Live{}}));
  ASSERT_TRUE(t.rig.model->request());
  EXPECT_TRUE(t.rig.model->request()->context());

  // Editing: the topic alone is applied to the running session at once.
  model.prepare(SubtitleSheetPurpose::edit);
  model.chooseTopic(std::nullopt);
  EXPECT_EQ(t.rig.settings->settings().entertainmentTopic(), t.id());  // a draft until apply
  (void)model.apply();
  EXPECT_EQ(t.rig.settings->settings().entertainmentTopic(), std::nullopt);
  // Applying reaches the running session as well as the settings: its manual context is cleared.
  EXPECT_EQ(t.rig.model->manualContext(), std::nullopt);
  model.cancelEdit();
  // Cancelling leaves the draft at the stored choice, which the apply above has already set to
  // none, and does not bring the old topic back.
  EXPECT_EQ(model.draftTopic(), std::nullopt);
}

}  // namespace
}  // namespace quor
