/*
 * Drives a meeting model through MeetingRig and checks what its screen would show: state,
 * microphone phase, status text, panels and notices. Sessions are started either by the meeting
 * itself or through m.rig, and ownership is tested on that difference. Changes may arrive
 * asynchronously, so tests wait with waitForState, pumpUntil or drainEvents before checking, while
 * m.advance moves the time that notices depend on. MeetingModel's mapping functions need no rig
 * and are checked directly.
 */
#include "tests/features/phone/meeting_fixture.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::english;
using testing::german;
using testing::MeetingRig;
using S = SessionState;
using Phase = design::MicButton::Phase;

// The session is started through the rig and not by the meeting, so the meeting must act as if
// there were none: it displays Idle and has no rows, while the model beneath stays Live through a
// tap, a committed line and an exit confirmation.
TEST(MeetingModelTest, NeverTakesOverASessionItDidNotStart) {
  MeetingRig m;
  m.meeting->appeared();
  m.rig.startLive();  // the desktop's own start
  (void)m.meeting->micTapped();
  m.rig.model->apply(SessionUpdate{SessionUpdate::Committed{{german(1, "hallo", "hello")}}});
  // Queued work has to run first; otherwise the checks for no effect could pass merely because the
  // tap had not been handled yet.
  testing::drainEvents();
  EXPECT_FALSE(m.meeting->ownsSession());
  EXPECT_EQ(m.meeting->displayedState(), S{S::Idle{}});
  EXPECT_EQ(m.rig.model->state(), S{S::Live{}});  // not paused by the meeting's button
  EXPECT_EQ(m.meeting->content(PanelSide::top), PanelContent::empty());
  EXPECT_TRUE(m.meeting->rows().isEmpty());
  EXPECT_TRUE(m.meeting->requestExit());  // nothing of the meeting's own to stop
  EXPECT_FALSE(m.meeting->isExitConfirmationPresented());
  (void)m.meeting->confirmExit();
  testing::drainEvents();
  EXPECT_EQ(m.rig.model->state(), S{S::Live{}});
}

TEST(MeetingModelTest, MicButtonWalksTheSessionAndStartsWithTheGateOpen) {
  MeetingRig m;
  m.meeting->appeared();
  EXPECT_EQ(m.meeting->micPhase(), Phase::off);
  EXPECT_EQ(m.meeting->metaText(), QStringLiteral("meeting.meta.idle"));
  m.startLive();
  EXPECT_TRUE(m.meeting->ownsSession());
  ASSERT_FALSE(m.gates.empty());
  // true in gates means gated, so a first entry of false shows that the session begins with the
  // microphone open.
  EXPECT_FALSE(m.gates.front());
  ASSERT_TRUE(m.rig.model->request());
  EXPECT_EQ(m.rig.model->request()->mode(), TranslationMode::conversation);
  EXPECT_EQ(m.rig.sourceKinds.back(), AudioSourceKind::microphone);
  EXPECT_EQ(m.meeting->micPhase(), Phase::on);
  EXPECT_EQ(m.meeting->metaText(), QStringLiteral("meeting.meta.listening"));

  (void)m.meeting->micTapped();
  ASSERT_TRUE(m.rig.waitForState(S{S::Paused{PauseReason::user}}));
  EXPECT_EQ(m.meeting->metaText(), QStringLiteral("meeting.meta.micOff"));
  EXPECT_TRUE(m.meeting->areLanguagesEnabled());
  (void)m.meeting->micTapped();
  ASSERT_TRUE(m.rig.waitForState(S{S::Live{}}));

  // With its own session running, requestExit refuses and raises the confirmation instead; once
  // confirmExit and finishStop have ended the session, the same request is granted.
  EXPECT_FALSE(m.meeting->requestExit());
  EXPECT_TRUE(m.meeting->isExitConfirmationPresented());
  (void)m.meeting->confirmExit();
  m.finishStop();
  EXPECT_FALSE(m.meeting->isExitConfirmationPresented());
  EXPECT_EQ(m.meeting->metaText(), QStringLiteral("meeting.meta.stopped"));
  EXPECT_TRUE(m.meeting->requestExit());
}

