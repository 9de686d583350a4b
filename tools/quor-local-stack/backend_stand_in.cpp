/*
 * Answers the application's API calls from one routing function: the server's handler enters
 * answer(), which lets route() build a ScriptedAnswer and then reports the call and its status
 * through a signal. route() first serves what needs no identity, then turns away unknown calls,
 * missing bearers and foreign device tokens in that order, and only then reaches the endpoints.
 * State lives in plain members, so sessions, shares, usage counts and a pending deletion last as
 * long as the object. Starting a session feeds both the ticket book and the list of targets from
 * which sharing later takes a default language. The switches, update feed, signer, assistant and
 * viewers are set from outside and change what the same calls answer.
 */
#include "tools/quor-local-stack/backend_stand_in.h"

#include "core/share/share_values.h"

#include "core/session/languages.h"

#include <sodium.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QUuid>
#include <QVersionNumber>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <set>

namespace quor::stack {

namespace {

using test::RecordedRequest;
using test::ScriptedAnswer;
using Json = nlohmann::json;

// Registration appends random hex to this prefix and route() tests the prefix alone, so no list of
// issued tokens is kept. Changing it turns away installations that still hold an older token.
constexpr char kDevicePrefix[] = "local-device-";

// dump() throws on a string that is not valid UTF-8, so text put into a body has to be UTF-8,
// which toStdString() yields. The length is passed along, so the bytes are not measured by a
// terminator.
ScriptedAnswer json(int status, const Json& body) {
  const std::string text = body.dump();
  return ScriptedAnswer::json(status, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

// The shape of every refusal here but the pending-deletion one, which adds a date and so is built
// by hand. The code is the fixed part; the message is plain text for people.
ScriptedAnswer error(int status, const char* code, const std::string& message) {
  return json(status, Json{{"error", code}, {"message", message}});
}

// UTC with whole seconds: Qt::ISODate leaves the milliseconds out and the UTC time spec adds the
// "Z". 1,700,000,000,123 ms becomes "2023-11-14T22:13:20Z".
std::string iso(std::chrono::system_clock::time_point at) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate).toStdString();
}

// `offered`: the version the update feed offers, if any newer.
Json appConfig(const BackendStandIn::Switches& switches, const QString& offered) {
  Json languages = Json::array();
  for (const auto& code : LanguageCatalog::soniox())
    languages.push_back(code.rawValue.toStdString());
  // Stays an empty object when no minimum is set, so "min_version" is present in the answer either
  // way.
  Json minimum = Json::object();
  // The application reports itself under this platform name.
  if (!switches.minimumVersion.isEmpty()) minimum["macos"] = switches.minimumVersion.toStdString();
  // Three states come out of one optional: unset gives enabled false, an empty string gives
  // enabled true with no "message" key, and any other text gives enabled true with that message.
  Json killSwitch{{"enabled", switches.killSwitchMessage.has_value()}};
  if (switches.killSwitchMessage && !switches.killSwitchMessage->isEmpty()) {
    killSwitch["message"] = switches.killSwitchMessage->toStdString();
  }
  // Where the blocked screen's update button leads (https only, as the application requires):
  // a page nothing serves, named after the offered version.
  Json updatePage = Json::object();
  // Empty while no update feed is set; "update_url" is then an empty object rather than a missing
  // key.
  if (!offered.isEmpty()) {
    updatePage["macos"] = "https://downloads.example.org/quortranslate/" + offered.toStdString();
  }
  return Json{{"min_version", std::move(minimum)},
              {"update_url", std::move(updatePage)},
              {"kill_switch", std::move(killSwitch)},
              {"realtime",
               {{"model", "stt-rt-v6"},
                {"enable_endpoint_detection", true},
                {"max_endpoint_delay_ms", 800},
                {"endpoint_sensitivity", 0.0},
                {"endpoint_latency_adjustment_level", 0}}},
              {"languages", std::move(languages)}};
}

// Names come in English and Vietnamese, while domain and topic have one English text each.
Json presetCatalog() {
  const auto preset = [](const char* id, Json modes, const char* en, const char* vi,
                         const char* domain, const char* topic) {
    return Json{{"id", id},
                {"modes", std::move(modes)},
                {"name", {{"en", en}, {"vi", vi}}},
                {"domain", domain},
                {"topic", topic}};
  };
  // The version is the same constant route() uses as the ETag. Presets changed without a new
  // kCatalogVersion would not reach a client that already holds the old list, since it would go on
  // getting 304.
  return Json{{"version", BackendStandIn::kCatalogVersion},
              {"presets",
               {preset("logistics-call", {"meeting"}, "Logistics call", "Cuộc gọi hậu cần",
                       "Logistics", "Delivery schedules and shipments"),
                preset("product-review", {"meeting"}, "Product review", "Đánh giá sản phẩm",
                       "Business", "Reviewing a product with a customer"),
                preset("film-night", {"entertainment"}, "Film night", "Đêm phim", "Film",
                       "Watching a film with subtitles")}}};
}

// The capitalised words of a transcript, in order, each once: the recogniser's terms.
Json termsOf(const QString& transcript) {
  // A capital followed by at least two letters, digits or hyphens. "Anna took VN-A321 to Ho Chi
  // Minh" gives Anna, VN-A321, Chi and Minh; "Ho" is too short. Being static, the pattern is built
  // once.
  static const QRegularExpression word(QStringLiteral("\\b\\p{Lu}[\\p{L}\\p{N}-]{2,}"));
  Json terms = Json::array();
  std::set<QString> seen;
  // The limit of 20 counts the terms kept, not the matches, so repeated words use up none of it.
  // Matching stops as soon as the list is full.
  for (auto it = word.globalMatch(transcript); it.hasNext() && terms.size() < 20;) {
    const QString term = it.next().captured();
    // insert() reports whether the word is new; the comparison is case-sensitive, so "Hanoi" and
    // "HANOI" are two terms. The array keeps the order of first appearance, which the set alone
    // would lose.
    if (seen.insert(term).second) terms.push_back(term.toStdString());
  }
  return terms;
}

// Holds pointers to string literals, which lets the whole library be constexpr. usageCount is only
// the starting value; the running counts are in usageCounts_.
struct LibraryItem {
  const char* icon;
  const char* name;
  const char* description;
  const char* prompt;
  std::int64_t usageCount;
};

// The shared library of quick prompts; an item's id is its place in the list, from 1.
constexpr std::array kLibrary{
    LibraryItem{"summarize", "Summarise the call", "The main points so far, in a few lines",
                "Summarise the conversation so far in a few short bullet points.", 128},
    LibraryItem{"reply", "Suggest a reply", "What I could say next",
                "Suggest a short, polite reply to the last thing the other side said.", 64},
    LibraryItem{"edit_note", "List the action items", "Who does what, and by when",
                "List the action items agreed so far, with who does each and by when.", 32},
};

// usageCounts runs parallel to kLibrary and is indexed without a check, so it needs at least one
// entry per item. The constructor sees to that.
Json libraryJson(const std::vector<std::int64_t>& usageCounts) {
  Json actions = Json::array();
  for (std::size_t i = 0; i < kLibrary.size(); ++i) {
    const auto& item = kLibrary[i];
    // The id is the index plus one; fastActionAdd() subtracts the one again, so the two have to
    // change together.
    actions.push_back(Json{{"id", i + 1},
                           {"icon", item.icon},
                           {"name", item.name},
                           {"description", item.description},
                           {"prompt", item.prompt},
                           {"usage_count", usageCounts[i]}});
  }
  return Json{{"actions", std::move(actions)}};
}

// Bounds both the shares and the remembered session targets; the oldest entry goes first in each.
constexpr std::size_t kMaxShares = 16;
// Includes the default language, so a share takes at most four extra ones.
constexpr std::size_t kMaxShareLanguages = 5;

std::string sharingCode() {
  constexpr char alphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
  // The loop reads characters 0 to 11, two hex digits per letter of the code, so this has to
  // return at least 12 digits.
  const std::string hex = randomHex(6);
  std::string code;
  for (std::size_t i = 0; i < 6; ++i) {
    // sizeof counts the terminating zero, hence the minus one: the divisor is 32. As 256 is a
    // multiple of 32, each letter is equally likely for evenly spread bytes. "2a" is 42, 42 % 32
    // is 10, and alphabet[10] is 'C'.
    code += alphabet[std::stoi(hex.substr(2 * i, 2), nullptr, 16) % (sizeof(alphabet) - 1)];
  }
  return code;
}

std::string uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// The order of the tests matters: reading a missing key of a const Json is undefined, so
// contains() has to come before the index. A body that failed to parse is no object and simply
// gives false.
bool isString(const Json& body, const char* key) {
  return body.is_object() && body.contains(key) && body[key].is_string();
}

// The user an identity token names; the emulator's tokens are unsigned, and this stand-in checks
// no signature anyway. Empty for a token that is no such token.
std::string userOf(const QByteArray& bearer) {
  // mid(7) drops "Bearer ", whose presence route() has checked. An unsigned token still ends in a
  // dot, so "aaa.bbb." splits into three parts with an empty last one; an arbitrary word gives one
  // part and no user.
  const QList<QByteArray> parts = bearer.mid(7).split('.');
  if (parts.size() != 3) return {};
  const QByteArray payload = QByteArray::fromBase64(
      parts[1], QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  // The last argument turns exceptions off: a payload that is not JSON becomes a discarded value,
  // isString() says no to it, and the result is empty.
  const Json claims =
      Json::parse(payload.constData(), payload.constData() + payload.size(), nullptr, false);
  // "user_id" wins over "sub" when both are there; an empty value counts as absent.
  for (const char* key : {"user_id", "sub"}) {
    if (isString(claims, key) && !claims[key].get<std::string>().empty()) {
      return claims[key].get<std::string>();
    }
  }
  return {};
}

// Gives every bearer that names no user the same name. Channel authorisation and the conversation
// call both go through here, so they agree on the channel for one and the same token.
std::string userOrLocal(const QByteArray& bearer) {
  std::string user = userOf(bearer);
  return user.empty() ? std::string("local-user") : user;
}

// The socket id and channel name of a channel authorisation, from a JSON or a form body.
std::pair<std::string, std::string> channelRequest(const RecordedRequest& request) {
  // A missing header becomes an empty type and takes the JSON path. Comparing only the start lets
  // parameters such as a charset follow the type.
  const auto type = request.header("Content-Type").value_or(QByteArray()).toLower();
  if (type.startsWith("application/x-www-form-urlencoded")) {
    // "+" stands for a space in a form.
    QByteArray body = request.body;
    // Done before decoding, so an encoded plus survives: "a+b%2Bc" ends up as "a b+c". QUrlQuery
    // itself leaves "+" alone.
    body.replace('+', ' ');
    const QUrlQuery form(QString::fromUtf8(body));
    return {form.queryItemValue(QStringLiteral("socket_id"), QUrl::FullyDecoded).toStdString(),
            form.queryItemValue(QStringLiteral("channel_name"), QUrl::FullyDecoded).toStdString()};
  }
  const Json body = request.json();
  // The empty pair makes route() answer 422, the same as a form with either field missing.
  if (!isString(body, "socket_id") || !isString(body, "channel_name")) return {};
  return {body["socket_id"].get<std::string>(), body["channel_name"].get<std::string>()};
}

}  // namespace

BackendStandIn::BackendStandIn(std::shared_ptr<TicketBook> tickets, quint16 port, QObject* parent)
    : QObject(parent),
      tickets_(std::move(tickets)),
      server_(new test::BackendTestServer(test::BackendTestServer::Scheme::http, this, port)) {
  server_->setRecordsRequests(false);
  server_->setHandler([this](const RecordedRequest& request) { return answer(request); });
  // One running count per library item, in the library's order; libraryJson() and fastActionAdd()
  // index by that order.
  for (const auto& item : kLibrary) usageCounts_.push_back(item.usageCount);
}

void BackendStandIn::setSwitches(Switches switches) {
  switches_ = std::move(switches);
  // Cleared first, so switches without a pending deletion also undo one the application asked for
  // earlier.
  deletionScheduledAt_.reset();
  if (switches_.pendingDeletion) {
    deletionScheduledAt_ = iso(std::chrono::system_clock::now() + std::chrono::days(30));
  }
}

ScriptedAnswer BackendStandIn::answer(const RecordedRequest& request) {
  ScriptedAnswer out = route(request);
  // The signal goes out before the answer is returned to the server, so a directly connected slot
  // runs first and a slow one delays the reply. Refusals are reported as well.
  emit answered(QString::fromLatin1(request.method + ' ' + request.path), out.status);
  return out;
}

bool BackendStandIn::setUpdateFeed(const QString& version, const QByteArray& seed) {
  // Dropped before the checks: a failed call leaves no feed at all, not the previous one.
  update_.reset();
  // The seed's length has to be checked here because the key function takes a bare pointer and
  // reads 32 bytes whatever it is given. sodium_init() may run again: it returns 1 when already
  // initialised, and only a negative result is a failure.
  if (seed.size() != crypto_sign_SEEDBYTES || QVersionNumber::fromString(version).isNull() ||
      sodium_init() < 0)
    return false;
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(publicKey, secretKey,
                           reinterpret_cast<const unsigned char*>(seed.constData()));
  // Captures the secret key by reference, so all signing has to happen before the key is wiped
  // below. Ed25519 signatures have a fixed length, hence no output for it.
  auto sign = [&](const QByteArray& message) {
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()), secretKey);
    return signature;
  };
  UpdateFeed feed;
  // Not a package anyone could install: the application only verifies it and hands it on.
  feed.package = QByteArray("QuorTranslate ") + version.toLatin1() + " from the local stack\n";
  // Used for the URL in the feed and again in route() to match the download, so both follow from
  // one value.
  feed.packagePath = "/update/quortranslate_" + version.toLatin1() + "_amd64.deb";
  // The package is hashed and signed before the feed is, so the feed's own signature also covers
  // the package's hash, size and signature. The URL contains the port in use, so the server has to
  // be listening by now.
  const Json entry{
      {"version", version.toStdString()},
      {"display_version", version.toStdString()},
      {"package_url", (baseURL().toString().toStdString() + feed.packagePath.toStdString())},
      {"size", feed.package.size()},
      {"sha256",
       QCryptographicHash::hash(feed.package, QCryptographicHash::Sha256).toHex().toStdString()},
      {"package_signature", sign(feed.package).toBase64().toStdString()}};
  // These exact bytes are signed and later served. Serialising the entry afresh for each request,
  // or formatting it differently, could break the signature.
  feed.feed = QByteArray::fromStdString(entry.dump());
  feed.signature = sign(feed.feed).toBase64();
  // After the last sign() call; from here on the lambda must not be used.
  sodium_memzero(secretKey, sizeof(secretKey));
  if (QVersionNumber::fromString(version) > QVersionNumber(0)) feed.offered = version;
  update_ = std::move(feed);
  return true;
}

