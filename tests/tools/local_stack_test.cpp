#include "QuorRealtime/channel/soniox_channel.h"
#include "QuorRealtime/transport/websocket_connection.h"
#include "api/device/device_identity_store.h"
#include "api/endpoints/account_endpoints.h"
#include "api/endpoints/ai_image.h"
#include "api/endpoints/ai_report.h"
#include "api/endpoints/broadcasting_auth.h"
#include "api/endpoints/context_endpoints.h"
#include "api/endpoints/conversation.h"
#include "api/endpoints/fast_action_library.h"
#include "api/session/start_session.h"
#include "api/share/share_endpoints.h"
#include "core/assistant/assistant_prompts.h"
#include "core/async/task.h"
#include "core/context/preset_catalog.h"
#include "stream/reverb_assistant_stream.h"
#include "tests/stream/stream_test_support.h"
#include "tests/support/event_loop.h"
#include "tools/loopback-servers/pusher_test_server.h"
#include "tools/quor-local-stack/assistant_stand_in.h"
#include "tools/quor-local-stack/backend_stand_in.h"
#include "tools/quor-local-stack/recorded_conversation.h"
#include "tools/quor-local-stack/speech_stand_in.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTest>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace quor {
namespace {

using namespace std::chrono_literals;
using stack::RecordedConversation;
using testing::pumpUntil;

// Turns a coroutine into a plain call: QCoro::waitFor runs a nested event loop until the task
// ends, so Qt objects on this thread keep handling their events meanwhile. It has no time limit of
// its own; a task that never ends holds the test here.
template <typename T>
T await(QCoro::Task<T>&& task) {
  return QCoro::waitFor(std::move(task));
}

// Gives a new copy at the start of the recording on each call, so one test's position never moves
// another's. The checks are EXPECT because GoogleTest's ASSERT macros return without a value and
// cannot stand in a function that returns one.
RecordedConversation bundledConversation() {
  QFile file(QStringLiteral(":/quor/replay/preview_session.jsonl"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  auto parsed = RecordedConversation::parse(
      std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  // What is streamed after the check is evaluated only when the check fails, so error() is not
  // asked of a recording that parsed.
  EXPECT_TRUE(parsed) << parsed.error();
  return std::move(*parsed);
}

// Final and pending texts of frame texts, in order.
std::string texts(const std::vector<std::string>& frames, bool finalOnly) {
  std::string out;
  for (const auto& frame : frames) {
    // A frame has to be JSON with a "tokens" array: parse throws on other text, and the lookup in
    // a const object has no fallback for a missing key.
    const auto parsed = nlohmann::json::parse(frame);
    for (const auto& token : parsed["tokens"]) {
      // A token without "is_final" counts as pending. With finalOnly false, pending and final
      // copies of the same word are both added, so that mode suits a search for a word or a check
      // for nothing at all, not a comparison with a whole sentence.
      if (!finalOnly || token.value("is_final", false)) out += token.value("text", "");
    }
  }
  return out;
}

TEST(RecordedConversation, GivesFramesAsTheAudioReachesThemAndStartsAgainShifted) {
  // advance() takes the position the audio has reached, counted from the start of the stream, not
  // the length added since the last call. So 1000, 1000 and 2500 below mean at 1 s, still at 1 s,
  // and at 2.5 s.
  RecordedConversation conversation = bundledConversation();
  ASSERT_EQ(conversation.passMs(), 26000);
  const auto first = conversation.advance(1000);
  EXPECT_EQ(first.size(), 3u);  // the empty first frame and the two up to "morning"
  // The position has not moved, and a frame is given out once, so nothing is due.
  EXPECT_TRUE(conversation.advance(1000).empty());
  // The first 36 characters end with "the"; cutting there keeps the check off whatever else is
  // final by 2.5 s.
  EXPECT_EQ(texts(conversation.advance(2500), true).substr(0, 36),
            "Good morning, thanks for joining the");

  // A whole pass later, the recording plays again with its times shifted.
  const auto rest = conversation.advance(26000 + 600);
  // Position 26,600 is 600 ms into the second pass of a 26,000 ms recording. That is enough for
  // the first word, which starts at 320 ms in the recording and so has to be stamped 26,000 + 320
  // = 26,320 now.
  ASSERT_FALSE(rest.empty());
  const auto last = nlohmann::json::parse(rest.back())["tokens"];
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(last[0]["text"], "Good");
  EXPECT_EQ(last[0]["start_ms"], 26000 + 320);
}

TEST(RecordedConversation, FinalizeMakesPendingTokensFinalOnce) {
  RecordedConversation conversation = bundledConversation();
  conversation.advance(1380);  // "Good morning, thanks" pending
  const auto finalized = conversation.finalize();
  // The comparison is exact: the words pending at 1380 ms come out final once, followed by the
  // "<fin>" marker, itself a final token.
  EXPECT_EQ(texts(finalized, true), "Good morning, thanks<fin>");
  // The recording's later copies of those tokens are left out.
  EXPECT_EQ(texts(conversation.advance(2420), false).find("Good"), std::string::npos);
  // Position 2420 was reached by the call above, so even with pending tokens counted there is
  // nothing left to give.
  EXPECT_EQ(texts(conversation.advance(2420), false), "");
  const auto finished = conversation.finish();
  EXPECT_TRUE(nlohmann::json::parse(finished.back()).value("finished", false));
}

TEST(RecordedConversation, RefusesWhatIsNoRecording) {
  // Three kinds of refusal: no lines at all, a good line followed by one that is not JSON, and a
  // line that is valid JSON with the expected keys but still makes no recording. The last shows
  // that parsing checks more than the syntax.
  EXPECT_FALSE(RecordedConversation::parse(""));
  EXPECT_FALSE(RecordedConversation::parse("{\"tokens\":[]}\nnot json\n"));
  EXPECT_FALSE(RecordedConversation::parse("{\"tokens\":[],\"finished\":true}\n"));
}

// An unsigned identity token, as the identity emulator gives them, of the user "demo-uid".
QString identityToken() {
  // The parts of a JWT are base64url without padding; ordinary base64 could put "+", "/" or "="
  // into the header value.
  const auto part = [](const char* json) {
    return QByteArray(json).toBase64(QByteArray::Base64UrlEncoding |
                                     QByteArray::OmitTrailingEquals);
  };
  // The closing dot keeps the three-part form header.payload.signature with an empty signature.
  return QString::fromLatin1(part(R"({"alg":"none","typ":"JWT"})") + '.' +
                             part(R"({"user_id":"demo-uid","sub":"demo-uid"})") + '.');
}

// An identity that signs every call in with the device token the stand-in handed out.
AuthHeaders signedIn(std::shared_ptr<QString> device) {
  // The shared pointer is captured, not the string, so the token is looked up on each call. A
  // client can therefore be made before its device is registered: once the test writes the token
  // into the pointer, the same client sends it.
  return AuthHeaders{
      [](bool) -> QCoro::Task<BearerResult> { co_return std::optional<QString>{identityToken()}; },
      [device]() -> QCoro::Task<std::optional<QString>> {
        // Until a device is registered this is an empty string inside an engaged optional, not
        // nullopt.
        std::optional<QString> token = *device;
        co_return token;
      }};
}

struct Backend {
  Backend() : backend(tickets) {}
  // Each client gets an HTTP session of its own, so two clients of one backend, such as one signed
  // in and one not, share no connection state through it.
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

  // Registration is the one call here made with an empty device token. The line after the check
  // stores the token it returns, and without that StartSession would be refused as from an unknown
  // device.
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
  // The session id has to be one that the credential provider recognises as given by a server, or
  // the application would not take it for one.
  EXPECT_TRUE(ProxyCredentialProvider::serverSessionId(started->sessionId));
  // The first redeem succeeds and uses the ticket up, so the second has to fail: one ticket opens
  // one stream.
  EXPECT_TRUE(b.tickets->redeem(started->wsTicket.toStdString()));
  EXPECT_FALSE(b.tickets->redeem(started->wsTicket.toStdString()));

  const auto context = await(api.send(GenerateContext(
      "We talk to Acme about the Hanoi shipment.", LanguageCode("vi"), LanguageCode("en"), "UTC")));
  ASSERT_TRUE(context);
  // The terms are the names found in the free text, in their order there. The sentence's first
  // word, "We", has a capital too and is not among them.
  EXPECT_EQ(context->context.terms, (QStringList{"Acme", "Hanoi"}));

  const auto catalog = await(listContextPresets(api, std::nullopt));
  ASSERT_TRUE(catalog);
  const auto* body = std::get_if<ContextPresetsAnswer::Catalog>(&catalog->value);
  ASSERT_TRUE(body);
  const auto decoded = PresetCatalog::decode(body->data);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->presets.size(), 3);
  // Asking again with the version just received has to give "not modified" instead of the
  // catalogue, the answer that lets a client keep the copy it has.
  EXPECT_EQ(await(listContextPresets(api, decoded->version)), ContextPresetsAnswer::notModified());
}

TEST(BackendStandIn, RefusesCallsWithoutIdentityOrWithAForeignDevice) {
  Backend b;
  // Without any identity the call ends as Unauthorized. The second call below has a good identity
  // and a device token that was never handed out, and gets a 403 with its own code, so the
  // application can tell signing in again from registering again.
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

  // The three switches are the kill switch's message, the least version allowed and a pending
  // account deletion. Version 1.0.0 is below 99.0, so requiresUpdate() holds below.
  b.backend.setSwitches({QStringLiteral("Down for maintenance"), QStringLiteral("99.0"), true});
  // The configuration has to be answered even with every switch on, since it is what tells the
  // application that it is blocked and why.
  const auto config = await(api.send(GetAppConfig()));
  ASSERT_TRUE(config);
  EXPECT_TRUE(config->killSwitch.enabled);
  EXPECT_EQ(config->killSwitch.message, QStringLiteral("Down for maintenance"));
  EXPECT_TRUE(config->requiresUpdate(QStringLiteral("macos"), QStringLiteral("1.0.0")));
  // The blocked screen's update button leads to a page once the update feed offers a version.
  EXPECT_EQ(config->secureUpdateURL(QStringLiteral("macos")), std::nullopt);
  ASSERT_TRUE(b.backend.setUpdateFeed(QStringLiteral("99.1.0"), QByteArray(32, '\x07')));
  // The earlier config is a snapshot, so it has to be fetched again to see the link that the
  // update feed adds.
  const auto offering = await(api.send(GetAppConfig()));
  ASSERT_TRUE(offering);
  EXPECT_EQ(offering->secureUpdateURL(QStringLiteral("macos")),
            QUrl(QStringLiteral("https://downloads.example.org/quortranslate/99.1.0")));
  // Both calls are made and their errors copied into the list before the loop body runs, so both
  // meet the same switches.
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
  // An engaged optional with an empty string turns the kill switch on without a message, and the
  // client reads that as nullopt rather than as an empty text. The default value used further down
  // has no string at all and leaves the switch off.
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

// The endpoint types the API module declares, read from its headers, so that a new endpoint
// cannot be left out of the table below.
std::set<std::string> declaredEndpoints() {
  // Matches the form "struct GetMe : Endpoint {", with or without "public", and captures "GetMe".
  // A declaration in another form, such as a class, one marked final or one with a second base, is
  // not found, and its endpoint would then not be missed in the table.
  static const std::regex declaration(R"(struct\s+(\w+)\s*:\s*(?:public\s+)?Endpoint\s*\{)");
  std::set<std::string> out;
  // The headers are read when the test runs, so the source folder compiled in here must still
  // exist then; the iterator throws when it does not.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(QUOR_API_SOURCE_DIR)) {
    if (entry.path().extension() != ".h") continue;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The iterators point into the file's text, which is why it is a named string that outlives
    // the loop and not a temporary.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), declaration);
         it != std::sregex_iterator(); ++it) {
      out.insert((*it)[1].str());
    }
  }
  return out;
}

// One call of the API module against the stand-in: the status of its answer, and what the
// module's own reading of that answer refused (empty: it took it).
struct Exchange {
  // Stays 0 when no HTTP answer came at all, which the check for at least 200 then reports.
  int status = 0;
  std::string refused;
};

std::string text(const APIError& error) { return toString(error).toStdString(); }

// The endpoint sent raw, then read by `read` (by default the module's typed call).
template <EndpointType E>
Exchange exchange(const APIClient& api, const E& endpoint,
                  std::function<std::string()> read = nullptr) {
  // The endpoint is sent once for its bare status and a second time through the typed reading, so
  // a call that changes something does so twice: StartSession here opens two sessions. An endpoint
  // added to the table has to bear being repeated.
  const auto raw = await(api.sendReturningErrors(endpoint));
  if (!raw) return {0, text(raw.error())};
  Exchange out{raw->status, {}};
  if (read) {
    // A reading of its own replaces the typed send for endpoints that the application calls
    // through a wrapper function, so that the wrapper's view of the answer is what gets checked.
    out.refused = read();
  } else if (const auto typed = await(api.send(endpoint)); !typed) {
    out.refused = text(typed.error());
  }
  return out;
}

// A backend with a device already registered, for tests that start beyond that step. The members
// below are built in order, b, device, api, because the client needs the first two; the
// constructor body then registers through that client and fills device for its later calls.
struct SignedIn {
  SignedIn() {
    b.backend.setChannelSigner(
        [](const std::string& socket, const std::string& channel) { return socket + channel; });
    const auto registered = await(api.send(RegisterDevice("UTC", "0.1.0", "macos")));
    // A constructor cannot use ASSERT, which returns from the function, so a failed registration
    // is recorded and the token left empty. The calls that need a device then fail in the test
    // itself.
    EXPECT_TRUE(registered);
    if (registered) *device = registered->deviceToken;
  }
  QString session() {
    const auto started =
        await(api.send(StartSession("UTC", LanguageCode("en"), LanguageCode("vi"))));
    EXPECT_TRUE(started);
    return started ? started->sessionId : QString();
  }
  SharingCode share() {
    // A new session is started for each share, so two calls never share the same session.
    const auto shared = await(api.send(ShareSession(session(), std::nullopt)));
    EXPECT_TRUE(shared) << text(shared.error());
    const auto code = SharingCode::make(shared ? shared->sharingCode : QString());
    EXPECT_TRUE(code);
    // After a failure already recorded above, a well-formed code lets the test go on instead of
    // reading an empty optional. The fallback is built on every call, so it must itself be a code
    // that make() accepts.
    return code.value_or(*SharingCode::make(QStringLiteral("222222")));
  }

  Backend b;
  std::shared_ptr<QString> device = std::make_shared<QString>();
  APIClient api = b.client(signedIn(device));
};

TEST(BackendStandIn, AnswersEveryEndpointOfTheAPIModuleAsTheBackendWould) {
  SignedIn s;
  const auto conversation = [&] {
    ConversationRequestBody body;
    body.requestId = QStringLiteral("5C0FFEE0-1234-4ABC-8DEF-0123456789AB");
    body.model = QStringLiteral("standard");
    body.systemPrompt = QStringLiteral("Be brief.");
    body.userMessage = QStringLiteral("What did they say about the shipment?");
    body.timezone = QStringLiteral("UTC");
    return body;
  };
  const AIReportBody report{QStringLiteral("5c0ffee0-1234-4abc-8def-0123456789ab"),
                            QStringLiteral("standard"),
                            AIReportReason::incorrect,
                            std::nullopt,
                            QStringLiteral("Question"),
                            QStringLiteral("Answer"),
                            QStringLiteral("macos"),
                            QStringLiteral("0.1.0")};
  struct Row {
    std::string type;  // the endpoint's type in the API module
    // A function and not a result, so that the request goes out inside the row's trace below and a
    // failure names its endpoint.
    std::function<Exchange()> send;
  };
  // The rows run in this order against one backend, and the order matters. RequestAccountDeletion
  // leaves the account pending, in which state GetMe and StartSession are refused, so
  // CancelAccountDeletion has to follow it before a row that needs a working account. The first
  // string has to be the exact name of the struct, since it is compared with the names read from
  // the headers.
  const std::vector<Row> rows{
      {"GetAppConfig", [&] { return exchange(s.api, GetAppConfig()); }},
      {"RegisterDevice", [&] { return exchange(s.api, RegisterDevice("UTC", "0.1.0", "macos")); }},
      {"GetMe", [&] { return exchange(s.api, GetMe("UTC")); }},
      {"RequestAccountDeletion", [&] { return exchange(s.api, RequestAccountDeletion()); }},
      {"CancelAccountDeletion", [&] { return exchange(s.api, CancelAccountDeletion()); }},
      {"StartSession",
       [&] {
         return exchange(s.api, StartSession("UTC", LanguageCode("en"), LanguageCode("vi")));
       }},
      {"GenerateContext",
       [&] {
         return exchange(s.api, GenerateContext("Acme in Hanoi.", LanguageCode("vi"),
                                                LanguageCode("en"), "UTC"));
       }},
      {"ListContextPresets",
       [&] {
         // No version is passed, so the full catalogue has to come back; "not modified" would
         // count here as no catalogue.
         return exchange(s.api, ListContextPresets(std::nullopt), [&]() -> std::string {
           const auto answer = await(listContextPresets(s.api, std::nullopt));
           if (!answer) return text(answer.error());
           const auto* body = std::get_if<ContextPresetsAnswer::Catalog>(&answer->value);
           return body && PresetCatalog::decode(body->data) ? "" : "no catalogue";
         });
       }},
      {"BroadcastingAuth",
       [&] { return exchange(s.api, BroadcastingAuth("123.456", "private-assistant.demo-uid")); }},
      {"ShareSession", [&] { return exchange(s.api, ShareSession(s.session(), std::nullopt)); }},
      {"SetShareLanguages",
       [&] {
         return exchange(s.api,
                         SetShareLanguages(s.share(), {LanguageCode("vi"), LanguageCode("fr")}));
       }},
      {"GetShareStatus", [&] { return exchange(s.api, GetShareStatus(s.share())); }},
      {"StartConversation",
       [&] {
         return exchange(s.api, StartConversation(conversation()), [&]() -> std::string {
           const auto outcome = await(startConversation(s.api, conversation()));
           if (!outcome) return text(outcome.error());
           const auto* accepted = std::get_if<ConversationOutcome::Accepted>(&outcome->value);
           if (!accepted) return "rejected";
           // The chat model matches the answer with its question and its user's channel.
           return accepted->accepted.requestId == conversation().requestId &&
                          accepted->accepted.channel == u"assistant.demo-uid"
                      ? ""
                      : "another question's or user's answer";
         });
       }},
      {"RequestAIImageSlot",
       [&] {
         return exchange(s.api, RequestAIImageSlot(48'000), [&]() -> std::string {
           const auto slot = await(requestAIImageSlot(s.api, 48'000));
           return slot ? "" : text(slot.error());
         });
       }},
      {"PostAIReport", [&] { return exchange(s.api, PostAIReport(report)); }},
      {"ListFastActionLibrary",
       [&] {
         return exchange(s.api, ListFastActionLibrary(), [&]() -> std::string {
           const auto items = await(fastActionLibrary(s.api));
           if (!items) return text(items.error());
           return items->isEmpty() ? "an empty library" : "";
         });
       }},
      {"AddFastActionFromLibrary",
       [&] {
         // Takes an id that the library really offers. When the library cannot be read, 1 is sent
         // instead, so that the row still makes its call and reports what the backend said.
         const auto items = await(fastActionLibrary(s.api));
         const std::int64_t id = items && !items->isEmpty() ? items->front().id : 1;
         return exchange(s.api, AddFastActionFromLibrary(id));
       }},
  };

  std::set<std::string> covered;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type);
    covered.insert(row.type);
    const Exchange answer = row.send();
    // 404 and 405 lie outside the range checked next as well; testing them apart makes the report
    // tell a route or method that is not served from a call that was refused.
    EXPECT_NE(answer.status, 404);
    EXPECT_NE(answer.status, 405);
    EXPECT_GE(answer.status, 200);
    EXPECT_LE(answer.status, 299);
    EXPECT_EQ(answer.refused, "");
  }
  const std::set<std::string> declared = declaredEndpoints();
  // A floor for the header scan: if the pattern or the folder stopped matching, this fails beside
  // the set comparison and points to the scan, not to the table.
  EXPECT_GE(declared.size(), 17u);
  // Equality works both ways: a declared endpoint without a row fails, and so does a row whose
  // endpoint is gone.
  EXPECT_EQ(covered, declared);
  // A stand-in that runs for as long as the user likes keeps no record of what it was sent.
  EXPECT_TRUE(s.b.backend.server().requests().empty());
}

// The stack as it runs for the application: the backend stand-in signs the channel server's
// private channels and hands accepted questions to the assistant stand-in, which answers on the
// asker's channel; the application's own reply stream reads the answer.
struct AssistantStack {
  // The callbacks given out here capture this, so the object must stay where it was built and is
  // neither copied nor moved. The assistant publishes through channels, which is declared above it
  // and therefore exists before it and is destroyed after it.
  AssistantStack()
      : assistant(
            [this](const std::string& channel, const std::string& event, const std::string& data) {
              return channels.publish(channel, event, data);
            }) {
    // Replaces the plain signer that SignedIn installed: only a signature made with the channel
    // server's own secret lets the stream join a private channel there.
    s.b.backend.setChannelSigner([this](const std::string& socket, const std::string& channel) {
      return channels.sign(socket, channel);
    });
    s.b.backend.setAssistant(&assistant);
    assistant.setPace(5ms);
    // A copy of the client for the callback to hold, so that authorising does not reach back into
    // this object.
    const APIClient api = s.api;
    ReverbAuthorize authorize =
        [api](QString socketId,
              QString channelName) -> QCoro::Task<std::expected<ReverbAuthorization, QString>> {
      // The lambda is no coroutine; it hands its values to a static one. A coroutine's parameters
      // are copied into its frame, whereas the captures of a coroutine lambda live in the closure
      // and would be gone if that were destroyed during the wait.
      return authorizeChannel(api, std::move(socketId), std::move(channelName));
    };
    stream = ReverbAssistantStream::make(
        ReverbClient::live(ReverbSettings{"127.0.0.1", channels.port(), "quorlocal"}),
        std::move(authorize), [](const QString&) {});
    events = QCoro::waitFor(stream->events());
  }

  static QCoro::Task<std::expected<ReverbAuthorization, QString>> authorizeChannel(
      APIClient api, QString socketId, QString channelName) {
    auto answer = co_await channelAuthorization(api, std::move(socketId), std::move(channelName));
    // Any failure of the call becomes the same short text, as the stream needs to know only that
    // it was not authorised.
    if (!answer) co_return std::unexpected(QStringLiteral("refused"));
    co_return ReverbAuthorization{*answer};
  }

  static ConversationRequestBody question(const QString& language) {
    ConversationRequestBody body;
    // A new id for each question, in upper case and without braces; the deltas and the closing
    // event are matched to the question by it.
    body.requestId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    body.model = QStringLiteral("quor-local/brief");
    // The only place where the body depends on the language asked for, so an answer in Vietnamese
    // shows that the prompt was read.
    body.systemPrompt = AssistantPrompts::chatSystemPrompt(AssistantPrompts::englishName(language));
    // The asterisks are there on purpose: the answer quotes the question inside Markdown, and the
    // test checks that they come back escaped.
    body.userMessage = QStringLiteral("When does the *shipment* arrive?");
    body.transcriptContext = QStringLiteral(
        "[2026-01-01T08:00:00.000Z] Original: Good morning, thanks for joining. | Translation: "
        "Chào buổi sáng.\n[2026-01-01T08:00:04.000Z] Original: The Hanoi shipment leaves on "
        "Friday. | Translation: Lô hàng Hà Nội khởi hành thứ Sáu.");
    body.timezone = QStringLiteral("UTC");
    return body;
  }

  // Events until one that is not a delta, or none for `quiet`.
  std::vector<AssistantStreamEvent> readAnswer(std::chrono::milliseconds quiet = 10s) {
    std::vector<AssistantStreamEvent> seen;
    // The limit holds for each event, not for the whole answer. The last element tells how the
    // reading ended: an event other than a delta when the answer was closed, or a delta (or an
    // empty list) when nothing came within the limit or the stream ended.
    for (;;) {
      // The event source is passed as a pointer parameter, not captured, because this closure is a
      // temporary that is gone once the statement ends, while the coroutine may still be waiting
      // and keeps its parameters in its own frame.
      auto reading = testing::start(
          [](AssistantStreamEvents* e) -> QCoro::Task<std::optional<AssistantStreamEvent>> {
            auto next = e->next();
            auto value = co_await std::move(next);
            co_return value;
          }(&events));
      auto value = reading.wait(quiet);
      if (!value || !*value) return seen;
      seen.push_back(**value);
      if (!std::holds_alternative<AssistantStreamEvent::Delta>(seen.back().value)) return seen;
    }
  }

  SignedIn s;
  test::PusherTestServer channels{test::PusherTestServer::Options{
      .key = "quorlocal", .secret = "quorlocal-secret", .tls = false}};
  stack::AssistantStandIn assistant;
  std::shared_ptr<ReverbAssistantStream> stream;
  AssistantStreamEvents events;
};

TEST(AssistantStandIn, AnswersAQuestionOnTheAskersChannelInPiecesAndEnds) {
  for (const QString& language : {QStringLiteral("en"), QStringLiteral("vi")}) {
    SCOPED_TRACE(language.toStdString());
    AssistantStack stack;
    // Joining comes before asking: a channel server passes an event only to those subscribed at
    // that moment, so the first pieces could otherwise be lost.
    auto subscribed = testing::start(stack.stream->ensureSubscribed("demo-uid", 10s));
    // The outer optional is empty when the wait ran out, the inner expected holds an error when
    // joining failed; one comparison excludes both.
    ASSERT_EQ(subscribed.wait(), std::make_optional(std::expected<void, AssistantStreamFailure>()));
    const ConversationRequestBody body = AssistantStack::question(language);
    const auto outcome = await(startConversation(stack.s.api, body));
    ASSERT_TRUE(outcome);
    ASSERT_TRUE(std::holds_alternative<ConversationOutcome::Accepted>(outcome->value));

    const auto seen = stack.readAnswer();
    ASSERT_GE(seen.size(), 10u);
    ASSERT_EQ(seen.back(), AssistantStreamEvent{AssistantStreamEvent::Done{body.requestId}});
    QString answer;
    // Stops before the last event, which is Done and holds no delta. Writing i + 1 < size avoids
    // subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
      const auto& delta = std::get<AssistantStreamEvent::Delta>(seen[i].value);
      EXPECT_EQ(delta.requestId, body.requestId);
      answer += delta.delta;
      // Each event has to carry the text so far as well as its own piece. Comparing that with the
      // pieces joined here shows that none was lost, repeated or out of order.
      EXPECT_EQ(delta.accumulated, answer);
    }
    // Markdown made of the question and its quoted lines: emphasis, a list, a code span.
    EXPECT_TRUE(answer.contains(u"*When does the \\*shipment\\* arrive?*")) << answer.toStdString();
    EXPECT_TRUE(answer.contains(u"\n- The Hanoi shipment leaves on Friday. → "))
        << answer.toStdString();
    EXPECT_TRUE(answer.contains(u"`Friday`")) << answer.toStdString();
    // Compared with the language, not merely searched for, so that an English answer containing
    // the Vietnamese opening fails too; the next line does the reverse.
    EXPECT_EQ(answer.contains(u"Về câu hỏi của bạn"), language == u"vi") << answer.toStdString();
    EXPECT_EQ(answer.contains(u"About your question"), language == u"en");
  }
}

TEST(AssistantStandIn, FailsInEachWayTheApplicationShows) {
  using Failure = stack::AssistantStandIn::Failure;
  for (const auto failure :
       {Failure::refused, Failure::channel, Failure::streamError, Failure::noDone}) {
    SCOPED_TRACE(static_cast<int>(failure));
    AssistantStack stack;
    stack.assistant.setFailure(failure);
    auto subscribed = testing::start(stack.stream->ensureSubscribed("demo-uid", 10s));
    const auto result = subscribed.wait();
    ASSERT_TRUE(result);
    // This failure already shows when subscribing, so there is no question left to ask. The
    // refused case below likewise ends at the HTTP answer and never reaches the stream.
    if (failure == Failure::channel) {
      EXPECT_EQ(*result, std::unexpected(AssistantStreamFailure::channelUnavailable));
      continue;
    }
    ASSERT_TRUE(*result);
    const ConversationRequestBody body = AssistantStack::question("en");
    const auto outcome = await(startConversation(stack.s.api, body));
    ASSERT_TRUE(outcome);
    if (failure == Failure::refused) {
      EXPECT_EQ(outcome->value,
                ConversationOutcome::rejected(429, QStringLiteral("RATE_LIMITED")).value);
      continue;
    }
    // One second of silence instead of ten, because in the noDone case the silence is the expected
    // end and is waited out in full.
    const auto seen = stack.readAnswer(1s);
    ASSERT_GE(seen.size(), 2u);
    if (failure == Failure::streamError) {
      const AssistantStreamEvent broken{
          AssistantStreamEvent::Error{body.requestId, QStringLiteral("model_unavailable")}};
      EXPECT_EQ(seen.back(), broken);
    } else {
      // Pieces, then nothing: the watchdog's case.
      EXPECT_TRUE(std::holds_alternative<AssistantStreamEvent::Delta>(seen.back().value));
    }
  }
}

// pusher-js, the protocol's reference client, under node against the stack's channel server,
// authorised through the backend stand-in as it and the application ask.
TEST(LocalStackChannels, TheProtocolsReferenceClientJoinsThroughTheBackendAndIsAnswered) {
  ASSERT_TRUE(QFile::exists(QStringLiteral(QUOR_CHANNEL_PEERS_DIR "/node_modules/pusher-js")))
      << "pusher-js is not installed (scripts/setup installs it)";
  AssistantStack stack;
  QProcess node;
  node.start(QStringLiteral("node"),
             {QStringLiteral(QUOR_PUSHER_JS_PEER), QStringLiteral(QUOR_CHANNEL_PEERS_DIR),
              QString::number(stack.channels.port()), stack.s.b.backend.baseURL().toString(),
              identityToken(), QStringLiteral("demo-uid")});
  ASSERT_TRUE(node.waitForStarted());
  // Waits by running the event loop. QProcess::waitForFinished would block this thread, and with
  // it the Qt objects of this process that the peer is talking to.
  ASSERT_TRUE(pumpUntil([&] { return node.state() == QProcess::NotRunning; }, 90s));
  const QByteArray printed = node.readAllStandardOutput().trimmed();
  // The result is the last line printed, so the peer may log before it; trimming first keeps a
  // final newline from leaving an empty last line. Parsing without exceptions turns broken output
  // into a value that is no object, and the next check then shows what was printed.
  const auto seen = nlohmann::json::parse(printed.split('\n').last().toStdString(), nullptr, false);
  ASSERT_TRUE(seen.is_object()) << printed.toStdString()
                                << node.readAllStandardError().toStdString();
  SCOPED_TRACE(seen.dump());
  using Json = nlohmann::json;
  // A key the peer did not report reads as null, which equals none of the expected values, so it
  // fails as a check and not as an exception.
  const auto at = [&](const char* key) { return seen.value(key, Json()); };
  EXPECT_FALSE(seen.contains("error"));
  EXPECT_EQ(at("connected"), Json(true));
  EXPECT_EQ(at("subscription"), Json("subscribed"));
  EXPECT_EQ(at("asked"), Json(202));
  // This id is not among the arguments passed to the peer, so it is one the peer script holds
  // itself; the two have to change together.
  EXPECT_EQ(at("done"), Json("0E6C8F2A-3B1D-4C5E-9F70-112233445566"));
  // The type is checked first because get<int>() throws on a value that is not a number; the text
  // check below is built the same way.
  EXPECT_TRUE(at("deltas").is_number_integer() && at("deltas").get<int>() >= 10);
  EXPECT_EQ(at("inOrder"), Json(true));
  EXPECT_TRUE(at("answer").is_string() &&
              at("answer").get<std::string>().find("The Hanoi shipment leaves on Friday.") !=
                  std::string::npos);
  EXPECT_EQ(at("clientEvent"), Json(4301));
  EXPECT_EQ(at("foreign"), Json("refused 403"));
  EXPECT_EQ(at("forged"), Json("refused 401"));
  EXPECT_EQ(at("wrongKey"), Json(4001));
  EXPECT_EQ(at("socketIds"), Json(40));
}

TEST(BackendStandIn, SignsOnlyTheUsersOwnChannelFromJSONOrAForm) {
  SignedIn s;
  // The separator makes the answer show both inputs and their order, so swapped or wrongly decoded
  // fields are seen.
  s.b.backend.setChannelSigner(
      [](const std::string& socket, const std::string& channel) { return socket + "|" + channel; });
  const auto post = [&](QByteArray type, QByteArray body) {
    // The request is built by hand because the form encoding that pusher-js uses is what is tested
    // here. It carries the bearer token and no device token, and has to be accepted like that.
    QNetworkRequest request(QUrl(s.b.backend.baseURL().toString() + "/api/broadcasting/auth"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, type);
    request.setRawHeader("Authorization", "Bearer " + identityToken().toLatin1());
    QNetworkAccessManager network;
    QNetworkReply* reply = network.post(request, body);
    pumpUntil([&] { return reply->isFinished(); });
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto answer = nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
    reply->deleteLater();
    // An answer that is no JSON object, or has no "auth", gives an empty string, so cases that
    // expect a refusal can look at the status alone.
    return std::make_pair(status, answer.is_object() ? answer.value("auth", "") : std::string());
  };
  using Answer = std::pair<int, std::string>;
  // As pusher-js sends it.
  EXPECT_EQ(post("application/x-www-form-urlencoded",
                 "socket_id=123.456&channel_name=private-assistant.demo-uid"),
            (Answer{200, "123.456|private-assistant.demo-uid"}));
  // The same fields in the other order, with a charset after the type and "%2D" for the hyphen:
  // the channel must be compared after decoding, or it would look like another user's.
  EXPECT_EQ(post("application/x-www-form-urlencoded; charset=UTF-8",
                 "channel_name=private-assistant.demo%2Duid&socket_id=1.2"),
            (Answer{200, "1.2|private-assistant.demo-uid"}));
  EXPECT_EQ(post("application/json",
                 R"({"socket_id":"1.2","channel_name":"private-assistant.demo-uid"})"),
            (Answer{200, "1.2|private-assistant.demo-uid"}));
  EXPECT_EQ(post("application/x-www-form-urlencoded",
                 "socket_id=1.2&channel_name=private-assistant.other")
                .first,
            403);
  // A missing channel is answered as a bad request, 422, distinct from the 403 for a channel that
  // belongs to someone else.
  EXPECT_EQ(post("application/x-www-form-urlencoded", "socket_id=1.2").first, 422);
}

TEST(BackendStandIn, KeepingTheAccountEndsItsPendingDeletionAndDeletingStartsOne) {
  SignedIn s;
  s.b.backend.setSwitches({std::nullopt, {}, true});
  // Reads the account's state from GetMe: nullopt when the call is answered, the scheduled date
  // when it is refused for deletion, and an empty string for a refusal without a date or of
  // another kind.
  const auto pending = [&]() -> std::optional<QString> {
    const auto me = await(s.api.send(GetMe("UTC")));
    if (me) return std::nullopt;
    const auto* deletion = me.error().as<APIError::AccountDeletion>();
    return deletion ? deletion->deletionScheduledAt.value_or(QString()) : QString();
  };
  EXPECT_TRUE(pending());

  const auto kept = await(s.api.send(CancelAccountDeletion()));
  ASSERT_TRUE(kept) << text(kept.error());
  EXPECT_EQ(kept->status, u"active");
  EXPECT_EQ(pending(), std::nullopt);
  EXPECT_TRUE(await(s.api.send(StartSession("UTC", std::nullopt, LanguageCode("vi")))));

  const auto scheduled = await(s.api.send(RequestAccountDeletion()));
  ASSERT_TRUE(scheduled) << text(scheduled.error());
  // The date in the refusal has to be the one the deletion request answered with, so the
  // application shows the same day wherever it learns of it.
  EXPECT_EQ(pending(), scheduled->deletionScheduledAt);
  // Asked again, the date stays the first one.
  const auto again = await(s.api.send(RequestAccountDeletion()));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->deletionScheduledAt, scheduled->deletionScheduledAt);
}

TEST(BackendStandIn, SharesOnlyItsOwnSessionsAndCodes) {
  SignedIn s;
  const auto unknownSession =
      await(s.api.send(ShareSession(QStringLiteral("local-99"), std::nullopt)));
  ASSERT_FALSE(unknownSession);
  EXPECT_EQ(shareFailure(unknownSession.error()), ShareFailure::sessionNotFound());

  const SharingCode code = s.share();
  // Repointing keeps the code; the languages set are the ones the status gives.
  const auto repointed = await(s.api.send(ShareSession(s.session(), code.value())));
  // Sharing a second session with the existing code moves that code to the new session, so a link
  // already given out goes on working.
  ASSERT_TRUE(repointed);
  EXPECT_EQ(repointed->sharingCode, code.value());
  // The default is the session's target language; the maximum counts it.
  const auto set =
      await(s.api.send(SetShareLanguages(code, {LanguageCode("vi"), LanguageCode("ja")})));
  ASSERT_TRUE(set && set->saved());
  EXPECT_EQ(set->saved()->defaultLanguage, LanguageCode("vi"));
  // Vietnamese was sent in the list but is the default, so it is reported as such and left out
  // here: vi and ja in, ja out.
  EXPECT_EQ(set->saved()->languages, (QList<LanguageCode>{"ja"}));
  const auto status = await(s.api.send(GetShareStatus(code)));
  ASSERT_TRUE(status);
  ASSERT_TRUE(status->status());
  EXPECT_EQ(status->status()->defaultLanguage, LanguageCode("vi"));
  EXPECT_EQ(status->languages, (QList<QString>{"ja"}));
  // None of these five is the default, so Vietnamese is counted on top and the six together exceed
  // the maximum.
  const auto tooMany = await(s.api.send(SetShareLanguages(code, {"de", "fr", "ja", "ko", "es"})));
  ASSERT_FALSE(tooMany);
  EXPECT_EQ(shareLanguagesFailure(tooMany.error()), ShareLanguagesFailure::tooMany());

  // Picks a well-formed code certain to differ from the one given out, even should that be
  // "ZZZZZZ" itself.
  const auto other = SharingCode::make(code.value() == u"ZZZZZZ" ? "YYYYYY" : "ZZZZZZ");
  const auto gone = await(s.api.send(GetShareStatus(*other)));
  ASSERT_FALSE(gone);
  EXPECT_EQ(shareLanguagesFailure(gone.error()),
            ShareLanguagesFailure::codeGone(QStringLiteral("SHARING_CODE_INVALID")));
}

TEST(BackendStandIn, CountsSimulatedViewersInTheLanguagesOffered) {
  // One unknown code refuses the whole list; the known language beside it is not kept.
  EXPECT_FALSE(stack::BackendStandIn::parseViewers("vi,xx"));
  // Spaces, case and region are ignored: "vi" and "VI" are two viewers of Vietnamese and "de-AT"
  // counts as German, which makes vi 2, ja 1, de 1.
  const auto viewers = stack::BackendStandIn::parseViewers("vi, ja,VI,de-AT");
  ASSERT_TRUE(viewers);
  SignedIn s;
  s.b.backend.setShareViewers(*viewers);
  const SharingCode code = s.share();
  // German is not offered: its viewer watches the default, Vietnamese; so does Japanese's.
  auto status = await(s.api.send(GetShareStatus(code)));
  ASSERT_TRUE(status && status->status());
  // Only Vietnamese is offered yet, so all four viewers are counted there: 2 + 1 + 1.
  EXPECT_EQ(status->status()->viewerCounts, (QHash<LanguageCode, int>{{"vi", 4}}));
  ASSERT_TRUE(await(s.api.send(SetShareLanguages(code, {LanguageCode("ja"), LanguageCode("de")}))));
  status = await(s.api.send(GetShareStatus(code)));
  ASSERT_TRUE(status && status->status());
  // With Japanese and German offered, those two viewers move to their own languages and two stay
  // with the default. The active languages below include the default and come in alphabetical
  // order.
  EXPECT_EQ(status->status()->viewerCounts,
            (QHash<LanguageCode, int>{{"vi", 2}, {"ja", 1}, {"de", 1}}));
  EXPECT_EQ(status->activeLanguages, (QList<QString>{"de", "ja", "vi"}));
}

// The speech stand-in's answers to what a client may send first.
TEST(SpeechSession, RefusesABadStartMessageOrTicket) {
  auto tickets = std::make_shared<stack::TicketBook>();
  // Issues a new ticket on each call, since a ticket is good for one stream. A case then fails for
  // the field it changes and not for a used ticket.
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
    // The flag is true for a binary message, which is audio, and false for a text message.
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
      {"audio format not text", with("audio_format", 16), 400, {}},
      {"no sample rate", with("sample_rate", "16k"), 400, {}},
      {"no model", with("model", ""), 400, {}},
      {"bad translation", with("translation", {{"type", "both"}}), 400, {}},
      {"one way without a target", with("translation", {{"type", "one_way"}}), 400, {}},
      {"two ways in one language",
       with("translation", {{"type", "two_way"}, {"language_a", "en"}, {"language_b", "en"}}),
       400,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stack::SpeechSession session(tickets, bundledConversation());
    // The session is called like a function, without any socket: it takes a received message and
    // returns the steps the server would perform, so the refusals can be checked directly.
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
  // Both sessions get the same start text and so the same ticket. The first accepts it without an
  // answer, as an empty list of steps means, and uses it up; the second is closed at once without
  // an error frame.
  stack::SpeechSession first(tickets, bundledConversation());
  EXPECT_TRUE(first({false, start}).empty());
  stack::SpeechSession second(tickets, bundledConversation());
  const auto again = second({false, start});
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(std::get<test::step::Close>(again[0]).code, stack::kInvalidTicketClose);
}

// What a stream's start message asks to have translated decides which recorded translations
// come: a one-way stream into English gets the Vietnamese lines in English and nothing for the
// English ones.
TEST(SpeechSession, TranslatesIntoWhatTheStartMessageAsksFor) {
  struct Case {
    const char* name;
    // When empty, the start message has no "translation" key at all, which asks for the transcript
    // alone.
    std::optional<nlohmann::json> translation;
    bool intoVietnamese;
    bool intoEnglish;
    std::set<std::string> untranslated;  // languages whose speech is marked not translated
  };
  const std::vector<Case> cases{
      {"one way into Vietnamese",
       nlohmann::json{{"type", "one_way"}, {"target_language", "vi"}},
       true,
       false,
       {"vi"}},
      {"one way into English",
       nlohmann::json{{"type", "one_way"}, {"target_language", "en"}},
       false,
       true,
       {"en"}},
      {"both ways",
       nlohmann::json{{"type", "two_way"}, {"language_a", "vi"}, {"language_b", "en"}},
       true,
       true,
       {}},
      {"both ways with another language",
       nlohmann::json{{"type", "two_way"}, {"language_a", "en"}, {"language_b", "fr"}},
       false,
       false,
       {"vi"}},
      {"one way into a language never recorded",
       nlohmann::json{{"type", "one_way"}, {"target_language", "fr"}},
       false,
       false,
       {}},
      {"no translation", std::nullopt, false, false, {"en", "vi"}},
  };
  auto tickets = std::make_shared<stack::TicketBook>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json start{{"api_key", tickets->issue("s").value},
                         {"audio_format", "pcm_s16le"},
                         {"sample_rate", 16000},
                         {"num_channels", 1},
                         {"model", "stt-rt-v6"}};
    if (c.translation) start["translation"] = *c.translation;
    stack::SpeechSession session(tickets, bundledConversation());
    ASSERT_TRUE(session({false, start.dump()}).empty());
    // A whole pass of the recording, then the end of audio.
    auto steps = session({true, std::string(26 * 32000, '\0')});
    // The audio above is 16,000 samples of 2 bytes a second for 26 s, so 832,000 bytes, exactly
    // one pass of the recording. The empty text message marks the end of audio, and its steps are
    // added so that tokens finalized there are counted too.
    for (auto& step : session({false, ""})) steps.push_back(std::move(step));

    std::string original, vietnamese, english;
    std::set<std::string> untranslated;
    for (const auto& step : steps) {
      const auto* frame = std::get_if<test::step::SendText>(&step);
      if (!frame) continue;
      const auto parsed = nlohmann::json::parse(frame->text);
      for (const auto& token : parsed["tokens"]) {
        // Pending tokens are passed over, because a word may be sent as pending several times
        // before it is final and would be added each time.
        if (!token.value("is_final", false)) continue;
        const std::string status = token.value("translation_status", "");
        const std::string language = token.value("language", "");
        // A translated token carries the language it was translated into, any other token the
        // language spoken. Translations into anything but Vietnamese are gathered as English, so
        // one in a third language would show up as an English text nobody asked for.
        if (status != "translation") {
          original += token.value("text", "");
          if (status == "none" && !language.empty()) untranslated.insert(language);
        } else {
          (language == "vi" ? vietnamese : english) += token.value("text", "");
        }
      }
    }
    // The speech itself is always there.
    EXPECT_NE(original.find("Good morning, thanks for joining the call."), std::string::npos);
    EXPECT_NE(original.find("Vâng, em đã chuẩn bị bảng tiến độ."), std::string::npos);
    EXPECT_EQ(vietnamese.find("tham gia cuộc gọi.") != std::string::npos, c.intoVietnamese)
        << vietnamese;
    // The search above finds one expected phrase; this also fails when any other text arrives in a
    // direction that was not asked for.
    EXPECT_EQ(vietnamese.empty(), !c.intoVietnamese);
    EXPECT_EQ(english.find("Yes, I have prepared the progress sheet.") != std::string::npos,
              c.intoEnglish)
        << english;
    EXPECT_EQ(english.empty(), !c.intoEnglish);
    EXPECT_EQ(untranslated, c.untranslated);
  }
}

// The application's own channel against the speech stand-in.
struct Stream {
  // Members are built in the order declared below, the ticket book before the speech server that
  // takes it. A test issues its ticket from the same book, standing in for the backend.
  Stream()
      : speech(tickets, bundledConversation()),
        channel(std::make_shared<SonioxChannel>(nullptr, beastWebSocketFactory())) {}

