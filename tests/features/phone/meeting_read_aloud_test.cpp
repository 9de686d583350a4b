/*
 * Checks how committed lines become speech in a meeting and when the microphone is gated for it. A
 * line is read to the side whose language it was translated into, if that side's auto-read is on.
 * The echo path decides the gate: open holds it for the reading plus a tail, cancelled for a
 * warm-up, and external leaves it alone. m.synth->finish ends a reading by hand, m.advance moves
 * the clock, and m.gates records gate changes, true for gated.
 */
#include "tests/features/phone/meeting_fixture.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::english;
using testing::german;
using testing::MeetingRig;

// A live meeting with the top side (English) reading aloud.
void liveWithTopOn(MeetingRig& m) {
  m.meeting->appeared();
  m.startLive();
  (void)m.meeting->autoReadTapped(PanelSide::top);
  ASSERT_EQ(m.meeting->autoReadButton(PanelSide::top), AutoReadButton::on);
  // Entries from starting up are dropped, so a test can compare the list with just the changes it
  // caused.
  m.gates.clear();
}

TEST(MeetingReadAloudTest, OpenPathReadsInOrderAndLiftsTheGateAfterTheTail) {
  MeetingRig m;
  liveWithTopOn(m);
  m.echo(EchoPath::open);
  // Segment 2 was spoken in English and belongs to the bottom, whose auto-read is off, so the top
  // hears one, then two. The gate stays closed between them.
  m.commit({german(1, "eins", "one"), english(2, "skip me", "nicht"), german(3, "zwei", "two")});
  EXPECT_EQ(m.spokenTexts(), (QStringList{QStringLiteral("one")}));
  EXPECT_EQ(m.gates, (std::vector<bool>{true}));
  EXPECT_EQ(m.meeting->speakingSide(), PanelSide::top);
  m.synth->finish();
  EXPECT_EQ(m.spokenTexts(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
  EXPECT_TRUE(m.meeting->isMicGated());
  m.synth->finish();
  // Stops one millisecond short of the lift, so the new line arrives while the first timer is
  // still pending.
  m.advance(MeetingRig::tail - 1ms);
  EXPECT_TRUE(m.meeting->isMicGated());
  // A new line during the tail keeps the gate; the stale lift does nothing.
  m.commit({german(4, "drei", "three")});
  m.advance(1ms);
  EXPECT_TRUE(m.meeting->isMicGated());
  m.synth->finish();
  m.advance(MeetingRig::tail);
  EXPECT_FALSE(m.meeting->isMicGated());
  EXPECT_EQ(m.gates.back(), false);
}

// The gate covers just the start of the first reading. Once the warm-up has passed, later readings
// go ungated until echo reports a path again, even the same one.
TEST(MeetingReadAloudTest, CancelledPathWarmsUpOncePerEpoch) {
  MeetingRig m;
  liveWithTopOn(m);
  m.echo(EchoPath::cancelled);
  m.commit({german(1, "eins", "one")});
  EXPECT_TRUE(m.meeting->isMicGated());
  EXPECT_TRUE(m.meeting->isWarmingUp());
  m.advance(MeetingRig::warm);
  EXPECT_FALSE(m.meeting->isMicGated());  // opens while the line is still being read
  EXPECT_TRUE(m.reader->isSpeaking());
  m.synth->finish();
  m.commit({german(2, "zwei", "two")});
  EXPECT_FALSE(m.meeting->isMicGated());  // trusted for this epoch
  m.synth->finish();
  m.echo(EchoPath::cancelled);  // the same path reported again: a new epoch
  m.commit({german(3, "drei", "three")});
  EXPECT_TRUE(m.meeting->isMicGated());
  EXPECT_TRUE(m.meeting->isWarmingUp());
}

TEST(MeetingReadAloudTest, TurningASideOffStopsItsLineAndGoesOnWithTheOther) {
  testing::AudioLog audio;
  MeetingRig m;
  liveWithTopOn(m);
  (void)m.meeting->autoReadTapped(PanelSide::bottom);
  m.echo(EchoPath::open);
  m.commit({german(1, "eins", "one"), english(2, "two", "zwei")});
  EXPECT_EQ(m.spokenTexts(), (QStringList{QStringLiteral("one")}));
  (void)m.meeting->autoReadTapped(PanelSide::top);
  // The synthesiser is given one line at a time, so zwei was still queued at the tap; it follows
  // once the stop has been worked through.
  testing::drainEvents();
  EXPECT_EQ(m.spokenTexts(), (QStringList{QStringLiteral("one"), QStringLiteral("zwei")}));
  EXPECT_EQ(m.meeting->speakingSide(), PanelSide::bottom);
  EXPECT_TRUE(audio.lines.contains(QStringLiteral("read_aloud_end reason=stopped")));
  EXPECT_TRUE(audio.lines.contains(QStringLiteral("read_aloud_start path=open")));
}

TEST(MeetingReadAloudTest, TurningOnReadsTheNewestLineOfTheOtherSide) {
  MeetingRig m;
  m.meeting->appeared();
  m.startLive();
  // Switching on looks back a single line: the newest one for the top is two. Segment 1 is older,
  // and segment 3, though newer, was spoken in English and goes to the bottom.
  m.commit({german(1, "eins", "one"), german(2, "zwei", "two"), english(3, "x", "y")});
  (void)m.meeting->autoReadTapped(PanelSide::top);
  testing::drainEvents();
  EXPECT_EQ(m.spokenTexts(), (QStringList{QStringLiteral("two")}));
}

TEST(MeetingReadAloudTest, AReaderThatNeverFinishesCannotKeepTheMicrophoneGated) {
  MeetingRig m;
  liveWithTopOn(m);
  m.echo(EchoPath::open);
  m.commit({german(1, "eins", "one")});
  EXPECT_TRUE(m.meeting->isMicGated());
  // finish is not called here, so the reader itself must give up after a bound worked out from the
  // text; from then on the usual tail applies.
  m.advance(SpeechReader::watchdogBound(QStringLiteral("one")));
  EXPECT_FALSE(m.reader->isSpeaking());
  EXPECT_EQ(m.meeting->speakingSide(), std::nullopt);
  m.advance(MeetingRig::tail);
  EXPECT_FALSE(m.meeting->isMicGated());
}

TEST(MeetingReadAloudTest, ExternalPathPlaysWithoutGateAndSwitchesEchoCancellationInOrder) {
  MeetingRig m(/*withExternal=*/true);
  m.meeting->appeared();
  m.startLive();
  // The path is reported before auto-read goes on, so the reading takes the player from the start.
  // Echo cancellation must be on before the first play.
  m.echo(EchoPath::external);
  m.gates.clear();
  (void)m.meeting->autoReadTapped(PanelSide::top);
  m.commit({german(1, "eins", "one two")});
  ASSERT_TRUE(testing::pumpUntil([&] { return m.player->calls.size() >= 3; }));
  EXPECT_EQ(m.player->calls, (QStringList{QStringLiteral("ec:on"), QStringLiteral("play:3"),
                                          QStringLiteral("play:3")}));
  EXPECT_TRUE(m.gates.empty());
  EXPECT_TRUE(m.synth->spoken.empty());
  ASSERT_TRUE(testing::pumpUntil([&] { return !m.meeting->speakingSide(); }));

  (void)m.meeting->micTapped();  // paused: echo cancellation goes off
  ASSERT_TRUE(m.rig.waitForState(SessionState{SessionState::Paused{PauseReason::user}}));
  (void)m.meeting->echoCancellationSettled();
  ASSERT_TRUE(testing::pumpUntil([&] { return m.player->calls.size() >= 4; }));
  EXPECT_EQ(m.player->calls.last(), QStringLiteral("ec:off"));
  EXPECT_FALSE(m.meeting->sentEchoCancellation());
}

TEST(MeetingReadAloudTest, VolumeHintIsAnnouncedOnceEachTimeItAppears) {
  MeetingRig m;
  liveWithTopOn(m);
  m.echo(EchoPath::cancelled);
  m.meeting->outputVolumeChanged(0.2F);
  m.meeting->outputVolumeChanged(0.1F);
  EXPECT_TRUE(m.meeting->showsVolumeHint());
  EXPECT_EQ(m.announced.size(), 1);
  m.meeting->outputVolumeChanged(0.8F);
  m.meeting->outputVolumeChanged(0.2F);
  EXPECT_EQ(m.announced.size(), 2);
  m.meeting->closeVolumeHint();
  EXPECT_FALSE(m.meeting->showsVolumeHint());
  m.meeting->outputVolumeChanged(0.1F);
  EXPECT_EQ(m.announced.size(), 2);
}

TEST(MeetingReadAloudTest, ButtonsAndTheEndOfTheSession) {
  MeetingRig m;
  EXPECT_EQ(m.meeting->autoReadButton(PanelSide::top), AutoReadButton::disabled);
  // The bottom reads German, so without that voice its button says noVoice, and a tap yields a
  // notice naming the side.
  m.voices.erase(QStringLiteral("de"));
  liveWithTopOn(m);
  EXPECT_EQ(m.meeting->autoReadButton(PanelSide::bottom), AutoReadButton::noVoice);
  (void)m.meeting->autoReadTapped(PanelSide::bottom);
  ASSERT_TRUE(m.meeting->notice());
  EXPECT_EQ(*m.meeting->notice(), (MeetingNotice{MeetingNotice::NoVoice{PanelSide::bottom}}));
  m.echo(EchoPath::open);
  m.commit({german(1, "eins", "one")});
  EXPECT_TRUE(m.meeting->isMicGated());
  (void)m.rig.model->stop();
  // The reading is unfinished and no tail has passed, so the end of the session by itself has to
  // silence the reader, open the gate and clear auto-read and the notice.
  m.finishStop();
  EXPECT_TRUE(m.meeting->autoRead().empty());
  EXPECT_FALSE(m.meeting->isMicGated());
  EXPECT_FALSE(m.reader->isSpeaking());
  EXPECT_FALSE(m.meeting->notice());
  EXPECT_EQ(m.meeting->autoReadButton(PanelSide::top), AutoReadButton::disabled);
}

}  // namespace
}  // namespace quor
