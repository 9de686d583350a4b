/*
 * Sends a user's report on an assistant answer and checks the receipt. sendAIReport wraps the body
 * in a PostAIReport, whose constructor encodes it at once, and the answer is read as an
 * AIReportReceipt. One table gives the reasons their wire names in both directions.
 */
#include "api/endpoints/ai_report.h"

namespace quor {

constexpr EnumCase<AIReportReason> kAIReportReasons[] = {
    {AIReportReason::offensive, u"offensive"},
    {AIReportReason::incorrect, u"incorrect"},
    {AIReportReason::other, u"other"},
};

QString toString(AIReportReason reason) { return enumName(kAIReportReasons, reason); }

template <>
std::optional<AIReportReason> fromString<AIReportReason>(QStringView text) {
  return enumCase(kAIReportReasons, text);
}

Json AIReportBody::toJson() const {
  Json object = Json::object();
  object["requestId"] = json::string(requestId);
  object["model"] = json::string(model);
  object["reason"] = json::string(toString(reason));
  // An unset note leaves the key out; a note that is set but empty is still sent as an empty
  // string.
  if (note) object["note"] = json::string(*note);
  object["userMessage"] = json::string(userMessage);
  object["answer"] = json::string(answer);
  object["platform"] = json::string(platform);
  object["appVersion"] = json::string(appVersion);
  return object;
}

Decoded<AIReportReceipt> AIReportReceipt::fromJson(const Json& value) {
  if (auto object = json::requireObject(value); !object) return std::unexpected(object.error());
  auto reportId = json::requireString(value, "reportId");
  if (!reportId) return std::unexpected(reportId.error());
  auto status = json::requireString(value, "status");
  if (!status) return std::unexpected(status.error());
  if (reportId->isEmpty()) return std::unexpected(json::dataCorrupted("empty report_id"));
  // A receipt counts only with a non-empty id and exactly "received"; another status, even as a
  // well-formed string, is a decode error.
  if (*status != u"received") return std::unexpected(json::dataCorrupted("status is not received"));
  return AIReportReceipt{*reportId, *status};
}

PostAIReport::PostAIReport(const AIReportBody& reportBody) {
  method = HTTPMethod::post;
  path = QStringLiteral("/api/v2/ai/reports");
  body = reportBody.toJson();
  requiresAuth = true;
  requiresDevice = true;
  maxResponseBytes = 4096;
}

QCoro::Task<APIResult<AIReportReceipt>> sendAIReport(const APIClient& api, AIReportBody body) {
  // The copy lives in the coroutine frame, so the caller's client may go away while the call is
  // suspended.
  const APIClient client = api;
  co_return co_await client.send(PostAIReport(body));
}

}  // namespace quor
