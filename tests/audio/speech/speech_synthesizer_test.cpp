/*
 * Checks speech synthesis first against a scripted engine and a hand-moved clock, then against
 * real espeak-ng. synthesize returns a stream, read drains it in a task into a shared Outcome, and
 * the test pumps the event loop until that outcome is done. The engine speaks away from the test
 * thread, so its progress is watched through atomics and the pump. An utterance ends as one
 * element, either speech or an error, or as none if the reader left. The conversion and
 * speaking-rate tests call their functions directly.
 */
#include "QuorAudio/speech/apple_speech_synthesizer.h"
#include "QuorAudio/speech/espeak_speech_engine.h"
#include "QuorAudio/speech/speech_conversion.h"
#include "core/async/task.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace quor {
namespace {

using namespace std::chrono_literals;
using Element = std::expected<SynthesizedSpeech, SynthesisError>;

// done tells a stream that ended without elements, as after a cancel, from one that is still
// running.
struct Outcome {
  bool done = false;
  std::vector<Element> elements;
};

// Takes its arguments by value: a coroutine's frame keeps them across each co_await, while
// references could dangle. Errors are collected like speech, since both arrive as elements; an
// empty value ends the loop.
QCoro::Task<void> collect(std::shared_ptr<SynthesizedSpeechStream> stream,
                          std::shared_ptr<Outcome> out, CancellationToken token) {
  while (auto value = co_await stream->next(token)) out->elements.push_back(std::move(*value));
  out->done = true;
}

// The stream is moved into a shared pointer so that the closure and the coroutine it starts can
// both hold it. The returned handle is what a test uses to cancel the reader.
TaskHandle read(SynthesizedSpeechStream stream, std::shared_ptr<Outcome> out) {
  auto shared = std::make_shared<SynthesizedSpeechStream>(std::move(stream));
  return TaskHandle::start(
      [shared, out](CancellationToken token) { return collect(shared, out, std::move(token)); });
}

double rms(const std::vector<float>& samples) {
  double sum = 0;
  for (float s : samples) sum += double(s) * s;
  // The empty case is split off to avoid dividing by zero.
  return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

// Scripts what an engine does with one utterance.
class ScriptedEngine final : public SpeechEngine {
 public:
  // endOnly finishes without any audio, stall never finishes by itself, and fail reports an error.
  enum class Mode { blocks, endOnly, stall, fail };
  Mode mode = Mode::blocks;
  int blocks = 10;
  // Ten blocks of 2205 samples make 22050, exactly one second at this engine's rate.
  int blockSize = 2205;
  // Written inside speak and polled from the test thread, hence atomic, as is the counter below.
  std::atomic<bool> stopped{false};
  std::atomic<int> utterances{0};

  double sampleRate() const override { return 22050; }
  bool hasVoice(const LanguageCode& language) const override { return language.rawValue == "en"; }
  // The sink answers whether more is wanted. Being refused counts as a normal end and still
  // returns true; false is kept for an engine that failed.
  bool speak(const QString&, const LanguageCode&, float, const Sink& sink) override {
    ++utterances;
    const std::vector<std::int16_t> block(static_cast<std::size_t>(blockSize), 8000);
    switch (mode) {
      case Mode::blocks:
        for (int i = 0; i < blocks; ++i) {
          if (!sink(block)) {
            stopped = true;
            return true;
          }
        }
        return true;
      case Mode::endOnly:
        return true;
      case Mode::fail:
        return false;
      case Mode::stall:
        // One real block, then empty ones: they carry no audio and serve to ask, about every
        // millisecond, whether to go on. The loop ends when the sink refuses.
        sink(block);
        while (sink({})) std::this_thread::sleep_for(1ms);
        stopped = true;
        return true;
    }
    return true;
  }
};

// The engine and the clock are declared before the synthesizer because members are initialised in
// that order and it is built from both; they are also destroyed after it.
struct Fake {
  std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
  ManualClock clock;
  AppleSpeechSynthesizer synthesizer{
      48000.0, [e = engine](const LanguageCode& l) { return e->hasVoice(l); }, engine, clock};
};

TEST(SpeechSynthesizer, ConvertsTheWholeUtteranceToOneOutputBuffer) {
  Fake fake;
  auto out = std::make_shared<Outcome>();
  auto task = read(fake.synthesizer.synthesize("hello", "en", 1.0f), out);
  ASSERT_TRUE(testing::pumpUntil([&] { return out->done; }));
  ASSERT_EQ(out->elements.size(), 1u);
  ASSERT_TRUE(out->elements[0].has_value());
  const SynthesizedSpeech& speech = *out->elements[0];
  EXPECT_EQ(speech.sampleRate, 48000.0);
  // One second at 22,050 Hz.
  EXPECT_NEAR(double(speech.samples.size()), 48000.0, 48.0);
  // The middle of the second, well away from any resampler edge effects. A constant 8000 must come
  // out as 8000 / 32768, about 0.244.
  EXPECT_NEAR(speech.samples[24000], 8000.0 / 32768.0, 1e-3);
}

TEST(SpeechSynthesizer, EndMarkerAloneGivesAnEmptyUtterance) {
  Fake fake;
  fake.engine->mode = ScriptedEngine::Mode::endOnly;
  auto out = std::make_shared<Outcome>();
  auto task = read(fake.synthesizer.synthesize("", "en", 1.0f), out);
  ASSERT_TRUE(testing::pumpUntil([&] { return out->done; }));
  // No audio is still a result: one element holding speech without samples, not an error and not a
  // missing element.
  ASSERT_EQ(out->elements.size(), 1u);
  ASSERT_TRUE(out->elements[0].has_value());
  EXPECT_TRUE(out->elements[0]->samples.empty());
}

TEST(SpeechSynthesizer, StalledEngineTimesOutAfterThirtySecondsAndIsStopped) {
  Fake fake;
  fake.engine->mode = ScriptedEngine::Mode::stall;
  auto out = std::make_shared<Outcome>();
  auto task = read(fake.synthesizer.synthesize("hello", "en", 1.0f), out);
  // Time moves once speak has been entered, so that the engine is really stalling when the timeout
  // falls due.
  ASSERT_TRUE(testing::pumpUntil([&] { return fake.engine->utterances == 1; }));
  fake.clock.advance(29s);
  // Lets pending events run first; otherwise the check below could pass merely because nothing had
  // been processed.
  testing::drainEvents();
  EXPECT_FALSE(out->done);
  // Completes the 30 seconds: 29 were not enough.
  fake.clock.advance(1s);
  ASSERT_TRUE(testing::pumpUntil([&] { return out->done; }));
  ASSERT_EQ(out->elements.size(), 1u);
  ASSERT_FALSE(out->elements[0].has_value());
  EXPECT_EQ(out->elements[0].error().reason, "speech synthesis timed out");
  // Waited for separately: the engine learns of the timeout at its next poll of the sink, which
  // may come after the reader is done.
  EXPECT_TRUE(testing::pumpUntil([&] { return fake.engine->stopped.load(); }));
}

TEST(SpeechSynthesizer, EngineFailureEndsWithAnError) {
  Fake fake;
  fake.engine->mode = ScriptedEngine::Mode::fail;
  auto out = std::make_shared<Outcome>();
  auto task = read(fake.synthesizer.synthesize("hello", "en", 1.0f), out);
  ASSERT_TRUE(testing::pumpUntil([&] { return out->done; }));
  ASSERT_EQ(out->elements.size(), 1u);
  ASSERT_FALSE(out->elements[0].has_value());
  EXPECT_EQ(out->elements[0].error().reason, "speech synthesis failed");
  // The timeout was withdrawn: a later advance changes nothing.
  fake.clock.advance(31s);
  testing::drainEvents();
  EXPECT_EQ(out->elements.size(), 1u);
}

TEST(SpeechSynthesizer, ReaderLeavingStopsTheEngineAndTheNextUtteranceRuns) {
  Fake fake;
  fake.engine->mode = ScriptedEngine::Mode::stall;
  auto out = std::make_shared<Outcome>();
  auto task = read(fake.synthesizer.synthesize("hello", "en", 1.0f), out);
  ASSERT_TRUE(testing::pumpUntil([&] { return fake.engine->utterances == 1; }));
  task.cancel();
  // Both sides are awaited: the reader ends without an element, and the engine sees its sink
  // refuse.
  ASSERT_TRUE(testing::pumpUntil([&] { return out->done && fake.engine->stopped.load(); }));
  EXPECT_TRUE(out->elements.empty());
  // A timeout after the end changes nothing.
  fake.clock.advance(31s);
  testing::drainEvents();
  EXPECT_TRUE(out->elements.empty());

  // mode is a plain field, so it is changed after stopped has shown that the previous speak left
  // its loop.
  fake.engine->mode = ScriptedEngine::Mode::blocks;
  auto next = std::make_shared<Outcome>();
  // The same synthesizer is used again, which shows that an abandoned utterance does not block the
  // next one.
  auto second = read(fake.synthesizer.synthesize("again", "en", 1.0f), next);
  ASSERT_TRUE(testing::pumpUntil([&] { return next->done; }));
  ASSERT_EQ(next->elements.size(), 1u);
  EXPECT_TRUE(next->elements[0].has_value());
}

// Blocks pushed as they come give the same samples as the whole utterance at once, whatever
// their sizes.
TEST(SpeechConversion, BlockByBlockEqualsTheWholeUtterance) {
  std::vector<std::int16_t> samples(22050);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Two sines of unrelated frequency, with a peak sum of at most 12000 that stays inside 16
    // bits. Unlike a constant, they expose a sample dropped or doubled at a block border.
    samples[i] = std::int16_t(9000.0 * std::sin(double(i) * 0.07) + 3000.0 * std::sin(double(i)));
  }
  const auto whole = convertSpeech(samples, 22050.0, 48000.0);
  ASSERT_TRUE(whole);
  EXPECT_NEAR(double(whole->size()), 48000.0, 48.0);
  // From one sample per push up to a tenth of a second.
  for (const std::size_t size : {std::size_t(1), std::size_t(441), std::size_t(2205)}) {
    SCOPED_TRACE(size);
    auto conversion = SpeechConversion::begin(22050.0, 48000.0);
    ASSERT_TRUE(conversion);
    for (std::size_t at = 0; at < samples.size(); at += size) {
      // Keeps the last block inside the samples if a size that does not divide 22050 is added.
      const std::size_t n = std::min(size, samples.size() - at);
      // A successful push returns something that tests false.
      EXPECT_FALSE(conversion->push(std::span(samples).subspan(at, n)));
    }
    // finish hands over the complete result, so its length can be compared with the one-shot
    // conversion.
    const auto streamed = conversion->finish();
    ASSERT_TRUE(streamed);
    ASSERT_EQ(streamed->size(), whole->size());
    for (std::size_t i = 0; i < whole->size(); ++i) ASSERT_NEAR((*streamed)[i], (*whole)[i], 1e-6);
  }
  // A rate of zero is refused with an error value.
  EXPECT_EQ(convertSpeech(samples, 0.0, 48000.0).error(),
            QStringLiteral("speech resampler: unsupported format"));
}

TEST(SpeechSynthesizer, WordsPerMinuteAreCappedWithoutAFloor) {
  // The base is 175 words per minute times the rate: 1.2 gives 210, 10 would give 1750 and is cut
  // to 450, and 0 stays 0.
  EXPECT_EQ(EspeakSpeechEngine::wordsPerMinute(1.0f), 175);
  EXPECT_EQ(EspeakSpeechEngine::wordsPerMinute(1.2f), 210);
  EXPECT_EQ(EspeakSpeechEngine::wordsPerMinute(10.0f), 450);
  EXPECT_EQ(EspeakSpeechEngine::wordsPerMinute(0.0f), 0);
}

// Real espeak-ng.

struct Spoken {
  QString text;
  LanguageCode language;
  // Wide bounds in seconds: they catch truncated or runaway speech without tying the test to one
  // voice's timing.
  double minSeconds;
  double maxSeconds;
};

TEST(EspeakSpeechSynthesizer, SpeaksEnglishAndVietnameseAtFortyEightKilohertz) {
  auto synthesizer = AppleSpeechSynthesizer::live(48000.0);
  const Spoken cases[] = {
      {"Good morning, everybody. Shall we start the meeting now?", "en", 1.5, 6.0},
      {QString::fromUtf8("Xin chào mọi người. Chúng ta bắt đầu cuộc họp nhé?"), "vi", 1.5, 6.0},
  };
  for (const Spoken& c : cases) {
    SCOPED_TRACE(c.language.rawValue.toStdString());
    EXPECT_TRUE(synthesizer->canSpeak(c.language));
    auto out = std::make_shared<Outcome>();
    auto task = read(synthesizer->synthesize(c.text, c.language, 1.0f), out);
    ASSERT_TRUE(testing::pumpUntil([&] { return out->done; }));
    ASSERT_EQ(out->elements.size(), 1u);
    ASSERT_TRUE(out->elements[0].has_value());
    const SynthesizedSpeech& speech = *out->elements[0];
    EXPECT_EQ(speech.sampleRate, 48000.0);
    const double seconds = double(speech.samples.size()) / 48000.0;
    EXPECT_GT(seconds, c.minSeconds);
    EXPECT_LT(seconds, c.maxSeconds);
    // Rules out a buffer of the right length that is almost silent.
    EXPECT_GT(rms(speech.samples), 0.02);
    // Allows a slight overshoot of full scale, while samples left in integer range would fail at
    // once.
    for (float s : speech.samples) ASSERT_LE(std::fabs(s), 1.01f);
  }
}

TEST(EspeakSpeechSynthesizer, VoicesByLanguageAndFasterRateIsShorter) {
  auto synthesizer = AppleSpeechSynthesizer::live(48000.0);
  EXPECT_TRUE(synthesizer->canSpeak("en"));
  EXPECT_TRUE(synthesizer->canSpeak("vi"));
  // No voice for this language, nor for an empty code. The block below shows that this answer does
  // not stop synthesize from speaking.
  EXPECT_FALSE(synthesizer->canSpeak("km"));
  EXPECT_FALSE(synthesizer->canSpeak(LanguageCode()));
  {
    // Without a voice for the language the default voice still speaks.
    auto out = std::make_shared<Outcome>();
    auto task = read(synthesizer->synthesize("Hello.", "km", 1.0f), out);
    ASSERT_TRUE(testing::pumpUntil([&] { return out->done; }));
    ASSERT_EQ(out->elements.size(), 1u);
    ASSERT_TRUE(out->elements[0].has_value());
    // More than a tenth of a second of sound.
    EXPECT_GT(out->elements[0]->samples.size(), 48000u / 10);
  }

  auto length = [&](float rate) {
    auto out = std::make_shared<Outcome>();
    auto task =
        read(synthesizer->synthesize("One two three four five six seven.", "en", rate), out);
    EXPECT_TRUE(testing::pumpUntil([&] { return out->done; }));
    // An absent element or an error counts as length 0, which the check on the normal rate below
    // then catches.
    return out->elements.empty() || !out->elements[0] ? 0.0
                                                      : double(out->elements[0]->samples.size());
  };
  const double normal = length(1.0f);
  const double fast = length(2.0f);
  EXPECT_GT(normal, 0.0);
  // By wordsPerMinute, a rate of 2 asks for 350 words a minute against 175, so about half the
  // length; 0.7 leaves slack.
  EXPECT_LT(fast, normal * 0.7);
}

TEST(EspeakSpeechSynthesizer, EmptyTextGivesAShortUtterance) {
  auto synthesizer = AppleSpeechSynthesizer::live(48000.0);
  auto out = std::make_shared<Outcome>();
  auto task = read(synthesizer->synthesize("", "en", 1.0f), out);
  ASSERT_TRUE(testing::pumpUntil([&] { return out->done; }));
  ASSERT_EQ(out->elements.size(), 1u);
  ASSERT_TRUE(out->elements[0].has_value());
  // Under 9600 samples, or 0.2 seconds. The real engine is not required to give exactly none,
  // unlike the scripted one.
  EXPECT_LT(out->elements[0]->samples.size(), 48000u / 5);
}

TEST(EspeakSpeechSynthesizer, CancelMidUtteranceEndsWithoutElement) {
  auto synthesizer = AppleSpeechSynthesizer::live(48000.0);
  QString text;
  // About 4400 words, some 25 minutes of speech at 175 words per minute, so the utterance cannot
  // plausibly be over before the cancel.
  for (int i = 0; i < 400; ++i)
    text += "This sentence is spoken again and again for a long while. ";
  auto out = std::make_shared<Outcome>();
  auto task = read(synthesizer->synthesize(text, "en", 1.0f), out);
  // Comes straight after the start, without pumping in between. However far synthesis has got, the
  // reader must end without an element.
  task.cancel();
  ASSERT_TRUE(testing::pumpUntil([&] { return out->done; }));
  EXPECT_TRUE(out->elements.empty());

  // The worker is free again soon: the long text did not run to its end first.
  const auto started = std::chrono::steady_clock::now();
  // Goes through the same synthesizer, so it would have to wait if the long text were still being
  // spoken.
  auto next = std::make_shared<Outcome>();
  auto second = read(synthesizer->synthesize("Done.", "en", 1.0f), next);
  ASSERT_TRUE(testing::pumpUntil([&] { return next->done; }));
  ASSERT_EQ(next->elements.size(), 1u);
  EXPECT_TRUE(next->elements[0].has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

}  // namespace
}  // namespace quor
