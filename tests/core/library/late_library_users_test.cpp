// Each feature that loads a library late, run where the library it finds has none of its calls
// (a stand-in found first through LD_LIBRARY_PATH, see CMakeLists.txt): the failure names the
// missing call, in the log and in what the user reads, rather than a format or a signature fault.

#include "QuorAudio/pcm/pcm_converter.h"
#include "QuorAudio/speech/espeak_speech_engine.h"
#include "QuorAudio/speech/speech_conversion.h"
#include "QuorUpdate/feed_update_framework.h"
#include "tests/support/event_loop.h"
#include "tests/support/log_capture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quor {
namespace {

TEST(LateLibraryUsers, TheCaptureConverterSaysTheResamplerLibraryIsMissing) {
  const auto converter = PCMConverter::create(
      PcmFormat{.sampleRate = 44100, .channels = 1, .sampleType = PcmSampleType::float32}, 441);
  ASSERT_FALSE(converter);
  EXPECT_EQ(converter.error().reason, "library missing: libsoxr.so.0 has no soxr_create");
}

TEST(LateLibraryUsers, TheSpeechConversionSaysTheResamplerLibraryIsMissing) {
  const auto conversion = SpeechConversion::begin(22050, 48000);
  ASSERT_FALSE(conversion);
  EXPECT_EQ(conversion.error().toStdString(),
            "speech resampler: library missing: libsoxr.so.0 has no soxr_create");
}

TEST(LateLibraryUsers, TheSpeechEngineLogsWhatIsMissing) {
  testing::LogCapture log;
  EspeakSpeechEngine engine;
  EXPECT_FALSE(engine.isUsable());
  EXPECT_EQ(EspeakSpeechEngine::missingLibrary().toStdString(),
            "library missing: libespeak-ng.so.1 has no espeak_Initialize");
  EXPECT_EQ(log.matching(QStringLiteral("speech_library_missing")).join(u'|').toStdString(),
            "speech_library_missing library missing: libespeak-ng.so.1 has no espeak_Initialize");
}

// No feed is fetched: none could be trusted.
TEST(LateLibraryUsers, AnUpdateCheckSaysTheSignatureLibraryIsMissing) {
  testing::LogCapture log;
  QTemporaryDir staging;
  QStringList notices;
  FeedUpdateFramework::Options options;
  options.feedURL = QUrl(QStringLiteral("http://127.0.0.1:9/feed.json"));
  options.publicKey = QByteArray(32, 'k');
  options.currentVersion = QStringLiteral("0.1.0");
  options.stagingFolder = staging.path();
  options.notify = [&](const QString& title, const QString& body, const QString& argument) {
    notices << title << body << argument;
  };
  FeedUpdateFramework framework(std::move(options));
  ASSERT_TRUE(framework.canCheckForUpdates());
  framework.checkForUpdatesByUser();
  ASSERT_TRUE(testing::pumpUntil([&] { return !notices.isEmpty(); }));
  EXPECT_EQ(notices.join(u'|').toStdString(),
            "update.failed.title|update.failed.library.body|"
            "library missing: libsodium.so.23 has no sodium_init");
  EXPECT_EQ(log.matching(QStringLiteral("update_library_missing")).join(u'|').toStdString(),
            "update_library_missing library missing: libsodium.so.23 has no sodium_init");
}

}  // namespace
}  // namespace quor
