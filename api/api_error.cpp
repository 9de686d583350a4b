/*
 * Builds an APIError from a refused HTTP answer and turns such errors into text. mapErrorResponse
 * reads the server's error object and falls back to a generic error worded by httpReasonPhrase.
 * The text comes in two strengths: toString writes out the details, server text included, while
 * logDescription passes server codes through loggableCode and drops messages. The functions depend
 * on their arguments alone; the only lasting data are constant tables.
 */
#include "api/api_error.h"

#include "core/json/json.h"

#include <QHash>

namespace quor {

QString APIError::caseName() const {
  // The order must match the alternatives of the variant in the header, because index() picks the
  // name: a Transport has index 2 and gives "transport". A case added or moved there needs the
  // same change here, or the name is wrong or read past the end of the array.
  static constexpr const char* names[] = {"server", "accountDeletion", "transport", "decoding",
                                          "unauthorized"};
  return QString::fromLatin1(names[value.index()]);
}

// The code is kept whole or replaced whole, never trimmed: "RATE_LIMITED" passes, while
// "rate-limited" becomes "OTHER".
QString APIError::loggableCode(const QString& code) {
  if (code.isEmpty() || code.size() > 40) return QStringLiteral("OTHER");
  for (const QChar c : code) {
    const char16_t u = c.unicode();
    // Plain ASCII ranges are compared because the character classes of QChar would also let
    // through letters and digits of other scripts.
    const bool ok = (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
    if (!ok) return QStringLiteral("OTHER");
  }
  return code;
}

// Only numbers, fixed words and checked codes get into the result; a server's message and a
// decoding description are left out because they may carry text from the answer. A transport error
// -1009 gives "TRANSPORT_-1009", and a generic 503 gives "503 HTTP_503".
QString logDescription(const APIError& error) {
  if (const auto* transport = error.as<APIError::Transport>()) {
    return QStringLiteral("TRANSPORT_%1").arg(transport->code);
  }
  if (error.as<APIError::Decoding>()) return QStringLiteral("DECODING");
  if (error.as<APIError::Unauthorized>()) return QStringLiteral("UNAUTHORIZED");
  if (const auto* server = error.as<APIError::Server>()) {
    return QStringLiteral("%1 %2").arg(server->status).arg(APIError::loggableCode(server->code));
  }
  if (const auto* deletion = error.as<APIError::AccountDeletion>()) {
    return QStringLiteral("%1 %2")
        .arg(deletion->status)
        .arg(APIError::loggableCode(deletion->code));
  }
  // All five cases have returned by now; this covers a case added to the variant without a branch
  // above.
  return error.caseName();
}

QString toString(const APIError& error) {
  return std::visit(
      [](const auto& e) -> QString {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, APIError::Server>) {
          // The code and the message are filled in by one arg call, which does not look for
          // placeholders in text it has just inserted. With two chained calls, a server code
          // containing "%3" would have the message written into it.
          return QStringLiteral("server(status: %1, code: %2, message: %3)")
              .arg(e.status)
              .arg(e.code, e.message);
        } else if constexpr (std::is_same_v<T, APIError::AccountDeletion>) {
          // A missing deletion date is printed as "nil", so it can't be mistaken for an empty
          // string.
          return QStringLiteral("accountDeletion(status: %1, code: %2, deletionScheduledAt: %3)")
              .arg(e.status)
              .arg(e.code, e.deletionScheduledAt.value_or(QStringLiteral("nil")));
        } else if constexpr (std::is_same_v<T, APIError::Transport>) {
          return QStringLiteral("transport(%1)").arg(e.code);
        } else if constexpr (std::is_same_v<T, APIError::Decoding>) {
          return QStringLiteral("decoding(%1)").arg(e.description);
        } else {
          // This last branch stands for Unauthorized, but it would also take any new case without
          // a branch of its own, and mislabel it.
          return QStringLiteral("unauthorized");
        }
      },
      error.value);
}

QString httpReasonPhrase(int status) {
  // Built on the first call and only read afterwards. The phrases are lower case and can reach
  // callers as the message of a generic error.
  static const QHash<int, const char*> phrases = {{100, "continue"},
                                                  {101, "switching protocols"},
                                                  {200, "no error"},
                                                  {201, "created"},
                                                  {202, "accepted"},
                                                  {203, "non-authoritative information"},
                                                  {204, "no content"},
                                                  {205, "reset content"},
                                                  {206, "partial content"},
                                                  {300, "multiple choices"},
                                                  {301, "moved permanently"},
                                                  {302, "found"},
                                                  {303, "see other"},
                                                  {304, "unmodified"},
                                                  {305, "needs proxy"},
                                                  {307, "temporarily redirected"},
                                                  {308, "permanent redirect"},
                                                  {400, "bad request"},
                                                  {401, "unauthorized"},
                                                  {402, "payment required"},
                                                  {403, "forbidden"},
                                                  {404, "not found"},
                                                  {405, "method not allowed"},
                                                  {406, "unacceptable"},
                                                  {407, "proxy authentication required"},
                                                  {408, "request timed out"},
                                                  {409, "conflict"},
                                                  {410, "no longer exists"},
                                                  {411, "length required"},
                                                  {412, "precondition failed"},
                                                  {413, "request too large"},
                                                  {414, "requested URL too long"},
                                                  {415, "unsupported media type"},
                                                  {416, "requested range not satisfiable"},
                                                  {417, "expectation failed"},
                                                  {422, "unprocessable entity"},
                                                  {423, "locked"},
                                                  {428, "precondition required"},
                                                  {429, "too many requests"},
                                                  {431, "request header fields too large"},
                                                  {500, "internal server error"},
                                                  {501, "unimplemented"},
                                                  {502, "bad gateway"},
                                                  {503, "service unavailable"},
                                                  {504, "gateway timed out"},
                                                  {505, "unsupported version"}};
  if (const auto it = phrases.constFind(status); it != phrases.constEnd()) {
    return QString::fromLatin1(it.value());
  }
  // A status not in the table gets the text of its hundred: 418 gives "client error" and 599
  // "server error", while 99 and 600 fall through to the unknown text.
  if (status >= 100 && status < 200) return QStringLiteral("informational");
  if (status >= 200 && status < 300) return QStringLiteral("success");
  if (status >= 300 && status < 400) return QStringLiteral("redirected");
  if (status >= 400 && status < 500) return QStringLiteral("client error");
  if (status >= 500 && status < 600) return QStringLiteral("server error");
  return QStringLiteral("unknown status code");
}

// The status is kept in every outcome, and a body that can't be used is never an error of its own.
// A 429 with error "RATE_LIMITED" and message "Slow down" becomes a server error with just these
// values; a 502 with an HTML page becomes code "HTTP_502" with message "bad gateway".
APIError mapErrorResponse(int status, const QByteArray& body) {
  const auto generic = [&] {
    return APIError::server(status, QStringLiteral("HTTP_%1").arg(status),
                            httpReasonPhrase(status));
  };
  const auto parsed = json::parse(body);
  if (!parsed || !parsed->is_object()) return generic();
  // The keys are converted before the lookups, which is why the date is asked for below by its
  // camelCase name.
  const Json object = json::withCamelCaseKeys(*parsed);
  const auto code = json::requireString(object, "error");
  const auto message = json::requireString(object, "message");
  const auto scheduled = json::optionalString(object, "deletionScheduledAt");
  // One failed read discards the whole object, so a body with a valid code but no message also
  // ends as the generic error and its code is lost.
  if (!code || !message || !scheduled) return generic();
  // The code alone selects this case, whatever the status. The message had to be present to get
  // here, but AccountDeletion has no field for it, so it is dropped.
  if (*code == AccountDeletionCode::pending || *code == AccountDeletionCode::due) {
    return APIError::accountDeletion(status, *code, *scheduled);
  }
  return APIError::server(status, *code, *message);
}

}  // namespace quor