// Matches method and path as one exact string. The order of the stages decides which refusal a
// caller sees: an unknown call gets 404 even without a bearer, and a missing bearer gets 401
// before the device token is looked at.
ScriptedAnswer BackendStandIn::route(const RecordedRequest& request) {
  const QByteArray call = request.method + ' ' + request.path;
  // These three paths come before the identity checks, so they are served without a bearer or
  // device token. With no feed set they fall through to the 404.
  if (update_ && request.method == "GET") {
    auto bytes = [](const QByteArray& body) {
      ScriptedAnswer out;
      out.body = body;
      return out;
    };
    if (request.path == "/update/feed.json") return bytes(update_->feed);
    if (request.path == "/update/feed.json.sig") return bytes(update_->signature);
    if (request.path == update_->packagePath) return bytes(update_->package);
  }
  if (call == "GET /api/v2/app-config") {
    return json(200, appConfig(switches_, update_ ? update_->offered : QString()));
  }
  if (call == "POST /api/device/register") {
    const Json body = request.json();
    // The platform only has to be present; its value is neither checked nor kept.
    if (!body.is_object() || !body.contains("platform")) {
      return error(422, "VALIDATION_ERROR", "platform is required");
    }
    return json(200, Json{{"device_token", kDevicePrefix + randomHex(16)}});
  }

  // Takes a minus sign and any number of digits, so ids such as -3 or 99 still reach
  // fastActionAdd(), which refuses them by range.
  static const QRegularExpression libraryAdd(
      QStringLiteral("^POST /api/ai/fast-actions/library/-?[0-9]+/add$"));
  const bool isLibraryAdd = libraryAdd.match(QString::fromLatin1(call)).hasMatch();
  // The calls that go with the account token only.
  const bool accountOnly = call == "POST /api/v2/account/deletion" ||
                           call == "DELETE /api/v2/account/deletion" ||
                           (call == "POST /api/broadcasting/auth" && signer_);
  // A new endpoint has to be added here or to accountOnly, otherwise the 404 below catches it
  // before its own branch. "GET /api/v2/context-presets" has no branch: it is what remains at the
  // end of the function.
  const bool withDevice =
      call == "GET /api/v2/me" || call == "POST /api/v2/session/start" ||
      call == "POST /api/v2/context/generate" || call == "GET /api/v2/context-presets" ||
      call == "POST /api/v2/session/share" || call == "POST /api/v2/session/share/languages" ||
      call == "GET /api/v2/session/share/status" || call == "POST /api/conversation" ||
      call == "POST /api/ai/images" || call == "POST /api/v2/ai/reports" ||
      call == "GET /api/ai/fast-actions/library" || isLibraryAdd;
  if (!accountOnly && !withDevice) return error(404, "NOT_FOUND", "no such endpoint");

  const auto bearer = request.header("Authorization");
  // "Bearer " is seven characters, so a header with nothing after it is refused too. userOf()
  // relies on this when it cuts the prefix off.
  if (!bearer || !bearer->startsWith("Bearer ") || bearer->size() <= 7) {
    return error(401, "UNAUTHENTICATED", "sign in first");
  }
  if (withDevice) {
    const auto device = request.header("X-Device-Token");
    if (!device || !device->startsWith(kDevicePrefix)) {
      return error(403, "INVALID_DEVICE", "unknown device");
    }
  }

  if (call == "POST /api/v2/account/deletion") {
    // A repeated request keeps the first date instead of moving it another 30 days.
    if (!deletionScheduledAt_) {
      deletionScheduledAt_ = iso(std::chrono::system_clock::now() + std::chrono::days(30));
    }
    return json(200, Json{{"status", "pending_deletion"},
                          {"deletion_scheduled_at", *deletionScheduledAt_}});
  }
  if (call == "DELETE /api/v2/account/deletion") {
    // Succeeds with "active" even when no deletion was pending.
    deletionScheduledAt_.reset();
    return json(200, Json{{"status", "active"}});
  }
  // Only these two calls are blocked while a deletion is pending; sharing, questions and the
  // others go on as usual. Both account calls are handled above, so the deletion can still be
  // cancelled.
  if (deletionScheduledAt_ && (call == "GET /api/v2/me" || call == "POST /api/v2/session/start")) {
    return json(403, Json{{"error", "ACCOUNT_DELETION_PENDING"},
                          {"message", "the account is scheduled for deletion"},
                          {"deletion_scheduled_at", *deletionScheduledAt_}});
  }
  if (call == "GET /api/v2/me") return json(200, Json{{"status", "active"}});
  if (call == "POST /api/broadcasting/auth") {
    // The application sends JSON, the protocol's JavaScript client a form.
    const auto [socketId, channel] = channelRequest(request);
    if (socketId.empty() || channel.empty()) {
      return error(422, "VALIDATION_ERROR", "socket_id and channel_name are required");
    }
    // Only the signed-in user's own reply channel is theirs to join.
    if (channel != "private-assistant." + userOrLocal(*bearer) ||
        (assistant_ && assistant_->failure() == AssistantStandIn::Failure::channel)) {
      return error(403, "FORBIDDEN", "this channel is not yours to join");
    }
    // signer_ is set whenever this is reached: without one the call is missing from accountOnly
    // and has ended in the 404.
    return json(200, Json{{"auth", signer_(socketId, channel)}});
  }
  if (call == "POST /api/v2/session/start") {
    const Json body = request.json();
    if (!isString(body, "target_language")) {
      return error(422, "VALIDATION_ERROR", "target_language is required");
    }
    // Counts from 1, and the number serves both as the id's suffix and as the key of the target.
    // The map is ordered by number, so erasing its first entry drops the oldest session.
    const std::string sessionId = "local-" + std::to_string(++sessions_);
    sessionTargets_[sessions_] = body["target_language"].get<std::string>();
    while (sessionTargets_.size() > kMaxShares) sessionTargets_.erase(sessionTargets_.begin());
    const auto ticket = tickets_->issue(sessionId);
    return json(200, Json{{"session_id", sessionId},
                          {"ws_ticket", ticket.value},
                          {"expires_at", iso(ticket.expiresAt)}});
  }
  if (call == "POST /api/v2/context/generate") {
    const Json body = request.json();
    // target_language has to be present but does not influence the result; the terms come from the
    // transcript alone.
    if (!isString(body, "transcript") || !body.contains("target_language")) {
      return error(422, "VALIDATION_ERROR", "transcript and target_language are required");
    }
    const QString transcript = QString::fromStdString(body["transcript"].get<std::string>());
    return json(200, Json{{"context",
                           {{"general", {{{"key", "setting"}, {"value", "a recorded call"}}}},
                            {"terms", termsOf(transcript)}}}});
  }
  if (call == "POST /api/v2/session/share") return shareSession(request);
  if (call == "POST /api/v2/session/share/languages") return shareLanguages(request);
  if (call == "GET /api/v2/session/share/status") return shareStatus(request);
  if (call == "POST /api/conversation") {
    const Json body = request.json();
    if (!isString(body, "request_id") || !isString(body, "user_message")) {
      return error(422, "VALIDATION_ERROR", "request_id and user_message are required");
    }
    if (assistant_ && assistant_->failure() == AssistantStandIn::Failure::refused) {
      return error(429, "RATE_LIMITED", "too many questions, try again later");
    }
    const std::string user = userOrLocal(*bearer);
    if (assistant_) {
      // Optional fields that are missing or not strings become empty texts instead of a refusal.
      const auto text = [&](const char* key) {
        return isString(body, key) ? QString::fromStdString(body[key].get<std::string>())
                                   : QString();
      };
      assistant_->answer(AssistantStandIn::Question{body["request_id"].get<std::string>(), user,
                                                    text("user_message"), text("system_prompt"),
                                                    text("transcript_context")});
    }
    // 202 only confirms the question. The channel is named without the "private-" that
    // authorisation expects: "assistant.local-user" here is "private-assistant.local-user" there.
    return json(202, Json{{"request_id", body["request_id"]},
                          {"channel", "assistant." + user},
                          {"status", "queued"}});
  }
  if (call == "POST /api/ai/images") {
    const Json body = request.json();
    // The integer test comes before the reads, so a size given as text or as 1.5 is refused rather
    // than converted. Exactly 10,000,000 bytes pass, 10,000,001 do not.
    if (!isString(body, "mime_type") || body["mime_type"] != "image/jpeg" ||
        !body.contains("size_bytes") || !body["size_bytes"].is_number_integer() ||
        body["size_bytes"].get<std::int64_t>() <= 0 ||
        body["size_bytes"].get<std::int64_t>() > 10'000'000) {
      return error(422, "VALIDATION_ERROR", "a JPEG of 1 byte to 10 MB is required");
    }
    // This stack has no image storage: the slot names one on loopback that nothing serves.
    const std::string id = uuid();
    return json(
        200,
        Json{{"image_id", id},
             {"upload_url",
              "https://127.0.0.1:" + std::to_string(server_->serverPort()) + "/ai-image-storage"},
             {"upload_method", "POST"},
             {"upload_fields", {{"key", "ai-images/" + id + ".jpg"}}},
             {"expires_at", iso(std::chrono::system_clock::now() + std::chrono::minutes(15))}});
  }
  if (call == "POST /api/v2/ai/reports") {
    const Json body = request.json();
    static const std::set<std::string> reasons{"offensive", "incorrect", "other"};
    // The reason is tested as a string before it is read, because get() throws on any other type.
    if (!isString(body, "request_id") || !isString(body, "reason") ||
        !reasons.contains(body["reason"].get<std::string>())) {
      return error(422, "VALIDATION_ERROR", "request_id and a known reason are required");
    }
    return json(201, Json{{"report_id", uuid()}, {"status", "received"}});
  }
  if (call == "GET /api/ai/fast-actions/library") return json(200, libraryJson(usageCounts_));
  if (isLibraryAdd) return fastActionAdd(request.path);

  // The catalogue, unless the client has this version already.
  const QByteArray etag = QByteArray("\"") + kCatalogVersion + '"';
  // The quotes are part of the value, and the whole header is compared: a list of tags or a weak
  // one does not match and gets the full catalogue.
  if (request.header("If-None-Match") == etag) {
    ScriptedAnswer notModified;
    notModified.status = 304;
    notModified.headers = {{"ETag", etag}};
    return notModified;
  }
  ScriptedAnswer catalog = json(200, presetCatalog());
  // Appended rather than assigned, so headers already on the answer stay.
  catalog.headers.append({"ETag", etag});
  return catalog;
}

