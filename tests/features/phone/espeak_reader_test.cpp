// The built-in reader over the real espeak-ng synthesizer: a line is synthesized, handed to the
// player whole, and reports its end; a stopped line reports nothing more.

#include "QuorAudio/speech/apple_speech_synthesizer.h"
#include "QuorFeatures/phone/speech/speech_reader.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

TEST(EspeakReaderTest, ALineIsSynthesizedPlayedAndFinished) {
  std::shared_ptr<SpeechSynthesizing> espeak = AppleSpeechSynthesizer::live(48000.0);
  if (!espeak->canSpeak(LanguageCode("en"))) GTEST_SKIP() << "no English espeak-ng voice";
  std::size_t samples = 0;
  double rate = 0;
  auto player = std::make_shared<SynthesizedSpeechPlayer>(
      espeak, [&](SynthesizedSpeech speech) -> QCoro::Task<bool> {
        samples += speech.samples.size();
        rate = speech.sampleRate;
        co_return true;
      });
  SpeechReader reader(
      player, [&](const LanguageCode& l) { return espeak->canSpeak(l); },
      sleepOn(ContinuousClock::shared()));
  int finishes = 0;
  reader.onFinish = [&] { ++finishes; };
  reader.speak(QStringLiteral("Good morning, everyone."), LanguageCode("en"));
  ASSERT_TRUE(testing::pumpUntil([&] { return finishes == 1; }, std::chrono::seconds(20)));
  EXPECT_GT(samples, 24'000u);  // at least half a second of speech
  EXPECT_EQ(rate, 48000.0);

  reader.speak(QStringLiteral("This line is stopped at once."), LanguageCode("en"));
  reader.stop();
  EXPECT_EQ(finishes, 2);
  testing::pumpUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(finishes, 2);
  EXPECT_FALSE(reader.isSpeaking());
}

}  // namespace
}  // namespace quor
