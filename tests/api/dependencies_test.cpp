// The record of services, its silent preview source, the tick source and the identity
// functions the composition root hands to the client.

#include "QuorFeatures/dependencies/dependencies.h"
#include "api/auth/identity_functions.h"
#include "api/services/silent_audio_source.h"
#include "tests/support/fake_auth_provider.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;

namespace quor {
namespace {

// Blocks until the stream gives its next event; an empty optional means that the stream has ended.
template <typename T>
std::optional<T> next(AsyncStream<T>& stream) {
  // The stream comes in as a parameter rather than a capture, so the coroutine frame holds the
  // reference and does not depend on the closure object. waitFor returns after the coroutine has
  // finished, so the caller's stream outlives it.
  return QCoro::waitFor([](AsyncStream<T>& s) -> QCoro::Task<std::optional<T>> {
    co_return co_await s.next();
  }(stream));
}

// Both source tests compare whole events with this value, so a change to the chunk size, or to
// either number beside it, has to be made here too.
AudioEvent silentChunk() {
  return AudioEvent{AudioEvent::Chunk{AudioChunk{QByteArray(3200, '\0'), 0.0f, 100}}};
}

TEST(SilentAudioSource, EchoPathFirstThenAChunkEvery100ms) {
  ManualClock clock;
  SilentAudioSource source(AudioSourceKind::microphone, EchoPath::cancelled, 0.0f, clock);
  EXPECT_EQ(source.kind(), AudioSourceKind::microphone);
  auto stream = QCoro::waitFor(source.start());
  ASSERT_TRUE(stream);
  // The echo path is sent once, ahead of the audio, so a reader knows it before it handles the
  // first chunk.
  EXPECT_EQ(next(*stream), (AudioEvent{AudioEvent::EchoPath{EchoPath::cancelled}}));
  EXPECT_EQ(next(*stream), silentChunk());
  // The first chunk came with the clock still at its start. Moving the manual clock by 100 ms
  // makes the next one due without a real wait.
  clock.advance(100ms);
  EXPECT_EQ(next(*stream), silentChunk());
  QCoro::waitFor(source.stop());
  EXPECT_EQ(next(*stream), std::nullopt);
}

TEST(SilentAudioSource, ASecondStartEndsTheFirstStream) {
  ManualClock clock;
  // No echo path is given here, so the first event of a stream is already a chunk.
  SilentAudioSource source(AudioSourceKind::systemAudio, std::nullopt, 0.0f, clock);
  QCoro::waitFor(source.stop());  // never started: nothing happens
  auto first = *QCoro::waitFor(source.start());
  auto second = *QCoro::waitFor(source.start());
  // The chunk that the first stream received before it was replaced can still be read; the end
  // follows it.
  EXPECT_EQ(next(first), silentChunk());
  EXPECT_EQ(next(first), std::nullopt);
  EXPECT_EQ(next(second), silentChunk());
  clock.advance(100ms);
  EXPECT_EQ(next(second), silentChunk());
  QCoro::waitFor(source.stop());
}

// Services are null, so tests may read the record's defaults and policies but must not call
// through a service.
Dependencies makeRecord() {
  PlatformCapabilities platform(
      "macos", SubtitleSurface::panel, [] { return true; }, [](bool) {});
  // The arguments are positional and several are nullptr or {}, so a shifted argument may still
  // compile; keep them in step with the constructor.
  return Dependencies(AppEnvironment{}, APIClient(QUrl(), {}, AuthHeaders::none()), nullptr,
                      nullptr, nullptr, nullptr, nullptr, {}, {}, SessionPolicy::desktop(),
                      platform, {}, nullptr, {});
}

TEST(Dependencies, DefaultsAndCopies) {
  const Dependencies record = makeRecord();
  EXPECT_FALSE(record.makeConversationMicrophone);
  EXPECT_EQ(record.autoContext, AutoContextConfig::standard());
  EXPECT_EQ(record.autoContext.delay, 300s);
  EXPECT_EQ(record.autoContext.maxChars, 12000);
  // The default clock reads real time, so the check allows 5 seconds between the two readings
  // instead of asking for equality.
  EXPECT_LE(std::abs(record.now().secsTo(QDateTime::currentDateTimeUtc())), 5);
  EXPECT_EQ(record.sessionPolicy().rotateAfter, 17400s);
  EXPECT_EQ(record.platform().platform(), "macos");
  EXPECT_TRUE(record.platform().isSystemAudioAvailable());
  EXPECT_FALSE(record.platform().requestMicrophonePermission);

  // Replacing the clock in a copy must leave the original alone. The lambda holds the date by
  // value, so the copy answers 2030 while the record goes on with real time.
  Dependencies copy = record;
  const QDateTime fixed(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);
  copy.now = [fixed] { return fixed; };
  EXPECT_EQ(copy.now(), fixed);
  EXPECT_NE(record.now(), fixed);

  const auto camera = CameraAccess::unavailable();
  EXPECT_FALSE(camera.isAvailable());
  EXPECT_FALSE(QCoro::waitFor(camera.requestAccess()));
}

TEST(IdentityFunctions, BearerAndDeviceToken) {
  // Without a provider the call succeeds with no token. value() throws on an error, so a failure
  // here would end the test.
  EXPECT_EQ(QCoro::waitFor(bearerFunction(nullptr)(true)).value(), std::nullopt);
  auto signIn = std::make_shared<test::FakeAuthProvider>();
  const auto bearer = bearerFunction(signIn);
  EXPECT_EQ(QCoro::waitFor(bearer(true)).value(), QStringLiteral("id-token"));
  // Only a refused account is unauthorised; an unreachable identity service is not.
  const std::pair<AuthError::Kind, BearerUnavailable::Reason> failures[] = {
      {AuthError::Kind::invalidCredentials, BearerUnavailable::Reason::unauthorized},
      {AuthError::Kind::unknown, BearerUnavailable::Reason::unauthorized},
      {AuthError::Kind::network, BearerUnavailable::Reason::unreachable},
      {AuthError::Kind::tooManyRequests, BearerUnavailable::Reason::unreachable},
  };
  for (const auto& [kind, reason] : failures) {
    // The fake answers with this error from now on, so one bearer function goes through the four
    // cases in turn.
    signIn->token = std::unexpected(AuthError::of(kind));
    const auto result = QCoro::waitFor(bearer(false));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().reason, reason) << toString(kind).toStdString();
  }
  // The flag reaches the provider unchanged: one true from the successful call, then four times
  // false from the table. The call without a provider leaves no entry.
  EXPECT_EQ(signIn->tokenRequests, (QList<bool>{true, false, false, false, false}));

  auto reader = std::make_shared<DeviceTokenReader>();
  // The function keeps the reader, not an identity. The same function therefore answers nothing
  // now and "stored" once setIdentity has run.
  const auto device = deviceTokenFunction(reader);
  EXPECT_EQ(QCoro::waitFor(device()), std::nullopt);
  auto secure = std::make_shared<InMemorySecureStore>();
  ASSERT_TRUE(secure->set(QStringLiteral("stored"), SecureStoreKey::deviceToken));
  reader->setIdentity(
      std::make_shared<DeviceIdentityStore>(APIClient(QUrl(), {}, AuthHeaders::none()), secure,
                                            "macos", "1.0", [] { return QString(); }));
  EXPECT_EQ(QCoro::waitFor(device()), QStringLiteral("stored"));
}

}  // namespace
}  // namespace quor
