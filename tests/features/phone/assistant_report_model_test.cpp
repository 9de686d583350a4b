/*
 * Runs the report model against a loopback HTTP server and checks what it sends, which state it
 * leaves behind and how it sorts failures. A test queues the server's answer, begins a report on a
 * target, sets a reason and submits; the request then goes through the real API client while the
 * event loop is pumped. The model's two callbacks write into the rig, which shows how often the
 * auth handler ran and which lines were logged.
 */
#include "QuorFeatures/phone/models/assistant_report_model.h"
#include "api/http_transport.h"
#include "core/localization/localizer.h"
#include "core/text/text.h"
#include "tests/api/support/fake_auth.h"
#include "tests/support/event_loop.h"
#include "tools/loopback-servers/backend_test_server.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using test::ScriptedAnswer;

constexpr QByteArrayView kPath = "/api/v2/ai/reports";

struct ReportRig {
  ReportRig()
      : api(server.baseURL(), APIClient::urlSessionTransport(std::make_shared<HttpSession>()),
            auth.headers()),
        model(
            api, QStringLiteral("macos"), QStringLiteral("1.2.3"),
            [this]() -> QCoro::Task<void> {
              ++authFailures;
              // isSending stays up until the handler has run.
              sendingDuringAuth = model.isSending();
              co_return;
            },
            [this](const QString& line) { logs << line; }) {}

  // The request id is the same for every target, so a test can look for "req-1" among the reported
  // ids. Only the answer text varies.
  static ReportTarget target(QString answer = QStringLiteral("It is a cat.")) {
    return ReportTarget{QStringLiteral("req-1"), QStringLiteral("model-x"),
                        QStringLiteral("What is it?"), std::move(answer)};
  }
  // Starts the send and pumps the event loop until it has finished. The coroutine writes to locals
  // of this method by reference, so the method has to stay here until the result is in.
  bool submit() {
    // Empty means still running, which keeps an unfinished send apart from one that returned
    // false.
    std::optional<bool> result;
    auto run = [&]() -> QCoro::Task<void> {
      auto sending = model.submit();
      result = co_await std::move(sending);
    };
    (void)run();
    EXPECT_TRUE(testing::pumpUntil([&] { return result.has_value(); }));
    return result.value_or(false);
  }
  void answer(int status, const char* body) {
    server.enqueue("POST", QByteArray(kPath.data(), kPath.size()),
                   ScriptedAnswer::json(status, QByteArray(body)));
  }

  // Members are built in this order, whatever the initializer list says. The model comes last
  // because it is given the client and its callbacks write to the counters and logs above it.
  test::BackendTestServer server;
  test::FakeAuth auth;
  APIClient api;
  int authFailures = 0;
  bool sendingDuringAuth = false;
  QStringList logs;
  AssistantReportModel model;
};