TEST(MeetingModelTest, StaticTables) {
  struct Case {
    S state;
    Phase phase;
    const char* meta;
  };
  // The phase is coarser than the text: Reconnecting and Stopping share the starting phase with
  // Preparing but read differently, and an interruption has its own text, unlike the user's pause.
  // With nullptr as second argument metaText yields the bare key.
  const Case cases[] = {
      {S{S::Idle{}}, Phase::off, "meeting.meta.idle"},
      {S{S::Preparing{}}, Phase::starting, "common.starting"},
      {S{S::Rotating{}}, Phase::starting, "common.starting"},
      {S{S::Live{}}, Phase::on, "meeting.meta.listening"},
      {S{S::Reconnecting{2}}, Phase::starting, "common.reconnecting"},
      {S{S::Ended{EndReason::idleTimeout}}, Phase::off, "meeting.meta.idleTimeout"},
      {S{S::Ended{EndReason::continuedElsewhere}}, Phase::off, "meeting.meta.stopped"},
      {S{S::Paused{PauseReason::interruption}}, Phase::off, "session.state.interrupted"},
      {S{S::Stopping{}}, Phase::starting, "session.state.stopping"},
      {S{S::Failed{SessionFailure::network}}, Phase::off, "session.failure.network"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MeetingModel::micPhase(c.state), c.phase) << c.meta;
    EXPECT_EQ(MeetingModel::metaText(c.state, nullptr), QString::fromLatin1(c.meta));
  }
  EXPECT_EQ(panelAngle(90), PanelAngle::deg90);
  EXPECT_EQ(panelAngle(45), std::nullopt);
  EXPECT_TRUE(isSideways(PanelAngle::deg270));
}

// The pair holds the bottom language first and the top one second. From de/en, giving the top de
// would put one language on both sides, so they swap to en/de; giving the bottom fr, which neither
// side has, replaces that half: fr/de.
TEST(MeetingModelTest, ChoosingALanguageSwapsOrReplacesAndChangesARunningSession) {
  MeetingRig m;
  m.meeting->appeared();
  (void)m.meeting->chooseLanguage(LanguageCode("en"), PanelSide::top);  // already the top's
  EXPECT_EQ(m.meeting->pair(), (MeetingPair{LanguageCode("de"), LanguageCode("en")}));
  (void)m.meeting->chooseLanguage(LanguageCode("de"), PanelSide::top);
  EXPECT_EQ(m.meeting->pair(), (MeetingPair{LanguageCode("en"), LanguageCode("de")}));
  (void)m.meeting->chooseLanguage(LanguageCode("fr"), PanelSide::bottom);
  EXPECT_EQ(m.meeting->pair(), (MeetingPair{LanguageCode("fr"), LanguageCode("de")}));
  EXPECT_EQ(m.rig.model->request(), std::nullopt);  // idle: the settings only

  m.voices.insert(QStringLiteral("fr"));
  m.startLive();
  (void)m.meeting->autoReadTapped(PanelSide::bottom);
  (void)m.meeting->autoReadTapped(PanelSide::top);
  EXPECT_EQ(m.meeting->autoRead(), (std::set<PanelSide>{PanelSide::top, PanelSide::bottom}));
  m.voices.erase(QStringLiteral("it"));
  (void)m.meeting->chooseLanguage(LanguageCode("it"), PanelSide::bottom);  // no Italian voice
  // The bottom loses auto-read within the call itself, whereas the running session's request is
  // given time to follow.
  EXPECT_EQ(m.meeting->autoRead(), (std::set<PanelSide>{PanelSide::top}));
  ASSERT_TRUE(testing::pumpUntil([&] {
    return m.rig.model->request() && m.rig.model->request()->pair().target == LanguageCode("de") &&
           m.rig.model->request()->pair().source == SourceLanguage::specific(LanguageCode("it"));
  }));
}

