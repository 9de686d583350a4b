/*
 * Drives the subtitle sheet's model over the rig's session model and a real home model, through
 * choosing a pair, starting, failing, editing and ending. A session state reaches the model only
 * when a test passes it to sessionStateChanged, while waitForState follows the session itself, so
 * the two can be at different points at the same moment. Several tests depend on that gap. Pair
 * changes are read back from the settings store, session effects from the live request, and screen
 * changes from the home model.
 */
#include "QuorFeatures/phone/models/entertainment_model.h"
#include "tests/features/live/live_test_support.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using S = SessionState;

// A source of std::nullopt stands for automatic detection, so pairOf(std::nullopt, "vi") is
// "detect, into Vietnamese". The target has no such form and must be a language.
LanguagePair pairOf(std::optional<const char*> source, const char* target) {
  return LanguagePair{
      source ? SourceLanguage::specific(LanguageCode(*source)) : SourceLanguage::automatic(),
      LanguageCode(target)};
}

// The stored pair is set to French into English before the model is built, so each test using this
// rig starts from a known draft. The members are declared in the order they depend on each other:
// home needs rig, and model needs both, so model is also destroyed first.
struct EntertainmentRig {
  EntertainmentRig() {
    rig.settings->update([](AppSettings& s) { s.entertainmentPair = pairOf("fr", "en"); });
    model = std::make_unique<EntertainmentModel>(*rig.model, home, nullptr);
  }
  testing::ModelRig rig;
  HomeModel home{*rig.model, rig.settings.get()};
  std::unique_ptr<EntertainmentModel> model;
};

TEST(EntertainmentModelTest, DraftPairRules) {
  EntertainmentRig e;
  // Source and target may not be equal, and a choice that would make them so is ignored rather
  // than swapped: with fr to en, picking en as source or fr as target leaves fr to en.
  e.model->setSource(SourceLanguage::specific(LanguageCode("en")));  // the target's own
  EXPECT_EQ(e.model->draftPair(), pairOf("fr", "en"));
  e.model->setTarget(LanguageCode("fr"));  // the source's own
  EXPECT_EQ(e.model->draftPair(), pairOf("fr", "en"));
  e.model->swap();
  EXPECT_EQ(e.model->draftPair(), pairOf("en", "fr"));
  EXPECT_EQ(e.rig.settings->settings().entertainmentPair, pairOf("en", "fr"));  // stored at once
  e.model->setSource(SourceLanguage::automatic());
  // Automatic detection cannot become a target, so swap is refused and the call below leaves the
  // pair alone; the later change to vi then gives automatic to vi.
  EXPECT_FALSE(e.model->canSwap());
  e.model->swap();
  e.model->setTarget(LanguageCode("vi"));
  EXPECT_EQ(e.model->draftPair(), pairOf(std::nullopt, "vi"));

  // In edit purpose nothing is stored before apply.
  e.model->prepare(SubtitleSheetPurpose::edit);
  // The draft now says de while the store still holds vi; cancelEdit brings the draft back to vi.
  e.model->setTarget(LanguageCode("de"));
  EXPECT_EQ(e.rig.settings->settings().entertainmentPair, pairOf(std::nullopt, "vi"));
  e.model->cancelEdit();
  EXPECT_EQ(e.model->draftPair(), pairOf(std::nullopt, "vi"));
}

TEST(EntertainmentModelTest, StartGoesLiveAndHandsOverToTheHomeScreen) {
  EntertainmentRig e;
  e.home.openSubtitleSheet();
  (void)e.model->start();
  // No events have been pumped yet, so start must mark itself as starting before it first waits.
  // That flag is what turns the second call away, and the single source counted below shows that
  // it opened nothing.
  EXPECT_TRUE(e.model->isStarting());
  (void)e.model->start();  // a second start while starting does nothing
  EXPECT_EQ(e.rig.sources.size(), 1u);
  EXPECT_EQ(e.model->startedSource(), AudioSourceKind::systemAudio);
  ASSERT_TRUE(e.rig.model->request());
  EXPECT_EQ(e.rig.model->request()->mode(), TranslationMode::subtitles);
  EXPECT_EQ(e.rig.model->request()->pair(), pairOf("fr", "en"));
  // Reconnecting before the session was ever live is still part of starting up, so the sheet keeps
  // waiting.
  e.model->sessionStateChanged(S{S::Reconnecting{1}});
  EXPECT_TRUE(e.model->isStarting());
  e.model->sessionStateChanged(S{S::Paused{PauseReason::interruption}});  // counts as live
  EXPECT_FALSE(e.model->isStarting());
  EXPECT_TRUE(e.home.isEntertainmentPending());
  (void)e.model->sheetDismissed();  // after going live: the session keeps running
  ASSERT_TRUE(e.rig.waitForState(S{S::Live{}}));
}

