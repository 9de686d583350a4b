/*
 * Treats session states, modes, errors and requests as plain values and checks their names,
 * equality and JSON forms, then tries the channel interface through two small fakes. States carry
 * payloads, and for the terminal ones the payload supplies the reason in the log line. Several
 * tests walk an enum by casting consecutive integers, so they depend on the order and number of
 * its enumerators. The closing test blocks on a coroutine that awaits connect, once with a channel
 * that opens and once with one that refuses.
 */
#include "core/session/session_types.h"

#include <gtest/gtest.h>

using namespace quor;

TEST(SessionState, LogNamesAndEndLines) {
  struct Row {
    SessionState state;
    const char* logName;
    const char* endLogLine;  // null when absent
  };
  // Only Ended and Failed have an end line. Both use the same "session_end reason=" prefix, so the
  // line alone does not tell which of the two states was reached; logName does.
  const Row rows[] = {
      {{SessionState::Idle{}}, "idle", nullptr},
      {{SessionState::Preparing{}}, "preparing", nullptr},
      {{SessionState::Connecting{}}, "connecting", nullptr},
      {{SessionState::Live{}}, "live", nullptr},
      {{SessionState::Paused{PauseReason::sourceLost}}, "paused", nullptr},
      {{SessionState::Reconnecting{3}}, "reconnecting", nullptr},
      {{SessionState::Rotating{}}, "rotating", nullptr},
      {{SessionState::Stopping{}}, "stopping", nullptr},
      {{SessionState::Ended{EndReason::continuedElsewhere}},
       "ended",
       "session_end reason=continuedElsewhere"},
      {{SessionState::Ended{EndReason::signedOut}}, "ended", "session_end reason=signedOut"},
      {{SessionState::Failed{SessionFailure::rateLimited}},
       "failed",
       "session_end reason=rateLimited"},
      {{SessionState::Failed{SessionFailure::emailNotVerified}},
       "failed",
       "session_end reason=emailNotVerified"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.state.logName(), QString::fromUtf8(row.logName));
    // The null pointer in a row stands for an empty optional, so it has to be tested before it is
    // turned into a QString.
    if (row.endLogLine) {
      EXPECT_EQ(row.state.endLogLine(), QString::fromUtf8(row.endLogLine)) << row.logName;
    } else {
      EXPECT_EQ(row.state.endLogLine(), std::nullopt) << row.logName;
    }
  }
}

TEST(SessionState, EveryTerminalReasonHasItsLine) {
  QStringList lines;
  // The cast relies on the reasons being numbered from 0 without gaps. A reason appended to the
  // enum is not reached until the bound is raised and its line is added to the list below.
  for (int i = 0; i < 4; ++i)
    lines << *SessionState{SessionState::Ended{static_cast<EndReason>(i)}}.endLogLine();
  for (int i = 0; i < 10; ++i) {
    lines << *SessionState{SessionState::Failed{static_cast<SessionFailure>(i)}}.endLogLine();
  }
  const QStringList expected{
      u"session_end reason=user"_qs,
      u"session_end reason=continuedElsewhere"_qs,
      u"session_end reason=idleTimeout"_qs,
      u"session_end reason=signedOut"_qs,
      u"session_end reason=permission"_qs,
      u"session_end reason=captureFailed"_qs,
      u"session_end reason=configuration"_qs,
      u"session_end reason=network"_qs,
      u"session_end reason=serverBusy"_qs,
      u"session_end reason=badRequest"_qs,
      u"session_end reason=serviceUnavailable"_qs,
      u"session_end reason=rateLimited"_qs,
      u"session_end reason=notSignedIn"_qs,
      u"session_end reason=emailNotVerified"_qs,
  };
  // The 4 end reasons and 10 failures give 14 lines. Comparing the whole list also fixes the
  // enumerator order, so inserting a value in the middle fails here.
  EXPECT_EQ(lines, expected);
}