// The pointer goes into the shares_ vector and is valid only until the next push_back or erase, so
// callers use it at once and do not keep it.
BackendStandIn::Share* BackendStandIn::findShare(const std::string& code) {
  const auto it = std::ranges::find(shares_, code, &Share::code);
  return it == shares_.end() ? nullptr : &*it;
}

ScriptedAnswer BackendStandIn::shareSession(const RecordedRequest& request) {
  const Json body = request.json();
  if (!body.is_object()) return error(422, "VALIDATION_ERROR", "a JSON object is required");
  // The default language when the request names no session, or names one whose target has been
  // dropped.
  std::string target = "en";
  if (body.contains("session_id")) {
    // Only the sessions this stand-in started can be shared.
    const std::string id =
        body["session_id"].is_string() ? body["session_id"].get<std::string>() : std::string();
    bool known = false;
    // Compares with each id handed out instead of parsing the number, so "local-01" is unknown
    // although "local-1" exists. After 17 sessions "local-1" is still known, but its target is
    // gone and the share gets "en".
    for (int n = 1; n <= sessions_ && !known; ++n) {
      known = id == "local-" + std::to_string(n);
      if (known && sessionTargets_.contains(n)) target = sessionTargets_.at(n);
    }
    if (!known) return error(404, "SESSION_NOT_FOUND", "no such session");
  }
  if (isString(body, "reuse_code")) {
    // A code still held is returned with its languages unchanged, whatever session was named. One
    // that has been dropped is no error: a new share is made instead.
    if (const Share* held = findShare(body["reuse_code"].get<std::string>())) {
      return json(200, Json{{"sharing_code", held->code}});
    }
  }
  // Makes room before adding, so the list never exceeds 16; the oldest code stops working.
  if (shares_.size() == kMaxShares) shares_.erase(shares_.begin());
  shares_.push_back(Share{sharingCode(), target, {}});
  return json(200, Json{{"sharing_code", shares_.back().code}});
}

