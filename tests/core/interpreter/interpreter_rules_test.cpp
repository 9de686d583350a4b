/*
 * Checks the small rules around the interpreter: where a translation goes, what text is spoken,
 * how an output device is classed, how far the original sound is lowered, when the microphone is
 * held back and what feeds the virtual one. No audio device or clock is needed, since time, levels
 * and device types are passed in as plain values. The router, the classifier and the feed decision
 * depend on their arguments alone. The ducking envelope and the echo gate remember earlier calls,
 * so the order of steps in their tests matters. The local or remote class of an output is also
 * what the echo gate acts on.
 */
#include "core/interpreter/ducking.h"
#include "core/interpreter/interpreter_interfaces.h"
#include "core/interpreter/interpreter_routes.h"
#include "core/interpreter/virtual_mic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace quor {
namespace {

using namespace std::chrono_literals;

// A route needs a specific first language that differs from the second. With es and en, text in en
// goes toMe and text in es goes toThem. An automatic first language gives no route even for en,
// and neither does en with en, where one code would match both directions.
TEST(InterpreterRouter, RoutesByTheLanguagesOfThePair) {
  const LanguagePair autoToEnglish{SourceLanguage::automatic(), "en"};
  const LanguagePair englishToEnglish{SourceLanguage::specific("en"), "en"};
  const LanguagePair spanishToEnglish{SourceLanguage::specific("es"), "en"};
  struct Case {
    LanguagePair pair;
    LanguageCode language;
    std::optional<InterpreterRoute> route;
  };
  const Case cases[] = {
      {autoToEnglish, "en", std::nullopt},
      {autoToEnglish, "es", std::nullopt},
      {englishToEnglish, "en", std::nullopt},
      {spanishToEnglish, "en", InterpreterRoute::toMe},
      {spanishToEnglish, "es", InterpreterRoute::toThem},
      {spanishToEnglish, "fr", std::nullopt},
      // Codes compare exactly, as given.
      {spanishToEnglish, LanguageCode::fromRaw(u"EN"_qs), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InterpreterRouter::route(c.language, c.pair), c.route)
        << c.language.rawValue.toStdString();
  }
}

// One letter, mark or number is enough, so a lone combining accent counts while punctuation and
// blanks do not. The double-struck zero takes two UTF-16 units in a QString, and neither surrogate
// is a number by itself, so the text has to be examined by code point.
TEST(InterpreterRouter, SpeaksOnlyTextWithLettersMarksOrNumbers) {
  struct Case {
    QString text;
    bool speakable;
  };
  const Case cases[] = {
      {u"\u2026"_qs, false},    {u"  \t\n"_qs, false}, {u""_qs, false},      {u"?! ,"_qs, false},
      {u"7"_qs, true},          {u"ok."_qs, true},     {u"\u0301"_qs, true}, {u"日本"_qs, true},
      {u"\U0001D7D8"_qs, true},  // mathematical double-struck digit zero, outside the BMP
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InterpreterRouter::isSpeakable(c.text), c.speakable) << c.text.toStdString();
  }
}

TEST(OutputKindPolicy, LocalOnlyForTheSixLocalTransports) {
  EXPECT_EQ(OutputKindPolicy::kBuiltIn, 0x626C746Eu);  // 'b' 'l' 't' 'n', first byte highest
  // The trailing space is part of the code: it supplies the lowest byte, 0x20. A three-letter code
  // would give a different number.
  EXPECT_EQ(OutputKindPolicy::kUsb, 0x75736220u);
  for (const char* code : {"bltn", "usb ", "blue", "blea", "hdmi", "dprt"}) {
    const std::uint32_t type = (std::uint32_t(code[0]) << 24) | (std::uint32_t(code[1]) << 16) |
                               (std::uint32_t(code[2]) << 8) | std::uint32_t(code[3]);
    EXPECT_EQ(OutputKindPolicy::classify(type), OutputKind::local) << code;
  }
  // Whatever is not one of the six codes is remote, including a missing type, zero and the right
  // letters in the wrong case. An unknown device therefore gets the echo gate rather than an open
  // microphone.
  EXPECT_EQ(OutputKindPolicy::classify(std::nullopt), OutputKind::remote);
  for (const auto type :
       {OutputKindPolicy::fourCharacterCode("airp"), OutputKindPolicy::fourCharacterCode("virt"),
        OutputKindPolicy::fourCharacterCode("grup"), OutputKindPolicy::fourCharacterCode("BLTN"),
        0u}) {
    EXPECT_EQ(OutputKindPolicy::classify(type), OutputKind::remote) << type;
  }
}

