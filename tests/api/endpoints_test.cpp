// The endpoint values, their bodies on the wire and the readers of their answers.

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
#include "tests/api/support/fake_auth.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

// Gives the body with its keys in snake case, as the service expects them. An endpoint without a
// body yields JSON null, which differs from the empty object.
Json wire(const Endpoint& e) { return json::withSnakeCaseKeys(e.body.value_or(Json())); }

// Runs the client's own decoder on a literal body, so the readers are tested without a server or a
// transport.
template <typename R>
APIResult<R> read(const char* body) {
  return APIClient::decodeBody<R>(QByteArray(body));
}

// Pins the fixed part of each listed endpoint in one table. A new endpoint needs one row; a
// changed path, limit or identity flag fails under the name of its row.
TEST(Endpoints, TableOfEveryCall) {
  const auto code = *SharingCode::make("ABCDEF");
  struct Row {
    const char* name;
    Endpoint e;
    HTTPMethod method;
    const char* path;
    bool auth;
    bool device;
    // Empty means that the endpoint sets no limit of its own, which is different from a limit of
    // 0.
    std::optional<std::int64_t> limit;
    CachePolicy cache;
  };
  using enum HTTPMethod;
  constexpr auto dflt = CachePolicy::useProtocolCachePolicy;
  constexpr auto reload = CachePolicy::reloadIgnoringLocalCacheData;
  // The flags decide which identity headers the client adds: app-config and device registration go
  // without either, while deletion and channel authorisation carry the sign-in but no device
  // token. The two reload rows bypass the local cache.
  const Row rows[] = {
      {"GetAppConfig", GetAppConfig(), get, "/api/v2/app-config", false, false, {}, dflt},
      {"RegisterDevice", RegisterDevice("UTC", "1.0", "macos"), post, "/api/device/register", false,
       false, 65536, dflt},
      {"GetMe", GetMe("UTC"), get, "/api/v2/me", true, true, {}, dflt},
      {"RequestAccountDeletion", RequestAccountDeletion(), post, "/api/v2/account/deletion", true,
       false, 4096, dflt},
      {"CancelAccountDeletion", CancelAccountDeletion(), delete_, "/api/v2/account/deletion", true,
       false, 4096, dflt},
      {"StartSession", StartSession("UTC", std::nullopt, "en"), post, "/api/v2/session/start", true,
       true, 65536, dflt},
      {"ShareSession", ShareSession(std::nullopt, std::nullopt), post, "/api/v2/session/share",
       true, true, 4096, dflt},
      {"SetShareLanguages", SetShareLanguages(code, {"en"}), post,
       "/api/v2/session/share/languages", true, true, 8192, dflt},
      {"GetShareStatus", GetShareStatus(code), get, "/api/v2/session/share/status", true, true,
       8192, reload},
      {"GenerateContext", GenerateContext("t", "en", std::nullopt, "UTC"), post,
       "/api/v2/context/generate", true, true, 65536, dflt},
      {"ListContextPresets", ListContextPresets(std::nullopt), get, "/api/v2/context-presets", true,
       true, 65536, reload},
      {"BroadcastingAuth", BroadcastingAuth("1", "c"), post, "/api/broadcasting/auth", true, false,
       4096, dflt},
      {"StartConversation", StartConversation({}), post, "/api/conversation", true, true, 4096,
       dflt},
      {"RequestAIImageSlot", RequestAIImageSlot(10), post, "/api/ai/images", true, true, 16384,
       dflt},
      {"PostAIReport", PostAIReport({}), post, "/api/v2/ai/reports", true, true, 4096, dflt},
      {"ListFastActionLibrary", ListFastActionLibrary(), get, "/api/ai/fast-actions/library", true,
       true, 262144, dflt},
      {"AddFastActionFromLibrary", AddFastActionFromLibrary(42), post,
       "/api/ai/fast-actions/library/42/add", true, true, 4096, dflt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.e.method, row.method);
    EXPECT_EQ(row.e.path, QString::fromLatin1(row.path));
    EXPECT_EQ(row.e.requiresAuth, row.auth);
    EXPECT_EQ(row.e.requiresDevice, row.device);
    // Both sides are optionals, so {} matches an endpoint with no limit and nothing else.
    EXPECT_EQ(row.e.maxResponseBytes, row.limit);
    EXPECT_EQ(row.e.cachePolicy, row.cache);
    // Holds for ListContextPresets because its row passes no known version; with one, the request
    // carries If-None-Match.
    EXPECT_TRUE(row.e.headers.empty());
  }
  // The path in the table has no query, so parameters are checked apart from it.
  EXPECT_EQ(GetShareStatus(code).query, (QList<QueryItem>{{"sharing_code", "ABCDEF"}}));
  EXPECT_EQ(GetMe("Europe/Berlin").query, (QList<QueryItem>{{"timezone", "Europe/Berlin"}}));
  // The id goes into the path as a plain decimal number, sign included: -7 gives library/-7/add.
  // The endpoint itself does not check the range.
  EXPECT_EQ(AddFastActionFromLibrary(-7).path, "/api/ai/fast-actions/library/-7/add");
  // The body is absent, not an empty object, so these POST calls send no JSON.
  EXPECT_FALSE(RequestAccountDeletion().body);
  EXPECT_FALSE(AddFastActionFromLibrary(1).body);
}