std::optional<std::vector<std::string>> BackendStandIn::parseViewers(const QString& list) {
  std::vector<std::string> out;
  // Empty parts are skipped, so "vi,,ja" gives two viewers and an empty text gives an empty list,
  // which is not the same as the nullopt for a bad entry.
  for (const auto& raw : list.split(u',', Qt::SkipEmptyParts)) {
    const auto language = cleanLanguage(raw.trimmed());
    if (!language) return std::nullopt;
    out.push_back(language->rawValue.toStdString());
  }
  return out;
}

Json BackendStandIn::shareLanguagesJson(const Share& share) const {
  return Json{{"sharing_code", share.code},
              {"default_language", share.defaultLanguage},
              {"languages", share.languages},
              {"max_languages", kMaxShareLanguages}};
}

ScriptedAnswer BackendStandIn::shareLanguages(const RecordedRequest& request) {
  const Json body = request.json();
  // The array test comes before the elements are walked. An empty array passes and clears the
  // extra languages.
  if (!isString(body, "sharing_code") || !body.contains("languages") ||
      !body["languages"].is_array() ||
      !std::ranges::all_of(body["languages"], [](const Json& l) { return l.is_string(); })) {
    return error(422, "VALIDATION_ERROR", "sharing_code and languages are required");
  }
  Share* share = findShare(body["sharing_code"].get<std::string>());
  if (!share) return error(404, "SHARING_CODE_INVALID", "no such share");
  // The maximum counts the default language.
  std::vector<std::string> extra;
  // Drops the default language and repeats, keeping the order. With "en" as default, ["vi", "en",
  // "vi", "ja"] becomes ["vi", "ja"], three languages in all.
  for (const auto& language : body["languages"].get<std::vector<std::string>>()) {
    if (language != share->defaultLanguage && std::ranges::find(extra, language) == extra.end()) {
      extra.push_back(language);
    }
  }
  // Checked after repeats are gone and before the share is touched, so a refused request leaves
  // the old languages in place.
  if (extra.size() > kMaxShareLanguages - 1) {
    return error(422, "TOO_MANY_LANGUAGES", "at most 5 languages with the default");
  }
  share->languages = std::move(extra);
  return json(200, shareLanguagesJson(*share));
}

