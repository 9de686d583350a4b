/*
 * Checks how the home model decides which sheet or screen is open, and how quick entries, consent
 * and the end of a session change that. Opening is often split in two: one call closes an overlay
 * and remembers a destination, and only the matching "did dismiss" call opens it. The tests make
 * both calls themselves, in the order the interface would, and look at the state in between. The
 * last test puts the quick entry inbox on top of the home model and counts its side effects.
 */
#include "QuorFeatures/phone/models/home_model.h"
#include "tests/features/live/live_test_support.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using Kind = Route::Kind;
using Outcome = QuickEntryOutcome;
using S = SessionState;

// Without settings the home model gets a null store, the case in which no consent is asked for. A
// fresh rig has no consent stored, so a test that wants a screen to open directly calls
// consent(true) first. The rig is declared before home because home is built from it.
struct HomeRig {
  explicit HomeRig(bool withSettings = true)
      : home(*rig.model, withSettings ? rig.settings.get() : nullptr) {}
  void consent(bool given) {
    rig.settings->update([&](AppSettings& s) { s.aiProcessingConsentStored = given; });
  }
  testing::ModelRig rig;
  HomeModel home;
};

TEST(HomeModelTest, SubtitlesOffIsAnsweredOnAnyRouteAndNeverHeld) {
  HomeRig h;
  for (Kind kind : {Kind::launching, Kind::signedOut, Kind::ready}) {
    // The same home model serves all three routes, so an entry wrongly held at launching would
    // still show up in the check after the loop. With no session running the answer is
    // nothingToStop each time.
    EXPECT_EQ(h.home.handle(QuickEntry::subtitlesOff, Route::of(kind)), Outcome::nothingToStop);
  }
  EXPECT_EQ(h.home.pendingQuickEntry(), std::nullopt);
}

TEST(HomeModelTest, HeldFaceToFaceOpensWhenReadyOrIsDroppedOtherwise) {
  {
    HomeRig h;
    h.consent(true);
    EXPECT_EQ(h.home.handle(QuickEntry::faceToFace, Route::of(Kind::launching)), Outcome::held);
    // Reaching the ready route replays the held entry and empties the slot.
    h.home.routeChanged(Route::of(Kind::ready));
    EXPECT_TRUE(h.home.isMeetingPresented());
    // Reading the automatic flag also clears it, so the microphone is started once per entry and
    // not again when the screen is next shown.
    EXPECT_TRUE(h.home.takeAutoMic());
    EXPECT_FALSE(h.home.takeAutoMic());
    EXPECT_EQ(h.home.pendingQuickEntry(), std::nullopt);
  }
  {
    HomeRig h;  // no consent yet: the sheet comes first
    (void)h.home.handle(QuickEntry::faceToFace, Route::of(Kind::launching));
    h.home.routeChanged(Route::of(Kind::ready));
    EXPECT_TRUE(h.home.isConsentPresented());
    EXPECT_EQ(h.home.pendingDestination(), ConsentDestination::meeting);
  }
  {
    HomeRig h;
    h.home.openAssistant();
    (void)h.home.handle(QuickEntry::faceToFace, Route::of(Kind::launching));
    // Signing out drops the held entry and closes the open overlays, so nothing carries over to
    // the next user.
    h.home.routeChanged(Route::of(Kind::signedOut));
    EXPECT_EQ(h.home.pendingQuickEntry(), std::nullopt);
    EXPECT_FALSE(h.home.isAssistantPresented());  // reset
  }
  HomeRig h;
  EXPECT_EQ(h.home.handle(QuickEntry::subtitlesOn, Route::of(Kind::pendingDeletion)),
            Outcome::dropped);
  // The session has to be live before the second entry: subtitlesOn is then ignored, although the
  // route is ready.
  h.rig.startLive();
  EXPECT_EQ(h.home.handle(QuickEntry::subtitlesOn, Route::of(Kind::ready)),
            Outcome::ignoredRunning);
}