TEST(SessionState, PayloadsTakePartInEquality) {
  EXPECT_NE(SessionState{SessionState::Reconnecting{1}},
            SessionState{SessionState::Reconnecting{2}});
  EXPECT_NE(SessionState{SessionState::Paused{PauseReason::user}},
            SessionState{SessionState::Paused{PauseReason::interruption}});
  // A default-constructed state is Idle, so a new session needs no explicit first state.
  EXPECT_EQ(SessionState{}, SessionState{SessionState::Idle{}});
  EXPECT_TRUE(SessionState{SessionState::Live{}}.is<SessionState::Live>());
}

TEST(TranslationMode, InferredFromThePair) {
  struct Row {
    LanguagePair pair;
    TranslationMode mode;
  };
  // A conversation needs a specific source whose code differs from the target. An automatic source
  // gives subtitles whatever the target is, even an empty one, and en to en gives subtitles
  // because there is no second language.
  const Row rows[] = {
      {{SourceLanguage::automatic(), LanguageCode("de")}, TranslationMode::subtitles},
      {{SourceLanguage::automatic(), LanguageCode("")}, TranslationMode::subtitles},
      {{SourceLanguage::specific(LanguageCode("en")), LanguageCode("en")},
       TranslationMode::subtitles},
      {{SourceLanguage::specific(LanguageCode("en")), LanguageCode("de")},
       TranslationMode::conversation},
      // Stored codes compare exactly, without normalising again.
      {{SourceLanguage::specific(LanguageCode::fromRaw(u"EN"_qs)), LanguageCode("en")},
       TranslationMode::conversation},
  };
  for (const auto& row : rows) {
    // The pair is printed as JSON on failure, since the rows have no names.
    EXPECT_EQ(inferredTranslationMode(row.pair), row.mode)
        << json::dump(row.pair.toJson()).toStdString();
  }
}

TEST(TranslationMode, RawValuesAndJson) {
  EXPECT_EQ(fromString<TranslationMode>(u"subtitles"), TranslationMode::subtitles);
  EXPECT_EQ(fromString<TranslationMode>(u"Subtitles"), std::nullopt);
  EXPECT_EQ(translationModeFromJson(Json("subtitles")), TranslationMode::subtitles);
  EXPECT_EQ(json::dump(toJson(TranslationMode::conversation)), R"("conversation")");
  auto bad = translationModeFromJson(Json("Conversation"));
  ASSERT_FALSE(bad);
  // A string that is no known name counts as corrupted data; the object below has the wrong type
  // and is only required to fail.
  EXPECT_EQ(bad.error().kind, DecodeError::Kind::dataCorrupted);
  EXPECT_FALSE(translationModeFromJson(Json::object()));
}

TEST(SessionEnums, CaseNamesReadBackExactly) {
  // Covers the values 0 to 7 by writing each name and reading it back.
  for (int i = 0; i < 8; ++i) {
    const auto reason = static_cast<CloseReason>(i);
    EXPECT_EQ(fromString<CloseReason>(toString(reason)), reason);
  }
  // The round trip alone would also pass with misspelt but consistent names, so one spelling is
  // checked literally.
  EXPECT_EQ(toString(CloseReason::streamMaxDuration), u"streamMaxDuration"_qs);
  EXPECT_EQ(fromString<ControlMessage>(u"finalize"), ControlMessage::finalize);
  EXPECT_EQ(fromString<PauseReason>(u"sourceLost"), PauseReason::sourceLost);
  // Reading is case-sensitive: "idletimeout" is not accepted for idleTimeout.
  EXPECT_EQ(fromString<EndReason>(u"idletimeout"), std::nullopt);
  EXPECT_EQ(fromString<SessionFailure>(u"serviceUnavailable"), SessionFailure::serviceUnavailable);
}