ScriptedAnswer BackendStandIn::shareStatus(const RecordedRequest& request) {
  const auto code = request.queryValue(QStringLiteral("sharing_code"));
  const Share* share = code ? findShare(code->toStdString()) : nullptr;
  if (!share) return error(404, "SHARING_CODE_INVALID", "no such share");
  // Seeded with zero for each offered language, so one that nobody watches still appears in the
  // counts.
  Json counts = Json::object();
  counts[share->defaultLanguage] = 0;
  for (const auto& language : share->languages) counts[language] = 0;
  // With default "en", extra "vi" and viewers vi, vi, ja, the result is en 1 and vi 2: "ja" is not
  // offered and counts for the default.
  for (const auto& language : viewers_) {
    const bool offered = counts.contains(language);
    counts[offered ? language : share->defaultLanguage] =
        counts[offered ? language : share->defaultLanguage].get<int>() + 1;
  }
  // Has to be built before counts is moved into the answer below.
  Json active = Json::array();
  for (const auto& [language, count] : counts.items()) {
    if (count.get<int>() > 0) active.push_back(language);
  }
  Json out = shareLanguagesJson(*share);
  out.erase("sharing_code");
  out["multi_language_enabled"] = true;
  out["active_languages"] = std::move(active);
  out["viewer_counts"] = std::move(counts);
  return json(200, out);
}

ScriptedAnswer BackendStandIn::fastActionAdd(const QByteArray& path) {
  // sizeof includes the terminating zero, hence the minus one; chopped(4) removes "/add".
  // ".../library/2/add" leaves "2". route()'s pattern guarantees both ends are there.
  const QByteArray id = path.sliced(sizeof("/api/ai/fast-actions/library/") - 1).chopped(4);
  bool ok = false;
  const qlonglong n = id.toLongLong(&ok);
  // A number too large for qlonglong clears ok, so it gets the same 404 as 0, a negative id or 4.
  if (!ok || n < 1 || n > static_cast<qlonglong>(kLibrary.size())) {
    return error(404, "NOT_FOUND", "no such library item");
  }
  // Increments first, so the answer includes this use: the first add of item 2 returns 65.
  return json(200, Json{{"usage_count", ++usageCounts_[static_cast<std::size_t>(n - 1)]}});
}

}  // namespace quor::stack