TEST(AssistantReportModelTest, SendsTheReportAndRemembersTheAnswer) {
  ReportRig r;
  r.answer(200, R"({"report_id":"rep-9","status":"received"})");
  // 70,000 characters are more than a report carries; the body checked below holds the first
  // 64,000.
  r.model.begin(ReportRig::target(QString(70'000, QLatin1Char('a'))));
  EXPECT_FALSE(r.model.canSubmit());
  EXPECT_FALSE(r.submit());  // no reason yet: nothing sent
  EXPECT_TRUE(r.server.requests().isEmpty());
  r.model.setReason(AIReportReason::incorrect);
  r.model.setNote(QStringLiteral("  wrong  "));
  EXPECT_TRUE(r.submit());
  // One request in total, so the refused submit above did not reach the server later either.
  ASSERT_EQ(r.server.requestsTo(QByteArray(kPath.data(), kPath.size())).size(), 1);
  const auto body = r.server.requests().last().json();
  EXPECT_EQ(body["request_id"], "req-1");
  EXPECT_EQ(body["model"], "model-x");
  EXPECT_EQ(body["reason"], "incorrect");
  // The note travels as typed, with its outer spaces.
  EXPECT_EQ(body["note"], "  wrong  ");
  EXPECT_EQ(body["user_message"], "What is it?");
  EXPECT_EQ(body["answer"].get<std::string>().size(), 64'000u);
  EXPECT_EQ(body["platform"], "macos");
  EXPECT_EQ(body["app_version"], "1.2.3");
  // Success records the request id and clears the target, so the report is closed and the answer
  // is known as reported.
  EXPECT_TRUE(r.model.reportedRequestIDs().contains(QStringLiteral("req-1")));
  EXPECT_FALSE(r.model.target());
  EXPECT_FALSE(r.model.isSending());
  EXPECT_EQ(r.logs, (QStringList{QStringLiteral("assistant.report_sent")}));
}

TEST(AssistantReportModelTest, NoteLimitsAndBlankNote) {
  ReportRig r;
  r.model.setNote(QString(600, QLatin1Char('x')));
  EXPECT_EQ(r.model.note().size(), 500);
  const QString flag = QString::fromUtf8("\xF0\x9F\x87\xBB\xF0\x9F\x87\xB3");  // one character
  // The limit counts characters as the user sees them. A flag takes four UTF-16 units, so 500
  // flags stay although they are 2,000 units long.
  r.model.setNote(flag.repeated(501));
  EXPECT_EQ(text::graphemeCount(r.model.note()), 500);
  r.answer(200, R"({"report_id":"rep-1","status":"received"})");
  r.model.begin(ReportRig::target());
  r.model.setReason(AIReportReason::other);
  r.model.setNote(QStringLiteral(" \n "));
  EXPECT_TRUE(r.submit());
  // A note of nothing but whitespace is left out of the body altogether, not sent as an empty
  // string.
  EXPECT_FALSE(r.server.requests().last().json().contains("note"));
}

TEST(AssistantReportModelTest, FailuresAreMappedAndShown) {
  struct Case {
    int status;
    const char* body;
    ReportFailure failure;
    const char* key;
  };
  // Status 429 alone does not decide: only with the code RATE_LIMITED is it a rate limit,
  // otherwise it can be retried. A 200 with an empty report id counts as a failure too.
  const Case cases[] = {
      {429, R"({"error":"RATE_LIMITED","message":"slow"})", ReportFailure::rateLimited,
       "assistant.report.error.rate"},
      {429, R"({"error":"OTHER","message":"slow"})", ReportFailure::retryable,
       "assistant.report.error.retry"},
      {422, R"({"error":"INVALID","message":"no"})", ReportFailure::rejected,
       "assistant.report.error.rejected"},
      {500, R"({})", ReportFailure::retryable, "assistant.report.error.retry"},
      {403, R"({"error":"FORBIDDEN","message":"no"})", ReportFailure::auth,
       "assistant.report.error.retry"},
      {200, R"({"report_id":"","status":"received"})", ReportFailure::retryable,
       "assistant.report.error.retry"},
  };
  for (const Case& c : cases) {
    // A fresh rig for each case, so the logs and the count of auth failures start from nothing.
    ReportRig r;
    r.answer(c.status, c.body);
    r.model.begin(ReportRig::target());
    r.model.setReason(AIReportReason::offensive);
    EXPECT_FALSE(r.submit()) << c.status;
    EXPECT_EQ(r.model.failure(), c.failure) << c.status;
    EXPECT_EQ(AssistantReportText::key(c.failure), QString::fromLatin1(c.key));
    EXPECT_EQ(r.logs.last(), QStringLiteral("assistant.report_failed ") + toString(c.failure));
    EXPECT_FALSE(r.model.isSending());
    // The auth handler runs once for an auth failure and not at all for the others.
    EXPECT_EQ(r.authFailures, c.failure == ReportFailure::auth ? 1 : 0);
    if (c.failure == ReportFailure::auth) {
      EXPECT_TRUE(r.sendingDuringAuth);
    }
    // After a rejection the same report can't be sent again. The other failures leave target and
    // reason in place, so the user may retry.
    EXPECT_EQ(r.model.canSubmit(), c.failure != ReportFailure::rejected);
  }
  // These errors are mapped directly, without a server. A 401 from the server ends up in the same
  // group as the client's own unauthorized error.
  EXPECT_EQ(reportFailure(APIError::unauthorized()), ReportFailure::auth);
  EXPECT_EQ(reportFailure(APIError::accountDeletion(409, {}, {})), ReportFailure::auth);
  EXPECT_EQ(reportFailure(APIError::transport(-1)), ReportFailure::retryable);
  EXPECT_EQ(reportFailure(APIError::server(401, {}, {})), ReportFailure::auth);

  Localizer strings;
  EXPECT_NE(AssistantReportText::text(ReportFailure::rateLimited, QStringLiteral("vi"), strings),
            QStringLiteral("assistant.report.error.rate"));
}

TEST(AssistantReportModelTest, ACancelledSendChangesNothing) {
  ReportRig r;
  auto slow = ScriptedAnswer::json(200, R"({"report_id":"rep-2","status":"received"})");
  // The delay keeps the request open long enough for the cancel to arrive before the answer.
  slow.delay = std::chrono::milliseconds(200);
  r.server.enqueue("POST", QByteArray(kPath.data(), kPath.size()), slow);
  r.model.begin(ReportRig::target());
  r.model.setReason(AIReportReason::other);
  std::optional<bool> result;
  // The rig's submit would wait for the end, so the send is started by hand here and can be
  // cancelled halfway.
  auto run = [&]() -> QCoro::Task<void> {
    auto sending = r.model.submit();
    result = co_await std::move(sending);
  };
  (void)run();
  // The task runs up to its first wait as soon as it is called, so the sending flag is up before
  // the event loop turns.
  EXPECT_TRUE(r.model.isSending());
  EXPECT_FALSE(r.model.canSubmit());
  r.model.cancel();
  // The cancelled coroutine still has to finish, since it writes to locals of this test. It
  // returns false and is neither remembered as reported nor logged as a failure.
  ASSERT_TRUE(testing::pumpUntil([&] { return result.has_value(); }));
  EXPECT_FALSE(*result);
  EXPECT_TRUE(r.model.reportedRequestIDs().isEmpty());
  EXPECT_TRUE(r.logs.isEmpty());
}

}  // namespace
}  // namespace quor