TEST(InterpreterEnums, RawValuesAreExact) {
  for (const auto route : kInterpreterRoutes) {
    EXPECT_EQ(fromString<InterpreterRoute>(toString(route)), route);
  }
  EXPECT_EQ(toString(InterpreterRoute::toThem), u"toThem");
  EXPECT_EQ(fromString<OutputKind>(u"remote"), OutputKind::remote);
  EXPECT_EQ(fromString<InterpreterOriginalLevel>(u"muted"), InterpreterOriginalLevel::muted);
  EXPECT_EQ(fromString<InterpreterOriginalLevel>(u"Reduced"), std::nullopt);
  EXPECT_EQ(fromString<InterpreterRoute>(u"tome"), std::nullopt);

  EXPECT_EQ(toJson(InterpreterOriginalLevel::reduced), Json("reduced"));
  EXPECT_EQ(interpreterOriginalLevelFromJson(Json("muted")), InterpreterOriginalLevel::muted);
  EXPECT_FALSE(interpreterOriginalLevelFromJson(Json("loud")));
  EXPECT_FALSE(interpreterOriginalLevelFromJson(Json(1)));
}

constexpr float kReduced = DuckingEnvelope::reducedGain;

TEST(DuckingEnvelope, RampsDownOnSpeechAndBackUpAfter) {
  const DuckingEnvelope fresh(InterpreterOriginalLevel::reduced);
  for (const Duration at : {Duration(-5s), Duration(0s), Duration(100s)}) {
    EXPECT_EQ(fresh.gain(at), 1.0f);
  }

  const Duration t = 10s;
  DuckingEnvelope reduced(InterpreterOriginalLevel::reduced);
  reduced.setSpeaking(true, t);
  EXPECT_EQ(reduced.gain(t), 1.0f);
  // The attack is a straight line in gain over 150 ms. Halfway, the gain is 1 + (0.1259 - 1) / 2 =
  // 0.5629, which puts the reduced level near 0.126, or about -18 dB. The end points are compared
  // exactly because the ramp must land on its target and stay there.
  EXPECT_NEAR(reduced.gain(t + 75ms), 0.5629463f, 1e-6);
  EXPECT_EQ(reduced.gain(t + 150ms), kReduced);
  EXPECT_EQ(reduced.gain(t + 1h), kReduced);

  DuckingEnvelope muted(InterpreterOriginalLevel::muted);
  muted.setSpeaking(true, t);
  EXPECT_NEAR(muted.gain(t + 75ms), 0.5f, 1e-6);
  EXPECT_EQ(muted.gain(t + 150ms), 0.0f);

  // Stopping during the attack rises from the gain heard then, over the release time.
  reduced.setSpeaking(false, t + 50ms);
  // After 50 of 150 ms the gain has covered a third of the way, to about 0.709. The release takes
  // 400 ms from there, so 200 ms later it is halfway back to 1, at about 0.854, and at t + 450 ms
  // it is exactly 1.
  const float from = 1.0f + (kReduced - 1.0f) * (1.0f / 3.0f);
  EXPECT_NEAR(reduced.startGain, from, 1e-6);
  EXPECT_NEAR(reduced.gain(t + 50ms), from, 1e-6);
  EXPECT_NEAR(reduced.gain(t + 250ms), from + (1.0f - from) * 0.5f, 1e-6);
  EXPECT_EQ(reduced.gain(t + 450ms), 1.0f);
}

