// The pure rules around backend answers: the error mapping, the credential and sharing failure
// tables, and the checks on identifiers that come from outside.

#include "api/api_error.h"
#include "api/session/start_session.h"
#include "api/share/share_endpoints.h"
#include "tests/api/support/fake_auth.h"

#include <gtest/gtest.h>

namespace quor {

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads must sit in the
// namespace of the types they print. Inside the unnamed namespace below they would not be found,
// and failures would print raw bytes or another fallback.
inline void PrintTo(const CredentialError& e, std::ostream* os) {
  *os << toString(e).toStdString();
}
inline void PrintTo(const ShareFailure& e, std::ostream* os) { *os << e.logCode().toStdString(); }
// The variant index is printed as well because different kinds can carry the same code: rejected
// and network are both built with "OTHER" in the table below.
inline void PrintTo(const ShareLanguagesFailure& e, std::ostream* os) {
  *os << e.value.index() << ":" << e.logCode().toStdString();
}

namespace {

// A body counts only if it is a JSON object with both error and message as usable text; otherwise
// the result is built from the status, as in HTTP_404 with the standard reason phrase.
TEST(MapErrorResponse, ServerBodiesAndTheGenericForm) {
  struct Row {
    int status;
    QByteArray body;
    APIError expected;
  };
  // The two deletion codes are matched by exact case, so the lower-case one stays a plain server
  // error. The date may be missing or null and is accepted under either key spelling. A date of
  // the wrong type spoils the whole body: the number 5 gives HTTP_409, not a deletion error
  // without a date.
  const Row rows[] = {
      {404, "", APIError::server(404, "HTTP_404", httpReasonPhrase(404))},
      {500, R"({"error":"X"})", APIError::server(500, "HTTP_500", httpReasonPhrase(500))},
      {502, "<html>", APIError::server(502, "HTTP_502", httpReasonPhrase(502))},
      {400, "[1]", APIError::server(400, "HTTP_400", httpReasonPhrase(400))},
      {409,
       R"({"error":"ACCOUNT_DELETION_PENDING","message":"m","deletion_scheduled_at":"2026-01-01T00:00:00Z"})",
       APIError::accountDeletion(409, "ACCOUNT_DELETION_PENDING",
                                 QStringLiteral("2026-01-01T00:00:00Z"))},
      {403, R"({"error":"ACCOUNT_DELETION_DUE","message":"m"})",
       APIError::accountDeletion(403, "ACCOUNT_DELETION_DUE", std::nullopt)},
      {403, R"({"error":"ACCOUNT_DELETION_DUE","message":"m","deletionScheduledAt":"T"})",
       APIError::accountDeletion(403, "ACCOUNT_DELETION_DUE", QStringLiteral("T"))},
      {403, R"({"error":"account_deletion_due","message":"m"})",
       APIError::server(403, "account_deletion_due", "m")},
      {429, R"({"error":"EMAIL_NOT_VERIFIED","message":"verify","extra":1})",
       APIError::server(429, "EMAIL_NOT_VERIFIED", "verify")},
      {409, R"({"error":"ACCOUNT_DELETION_PENDING","message":"m","deletion_scheduled_at":null})",
       APIError::accountDeletion(409, "ACCOUNT_DELETION_PENDING", std::nullopt)},
      {409, R"({"error":"ACCOUNT_DELETION_PENDING","message":"m","deletion_scheduled_at":5})",
       APIError::server(409, "HTTP_409", httpReasonPhrase(409))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.body.toStdString());
    EXPECT_EQ(mapErrorResponse(row.status, row.body), row.expected);
  }
}

// The code is looked at before the status: a 429 with EMAIL_NOT_VERIFIED asks for verification,
// while a 429 with SLOW_DOWN, which has no meaning of its own here, falls back to rate limiting.
TEST(CredentialError, FromAPIErrorCodesBeforeStatuses) {
  struct Row {
    APIError error;
    CredentialError expected;
  };
  // Errors without a special case keep their code inside a server error, account deletion
  // included. A decoding failure has no backend code, so it gets the fixed one "DECODING" and its
  // detail text is dropped.
  const Row rows[] = {
      {APIError::server(429, "EMAIL_NOT_VERIFIED", "m"), CredentialError::emailNotVerified()},
      {APIError::server(403, "EMAIL_NOT_VERIFIED", "m"), CredentialError::emailNotVerified()},
      {APIError::server(429, "SLOW_DOWN", "m"), CredentialError::rateLimited()},
      {APIError::server(500, "X", "m"), CredentialError::server("X")},
      {mapErrorResponse(500, "<html>"), CredentialError::server("HTTP_500")},
      {APIError::accountDeletion(409, "ACCOUNT_DELETION_DUE", std::nullopt),
       CredentialError::server("ACCOUNT_DELETION_DUE")},
      {APIError::transport(URLError::timedOut), CredentialError::network()},
      {APIError::decoding("empty body for StartSessionResponse"),
       CredentialError::server("DECODING")},
      {APIError::unauthorized(), CredentialError::notSignedIn()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(toString(row.error).toStdString());
    EXPECT_EQ(credentialError(row.error), row.expected);
  }
}

// Both edges are tested: 64 characters pass and 65 fail, and "!" and "~" are the first and last
// visible ASCII characters. A bad identifier gives nullopt; it is not trimmed or repaired.
TEST(ServerSessionId, OnlyVisibleAsciiOfOneTo64Bytes) {
  EXPECT_EQ(ProxyCredentialProvider::serverSessionId(QString(64, u'a')), QString(64, u'a'));
  EXPECT_EQ(ProxyCredentialProvider::serverSessionId("!~"), QStringLiteral("!~"));
  for (const QString& bad : {QString(65, u'a'), QString(), QStringLiteral("a b"),
                             QStringLiteral("caf\u00e9"), QStringLiteral("a\tb")}) {
    EXPECT_EQ(ProxyCredentialProvider::serverSessionId(bad), std::nullopt) << bad.toStdString();
  }
}

// Digits and underscores are allowed beside capitals, up to 40 characters. A code that breaks the
// rule is replaced whole by "OTHER", so no part of the backend's text reaches the log through it.
TEST(LoggableCode, KeepsOnlyShortUpperCaseCodes) {
  EXPECT_EQ(APIError::loggableCode("SESSION_ENDED_2"), "SESSION_ENDED_2");
  EXPECT_EQ(APIError::loggableCode(QString(40, u'A')), QString(40, u'A'));
  for (const QString& bad : {QString(), QString(41, u'A'), QStringLiteral("lower"),
                             QStringLiteral("WITH SPACE"), QStringLiteral("WITH-HYPHEN")}) {
    EXPECT_EQ(APIError::loggableCode(bad), "OTHER") << bad.toStdString();
  }
}

// The same error goes through both maps, so a change that merges them fails here.
TEST(ShareFailures, TheTwoMapsDiffer) {
  struct Row {
    APIError error;
    ShareFailure share;
    ShareLanguagesFailure languages;
  };
  // The first two rows show the main difference. For a 429 with SESSION_NOT_FOUND, shareFailure
  // follows the code and shareLanguagesFailure the status; for a 400 with RATE_LIMITED,
  // shareFailure again follows the code, while the other sees an ordinary rejection. A decoding
  // error is terminal in one map and a network failure in the other.
  const Row rows[] = {
      {APIError::server(429, "SESSION_NOT_FOUND", ""), ShareFailure::sessionNotFound(),
       ShareLanguagesFailure::rateLimited()},
      {APIError::server(400, "RATE_LIMITED", ""), ShareFailure::rateLimited(),
       ShareLanguagesFailure::rejected("RATE_LIMITED")},
      {APIError::server(503, "BAD CODE", ""), ShareFailure::transient("OTHER"),
       ShareLanguagesFailure::network("OTHER")},
      {mapErrorResponse(404, ""), ShareFailure::terminal("HTTP_404"),
       ShareLanguagesFailure::rejected("HTTP_404")},
      {APIError::server(410, "SESSION_ENDED", ""), ShareFailure::terminal("SESSION_ENDED"),
       ShareLanguagesFailure::codeGone("SESSION_ENDED")},
      {APIError::server(403, "FEATURE_DISABLED", ""), ShareFailure::terminal("FEATURE_DISABLED"),
       ShareLanguagesFailure::featureDisabled()},
      {APIError::server(400, "TOO_MANY_LANGUAGES", ""),
       ShareFailure::terminal("TOO_MANY_LANGUAGES"), ShareLanguagesFailure::tooMany()},
      {APIError::server(400, QString(41, u'A'), ""), ShareFailure::terminal("OTHER"),
       ShareLanguagesFailure::rejected("OTHER")},
      {APIError::accountDeletion(409, "ACCOUNT_DELETION_PENDING", std::nullopt),
       ShareFailure::terminal("ACCOUNT_DELETION_PENDING"),
       ShareLanguagesFailure::rejected("ACCOUNT_DELETION_PENDING")},
      {APIError::transport(-1004), ShareFailure::transient("network"),
       ShareLanguagesFailure::network("network")},
      {APIError::decoding("x"), ShareFailure::terminal("DECODING"),
       ShareLanguagesFailure::network("DECODING")},
      {APIError::unauthorized(), ShareFailure::terminal("UNAUTHORIZED"),
       ShareLanguagesFailure::rejected("UNAUTHORIZED")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(toString(row.error).toStdString());
    EXPECT_EQ(shareFailure(row.error), row.share);
    EXPECT_EQ(shareLanguagesFailure(row.error), row.languages);
  }
}

TEST(SharingCode, SixCharactersOfTheAlphabet) {
  EXPECT_TRUE(SharingCode::make("AB23XZ"));
  for (const QString& bad :
       {QStringLiteral("AB23X"), QStringLiteral("AB23XZZ"), QStringLiteral("ab23xz"),
        QStringLiteral("AB03XZ"), QStringLiteral("AB13XZ"), QStringLiteral("ABI3XZ"),
        QStringLiteral("ABO3XZ")}) {
    EXPECT_FALSE(SharingCode::make(bad)) << bad.toStdString();
  }
}

}  // namespace
}  // namespace quor
