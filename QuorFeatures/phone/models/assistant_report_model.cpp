/*
 * Carries a report on an assistant answer from form to outcome. begin installs the target, submit
 * builds the body, sends it in a coroutine and ends with either a remembered request id or a
 * classified failure. begin and cancel advance generation_, and submit compares it after waiting,
 * so a late reply cannot change a form that has since been replaced or closed.
 */
#include "assistant_report_model.h"

#include "core/assistant/text_utils.h"
#include "core/localization/localizer.h"
#include "core/text/text.h"

#include <QPointer>

namespace quor {

QString toString(ReportFailure failure) {
  switch (failure) {
    case ReportFailure::retryable:
      return QStringLiteral("retryable");
    case ReportFailure::rateLimited:
      return QStringLiteral("rateLimited");
    case ReportFailure::rejected:
      return QStringLiteral("rejected");
    case ReportFailure::auth:
      return QStringLiteral("auth");
  }
  return {};
}

ReportFailure reportFailure(const APIError& error) {
  if (const auto* server = error.as<APIError::Server>()) {
    if (server->status == 401 || server->status == 403) return ReportFailure::auth;
    if (server->status == 422) return ReportFailure::rejected;
    // A 429 with another code falls through to retryable, so both the status and the code must
    // match.
    if (server->status == 429 && server->code == u"RATE_LIMITED") return ReportFailure::rateLimited;
    return ReportFailure::retryable;
  }
  if (error.as<APIError::AccountDeletion>() || error.as<APIError::Unauthorized>()) {
    return ReportFailure::auth;
  }
  return ReportFailure::retryable;
}

QString AssistantReportText::key(ReportFailure failure) {
  switch (failure) {
    case ReportFailure::rateLimited:
      return QStringLiteral("assistant.report.error.rate");
    case ReportFailure::rejected:
      return QStringLiteral("assistant.report.error.rejected");
    case ReportFailure::retryable:
    // An auth failure has no text of its own and shares the retry message.
    case ReportFailure::auth:
      break;
  }
  return QStringLiteral("assistant.report.error.retry");
}

QString AssistantReportText::text(ReportFailure failure, const QString& language,
                                  const Localizer& strings) {
  return strings.textIn(language, key(failure));
}

AssistantReportModel::AssistantReportModel(const APIClient& api, QString platform,
                                           QString appVersion,
                                           std::function<QCoro::Task<void>()> onAuthFailure,
                                           std::function<void(const QString&)> log, QObject* parent)
    : QObject(parent),
      api_(api),
      platform_(std::move(platform)),
      appVersion_(std::move(appVersion)),
      onAuthFailure_(std::move(onAuthFailure)),
      log_(std::move(log)) {}

// A rejected report cannot be sent again as it stands; begin and cancel clear that failure. The
// other failures leave submitting open.
bool AssistantReportModel::canSubmit() const {
  return target_ && reason_ && !isSending_ && failure_ != ReportFailure::rejected;
}

void AssistantReportModel::setNote(const QString& note) {
  QString kept = note;
  // The cap counts grapheme clusters. size() counts UTF-16 units and is never smaller, so a short
  // note skips the costlier segmentation.
  if (note.size() > noteMax) {
    const auto bounds = text::graphemeBoundaries(note);
    if (static_cast<qsizetype>(bounds.size()) - 1 > noteMax) {
      kept = note.left(bounds[static_cast<std::size_t>(noteMax)]);
    }
  }
  set(note_, kept);
}

void AssistantReportModel::begin(const ReportTarget& target) {
  ++generation_;
  set(target_, std::optional(target));
  set(reason_, std::optional<AIReportReason>());
  set(note_, QString());
  set(failure_, std::optional<ReportFailure>());
}

void AssistantReportModel::cancel() {
  // This does not abort a request already under way; it makes submit ignore the reply, so the
  // request id is not recorded as reported.
  ++generation_;
  set(target_, std::optional<ReportTarget>());
  set(reason_, std::optional<AIReportReason>());
  set(note_, QString());
  set(failure_, std::optional<ReportFailure>());
  set(isSending_, false);
}

QCoro::Task<bool> AssistantReportModel::submit() {
  if (!canSubmit()) co_return false;
  // The model may be destroyed while the coroutine is suspended. The pointer then turns null,
  // which is why members are reached through self after each wait and only once it has been
  // checked.
  QPointer<AssistantReportModel> self(this);
  const int generation = generation_;
  set(isSending_, true);
  set(failure_, std::optional<ReportFailure>());

  AIReportBody body;
  body.requestId = target_->requestId;
  body.model = target_->model;
  body.reason = *reason_;
  // A blank note is left out of the body, while any other is sent as typed, surrounding spaces
  // included.
  if (!trimmed(note_).isEmpty()) body.note = note_;
  body.userMessage = target_->question;
  // This limit counts Unicode scalars, unlike the note's, which counts grapheme clusters.
  body.answer = text::scalarCount(target_->answer) > answerMax
                    ? text::prefixScalars(target_->answer, answerMax)
                    : target_->answer;
  body.platform = platform_;
  body.appVersion = appVersion_;
  const QString requestId = target_->requestId;

  auto sending = sendAIReport(api_, std::move(body));
  auto result = co_await std::move(sending);
  if (!self || self->generation_ != generation) co_return false;
  if (result) {
    self->reportedRequestIDs_.insert(requestId);
    // Clearing the target makes canSubmit false, so the same report cannot be sent twice from this
    // form.
    self->set(self->target_, std::optional<ReportTarget>());
    self->set(self->isSending_, false);
    if (self->log_) self->log_(QStringLiteral("assistant.report_sent"));
    co_return true;
  }
  const ReportFailure failure = reportFailure(result.error());
  self->set(self->failure_, std::optional(failure));
  if (self->log_) self->log_(QStringLiteral("assistant.report_failed ") + toString(failure));
  // The failure is already set when the handler runs, but isSending_ stays true until it finishes,
  // which keeps submit blocked meanwhile.
  if (failure == ReportFailure::auth && self->onAuthFailure_) {
    auto handling = self->onAuthFailure_();
    co_await std::move(handling);
    if (!self) co_return false;
  }
  // The handler may have led to cancel or begin, so the generation is compared again before the
  // flag is touched.
  if (self->generation_ == generation) self->set(self->isSending_, false);
  co_return false;
}

}  // namespace quor