TEST(DuckingEnvelope, EveryChangeStartsFromTheHeardGain) {
  const Duration t = 10s;
  // Speaking again restarts the ramp from where it is.
  DuckingEnvelope again(InterpreterOriginalLevel::reduced);
  again.setSpeaking(true, t);
  const float mid = again.gain(t + 75ms);
  // Repeating the same state is not ignored: it starts a new 150 ms attack from the gain of that
  // instant, about 0.563. At t + 150 ms the gain is then only halfway on, near 0.344, where the
  // first ramp alone would already have ended.
  again.setSpeaking(true, t + 75ms);
  EXPECT_NEAR(again.gain(t + 150ms), mid + (kReduced - mid) * 0.5f, 1e-6);

  // A new level while speaking moves over the attack time.
  DuckingEnvelope level(InterpreterOriginalLevel::reduced);
  // snap takes the target gain at once, with no ramp, so the level change below starts from a
  // settled reduced gain.
  level.snap(true, t);
  EXPECT_EQ(level.gain(t), kReduced);
  level.setLevel(InterpreterOriginalLevel::muted, t + 1s);
  EXPECT_NEAR(level.gain(t + 1075ms), kReduced * 0.5f, 1e-6);
  EXPECT_EQ(level.gain(t + 1150ms), 0.0f);

  // Not speaking: only the level changes.
  DuckingEnvelope quiet(InterpreterOriginalLevel::reduced);
  quiet.setLevel(InterpreterOriginalLevel::muted, t);
  EXPECT_EQ(quiet.level, InterpreterOriginalLevel::muted);
  // With nobody speaking the target stays at full gain, so no ramp is started and the time of the
  // last change is left alone. The new level takes effect at the next speech.
  EXPECT_EQ(quiet.changedAt, Duration::zero());
  EXPECT_EQ(quiet.gain(t), 1.0f);

  DuckingEnvelope snapped(InterpreterOriginalLevel::muted);
  snapped.snap(true, t);
  EXPECT_EQ(snapped.gain(t), 0.0f);
  snapped.snap(false, t + 1ms);
  EXPECT_EQ(snapped.gain(t + 1ms), 1.0f);
}

TEST(EchoGate, BlocksDuringRemotePlaybackAndItsTail) {
  EchoGate gate;
  // Local output: always open, and the gate remembers nothing.
  EXPECT_TRUE(gate.micPasses(OutputKind::local, true, 0.0f, 1s));
  EXPECT_EQ(gate.lastActive, std::nullopt);

  EXPECT_TRUE(gate.micPasses(OutputKind::remote, false, -90.0f, 1s));
  // Playback alone counts as activity, however quiet the level, and so does a level above -45 dB
  // with no playback. Each moves lastActive forward, so the tail checked below runs from 3 s, not
  // from 2 s.
  EXPECT_FALSE(gate.micPasses(OutputKind::remote, true, -90.0f, 2s));
  EXPECT_FALSE(gate.micPasses(OutputKind::remote, false, -44.0f, 3s));
  EXPECT_EQ(gate.lastActive, Duration(3s));
  // -45 dB exactly is quiet; the tail blocks up to and including 0.3 s.
  EXPECT_FALSE(gate.micPasses(OutputKind::remote, false, -45.0f, 3s + 300ms));
  EXPECT_TRUE(gate.micPasses(OutputKind::remote, false, -45.0f, 3s + 301ms));
  EXPECT_TRUE(gate.micPasses(OutputKind::local, false, -90.0f, 3s + 302ms));

  // NaN compares false with every threshold, so a plain "louder than" test would take it for
  // silence. It has to count as activity: the microphone is blocked and the tail starts again at 5
  // s.
  EXPECT_FALSE(
      gate.micPasses(OutputKind::remote, false, std::numeric_limits<float>::quiet_NaN(), 5s));
  EXPECT_EQ(gate.lastActive, Duration(5s));

  // Asked with gating on or off instead of the output kind.
  EchoGate gating;
  // This overload takes the time before the level, the reverse of the one above. With gating off
  // even active playback leaves the microphone open; with it on, the same 0.3 s tail applies.
  EXPECT_TRUE(gating.micPasses(false, true, 1s, 0.0f));
  EXPECT_FALSE(gating.micPasses(true, true, 1s, -90.0f));
  EXPECT_FALSE(gating.micPasses(true, false, 1s + 300ms, -90.0f));
  EXPECT_TRUE(gating.micPasses(true, false, 1s + 301ms, -90.0f));
}