TEST(HomeModelTest, QuickEntryClosesOverlaysAndOpensAfterTheyAreGone) {
  HomeRig h;
  h.consent(true);
  h.home.openAssistant();
  // The answer is already "opened" although the sheet is only queued: the assistant has been told
  // to close, and the sheet waits until it has gone.
  EXPECT_EQ(h.home.handle(QuickEntry::subtitlesOn, Route::of(Kind::ready)), Outcome::opened);
  EXPECT_FALSE(h.home.isAssistantPresented());
  EXPECT_EQ(h.home.queuedDestination(), ConsentDestination::subtitleSheet);
  EXPECT_FALSE(h.home.isSubtitleSheetPresented());
  h.home.setMeetingPresented(true);  // another overlay still up: wait for the next dismissal
  h.home.overlayDidDismiss();
  EXPECT_FALSE(h.home.isSubtitleSheetPresented());
  h.home.setMeetingPresented(false);
  h.home.overlayDidDismiss();
  EXPECT_TRUE(h.home.isSubtitleSheetPresented());
  // The automatic start survives the wait in the queue and, like the automatic microphone, can be
  // taken once.
  EXPECT_TRUE(h.home.takeAutoStart());
  EXPECT_FALSE(h.home.takeAutoStart());

  // Already shown: only the automatic flags change.
  HomeRig m;
  m.consent(true);
  m.home.setMeetingPresented(true);
  EXPECT_EQ(m.home.handle(QuickEntry::faceToFace, Route::of(Kind::ready)), Outcome::opened);
  // Each entry sets its own flag: face to face asks for the microphone and leaves the automatic
  // start of subtitles alone.
  EXPECT_TRUE(m.home.autoMicRequested());
  EXPECT_FALSE(m.home.autoStartRequested());
  EXPECT_EQ(m.home.queuedDestination(), std::nullopt);
}

TEST(HomeModelTest, ConsentSheetRedirectsAcceptsAndDeclines) {
  HomeRig h;
  h.home.openMeeting();
  EXPECT_TRUE(h.home.isConsentPresented());
  // The consent sheet is already up for the meeting, so the entry only replaces the destination
  // behind it, and the subtitle sheet is what opens later.
  EXPECT_EQ(h.home.handle(QuickEntry::subtitlesOn, Route::of(Kind::ready)), Outcome::opened);
  EXPECT_EQ(h.home.pendingDestination(), ConsentDestination::subtitleSheet);
  h.home.acceptConsent();
  EXPECT_FALSE(h.home.isConsentPresented());
  EXPECT_TRUE(h.rig.settings->settings().aiProcessingConsent());
  // Accepting stores the consent and closes the sheet, but the destination opens on this call,
  // after the sheet has gone.
  h.home.consentSheetDidDismiss();
  EXPECT_TRUE(h.home.isSubtitleSheetPresented());
  EXPECT_FALSE(h.home.isMeetingPresented());

  HomeRig d;
  (void)d.home.handle(QuickEntry::faceToFace, Route::of(Kind::ready));
  // Declining must also clear the automatic flags set by the quick entry, or the next meeting
  // opened by hand would start its microphone unasked.
  d.home.declineConsent();
  d.home.consentSheetDidDismiss();
  EXPECT_FALSE(d.home.isMeetingPresented());
  EXPECT_FALSE(d.home.autoMicRequested());
  EXPECT_FALSE(d.home.autoStartRequested());

  // With no store there is nowhere to keep a consent, so the meeting opens directly.
  HomeRig none(/*withSettings=*/false);
  EXPECT_FALSE(none.home.needsConsent());
  none.home.openMeeting();
  EXPECT_FALSE(none.home.isConsentPresented());
  EXPECT_TRUE(none.home.isMeetingPresented());
}