// The raw values are the upper-case names on the wire and the match is case-sensitive: "DELETE" is
// read, while "get" and "Post" give nothing.
TEST(Endpoints, HttpMethodRawValues) {
  EXPECT_EQ(fromString<HTTPMethod>(u"DELETE"), HTTPMethod::delete_);
  EXPECT_EQ(fromString<HTTPMethod>(u"get"), std::nullopt);
  EXPECT_EQ(fromString<HTTPMethod>(u"Post"), std::nullopt);
  EXPECT_EQ(toString(HTTPMethod::post), "POST");
}

// This reader ignores the content, so calls whose answer is of no interest accept an array, a
// number or null as well as an object.
TEST(Endpoints, EmptyResponseAcceptsAnyJsonValue) {
  for (const char* body : {"{}", "[1,2]", "5", "null", R"({"a":1})"}) {
    EXPECT_TRUE(read<EmptyResponse>(body)) << body;
  }
}

// Bodies are compared as parsed JSON, so key order and spacing do not matter, but an extra member
// such as "source_language": null would fail.
TEST(Endpoints, BodiesLeaveAbsentMembersOut) {
  EXPECT_EQ(wire(StartSession("UTC", LanguageCode("de"), "en")),
            Json::parse(R"({"timezone":"UTC","source_language":"de","target_language":"en"})"));
  EXPECT_EQ(wire(GenerateContext("t", "en", std::nullopt, "UTC")),
            Json::parse(R"({"transcript":"t","target_language":"en","timezone":"UTC"})"));
  EXPECT_EQ(wire(BroadcastingAuth("123.456", "private-assistant.abc")),
            Json::parse(R"({"socket_id":"123.456","channel_name":"private-assistant.abc"})"));
  EXPECT_EQ(wire(RegisterDevice("UTC", "1.2", "macos")),
            Json::parse(R"({"timezone":"UTC","extension_version":"1.2","platform":"macos"})"));
  EXPECT_EQ(wire(RequestAIImageSlot(1234)),
            Json::parse(R"({"mime_type":"image/jpeg","size_bytes":1234})"));
  // With both arguments absent the body is still an object, {}, rather than null or no body at
  // all.
  EXPECT_EQ(wire(ShareSession(std::nullopt, std::nullopt)), Json::object());
  EXPECT_EQ(wire(ShareSession(QStringLiteral("s1"), std::nullopt)),
            Json::parse(R"({"session_id":"s1"})"));
  EXPECT_EQ(wire(SetShareLanguages(*SharingCode::make("ABCDEF"), {"de", "fr"})),
            Json::parse(R"({"sharing_code":"ABCDEF","languages":["de","fr"]})"));

  // The note is absent in this report, and the expected object has no "note" key.
  AIReportBody report{"r", "m", AIReportReason::other, std::nullopt, "q", "a", "macos", "1.0"};
  EXPECT_EQ(wire(PostAIReport(report)),
            Json::parse(R"({"request_id":"r","model":"m","reason":"other","user_message":"q",
                            "answer":"a","platform":"macos","app_version":"1.0"})"));
  // A null QString inside the optional still counts as present. The member is sent as an empty
  // string; std::nullopt is what leaves it out.
  report.note = QString();
  EXPECT_EQ(wire(PostAIReport(report)).at("note"), "");

  // Starts with the optional members empty, to separate them from history, which is sent as []
  // even when it has no entries.
  ConversationRequestBody question{"id", "m", "sys", "q", std::nullopt, "UTC", {}, std::nullopt};
  const Json plain = wire(StartConversation(question));
  EXPECT_FALSE(plain.contains("transcript_context"));
  EXPECT_FALSE(plain.contains("image_ids"));
  EXPECT_EQ(plain.at("history"), Json::array());
  // An empty list is not the same as no list: image_ids now appears as [], where std::nullopt left
  // the key out.
  question.imageIds = QStringList{};
  // History entries are JSON already, with snake-case keys, and must come through the key
  // conversion unchanged.
  question.history = {Json{{"role", "user"}, {"content", "c"}, {"transcript_context", "t"}}};
  const Json full = wire(StartConversation(question));
  EXPECT_EQ(full.at("image_ids"), Json::array());
  EXPECT_EQ(full.at("history")[0].at("transcript_context"), "t");
}

