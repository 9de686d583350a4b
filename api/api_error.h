#pragma once

// The one error of every backend call, and how a refused answer becomes one.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <variant>

namespace quor {

// URL-loading error codes, as the transport reports them.
namespace URLError {
inline constexpr int unknown = -1;
inline constexpr int cancelled = -999;
inline constexpr int badURL = -1000;
inline constexpr int timedOut = -1001;
inline constexpr int unsupportedURL = -1002;
inline constexpr int cannotFindHost = -1003;
inline constexpr int cannotConnectToHost = -1004;
inline constexpr int networkConnectionLost = -1005;
inline constexpr int httpTooManyRedirects = -1007;
inline constexpr int notConnectedToInternet = -1009;
inline constexpr int badServerResponse = -1011;
inline constexpr int cannotDecodeContentData = -1016;
inline constexpr int secureConnectionFailed = -1200;
inline constexpr int serverCertificateUntrusted = -1202;
}  // namespace URLError

// The two codes with which any call refuses an account whose deletion is pending or due.
namespace AccountDeletionCode {
inline constexpr QStringView pending = u"ACCOUNT_DELETION_PENDING";
inline constexpr QStringView due = u"ACCOUNT_DELETION_DUE";
}  // namespace AccountDeletionCode

struct APIError {
  // No member initialisers in the first case: the variant default-constructs it.
  struct Server {
    int status;
    QString code;
    QString message;
    bool operator==(const Server&) const = default;
  };
  struct AccountDeletion {
    int status = 0;
    QString code{};
    std::optional<QString> deletionScheduledAt{};
    bool operator==(const AccountDeletion&) const = default;
  };
  struct Transport {
    int code = URLError::unknown;
    bool operator==(const Transport&) const = default;
  };
  struct Decoding {
    QString description{};
    bool operator==(const Decoding&) const = default;
  };
  struct Unauthorized {
    bool operator==(const Unauthorized&) const = default;
  };

  std::variant<Server, AccountDeletion, Transport, Decoding, Unauthorized> value;

  static APIError server(int status, QString code, QString message) {
    return {Server{status, std::move(code), std::move(message)}};
  }
  static APIError accountDeletion(int status, QString code, std::optional<QString> at) {
    return {AccountDeletion{status, std::move(code), std::move(at)}};
  }
  static APIError transport(int code) { return {Transport{code}}; }
  static APIError decoding(QString description) { return {Decoding{std::move(description)}}; }
  static APIError unauthorized() { return {Unauthorized{}}; }

  template <typename Case>
  const Case* as() const {
    return std::get_if<Case>(&value);
  }

  // "server", "accountDeletion", "transport", "decoding" or "unauthorized".
  QString caseName() const;

  // A server's code reduced to what a public log line may carry: the code when it is 1 to 40
  // characters of A-Z, 0-9 and "_", otherwise "OTHER".
  static QString loggableCode(const QString& code);

  bool operator==(const APIError&) const = default;
};

// A description for logs (never marked public: it may carry server text).
QString toString(const APIError& error);

// The one-line text of a failure that a public log line may carry: "TRANSPORT_<code>", "DECODING",
// "UNAUTHORIZED", or "<status> <loggable code>".
QString logDescription(const APIError& error);

// The standard reason phrase of an HTTP status ("Not Found"); a generic text for unknown ones.
QString httpReasonPhrase(int status);

// A refused answer as an error: the server's error object, or the generic "HTTP_<status>" form.
APIError mapErrorResponse(int status, const QByteArray& body);

}  // namespace quor
