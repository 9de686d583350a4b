/*
 * Checks two speech readers, the voice-activity gate and the onboarding flag against fakes. The
 * system reader runs over a fake synthesizer and a manual clock; the external one over fake
 * synthesis and a player it reaches through a lookup function. Both rigs count onFinish calls, and
 * most speech tests come down to that count: a line that ends reports once, a replaced line not at
 * all. Late reports arrive through the event loop, so a test drains or pumps it before trusting
 * the count.
 */
#include "QuorFeatures/phone/models/onboarding_model.h"
#include "QuorFeatures/phone/speech/external_speech_reader.h"
#include "QuorFeatures/phone/speech/speech_reader.h"
#include "QuorFeatures/phone/speech/voice_activity.h"
#include "tests/features/phone/meeting_fixture_fakes.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::drainEvents;
using testing::FakePlayback;
using testing::FakeSynthesizing;
using testing::FakeSystemSynthesizer;

// Declaration order matters: clock and synth are built before reader, whose initialiser uses both,
// and go after it. The callback captures this, so a rig has to stay where it was built.
struct SpeechReaderRig {
  SpeechReaderRig() {
    reader.onFinish = [this] { ++finishes; };
  }
  ManualClock clock;
  std::shared_ptr<FakeSystemSynthesizer> synth = std::make_shared<FakeSystemSynthesizer>();
  // Only "en" has a voice here, which lets canSpeak answer both ways.
  SpeechReader reader{synth, [](const LanguageCode& l) { return l.rawValue == u"en"; },
                      sleepOn(clock)};
  int finishes = 0;
};

TEST(SpeechReaderTest, ANewLineReplacesTheOldOneWithoutReportingIt) {
  SpeechReaderRig r;
  r.reader.speak(QStringLiteral("one"), LanguageCode("en"));
  r.reader.speak(QStringLiteral("two"), LanguageCode("xx"));  // no voice: spoken anyway
  drainEvents();                                              // the late cancel report of "one"
  EXPECT_EQ(r.finishes, 0);
  EXPECT_TRUE(r.reader.isSpeaking());
  // The one stop is for "one", cut off by the second speak; the first speak found nothing to stop.
  EXPECT_EQ(r.synth->stops, 1);
  ASSERT_EQ(r.synth->spoken.size(), 2u);
  EXPECT_EQ(r.synth->spoken[1].language, QStringLiteral("xx"));
  // Reports carry the utterance's id. Unless the reader compared it with the current one, the late
  // end of "one" would finish "two".
  r.reader.utteranceEnded(r.synth->spoken[0].id);  // a stale finish
  EXPECT_EQ(r.finishes, 0);
  r.synth->finish();
  EXPECT_EQ(r.finishes, 1);
  EXPECT_FALSE(r.reader.isSpeaking());
  EXPECT_TRUE(r.reader.canSpeak(LanguageCode("en")));
  EXPECT_FALSE(r.reader.canSpeak(LanguageCode("vi")));
}

TEST(SpeechReaderTest, StopReportsOnceAndOnlyWhileSpeaking) {
  SpeechReaderRig r;
  // An idle reader has no line to end, so stop reports nothing. While speaking, stop does report,
  // unlike a replacement by a new line.
  r.reader.stop();
  EXPECT_EQ(r.finishes, 0);
  r.reader.speak(QStringLiteral("one"), LanguageCode("en"));
  r.reader.stop();
  drainEvents();
  EXPECT_EQ(r.finishes, 1);
  r.reader.stop();
  EXPECT_EQ(r.finishes, 1);
}

TEST(SpeechReaderTest, WatchdogEndsAnUtteranceThatNeverReports) {
  SpeechReaderRig r;
  r.reader.speak(QStringLiteral("four"), LanguageCode("en"));
  const Duration bound = SpeechReader::watchdogBound(QStringLiteral("four"));
  // One millisecond short of the bound the line still counts as spoken; the next millisecond
  // reaches the bound exactly and ends it, so the limit itself is included.
  r.clock.advance(bound - 1ms);
  drainEvents();
  EXPECT_TRUE(r.reader.isSpeaking());
  r.clock.advance(1ms);
  drainEvents();
  EXPECT_FALSE(r.reader.isSpeaking());
  EXPECT_EQ(r.finishes, 1);
  // The watchdog also stops the synthesizer; it does not just mark the reader as idle.
  EXPECT_EQ(r.synth->stops, 1);
  // A line that ends in time leaves the watchdog nothing to do.
  r.reader.speak(QStringLiteral("five"), LanguageCode("en"));
  r.synth->finish();
  r.clock.advance(bound * 2);
  drainEvents();
  // The count goes from 1 to 2 through finish() alone. A watchdog still armed for "five" would
  // have made it 3.
  EXPECT_EQ(r.finishes, 2);
}

// hasPlayer is read at each lookup, so a test can take the player away after the reader is built.
struct ExternalRig {
  ExternalRig() {
    reader.onFinish = [this] { ++finishes; };
  }
  std::shared_ptr<FakeSynthesizing> synth = std::make_shared<FakeSynthesizing>();
  std::shared_ptr<FakePlayback> player = std::make_shared<FakePlayback>();
  bool hasPlayer = true;
  ExternalSpeechReader reader{synth, [this]() -> std::shared_ptr<EchoCancelledPlayback> {
                                return hasPlayer ? player : nullptr;
                              }};
  int finishes = 0;
};