TEST(Endpoints, AnswerReaders) {
  // The additional member "x" is ignored, and the date is kept as plain text: "T" is accepted
  // although it is no date.
  EXPECT_EQ(read<AccountDeletionScheduled>(
                R"({"status":"pending_deletion","deletion_scheduled_at":"T","x":1})")
                ->deletionScheduledAt,
            "T");
  // Status and date are both wrong here. The error names the status, which shows that it is
  // checked before the date.
  EXPECT_EQ(
      read<AccountDeletionScheduled>(R"({"status":"active","deletion_scheduled_at":""})").error(),
      APIError::decoding("expected pending_deletion, got active"));
  EXPECT_EQ(
      read<AccountDeletionScheduled>(R"({"status":"pending_deletion","deletion_scheduled_at":""})")
          .error(),
      APIError::decoding("empty deletion date"));
  // The same status text is right for one answer and wrong for the other: a scheduled deletion
  // needs pending_deletion, a cancelled one needs active.
  EXPECT_EQ(read<AccountDeletionCancelled>(R"({"status":"pending_deletion"})").error(),
            APIError::decoding("expected active, got pending_deletion"));
  EXPECT_TRUE(read<AccountDeletionCancelled>(R"({"status":"active"})"));

  // The status is correct in this body, so the error can come from the empty id alone; the next
  // case turns that round.
  EXPECT_EQ(read<AIReportReceipt>(R"({"report_id":"","status":"received"})").error(),
            APIError::decoding("empty report_id"));
  EXPECT_EQ(read<AIReportReceipt>(R"({"report_id":"r1","status":"accepted"})").error(),
            APIError::decoding("status is not received"));
  EXPECT_EQ(read<AIReportReceipt>(R"({"report_id":"r1","status":"received"})")->reportId, "r1");

  // An empty context object is a valid answer and equals a default context. A null or missing
  // context is refused, so a caller can tell "nothing found" from a broken answer.
  EXPECT_EQ(read<GenerateContextResponse>(R"({"context":{}})")->context, SonioxContext{});
  EXPECT_FALSE(read<GenerateContextResponse>(R"({"context":null})"));
  EXPECT_FALSE(read<GenerateContextResponse>(R"({})"));

  // The reader asks for the member to be there, not for it to have content, so an empty signature
  // passes at this level.
  EXPECT_EQ(read<BroadcastingAuthResponse>(R"({"auth":"","other":1})")->auth, "");
  EXPECT_FALSE(read<StartSessionResponse>(R"({"session_id":"s","ws_ticket":"t"})"));
  // The key has to be device_token; "token" is not taken in its place.
  EXPECT_FALSE(read<RegisterDeviceResponse>(R"({"token":"t"})"));

  // One incomplete action makes the whole library unreadable: usage_count is missing from this
  // one.
  EXPECT_FALSE(read<FastActionLibrary>(
      R"({"actions":[{"id":1,"icon":"i","name":"n","description":"d","prompt":"p"}]})"));
  EXPECT_EQ(read<FastActionUsageCount>(R"({"usage_count":7})")->usageCount, 7);
}