TEST(HomeModelTest, NotesActionsAndPaths) {
  // One final state per row, whether it leaves a note on the home screen, and the button that note
  // offers. A note may have no button: being rate limited is reported without a retry. Ends the
  // user caused, such as stopping or signing out, leave no note.
  struct Case {
    S state;
    bool note;
    std::optional<HomeNoteAction> action;
  };
  const Case cases[] = {
      {S{S::Failed{SessionFailure::permission}}, true, HomeNoteAction::openAppSettings},
      {S{S::Failed{SessionFailure::network}}, true, HomeNoteAction::retry},
      {S{S::Failed{SessionFailure::serverBusy}}, true, HomeNoteAction::retry},
      {S{S::Failed{SessionFailure::rateLimited}}, true, std::nullopt},
      {S{S::Ended{EndReason::idleTimeout}}, true, std::nullopt},
      {S{S::Ended{EndReason::continuedElsewhere}}, true, std::nullopt},
      {S{S::Ended{EndReason::user}}, false, std::nullopt},
      {S{S::Ended{EndReason::signedOut}}, false, std::nullopt},
      {S{S::Live{}}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto note = HomeModel::note(c.state, TranslationMode::conversation);
    // The state's name is printed on failure, since the loop would otherwise not tell which row
    // broke. The assert also keeps the action check from running on a missing note.
    ASSERT_EQ(note.has_value(), c.note) << c.state.logName().toStdString();
    if (note) {
      EXPECT_EQ(HomeModel::action(*note), c.action);
    }
  }
  EXPECT_EQ(HomeModel::message(HomeNote{S{S::Failed{SessionFailure::network}}}, nullptr),
            QStringLiteral("session.failure.network"));

  HomeRig h;
  // Going back with nothing on the path must do nothing rather than remove from an empty list.
  h.home.goBack();
  EXPECT_TRUE(h.home.path().isEmpty());
  h.home.setSelectedTab(HomeTab::profile);
  // Settings are pushed on the path of the selected tab, here the profile, and the home tab's path
  // stays empty. The tab bar is hidden while the settings are on top and returns with goBack.
  h.home.openSettings();
  EXPECT_EQ(h.home.profilePath(), (QList<AppRoute>{AppRoute::settings}));
  EXPECT_TRUE(h.home.homePath().isEmpty());
  EXPECT_FALSE(h.home.showsTabBar());
  h.home.goBack();
  EXPECT_TRUE(h.home.showsTabBar());
}

TEST(HomeModelTest, SessionEndedRecordsTheNoteUnlessAScreenIsShown) {
  HomeRig h;
  h.rig.startLive();
  // The order matters: sessionEnded looks at which screen is up when it is called, so the same
  // ended session is reported twice, once with the meeting shown and once without.
  h.home.setMeetingPresented(true);
  (void)h.rig.model->stop();
  ASSERT_TRUE(h.rig.waitForState(S{S::Stopping{}}));
  h.rig.channel->last().finish();
  ASSERT_TRUE(h.rig.waitForState(S{S::Ended{EndReason::user}}));
  h.home.sessionEnded();
  EXPECT_FALSE(h.home.currentNote());  // the meeting shows it
  h.home.setMeetingPresented(false);
  h.home.sessionEnded();
  EXPECT_FALSE(h.home.currentNote());  // the user stopped it
  // The failure is applied to the session model directly, which gives a state worth a note without
  // breaking a connection.
  h.rig.model->apply(SessionUpdate{SessionUpdate::State{S{S::Failed{SessionFailure::network}}}});
  h.home.sessionEnded();
  ASSERT_TRUE(h.home.currentNote());
  EXPECT_EQ(HomeModel::action(*h.home.currentNote()), HomeNoteAction::retry);
  // Consent is given first so that retry opens the screen itself and not the consent sheet.
  h.consent(true);
  h.home.perform(HomeNoteAction::retry, {});
  // Retry goes back to the screen of the last request's mode, so exactly one of the two may be
  // open.
  const bool conversation = h.rig.model->request()->mode() == TranslationMode::conversation;
  EXPECT_EQ(h.home.isMeetingPresented(), conversation);
  EXPECT_EQ(h.home.isSubtitleSheetPresented(), !conversation);
  h.home.setMeetingPresented(false);
  h.home.setSubtitleSheetPresented(false);
  h.home.sessionStarted();
  EXPECT_FALSE(h.home.currentNote());

  // The entertainment chain: sheet, live, sheet closed, session ended.
  h.home.openSubtitleSheet();
  // Going live closes the sheet, but the entertainment screen waits for the dismissal, so for a
  // moment neither is shown.
  h.home.subtitleSessionWentLive();
  EXPECT_FALSE(h.home.isSubtitleSheetPresented());
  EXPECT_FALSE(h.home.isEntertainmentPresented());
  h.home.subtitleSheetDidDismiss();
  EXPECT_TRUE(h.home.isEntertainmentPresented());
  h.home.sessionEnded();
  EXPECT_FALSE(h.home.isEntertainmentPresented());
}

TEST(QuickEntryInboxTest, LogsEndsSubtitlesAndPublishes) {
  testing::ModelRig rig;
  HomeModel home(*rig.model, rig.settings.get());
  InMemoryDefaults group;
  int reloads = 0;
  // The callback stands in for redrawing the system control, so reloads counts how often the
  // control was asked to refresh.
  SubtitlesControlPublisher control(&group, [&] { ++reloads; });
  int dumps = 0;
  int ends = 0;
  QuickEntryInbox inbox([] { return Route::of(Route::Kind::ready); }, home, *rig.model, control,
                        [&]() -> QCoro::Task<void> {
                          ++ends;
                          co_return;
                        },
                        [&] { ++dumps; });
  (void)inbox.receive(QuickEntry::subtitlesOff);
  // No session is running, so there is nothing to end, yet the control is still refreshed and its
  // flag written as off.
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(dumps, 1);
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(SubtitlesControlPublisher::readFlag(group), false);
  (void)inbox.receive(QuickEntry::faceToFace);
  EXPECT_EQ(reloads, 1);  // face to face publishes nothing
  inbox.redrawControl();
  EXPECT_EQ(reloads, 2);
  // Three calls were made, two entries and one redraw, and each wrote one log dump; only the first
  // entry and the redraw refreshed the control.
  EXPECT_EQ(dumps, 3);
}

}  // namespace
}  // namespace quor
