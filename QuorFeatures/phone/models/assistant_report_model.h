#pragma once

// The report sheet of one assistant answer: the reason and note, sending the report to the
// backend, the failure to show, and which answers were reported during this run. A send applies
// its outcome only while the report it belongs to is still the one in hand. GUI thread.

#include "../report_target.h"

#include "api/api_client.h"
#include "api/endpoints/ai_report.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace quor {

class Localizer;

enum class ReportFailure { retryable, rateLimited, rejected, auth };
QString toString(ReportFailure failure);
ReportFailure reportFailure(const APIError& error);

namespace AssistantReportText {
QString key(ReportFailure failure);
// In the given interface language.
QString text(ReportFailure failure, const QString& language, const Localizer& strings);
}  // namespace AssistantReportText

class AssistantReportModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
  Q_PROPERTY(bool isSending READ isSending NOTIFY changed)
  Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)

 public:
  static constexpr qsizetype noteMax = 500;       // grapheme clusters
  static constexpr qsizetype answerMax = 64'000;  // Unicode scalars

  AssistantReportModel(const APIClient& api, QString platform, QString appVersion,
                       std::function<QCoro::Task<void>()> onAuthFailure,
                       std::function<void(const QString&)> log, QObject* parent = nullptr);

  bool canSubmit() const;
  void begin(const ReportTarget& target);
  void cancel();
  QCoro::Task<bool> submit();

  const std::optional<ReportTarget>& target() const { return target_; }
  std::optional<AIReportReason> reason() const { return reason_; }
  void setReason(std::optional<AIReportReason> reason) { set(reason_, reason); }
  const QString& note() const { return note_; }
  void setNote(const QString& note);
  bool isSending() const { return isSending_; }
  std::optional<ReportFailure> failure() const { return failure_; }
  const QSet<QString>& reportedRequestIDs() const { return reportedRequestIDs_; }

 signals:
  void changed();

 private:
  template <typename T>
  void set(T& field, T value) {
    if (field == value) return;
    field = std::move(value);
    emit changed();
  }

  const APIClient& api_;
  QString platform_;
  QString appVersion_;
  std::function<QCoro::Task<void>()> onAuthFailure_;
  std::function<void(const QString&)> log_;
  std::optional<ReportTarget> target_;
  std::optional<AIReportReason> reason_;
  QString note_;
  bool isSending_ = false;
  std::optional<ReportFailure> failure_;
  QSet<QString> reportedRequestIDs_;
  int generation_ = 0;
};

}  // namespace quor