// Reading has two stages. Decoding checks that the members are there and have the right type;
// status() and saved() then turn the raw answer into checked values and give nothing when one is
// out of range.
TEST(Endpoints, ShareAnswersAndTheirConversions) {
  const char* status = R"({"multi_language_enabled":true,"default_language":"de",
      "languages":["de","xx"],"active_languages":[],"viewer_counts":{"de":2},"max_languages":%1})";
  // The two values lie just outside the accepted range: the decoder takes 0 and 11, status()
  // refuses both, and 10 passes below.
  for (const int max : {0, 11}) {
    const auto r =
        read<ShareStatusResponse>(QString::fromLatin1(status).arg(max).toUtf8().constData());
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->status());
  }
  const auto ok =
      read<ShareStatusResponse>(QString::fromLatin1(status).arg(10).toUtf8().constData());
  ASSERT_TRUE(ok && ok->status());
  EXPECT_EQ(ok->status()->defaultLanguage, LanguageCode("de"));
  // "languages" lists de and an unknown xx, while "active_languages" is empty. The converted list
  // is empty, so de from the first list must not turn up in it.
  EXPECT_TRUE(ok->status()->languages.isEmpty());
  EXPECT_EQ(ok->status()->viewers("de"), 2);
  // Neither default_language nor active_languages is in this body, and decoding itself fails,
  // before any conversion.
  EXPECT_FALSE(read<ShareStatusResponse>(
      R"({"multi_language_enabled":true,"languages":[],"viewer_counts":{},"max_languages":1})"));

  // Unlike the status answer, this one may come without a default language; the converted value
  // then has none.
  const auto saved = read<ShareLanguagesResponse>(
      R"({"sharing_code":"ABCDEF","languages":["de"],"max_languages":1})");
  ASSERT_TRUE(saved && saved->saved());
  EXPECT_EQ(saved->saved()->defaultLanguage, std::nullopt);
}

