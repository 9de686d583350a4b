// The recogniser layer on PocketSphinx, with a sentence that espeak-ng speaks.

#include "QuorAudio/dictation/speech_recognizer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace quor {
namespace {

using namespace std::chrono_literals;

// No samples and a rate of 0 mean that speak failed; the caller checks the size.
struct Spoken {
  std::vector<std::int16_t> samples;
  int rate = 0;
};

// espeak-ng's US English voice, whose WAV is: 22050 Hz mono s16 after a 44-byte header.
Spoken speak(const QString& sentence) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("speech.wav"));
  const std::string command =
      "espeak-ng -v en-us -w '" + path.toStdString() + "' '" + sentence.toStdString() + "'";
  if (std::system(command.c_str()) != 0) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  if (bytes.size() < 44) return {};
  Spoken out;
  // Bytes 24 to 27 of a WAV header hold the sample rate, little-endian, copied as they are into an
  // int. At 22050 Hz the quiet below is 7350 samples on each side.
  std::memcpy(&out.rate, bytes.constData() + 24, 4);
  // A third of a second of quiet on either side, as a speaker leaves it.
  const auto quiet = static_cast<std::size_t>(out.rate / 3);
  const auto spoken = static_cast<std::size_t>((bytes.size() - 44) / 2);
  // Everything starts as zero and the speech is copied into the middle, so the quiet needs no
  // writing of its own.
  out.samples.assign(quiet + spoken + quiet, 0);
  std::memcpy(out.samples.data() + quiet, bytes.constData() + 44, spoken * 2);
  return out;
}

// Filled by the handler and waited on by the test, which may be on different threads, so writes
// are made under the lock and then announced.
struct Outcome {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<QString> partials;
  std::optional<QString> final;
  std::optional<SpeechRecognitionError> error;

  bool waitForEnd(std::chrono::seconds limit = 30s) {
    std::unique_lock guard(lock);
    // The condition is checked before sleeping as well, so an end that came before the wait is not
    // missed. The result is false if the limit passes with neither a final text nor an error.
    return changed.wait_for(guard, limit, [&] { return final || error; });
  }
};

// The handler shares ownership of the outcome, so a call that comes after the test has left still
// writes to live memory.
SpeechRecognizer::Handler recordInto(std::shared_ptr<Outcome> outcome) {
  return [outcome](std::optional<SpeechRecognitionResult> result,
                   std::optional<SpeechRecognitionError> error) {
    std::lock_guard guard(outcome->lock);
    // Result and error are looked at separately, because one call may bring both.
    if (result && result->isFinal) outcome->final = result->text;
    if (result && !result->isFinal) outcome->partials.push_back(result->text);
    if (error) outcome->error = error;
    outcome->changed.notify_all();
  };
}

void feed(SpeechRecognitionRequest& request, const Spoken& spoken) {
  // 4410 samples are 200 ms at 22050 Hz; the last piece is whatever remains.
  for (std::size_t at = 0; at < spoken.samples.size(); at += 4410) {
    const auto frames =
        static_cast<std::uint32_t>(std::min<std::size_t>(4410, spoken.samples.size() - at));
    // The size is in bytes, two for each mono 16-bit sample. The view points into spoken and
    // copies nothing.
    const AudioBufferView view{spoken.samples.data() + at, 1, frames * 2};
    request.append(PcmBufferList{std::span(&view, 1), frames});
  }
}

TEST(PocketSphinxRecognizer, HearsAnEnglishSentence) {
  PocketSphinxRecognizerService service;
  auto recognizer = service.recognizer(QStringLiteral("en-US"));
  ASSERT_NE(recognizer, nullptr);
  ASSERT_TRUE(recognizer->isAvailable());
  const Spoken spoken = speak(QStringLiteral("hello world"));
  ASSERT_GT(spoken.samples.size(), 10000u);

  auto request = std::make_shared<SpeechRecognitionRequest>();
  request->shouldReportPartialResults = true;
  // The format is set before any audio is appended, with the rate read from the WAV file.
  ASSERT_TRUE(request->prepare({double(spoken.rate), 1, PcmSampleType::int16, true}));
  auto outcome = std::make_shared<Outcome>();
  auto task = recognizer->start(request, recordInto(outcome));
  feed(*request, spoken);
  // Says that no more audio will come, so the recogniser can finish and give its final text.
  request->endAudio();
  ASSERT_TRUE(outcome->waitForEnd());
  // The wait succeeded, so without a final text there must be an error, and the message can read
  // its code.
  ASSERT_TRUE(outcome->final.has_value()) << outcome->error->code;
  const QString heard = outcome->final->toLower();
  // The words are looked for one by one in lower case, so an extra word or a capital does not fail
  // the test.
  for (const char* word : {"hello", "world"}) {
    EXPECT_TRUE(heard.contains(QString::fromLatin1(word))) << heard.toStdString();
  }
}

TEST(PocketSphinxRecognizer, SilenceIsNoSpeechAndOtherLanguagesHaveNone) {
  PocketSphinxRecognizerService service;
  EXPECT_EQ(service.recognizer(QStringLiteral("vi-VN")), nullptr);
  EXPECT_EQ(service.recognizer(QStringLiteral("de")), nullptr);
  EXPECT_NE(service.recognizer(QStringLiteral("en")), nullptr);
  EXPECT_NE(service.recognizer(QStringLiteral("en_GB")), nullptr);
  // A missing model folder still gives a recogniser, but one that is not available; null is kept
  // for languages that have none.
  EXPECT_FALSE(PocketSphinxRecognizerService(QStringLiteral("/nonexistent"))
                   .recognizer(QStringLiteral("en"))
                   ->isAvailable());

  auto request = std::make_shared<SpeechRecognitionRequest>();
  ASSERT_TRUE(request->prepare({16000, 1, PcmSampleType::int16, true}));
  auto outcome = std::make_shared<Outcome>();
  auto task = service.recognizer(QStringLiteral("en"))->start(request, recordInto(outcome));
  // One second of zeros at 16 kHz.
  request->appendSamples(std::vector<std::int16_t>(16000, 0));
  request->endAudio();
  ASSERT_TRUE(outcome->waitForEnd());
  ASSERT_TRUE(outcome->error.has_value());
  // Silence ends in an error rather than an empty final text, with the domain and code that the
  // dictation source reports as noSpeech.
  EXPECT_EQ(outcome->error->code, 1110);
  EXPECT_EQ(outcome->error->domain, u"kAFAssistantErrorDomain");
}

}  // namespace
}  // namespace quor