TEST(EntertainmentModelTest, StartFailuresTable) {
  // One final state per row, with the source the session ran on and the error the sheet should
  // show. A missing permission is an error only on the microphone, and an end by the user is never
  // one; the other rows expect the error to carry the whole state.
  struct Case {
    S state;
    AudioSourceKind source;
    std::optional<SubtitleSheetError> error;
  };
  const Case cases[] = {
      {S{S::Failed{SessionFailure::permission}}, AudioSourceKind::systemAudio, std::nullopt},
      {S{S::Failed{SessionFailure::permission}}, AudioSourceKind::microphone,
       SubtitleSheetError{SubtitleSheetError::MicrophonePermission{}}},
      {S{S::Failed{SessionFailure::network}}, AudioSourceKind::systemAudio,
       SubtitleSheetError{SubtitleSheetError::Failure{S{S::Failed{SessionFailure::network}}}}},
      {S{S::Ended{EndReason::idleTimeout}}, AudioSourceKind::systemAudio,
       SubtitleSheetError{SubtitleSheetError::Failure{S{S::Ended{EndReason::idleTimeout}}}}},
      {S{S::Ended{EndReason::user}}, AudioSourceKind::systemAudio, std::nullopt},
  };
  for (const Case& c : cases) {
    testing::ModelRig rig;
    // Without system audio on the platform the session runs on the microphone.
    rig.systemAudioAvailable = c.source == AudioSourceKind::systemAudio;
    HomeModel home(*rig.model, rig.settings.get());
    EntertainmentModel model(*rig.model, home, nullptr);
    (void)model.start();
    // The state goes straight to the model, so the rig's session does not have to fail or time out
    // for real.
    model.sessionStateChanged(c.state);
    EXPECT_FALSE(model.isStarting());
    EXPECT_EQ(model.startedSource(), c.source);
    EXPECT_EQ(model.usesMicrophoneFallback(), c.source == AudioSourceKind::microphone);
    EXPECT_EQ(model.error(), c.error);
    // Only the microphone permission row offers an action; the network and idle timeout rows have
    // a message and nothing to tap.
    EXPECT_EQ(model.errorAction().has_value(), c.source == AudioSourceKind::microphone);
    if (c.error) {
      EXPECT_TRUE(model.errorMessage());
    }
  }
}

TEST(EntertainmentModelTest, StatusTextAndClosingDuringStartUp) {
  // With a null second argument the text comes back as its string key, which is what these lines
  // compare.
  EXPECT_EQ(EntertainmentModel::statusText(S{S::Reconnecting{3}}, nullptr),
            QStringLiteral("common.reconnecting"));
  EXPECT_EQ(EntertainmentModel::statusText(S{S::Connecting{}}, nullptr),
            QStringLiteral("common.starting"));
  EXPECT_EQ(EntertainmentModel::statusText(S{S::Live{}}, nullptr),
            QStringLiteral("entertainment.status.live"));
  EXPECT_EQ(EntertainmentModel::statusText(S{S::Ended{EndReason::user}}, nullptr),
            QStringLiteral("session.state.ended.user"));

  EntertainmentRig e;
  (void)e.model->start();
  ASSERT_TRUE(e.rig.waitForState(S{S::Live{}}));
  (void)e.model->sheetDismissed();  // still starting as far as the sheet knows
  // The session is live, but the model was never told, so closing the sheet counts as giving up on
  // the start and stops the session. In the hand-over test above the model had been told of a
  // pause first, and there the same call leaves the session running.
  ASSERT_TRUE(e.rig.waitForState(S{S::Stopping{}}));
  EXPECT_FALSE(e.model->isStarting());
}

TEST(EntertainmentModelTest, EndStopsTheSessionAndClosesTheScreen) {
  EntertainmentRig e;
  e.home.openSubtitleSheet();
  (void)e.model->start();
  ASSERT_TRUE(e.rig.waitForState(S{S::Live{}}));
  // Both steps are needed to show the screen: the model hears that the session is live, then the
  // home model hears that the sheet has gone.
  e.model->sessionStateChanged(S{S::Live{}});
  e.home.subtitleSheetDidDismiss();
  ASSERT_TRUE(e.home.isEntertainmentPresented());
  bool ended = false;
  // end() finishes only after the session has stopped, so it is awaited in a coroutine while the
  // test goes on to finish the stream. The lambda has a name because the coroutine uses its
  // captures after the first suspension, and a temporary would be gone by then.
  auto run = [&]() -> QCoro::Task<void> {
    auto ending = e.model->end();
    co_await std::move(ending);
    ended = true;
  };
  (void)run();
  ASSERT_TRUE(e.rig.waitForState(S{S::Stopping{}}));
  e.rig.channel->last().finish();
  ASSERT_TRUE(testing::pumpUntil([&] { return ended; }));
  EXPECT_FALSE(e.home.isEntertainmentPresented());
}

TEST(EntertainmentModelTest, ApplyChangesTheRunningSessionOnlyWhenThePairChanged) {
  EntertainmentRig e;
  (void)e.model->start();
  ASSERT_TRUE(e.rig.waitForState(S{S::Live{}}));
  e.model->prepare(SubtitleSheetPurpose::edit);
  (void)e.model->apply();  // nothing changed
  EXPECT_EQ(e.rig.model->request()->pair(), pairOf("fr", "en"));
  e.model->setTarget(LanguageCode("vi"));
  (void)e.model->apply();
  // The store is checked at once because apply writes it directly, while the request takes on the
  // new pair later, through the event loop, and has to be polled.
  EXPECT_EQ(e.rig.settings->settings().entertainmentPair, pairOf("fr", "vi"));
  ASSERT_TRUE(
      testing::pumpUntil([&] { return e.rig.model->request()->pair() == pairOf("fr", "vi"); }));
}

}  // namespace
}  // namespace quor
