#include "QuorRealtime/channel/soniox_channel.h"
#include "QuorRealtime/transport/websocket_connection.h"
#include "api/device/device_identity_store.h"
#include "api/endpoints/account_endpoints.h"
#include "api/endpoints/context_endpoints.h"
#include "api/session/start_session.h"
#include "core/async/task.h"
#include "core/context/preset_catalog.h"
#include "tests/support/event_loop.h"
#include "tools/quor-local-stack/backend_stand_in.h"
#include "tools/quor-local-stack/recorded_conversation.h"
#include "tools/quor-local-stack/speech_stand_in.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace quor {
namespace {

using namespace std::chrono_literals;
using stack::RecordedConversation;
using testing::pumpUntil;

template <typename T>
T await(QCoro::Task<T>&& task) {
  return QCoro::waitFor(std::move(task));
}

RecordedConversation bundledConversation() {
  QFile file(QStringLiteral(":/quor/replay/preview_session.jsonl"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  auto parsed = RecordedConversation::parse(
      std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  EXPECT_TRUE(parsed) << parsed.error();
  return std::move(*parsed);
}

// Final and pending texts of frame texts, in order.
std::string texts(const std::vector<std::string>& frames, bool finalOnly) {
  std::string out;
  for (const auto& frame : frames) {
    const auto parsed = nlohmann::json::parse(frame);
    for (const auto& token : parsed["tokens"]) {
      if (!finalOnly || token.value("is_final", false)) out += token.value("text", "");
    }
  }
  return out;
}

TEST(RecordedConversation, GivesFramesAsTheAudioReachesThemAndStartsAgainShifted) {
  RecordedConversation conversation = bundledConversation();
  ASSERT_EQ(conversation.passMs(), 25000);
  const auto first = conversation.advance(1000);
  EXPECT_EQ(first.size(), 3u);  // the empty first frame and the two up to "morning"
  EXPECT_TRUE(conversation.advance(1000).empty());
  EXPECT_EQ(texts(conversation.advance(2500), true).substr(0, 36),
            "Good morning, thanks for joining the");

  // A whole pass later, the recording plays again with its times shifted.
  const auto rest = conversation.advance(25000 + 600);
  ASSERT_FALSE(rest.empty());
  const auto last = nlohmann::json::parse(rest.back())["tokens"];
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(last[0]["text"], "Good");
  EXPECT_EQ(last[0]["start_ms"], 25000 + 320);
}

TEST(RecordedConversation, FinalizeMakesPendingTokensFinalOnce) {
  RecordedConversation conversation = bundledConversation();
  conversation.advance(1380);  // "Good morning, thanks" pending
  const auto finalized = conversation.finalize();
  EXPECT_EQ(texts(finalized, true), "Good morning, thanks<fin>");
  // The recording's later copies of those tokens are left out.
  EXPECT_EQ(texts(conversation.advance(2420), false).find("Good"), std::string::npos);
  EXPECT_EQ(texts(conversation.advance(2420), false), "");
  const auto finished = conversation.finish();
  EXPECT_TRUE(nlohmann::json::parse(finished.back()).value("finished", false));
}

TEST(RecordedConversation, RefusesWhatIsNoRecording) {
  EXPECT_FALSE(RecordedConversation::parse(""));
  EXPECT_FALSE(RecordedConversation::parse("{\"tokens\":[]}\nnot json\n"));
  EXPECT_FALSE(RecordedConversation::parse("{\"tokens\":[],\"finished\":true}\n"));
}

// An identity that signs every call in with the device token the stand-in handed out.
AuthHeaders signedIn(std::shared_ptr<QString> device) {
  return AuthHeaders{[](bool) -> QCoro::Task<BearerResult> {
                       co_return std::optional<QString>{QStringLiteral("demo-token")};
                     },
                     [device]() -> QCoro::Task<std::optional<QString>> {
                       std::optional<QString> token = *device;
                       co_return token;
                     }};
}

struct Backend {
  Backend() : backend(tickets) {}
  APIClient client(AuthHeaders headers) const {
    return APIClient(backend.baseURL(),
                     APIClient::urlSessionTransport(std::make_shared<HttpSession>()),
                     std::move(headers));
  }

  std::shared_ptr<stack::TicketBook> tickets = std::make_shared<stack::TicketBook>();
  stack::BackendStandIn backend;
};

TEST(BackendStandIn, ASignedInDeviceStartsASessionWithATicketForOneStream) {
  Backend b;
  ASSERT_TRUE(b.backend.isListening());
  auto device = std::make_shared<QString>();
  const APIClient api = b.client(signedIn(device));

  const auto registered = await(api.send(RegisterDevice("UTC", "0.1.0", "macos")));
  ASSERT_TRUE(registered) << toString(registered.error()).toStdString();
  *device = registered->deviceToken;

  const auto config = await(api.send(GetAppConfig()));
  ASSERT_TRUE(config);
  EXPECT_FALSE(config->killSwitch.enabled);
  EXPECT_TRUE(config->languages.contains(LanguageCode("vi")));
  EXPECT_TRUE(await(api.send(GetMe("UTC"))));

  const auto started = await(api.send(StartSession("UTC", LanguageCode("en"), LanguageCode("vi"))));
  ASSERT_TRUE(started) << toString(started.error()).toStdString();
  EXPECT_TRUE(ProxyCredentialProvider::serverSessionId(started->sessionId));
  EXPECT_TRUE(b.tickets->redeem(started->wsTicket.toStdString()));
  EXPECT_FALSE(b.tickets->redeem(started->wsTicket.toStdString()));

  const auto context = await(api.send(GenerateContext(
      "We talk to Acme about the Hanoi shipment.", LanguageCode("vi"), LanguageCode("en"), "UTC")));
  ASSERT_TRUE(context);
  EXPECT_EQ(context->context.terms, (QStringList{"Acme", "Hanoi"}));

  const auto catalog = await(listContextPresets(api, std::nullopt));
  ASSERT_TRUE(catalog);
  const auto* body = std::get_if<ContextPresetsAnswer::Catalog>(&catalog->value);
  ASSERT_TRUE(body);
  const auto decoded = PresetCatalog::decode(body->data);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->presets.size(), 3);
  EXPECT_EQ(await(listContextPresets(api, decoded->version)), ContextPresetsAnswer::notModified());
}

TEST(BackendStandIn, RefusesCallsWithoutIdentityOrWithAForeignDevice) {
  Backend b;
  const auto anonymous = await(
      b.client(AuthHeaders::none()).send(StartSession("UTC", std::nullopt, LanguageCode("vi"))));
  ASSERT_FALSE(anonymous);
  EXPECT_TRUE(anonymous.error().as<APIError::Unauthorized>());

  const auto foreign = await(b.client(signedIn(std::make_shared<QString>("someone-else")))
                                 .send(StartSession("UTC", std::nullopt, LanguageCode("vi"))));
  ASSERT_FALSE(foreign);
  const auto* server = foreign.error().as<APIError::Server>();
  ASSERT_TRUE(server);
  EXPECT_EQ(server->status, 403);
  EXPECT_EQ(server->code, "INVALID_DEVICE");
}

TEST(BackendStandIn, SwitchesBlockTheApplicationOrMarkTheAccountForDeletion) {
  Backend b;
  auto device = std::make_shared<QString>();
  const APIClient api = b.client(signedIn(device));
  const auto registered = await(api.send(RegisterDevice("UTC", "0.1.0", "macos")));
  ASSERT_TRUE(registered);
  *device = registered->deviceToken;

  b.backend.setSwitches({QStringLiteral("Down for maintenance"), QStringLiteral("99.0"), true});
  const auto config = await(api.send(GetAppConfig()));
  ASSERT_TRUE(config);
  EXPECT_TRUE(config->killSwitch.enabled);
  EXPECT_EQ(config->killSwitch.message, QStringLiteral("Down for maintenance"));
  EXPECT_TRUE(config->requiresUpdate(QStringLiteral("macos"), QStringLiteral("1.0.0")));
  for (const auto& refused :
       {await(api.send(GetMe("UTC"))).error(),
        await(api.send(StartSession("UTC", std::nullopt, LanguageCode("vi")))).error()}) {
    const auto* deletion = refused.as<APIError::AccountDeletion>();
    ASSERT_TRUE(deletion) << toString(refused).toStdString();
    EXPECT_EQ(deletion->code, AccountDeletionCode::pending);
    EXPECT_TRUE(deletion->deletionScheduledAt && !deletion->deletionScheduledAt->isEmpty());
  }

  // A kill switch without a message, and the switches off again.
  b.backend.setSwitches({QString(), {}, false});
  const auto bare = await(api.send(GetAppConfig()));
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->killSwitch.enabled);
  EXPECT_EQ(bare->killSwitch.message, std::nullopt);
  b.backend.setSwitches({});
  const auto healthy = await(api.send(GetAppConfig()));
  ASSERT_TRUE(healthy);
  EXPECT_FALSE(healthy->killSwitch.enabled);
  EXPECT_FALSE(healthy->requiresUpdate(QStringLiteral("macos"), QStringLiteral("1.0.0")));
  EXPECT_TRUE(await(api.send(GetMe("UTC"))));
}

// The speech stand-in's answers to what a client may send first.
TEST(SpeechSession, RefusesABadStartMessageOrTicket) {
  auto tickets = std::make_shared<stack::TicketBook>();
  const auto good = [&] {
    return nlohmann::json{{"api_key", tickets->issue("s").value},
                          {"audio_format", "pcm_s16le"},
                          {"sample_rate", 16000},
                          {"num_channels", 1},
                          {"model", "stt-rt-v6"},
                          {"translation", {{"type", "one_way"}, {"target_language", "vi"}}}};
  };
  struct Case {
    const char* name;
    test::ReceivedMessage first;
    std::optional<int> errorCode;  // an error frame, then a normal close
    std::optional<int> closeCode;  // the close without an error frame
  };
  const auto with = [&](const char* key, nlohmann::json value) {
    auto start = good();
    start[key] = std::move(value);
    return test::ReceivedMessage{false, start.dump()};
  };
  const std::vector<Case> cases{
      {"audio first", {true, "\x01\x02"}, 400, {}},
      {"not json", {false, "hello"}, 400, {}},
      {"no ticket", with("api_key", nullptr), {}, 4000},
      {"unknown ticket", with("api_key", "ticket-made-up"), {}, 4000},
      {"wrong audio format", with("audio_format", "opus"), 400, {}},
      {"no sample rate", with("sample_rate", "16k"), 400, {}},
      {"no model", with("model", ""), 400, {}},
      {"bad translation", with("translation", {{"type", "both"}}), 400, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stack::SpeechSession session(tickets, bundledConversation());
    const auto steps = session(c.first);
    ASSERT_FALSE(steps.empty());
    const auto* close = std::get_if<test::step::Close>(&steps.back());
    ASSERT_TRUE(close);
    if (c.errorCode) {
      ASSERT_EQ(steps.size(), 2u);
      const auto* frame = std::get_if<test::step::SendText>(&steps.front());
      ASSERT_TRUE(frame);
      EXPECT_EQ(nlohmann::json::parse(frame->text)["error_code"], *c.errorCode);
    } else {
      EXPECT_EQ(steps.size(), 1u);
      EXPECT_EQ(close->code, *c.closeCode);
    }
    // Nothing more comes for a refused stream, audio or not.
    EXPECT_TRUE(session({true, std::string(3200, '\0')}).empty());
  }

  // A ticket opens one stream only.
  const std::string start = good().dump();
  stack::SpeechSession first(tickets, bundledConversation());
  EXPECT_TRUE(first({false, start}).empty());
  stack::SpeechSession second(tickets, bundledConversation());
  const auto again = second({false, start});
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(std::get<test::step::Close>(again[0]).code, stack::kInvalidTicketClose);
}

// The application's own channel against the speech stand-in.
struct Stream {
  Stream()
      : speech(tickets, bundledConversation()),
        channel(std::make_shared<SonioxChannel>(nullptr, beastWebSocketFactory())) {}

  std::expected<OpenedConnection, ChannelError> open(const std::string& ticket) {
    const SessionRequest request(LanguagePair{SourceLanguage::specific("en"), LanguageCode("vi")},
                                 TranslationMode::conversation);
    const SessionCredential credential{QUrl(QString::fromStdString(speech.url())),
                                       QString::fromStdString(ticket), QStringLiteral("local-1")};
    return await(channel->connect(request, credential));
  }

  std::shared_ptr<stack::TicketBook> tickets = std::make_shared<stack::TicketBook>();
  stack::SpeechStandIn speech;
  std::shared_ptr<SonioxChannel> channel;
};

struct Collected {
  std::vector<ChannelEvent> events;
  bool ended = false;

  QString text() const {
    QString out;
    for (const auto& event : events) {
      if (const auto* tokens = std::get_if<ChannelEvent::Tokens>(&event.value)) {
        for (const auto& token : tokens->tokens) {
          if (token.isFinal) out += token.text;
        }
      }
    }
    return out;
  }
  std::size_t tokenEvents() const {
    return static_cast<std::size_t>(std::ranges::count_if(events, [](const ChannelEvent& e) {
      return std::holds_alternative<ChannelEvent::Tokens>(e.value);
    }));
  }
};

QCoro::Task<void> collect(std::shared_ptr<ChannelConnection> connection,
                          std::shared_ptr<Collected> out) {
  while (auto event = co_await connection->events().next()) out->events.push_back(*event);
  out->ended = true;
}

// 100 ms chunks of 16 kHz mono silence.
void sendAudio(ChannelConnection& connection, int chunks) {
  for (int i = 0; i < chunks; ++i) {
    ASSERT_TRUE(await(connection.sendAudio(QByteArray(3200, '\0'))));
  }
}

TEST(SpeechStandIn, RefusesAStreamWhoseTicketWasNotIssued) {
  Stream s;
  auto opened = s.open("ticket-made-up");
  ASSERT_TRUE(opened);  // the refusal comes after the start message
  auto out = std::make_shared<Collected>();
  collect(opened->connection, out);
  ASSERT_TRUE(pumpUntil([&] { return out->ended; }));
  ASSERT_FALSE(out->events.empty());
  EXPECT_EQ(out->events.back(), ChannelEvent{ChannelEvent::Closed{CloseReason::invalidCredential}});
}

TEST(SpeechStandIn, TextGrowsWhileAudioFlowsAndStopsWhenItStops) {
  Stream s;
  auto opened = s.open(s.tickets->issue("local-1").value);
  ASSERT_TRUE(opened);
  auto connection = opened->connection;
  auto out = std::make_shared<Collected>();
  collect(connection, out);

  // No audio, no text.
  QTest::qWait(300);
  EXPECT_EQ(out->tokenEvents(), 0u);

  // The awaited translation closes the last frame due by 2.5 s of audio: once it is here the
  // stand-in has answered every chunk sent, and a quiet spell shows that nothing more comes.
  {
    RecordedConversation recording = bundledConversation();
    const auto due = recording.advance(2500);
    ASSERT_FALSE(due.empty());
    ASSERT_NE(texts({due.back()}, true).find("tham gia cuộc gọi."), std::string::npos);
  }
  sendAudio(*connection, 25);  // 2.5 s: the first sentence and its translation
  ASSERT_TRUE(pumpUntil([&] { return out->text().contains(u"tham gia cuộc gọi."); }));
  const std::size_t heard = out->tokenEvents();
  QTest::qWait(400);
  EXPECT_EQ(out->tokenEvents(), heard);
  EXPECT_FALSE(out->text().contains(u"Shall we"));

  sendAudio(*connection, 30);  // to 5.5 s
  ASSERT_TRUE(pumpUntil([&] { return out->text().contains(u"Shall we go over the delivery"); }));

  // The end of audio finalizes and finishes the stream.
  ASSERT_TRUE(await(connection->endAudio()));
  ASSERT_TRUE(pumpUntil([&] { return out->ended; }));
  ASSERT_GE(out->events.size(), 2u);
  EXPECT_EQ(out->events[out->events.size() - 2], ChannelEvent{ChannelEvent::Finished{}});
  EXPECT_EQ(out->events.back(), ChannelEvent{ChannelEvent::Closed{CloseReason::finished}});
  EXPECT_TRUE(out->text().contains(u"schedule"));
}

}  // namespace
}  // namespace quor