TEST(AIImageSlot, StrictReading) {
  // Builds a slot answer with one part changed at a time. The fields go in as raw JSON, the other
  // arguments between quotes, and the single arg call fills the five markers in one pass, so a
  // percent sign in a value is not replaced again.
  const auto slot = [](const char* id, const char* url, const char* method, const char* fields,
                       const char* expires) {
    return QStringLiteral(R"({"image_id":"%1","upload_url":"%2","upload_method":"%3",
                              "upload_fields":%4,"expires_at":"%5","extra":true})")
        .arg(QString::fromUtf8(id), QString::fromUtf8(url), QString::fromUtf8(method),
             QString::fromUtf8(fields), QString::fromUtf8(expires))
        .toUtf8();
  };
  constexpr auto id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  constexpr auto url = "https://storage.example/upload";
  // A quote is allowed in the value of a form field; the table below shows that it is refused in a
  // name.
  const auto good = AIImageSlot::decode(
      slot(id, url, "POST", R"({"key":"k","v":"a\"b"})", "2030-01-01T00:00:00Z"));
  ASSERT_TRUE(good);
  EXPECT_EQ(good->imageId, QString::fromLatin1(id));
  EXPECT_EQ(good->expiresAt, QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC));
  // Fractions of a second and an offset other than Z are valid; a missing offset is refused
  // further down.
  EXPECT_TRUE(AIImageSlot::decode(slot(id, url, "POST", "{}", "2030-01-01T00:00:00.250+02:00")));
  EXPECT_TRUE(AIImageSlot::decode(
      slot("0F8FAD5B-D9CB-469F-A165-70867728950E", url, "POST", "{}", "2030-01-01T00:00:00Z")));

  struct Bad {
    const char* why;
    QByteArray body;
  };
  // Apart from the last two, each entry breaks one rule and keeps the rest valid, so a failure
  // points at that rule. The raw string "v\n" is a JSON escape, which the parser turns into a real
  // line feed before the field is checked.
  const Bad bad[] = {
      {"space date", slot(id, url, "POST", "{}", "2030-01-01 00:00:00")},
      {"no zone", slot(id, url, "POST", "{}", "2030-01-01T00:00:00")},
      {"http", slot(id, "http://storage.example/u", "POST", "{}", "2030-01-01T00:00:00Z")},
      {"no host", slot(id, "https:///u", "POST", "{}", "2030-01-01T00:00:00Z")},
      {"lower method", slot(id, url, "post", "{}", "2030-01-01T00:00:00Z")},
      {"id without hyphens",
       slot("0f8fad5bd9cb469fa16570867728950e", url, "POST", "{}", "2030-01-01T00:00:00Z")},
      {"quote in name", slot(id, url, "POST", R"({"a\"b":"v"})", "2030-01-01T00:00:00Z")},
      {"line feed in value", slot(id, url, "POST", R"({"a":"v\n"})", "2030-01-01T00:00:00Z")},
      {"number field", slot(id, url, "POST", R"({"a":1})", "2030-01-01T00:00:00Z")},
      {"empty", ""},
      {"missing member", R"({"image_id":"0f8fad5b-d9cb-469f-a165-70867728950e"})"},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(AIImageSlot::decode(b.body)) << b.why;
  }
}

// Field names are ordered by character code, so the slot's key, acl, Policy become Policy, acl,
// key: upper case sorts before lower case. The file part comes last.
TEST(AIImageUpload, MultipartFormInNameOrder) {
  AIImageSlot slot{
      "id", QUrl("https://storage.example/u"), {{"key", "k"}, {"acl", "a"}, {"Policy", "p"}}, {}};
  const auto request = AIImageUpload::request(slot, "JPEG", "B");
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.headers, (HeaderList{{"Content-Type", "multipart/form-data; boundary=B"}}));
  // The body is compared byte for byte. Parts start with "--B", lines end in CRLF, a blank line
  // separates headers from content, and the form closes with "--B--".
  EXPECT_EQ(*request.body,
            "--B\r\nContent-Disposition: form-data; name=\"Policy\"\r\n\r\np\r\n"
            "--B\r\nContent-Disposition: form-data; name=\"acl\"\r\n\r\na\r\n"
            "--B\r\nContent-Disposition: form-data; name=\"key\"\r\n\r\nk\r\n"
            "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"image.jpg\"\r\n"
            "Content-Type: image/jpeg\r\n\r\nJPEG\r\n--B--\r\n");
  // Without fields the form is still valid, with the file as its single part.
  slot.uploadFields.clear();
  EXPECT_EQ(*AIImageUpload::request(slot, "J", "B").body,
            "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"image.jpg\"\r\n"
            "Content-Type: image/jpeg\r\n\r\nJ\r\n--B--\r\n");
}

}  // namespace
}  // namespace quor
