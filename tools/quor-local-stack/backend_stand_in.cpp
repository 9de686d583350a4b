#include "tools/quor-local-stack/backend_stand_in.h"

#include "core/session/languages.h"

#include <QDateTime>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <set>

namespace quor::stack {

namespace {

using test::RecordedRequest;
using test::ScriptedAnswer;
using Json = nlohmann::json;

constexpr char kDevicePrefix[] = "local-device-";

ScriptedAnswer json(int status, const Json& body) {
  const std::string text = body.dump();
  return ScriptedAnswer::json(status, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

ScriptedAnswer error(int status, const char* code, const std::string& message) {
  return json(status, Json{{"error", code}, {"message", message}});
}

std::string iso(std::chrono::system_clock::time_point at) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate).toStdString();
}

Json appConfig(const BackendStandIn::Switches& switches) {
  Json languages = Json::array();
  for (const auto& code : LanguageCatalog::soniox())
    languages.push_back(code.rawValue.toStdString());
  Json minimum = Json::object();
  // The application reports itself under this platform name.
  if (!switches.minimumVersion.isEmpty()) minimum["macos"] = switches.minimumVersion.toStdString();
  Json killSwitch{{"enabled", switches.killSwitchMessage.has_value()}};
  if (switches.killSwitchMessage && !switches.killSwitchMessage->isEmpty()) {
    killSwitch["message"] = switches.killSwitchMessage->toStdString();
  }
  return Json{{"min_version", std::move(minimum)},
              {"update_url", Json::object()},
              {"kill_switch", std::move(killSwitch)},
              {"realtime",
               {{"model", "stt-rt-v6"},
                {"enable_endpoint_detection", true},
                {"max_endpoint_delay_ms", 800},
                {"endpoint_sensitivity", 0.0},
                {"endpoint_latency_adjustment_level", 0}}},
              {"languages", std::move(languages)}};
}

Json presetCatalog() {
  const auto preset = [](const char* id, Json modes, const char* en, const char* vi,
                         const char* domain, const char* topic) {
    return Json{{"id", id},
                {"modes", std::move(modes)},
                {"name", {{"en", en}, {"vi", vi}}},
                {"domain", domain},
                {"topic", topic}};
  };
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
  static const QRegularExpression word(QStringLiteral("\\b\\p{Lu}[\\p{L}\\p{N}-]{2,}"));
  Json terms = Json::array();
  std::set<QString> seen;
  for (auto it = word.globalMatch(transcript); it.hasNext() && terms.size() < 20;) {
    const QString term = it.next().captured();
    if (seen.insert(term).second) terms.push_back(term.toStdString());
  }
  return terms;
}

}  // namespace

BackendStandIn::BackendStandIn(std::shared_ptr<TicketBook> tickets, quint16 port, QObject* parent)
    : QObject(parent),
      tickets_(std::move(tickets)),
      server_(new test::BackendTestServer(test::BackendTestServer::Scheme::http, this, port)) {
  server_->setHandler([this](const RecordedRequest& request) { return answer(request); });
}

ScriptedAnswer BackendStandIn::answer(const RecordedRequest& request) {
  ScriptedAnswer out = route(request);
  emit answered(QString::fromLatin1(request.method + ' ' + request.path), out.status);
  return out;
}

ScriptedAnswer BackendStandIn::route(const RecordedRequest& request) {
  const QByteArray call = request.method + ' ' + request.path;
  if (call == "GET /api/v2/app-config") return json(200, appConfig(switches_));
  if (call == "POST /api/device/register") {
    const Json body = request.json();
    if (!body.is_object() || !body.contains("platform")) {
      return error(422, "VALIDATION_ERROR", "platform is required");
    }
    return json(200, Json{{"device_token", kDevicePrefix + randomHex(16)}});
  }

  const bool known = call == "GET /api/v2/me" || call == "POST /api/v2/session/start" ||
                     call == "POST /api/v2/context/generate" ||
                     call == "GET /api/v2/context-presets" ||
                     (call == "POST /api/broadcasting/auth" && signer_);
  if (!known) return error(404, "NOT_FOUND", "no such endpoint");

  const auto bearer = request.header("Authorization");
  if (!bearer || !bearer->startsWith("Bearer ") || bearer->size() <= 7) {
    return error(401, "UNAUTHENTICATED", "sign in first");
  }
  const auto device = request.header("X-Device-Token");
  if (!device || !device->startsWith(kDevicePrefix)) {
    return error(403, "INVALID_DEVICE", "unknown device");
  }

  if (switches_.pendingDeletion &&
      (call == "GET /api/v2/me" || call == "POST /api/v2/session/start")) {
    return json(403, Json{{"error", "ACCOUNT_DELETION_PENDING"},
                          {"message", "the account is scheduled for deletion"},
                          {"deletion_scheduled_at",
                           iso(std::chrono::system_clock::now() + std::chrono::days(30))}});
  }
  if (call == "GET /api/v2/me") return json(200, Json{{"status", "active"}});
  if (call == "POST /api/broadcasting/auth") {
    const Json body = request.json();
    if (!body.is_object() || !body.contains("socket_id") || !body["socket_id"].is_string() ||
        !body.contains("channel_name") || !body["channel_name"].is_string()) {
      return error(422, "VALIDATION_ERROR", "socket_id and channel_name are required");
    }
    return json(200, Json{{"auth", signer_(body["socket_id"].get<std::string>(),
                                           body["channel_name"].get<std::string>())}});
  }
  if (call == "POST /api/v2/session/start") {
    const Json body = request.json();
    if (!body.is_object() || !body.contains("target_language") ||
        !body["target_language"].is_string()) {
      return error(422, "VALIDATION_ERROR", "target_language is required");
    }
    const std::string sessionId = "local-" + std::to_string(++sessions_);
    const auto ticket = tickets_->issue(sessionId);
    return json(200, Json{{"session_id", sessionId},
                          {"ws_ticket", ticket.value},
                          {"expires_at", iso(ticket.expiresAt)}});
  }
  if (call == "POST /api/v2/context/generate") {
    const Json body = request.json();
    if (!body.is_object() || !body.contains("transcript") || !body["transcript"].is_string() ||
        !body.contains("target_language")) {
      return error(422, "VALIDATION_ERROR", "transcript and target_language are required");
    }
    const QString transcript = QString::fromStdString(body["transcript"].get<std::string>());
    return json(200, Json{{"context",
                           {{"general", {{{"key", "setting"}, {"value", "a recorded call"}}}},
                            {"terms", termsOf(transcript)}}}});
  }
  // The catalogue, unless the client has this version already.
  const QByteArray etag = QByteArray("\"") + kCatalogVersion + '"';
  if (request.header("If-None-Match") == etag) {
    ScriptedAnswer notModified;
    notModified.status = 304;
    notModified.headers = {{"ETag", etag}};
    return notModified;
  }
  ScriptedAnswer catalog = json(200, presetCatalog());
  catalog.headers.append({"ETag", etag});
  return catalog;
}

}  // namespace quor::stack