TEST(ExternalSpeechReaderTest, PlaysEveryChunkThenFinishesOnce) {
  ExternalRig r;
  r.reader.speak(QStringLiteral("ab cde"), LanguageCode("en"));
  EXPECT_TRUE(r.reader.isSpeaking());
  ASSERT_TRUE(testing::pumpUntil([&] { return r.finishes == 1; }));
  // The fake yields one chunk per word, as long as the word: "ab" shows as play:2 and "cde" as
  // play:3.
  EXPECT_EQ(r.player->calls, (QStringList{QStringLiteral("play:2"), QStringLiteral("play:3")}));
  EXPECT_FALSE(r.reader.isSpeaking());
}

TEST(ExternalSpeechReaderTest, NoPlayerRefusedChunkOrFailedSynthesisEndTheLine) {
  // The line "a b" makes two chunks. With no player none is played; a refusal ends the line at the
  // first, so 1; the failure comes after both were handed over, so 2.
  struct Case {
    const char* name;
    bool hasPlayer;
    bool accept;
    bool fail;
    int plays;
  };
  for (const Case c :
       {Case{"no player", false, true, false, 0}, Case{"refused chunk", true, false, false, 1},
        Case{"failed synthesis", true, true, true, 2}}) {
    ExternalRig r;
    r.hasPlayer = c.hasPlayer;
    r.player->accept = c.accept;
    r.synth->fail = c.fail;
    r.reader.speak(QStringLiteral("a b"), LanguageCode("en"));
    // Even without a player the line counts as speaking when speak returns; its end is reported
    // later, from the event loop.
    EXPECT_TRUE(r.reader.isSpeaking()) << c.name;
    ASSERT_TRUE(testing::pumpUntil([&] { return r.finishes == 1; })) << c.name;
    // pumpUntil returns at the first report, so the loop is drained again to catch a second one.
    drainEvents();
    EXPECT_EQ(r.finishes, 1) << c.name;
    EXPECT_EQ(r.player->calls.size(), c.plays) << c.name;
  }
}

TEST(ExternalSpeechReaderTest, ANewLineWaitsForThePlayerToStop) {
  ExternalRig r;
  r.reader.speak(QStringLiteral("first line"), LanguageCode("en"));
  r.reader.stop();
  EXPECT_EQ(r.finishes, 1);
  r.reader.speak(QStringLiteral("second"), LanguageCode("en"));
  ASSERT_TRUE(testing::pumpUntil([&] { return r.finishes == 2; }));
  drainEvents();
  EXPECT_EQ(r.finishes, 2);
  // indexOf gives -1 for a missing entry, so the stop has to be found before its place is
  // compared. "second" has six letters and plays as play:6.
  const qsizetype stop = r.player->calls.indexOf(QStringLiteral("stop"));
  const qsizetype second = r.player->calls.indexOf(QStringLiteral("play:6"));
  ASSERT_GE(stop, 0);
  EXPECT_GT(second, stop);
  EXPECT_FALSE(r.player->calls.contains(QStringLiteral("play:5")));  // "first" never played
}

TEST(ExternalSpeechReaderTest, EchoCancellationReachesThePlayerOnlyWhenThereIsOne) {
  ExternalRig r;
  (void)r.reader.setEchoCancellation(true);
  // With the player gone the second call has nobody to reach, so the log holds no entry for
  // switching off.
  r.hasPlayer = false;
  (void)r.reader.setEchoCancellation(false);
  drainEvents();
  EXPECT_EQ(r.player->calls, (QStringList{QStringLiteral("ec:on")}));
  EXPECT_FALSE(r.reader.hasPlayer());
}

TEST(VoiceActivityTest, Hysteresis) {
  VoiceActivity voice;
  std::vector<bool> seen;
  // The same 0.015 reads false on the way up and true on the way down. The gate opens above 0.015,
  // by 0.025 at the latest, and closes below 0.012, by 0.009 at the latest.
  for (float level : {0.005F, 0.015F, 0.025F, 0.015F, 0.012F, 0.009F}) {
    seen.push_back(voice.update(level));
  }
  EXPECT_EQ(seen, (std::vector<bool>{false, false, true, true, true, false}));
  voice.update(0.5F);
  // NaN compares false with every threshold; after a loud level it has to leave the gate open.
  EXPECT_TRUE(voice.update(std::numeric_limits<float>::quiet_NaN()));
}

TEST(OnboardingModelTest, CompletionIsStoredAndNotifiedOnce) {
  InMemoryDefaults defaults;
  const PlatformCapabilities platform(QStringLiteral("macos"), SubtitleSurface::panel, {}, {});
  OnboardingModel model(defaults, platform);
  EXPECT_FALSE(model.isCompleted());
  QSignalSpy changes(&model, &OnboardingModel::isCompletedChanged);
  model.complete();
  model.complete();
  EXPECT_TRUE(model.isCompleted());
  EXPECT_EQ(changes.count(), 1);
  // A second model over the same defaults sees the flag, so it was stored and not just kept in the
  // first object.
  EXPECT_TRUE(OnboardingModel(defaults, platform).isCompleted());
}

}  // namespace
}  // namespace quor