// Only ASCII digits after the full prefix, dot included, make a version, and it must be from 1 to
// the largest 64-bit signed value. Leading zeros are allowed in any number, so the limit is on the
// value and not the length: twenty digits ending in 1 are version 1, while 9223372036854775808 is
// one too many.
TEST(VirtualMicStatus, ReadsTheDriverVersionFromTheModelIdentifier) {
  const QString prefix = u"io.quortech.translate.virtualmic."_qs;
  struct Case {
    QString uid;
    std::optional<std::int64_t> version;
  };
  const Case cases[] = {
      {prefix + u"1"_qs, 1},
      {prefix + u"007"_qs, 7},
      {prefix + u"00000000000000000001"_qs, 1},
      {prefix + u"9223372036854775807"_qs, std::numeric_limits<std::int64_t>::max()},
      {prefix + u"9223372036854775808"_qs, std::nullopt},
      {prefix + u"12345678901234567890"_qs, std::nullopt},
      {prefix + u"0"_qs, std::nullopt},
      {prefix, std::nullopt},
      {prefix + u"-3"_qs, std::nullopt},
      {prefix + u"+3"_qs, std::nullopt},
      {prefix + u"3 "_qs, std::nullopt},
      {prefix + u"3\n"_qs, std::nullopt},
      {prefix + u"３"_qs, std::nullopt},  // full-width digit
      {prefix + u"3a"_qs, std::nullopt},
      {u"io.quortech.translate.virtualmic"_qs, std::nullopt},
      {u"io.quortech.translate.virtualmic3"_qs, std::nullopt},
      {u"other.virtualmic.3"_qs, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VirtualMicStatus::version(c.uid), c.version) << c.uid.toStdString();
  }
  EXPECT_EQ(VirtualMicStatus::deviceUID, u"io.quortech.translate.virtualmic");
  EXPECT_NE(VirtualMicStatus::installed(2), VirtualMicStatus::installed(3));
  EXPECT_NE(VirtualMicStatus::notInstalled(), VirtualMicStatus::needsRestart());
}

// The third argument, an active interpreter, overrides the other two, even when both are false.
// All eight combinations are covered.
TEST(VirtualMicFeed, InterpreterWinsThenPassthroughNeedsBothEnds) {
  for (const bool mic : {false, true}) {
    for (const bool present : {false, true}) {
      EXPECT_EQ(decideVirtualMicFeed(mic, present, true), VirtualMicFeed::interpreter);
      EXPECT_EQ(decideVirtualMicFeed(mic, present, false),
                mic && present ? VirtualMicFeed::passthrough : VirtualMicFeed::silent);
    }
  }
  EXPECT_EQ(fromString<VirtualMicFeed>(toString(VirtualMicFeed::passthrough)),
            VirtualMicFeed::passthrough);
}

TEST(SynthesizedSpeech, EqualBySamplesAndRate) {
  const SynthesizedSpeech empty{{}, 48000.0};
  EXPECT_TRUE(empty.samples.empty());
  EXPECT_EQ(empty, (SynthesizedSpeech{{}, 48000.0}));
  EXPECT_NE((SynthesizedSpeech{{0.5f}, 48000.0}), (SynthesizedSpeech{{0.5f}, 22050.0}));
  EXPECT_NE((SynthesizedSpeech{{0.5f}, 48000.0}), (SynthesizedSpeech{{0.25f}, 48000.0}));
}

}  // namespace
}  // namespace quor