// projectionCount counts real computations, so a cached answer leaves it unchanged. Counted from
// before: top +1, bottom +2, rows +3; a new bottom language costs just the bottom's recomputation,
// +4; a live line makes both the top and the rows stale, +6.
TEST(MeetingModelTest, PanelsAreMemoisedPerSideAndLanguage) {
  MeetingRig m;
  m.meeting->appeared();
  m.startLive();
  m.commit({german(1, "hallo", "hello"), english(2, "fine", "gut")});
  (void)m.rig.model->stop();
  m.finishStop();  // the last session's transcript stays; a language change now only sets it
  const int before = m.meeting->projectionCount();
  const auto top = m.meeting->content(PanelSide::top);
  (void)m.meeting->content(PanelSide::top);
  EXPECT_EQ(m.meeting->projectionCount(), before + 1);
  ASSERT_TRUE(top.latest);
  EXPECT_EQ(top.latest->caption.text, QStringLiteral("fine"));
  EXPECT_EQ(m.meeting->content(PanelSide::bottom).latest->caption.text, QStringLiteral("gut"));
  (void)m.meeting->rows();
  (void)m.meeting->rows();
  EXPECT_EQ(m.meeting->projectionCount(), before + 3);

  (void)m.meeting->chooseLanguage(LanguageCode("fr"), PanelSide::bottom);
  (void)m.meeting->content(PanelSide::top);
  (void)m.meeting->rows();
  EXPECT_EQ(m.meeting->projectionCount(), before + 3);
  (void)m.meeting->content(PanelSide::bottom);
  EXPECT_EQ(m.meeting->projectionCount(), before + 4);

  m.rig.model->apply(SessionUpdate{SessionUpdate::Live{testing::liveLine(
      testing::cap("ja", QStringLiteral("de")), testing::cap("", QStringLiteral("en")))}});
  (void)m.meeting->content(PanelSide::top);
  (void)m.meeting->rows();
  EXPECT_EQ(m.meeting->projectionCount(), before + 6);

  EXPECT_EQ(m.meeting->topAngle(), PanelAngle::deg180);
  // Quarter turns wrap at 360: from 180 the steps give 270, 0, 90 and 180 again.
  for (PanelAngle expected :
       {PanelAngle::deg270, PanelAngle::deg0, PanelAngle::deg90, PanelAngle::deg180}) {
    m.meeting->rotate(PanelSide::top);
    EXPECT_EQ(m.meeting->topAngle(), expected);
  }
  MeetingDisplay changed;
  changed.layout = MeetingLayout::classic;
  changed.scrollSync = false;
  m.meeting->setDisplay(changed);
  EXPECT_EQ(m.meeting->layout(), MeetingLayout::classic);
  m.meeting->resetDisplay();
  EXPECT_EQ(m.meeting->display(), MeetingDisplay{});
  EXPECT_TRUE(m.meeting->isScrollSyncOn());
}

// Both notices are of the same kind, so a timer must not go by content to decide whether its
// notice is still up. The second is raised at 2 s, outlives the first timer at 3 s and is gone at
// 5 s.
TEST(MeetingModelTest, NoticesKeepTheirFullDuration) {
  MeetingRig m;
  m.meeting->autoContextNoticed(AutoContextNotice::Kind::applied);
  m.advance(2s);
  m.meeting->autoContextNoticed(AutoContextNotice::Kind::applied);
  m.advance(1s);  // the first timer finds a newer notice
  EXPECT_TRUE(m.meeting->notice());
  m.advance(2s);
  EXPECT_FALSE(m.meeting->notice());
}

TEST(MeetingModelTest, LevelHasHysteresis) {
  MeetingRig m;
  std::vector<bool> seen;
  for (float level : {0.005F, 0.015F, 0.025F, 0.015F, 0.012F, 0.009F}) {
    m.meeting->levelChanged(level);
    seen.push_back(m.meeting->hasSound());
  }
  // 0.015 gives false on the way up and true on the way down: sound switches on above 0.015 and
  // off below 0.012, so a level wavering between the two does not flicker.
  EXPECT_EQ(seen, (std::vector<bool>{false, false, true, true, true, false}));
}

TEST(MeetingModelTest, TimeLabelUsesTheGivenLocaleAndZone) {
  // Fixed in UTC so that the machine's zone has no influence. On 1 March Berlin is one hour ahead,
  // hence 13:05 becomes 14:05.
  const QDateTime at(QDate(2026, 3, 1), QTime(13, 5), Qt::UTC);
  EXPECT_EQ(MeetingModel::timeLabel(at, QLocale(QStringLiteral("de_DE")),
                                    QTimeZone(QByteArrayLiteral("Europe/Berlin"))),
            QStringLiteral("14:05"));
  EXPECT_TRUE(MeetingModel::timeLabel(at, QLocale(QStringLiteral("en_US")),
                                      QTimeZone(QByteArrayLiteral("UTC")))
                  .startsWith(QStringLiteral("1:05")));
}

}  // namespace
}  // namespace quor