TEST(CredentialAndChannelErrors, CompareByCaseAndPayload) {
  EXPECT_NE(CredentialError::server(u"A"_qs), CredentialError::server(u"B"_qs));
  EXPECT_NE(CredentialError::network(), CredentialError::notSignedIn());
  // The payload appears in parentheses after the case name; cases without one, such as
  // rateLimited, print the name alone.
  EXPECT_EQ(toString(CredentialError::server(CredentialError::kDecoding.toString())),
            u"server(DECODING)"_qs);
  EXPECT_EQ(toString(CredentialError::rateLimited()), u"rateLimited"_qs);
  EXPECT_NE(ChannelError::connectFailed(CloseReason::network),
            ChannelError::connectFailed(CloseReason::badRequest));
  EXPECT_EQ(toString(ChannelError::connectFailed(CloseReason::serverBusy)),
            u"connectFailed(serverBusy)"_qs);
  // Closing with the reason finished and the Finished event are different cases, so a consumer has
  // to handle both.
  EXPECT_NE(ChannelEvent{ChannelEvent::Closed{CloseReason::finished}},
            ChannelEvent{ChannelEvent::Finished{}});
}

TEST(SessionRequest, ContextTakesPartInEqualityAndWithContextKeepsTheRest) {
  const LanguagePair pair{SourceLanguage::specific(LanguageCode("en")), LanguageCode("de")};
  SonioxContext context;
  context.text = u"A board meeting"_qs;

  const SessionRequest bare(pair, TranslationMode::conversation);
  const SessionRequest withText(pair, TranslationMode::conversation, context);
  // Same pair and mode, so the context alone makes these unequal.
  EXPECT_NE(bare, withText);
  EXPECT_EQ(withText.withContext(context), withText);
  // Passing nullopt clears the context, which also shows that a request built without one stores
  // nullopt.
  EXPECT_EQ(withText.withContext(std::nullopt), bare);

  // The request it is called on is const, so the context ends up in a new request and bare keeps
  // its own value.
  const auto replaced = bare.withContext(context);
  EXPECT_EQ(replaced.pair(), pair);
  EXPECT_EQ(replaced.mode(), TranslationMode::conversation);
  EXPECT_EQ(replaced.context(), context);
}

namespace {

// Just enough of a connection to be handed out: each send completes with a default result and
// close does nothing.
class IdleConnection : public ChannelConnection {
 public:
  AsyncStream<ChannelEvent>& events() override { return stream_; }
  QCoro::Task<ChannelSendResult> sendAudio(QByteArray) override { co_return ChannelSendResult{}; }
  QCoro::Task<ChannelSendResult> sendControl(ControlMessage) override {
    co_return ChannelSendResult{};
  }
  QCoro::Task<ChannelSendResult> endAudio() override { co_return ChannelSendResult{}; }
  void close() override {}

 private:
  // Only the stream half of the pair is kept, so this class has no means of yielding an event.
  AsyncStream<ChannelEvent> stream_ = AsyncStream<ChannelEvent>::make().first;
};

class OneShotChannel : public TranslationChannel {
 public:
  // Both parameters are taken by value, so the coroutine frame holds its own copies if the call
  // suspends.
  QCoro::Task<std::expected<OpenedConnection, ChannelError>> connect(SessionRequest,
                                                                     SessionCredential) override {
    // The flag is read when connect runs, so a test can switch the outcome between two calls on
    // one channel.
    if (refuse) co_return std::unexpected(ChannelError::connectFailed(CloseReason::serverBusy));
    co_return OpenedConnection{std::make_shared<IdleConnection>()};
  }
  bool refuse = false;
};

// The channel is taken by reference and must outlive the coroutine; waitFor in the test ensures
// that by blocking until the result is there.
QCoro::Task<bool> opens(TranslationChannel& channel) {
  const SessionRequest request(LanguagePair{SourceLanguage::automatic(), LanguageCode("vi")},
                               TranslationMode::subtitles, std::nullopt);
  const SessionCredential credential{QUrl("wss://speech.test/stream"), "ticket", std::nullopt};
  auto opened = co_await channel.connect(request, credential);
  // The order matters: connection may be read only once the result is known to hold a value.
  co_return opened.has_value() && opened->connection != nullptr;
}

}  // namespace

// The channel's result must be awaitable from a coroutine (the engine does exactly this).
TEST(TranslationChannel, ConnectIsAwaitable) {
  OneShotChannel channel;
  EXPECT_TRUE(QCoro::waitFor(opens(channel)));
  channel.refuse = true;
  EXPECT_FALSE(QCoro::waitFor(opens(channel)));
}
