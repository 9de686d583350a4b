/*
 * Declares the report, its receipt and the call that exchanges one for the other. An AIReportBody
 * is encoded into a PostAIReport, and the receipt comes back only after its fields have been
 * checked.
 */
#pragma once

// Reporting an assistant answer as offensive, incorrect or otherwise wrong.

#include "api/api_client.h"
#include "api/endpoint.h"
#include "core/session/enum_text.h"

#include <QString>

#include <optional>

namespace quor {

enum class AIReportReason { offensive, incorrect, other };
// Kept by hand: a new reason must be added to the enum, to this list and to the name table in the
// source file.
inline constexpr AIReportReason kAllAIReportReasons[] = {
    AIReportReason::offensive, AIReportReason::incorrect, AIReportReason::other};
QString toString(AIReportReason reason);
template <>
std::optional<AIReportReason> fromString<AIReportReason>(QStringView text);

struct AIReportBody {
  QString requestId;
  QString model;
  AIReportReason reason = AIReportReason::other;
  std::optional<QString> note;
  QString userMessage;
  QString answer;
  QString platform;
  QString appVersion;

  Json toJson() const;
  bool operator==(const AIReportBody&) const = default;
};

struct AIReportReceipt {
  static constexpr std::string_view kTypeName = "AIReportReceipt";
  QString reportId;
  // Holds "received" whenever the receipt came from fromJson, which refuses other values.
  QString status;

  static Decoded<AIReportReceipt> fromJson(const Json& value);
  bool operator==(const AIReportReceipt&) const = default;
};

struct PostAIReport : Endpoint {
  using Response = AIReportReceipt;
  explicit PostAIReport(const AIReportBody& body);
};

QCoro::Task<APIResult<AIReportReceipt>> sendAIReport(const APIClient& api, AIReportBody body);

}  // namespace quor