  std::expected<OpenedConnection, ChannelError> open(const std::string& ticket) {
    const SessionRequest request(LanguagePair{SourceLanguage::specific("en"), LanguageCode("vi")},
                                 TranslationMode::conversation);
    const SessionCredential credential{QUrl(QString::fromStdString(speech.url())),
                                       QString::fromStdString(ticket), QStringLiteral("local-1")};
    // Success means that the connection was opened, not that the ticket was accepted. A refusal
    // arrives later as an event of the connection, so a test has to read the events to see it.
    return await(channel->connect(request, credential));
  }

  std::shared_ptr<stack::TicketBook> tickets = std::make_shared<stack::TicketBook>();
  stack::SpeechStandIn speech;
  std::shared_ptr<SonioxChannel> channel;
};

struct Collected {
  std::vector<ChannelEvent> events;
  // Set once the event stream is exhausted. Waiting for it, rather than for a certain event, makes
  // sure that the last event collected really is the last.
  bool ended = false;

  QString text() const {
    QString out;
    for (const auto& event : events) {
      if (const auto* tokens = std::get_if<ChannelEvent::Tokens>(&event.value)) {
        for (const auto& token : tokens->tokens) {
          // Joins speech and translation in the order they arrived, final tokens only, so a phrase
          // found here is settled and will not be replaced.
          if (token.isFinal) out += token.text;
        }
      }
    }
    return out;
  }
  // Counts events, not tokens, so a new frame is noticed even when it brings only pending text
  // that text() leaves out.
  std::size_t tokenEvents() const {
    return static_cast<std::size_t>(std::ranges::count_if(events, [](const ChannelEvent& e) {
      return std::holds_alternative<ChannelEvent::Tokens>(e.value);
    }));
  }
};

// Callers start this and drop the task; the coroutine then goes on by itself whenever the event
// loop runs. It takes both pointers by value, so the connection and the list it fills stay alive
// until the events end.
QCoro::Task<void> collect(std::shared_ptr<ChannelConnection> connection,
                          std::shared_ptr<Collected> out) {
  while (auto event = co_await connection->events().next()) out->events.push_back(*event);
  out->ended = true;
}

// 100 ms chunks of 16 kHz mono silence.
void sendAudio(ChannelConnection& connection, int chunks) {
  // A chunk is 16,000 samples a second x 2 bytes x 0.1 s = 3200 bytes. Each send is awaited before
  // the next, which keeps the chunks in order. A failed ASSERT leaves this helper only, and the
  // calling test goes on.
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
  // Event count and not text, so that even a frame with pending words alone would fail this.
  EXPECT_EQ(out->tokenEvents(), 0u);

  // The awaited translation closes the last frame due by 2.5 s of audio: once it is here the
  // stand-in has answered every chunk sent, and a quiet spell shows that nothing more comes.
  {
    // Checks the assumption on a separate copy of the recording, leaving the server's untouched.
    // If the recording is changed and another frame becomes the last one due by 2.5 s, this fails
    // first, instead of the quiet spell below failing now and then.
    RecordedConversation recording = bundledConversation();
    const auto due = recording.advance(2500);
    ASSERT_FALSE(due.empty());
    ASSERT_NE(texts({due.back()}, true).find("tham gia cuộc gọi."), std::string::npos);
  }
  sendAudio(*connection, 25);  // 2.5 s: the first sentence and its translation
  ASSERT_TRUE(pumpUntil([&] { return out->text().contains(u"tham gia cuộc gọi."); }));
  const std::size_t heard = out->tokenEvents();
  // qWait goes on handling events, so a late frame would be received and counted; a plain sleep
  // would leave it unread and the comparison would prove nothing.
  QTest::qWait(400);
  EXPECT_EQ(out->tokenEvents(), heard);
  EXPECT_FALSE(out->text().contains(u"Shall we"));

  sendAudio(*connection, 30);  // to 5.5 s
  ASSERT_TRUE(pumpUntil([&] { return out->text().contains(u"Shall we go over the delivery"); }));

  // The end of audio finalizes and finishes the stream.
  ASSERT_TRUE(await(connection->endAudio()));
  ASSERT_TRUE(pumpUntil([&] { return out->ended; }));
  // Needed before the next line, where size() - 2 would wrap to a huge index with fewer than two
  // events.
  ASSERT_GE(out->events.size(), 2u);
  // The order is part of what is checked: the stream first reports that it finished, and only then
  // that it closed, with a reason that marks a normal end.
  EXPECT_EQ(out->events[out->events.size() - 2], ChannelEvent{ChannelEvent::Finished{}});
  EXPECT_EQ(out->events.back(), ChannelEvent{ChannelEvent::Closed{CloseReason::finished}});
  EXPECT_TRUE(out->text().contains(u"schedule"));
}

}  // namespace
}  // namespace quor
