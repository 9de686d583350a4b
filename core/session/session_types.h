#pragma once

// The values through which the live-session engine, the speech-service channel, the credential
// provider and the views talk about one session: where it stands and why, what it was asked to
// do, the credential that opens a stream, and how a stream ended.

#include "core/async/async_stream.h"
#include "core/context/soniox_context.h"
#include "core/json/json.h"
#include "core/session/enum_text.h"
#include "core/session/languages.h"
#include "core/session/transcript_types.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <expected>
#include <memory>
#include <optional>
#include <variant>

namespace quor {

enum class PauseReason { user, interruption, sourceLost };
QString toString(PauseReason reason);
template <>
std::optional<PauseReason> fromString<PauseReason>(QStringView text);

enum class EndReason { user, continuedElsewhere, idleTimeout, signedOut };
QString toString(EndReason reason);
template <>
std::optional<EndReason> fromString<EndReason>(QStringView text);

enum class SessionFailure {
  permission,
  captureFailed,
  configuration,
  network,
  serverBusy,
  badRequest,
  serviceUnavailable,
  rateLimited,
  notSignedIn,
  emailNotVerified,
};
QString toString(SessionFailure failure);
template <>
std::optional<SessionFailure> fromString<SessionFailure>(QStringView text);

// Where a session stands. Compared for equality only.
struct SessionState {
  struct Idle {
    bool operator==(const Idle&) const = default;
  };
  struct Preparing {
    bool operator==(const Preparing&) const = default;
  };
  struct Connecting {
    bool operator==(const Connecting&) const = default;
  };
  struct Live {
    bool operator==(const Live&) const = default;
  };
  struct Paused {
    PauseReason reason = PauseReason::user;
    bool operator==(const Paused&) const = default;
  };
  // Waiting for retry number `attempt`; the first retry is 1.
  struct Reconnecting {
    int attempt = 1;
    bool operator==(const Reconnecting&) const = default;
  };
  struct Rotating {
    bool operator==(const Rotating&) const = default;
  };
  struct Stopping {
    bool operator==(const Stopping&) const = default;
  };
  struct Ended {
    EndReason reason = EndReason::user;
    bool operator==(const Ended&) const = default;
  };
  struct Failed {
    SessionFailure failure = SessionFailure::network;
    bool operator==(const Failed&) const = default;
  };

  std::variant<Idle, Preparing, Connecting, Live, Paused, Reconnecting, Rotating, Stopping, Ended,
               Failed>
      value;

  template <typename Case>
  bool is() const {
    return std::holds_alternative<Case>(value);
  }

  // The case name without its payload ("reconnecting").
  QString logName() const;
  // "session_end reason=<case>" for ended and failed states; none otherwise.
  std::optional<QString> endLogLine() const;

  bool operator==(const SessionState&) const = default;
};

enum class TranslationMode { conversation, subtitles };
QString toString(TranslationMode mode);
template <>
std::optional<TranslationMode> fromString<TranslationMode>(QStringView text);
// Subtitles when the source is detected or equals the target; conversation otherwise.
TranslationMode inferredTranslationMode(const LanguagePair& pair);
// A single JSON string of the raw value.
Json toJson(TranslationMode mode);
Decoded<TranslationMode> translationModeFromJson(const Json& value);

// What one session is asked to do. Fixed at construction; withContext() gives a changed copy.
class SessionRequest {
 public:
  SessionRequest(LanguagePair pair, TranslationMode mode,
                 std::optional<SonioxContext> context = std::nullopt)
      : pair_(std::move(pair)), mode_(mode), context_(std::move(context)) {}

  const LanguagePair& pair() const { return pair_; }
  TranslationMode mode() const { return mode_; }
  // The speech-service context sent with the stream; none means no context.
  const std::optional<SonioxContext>& context() const { return context_; }

  SessionRequest withContext(std::optional<SonioxContext> context) const {
    return SessionRequest(pair_, mode_, std::move(context));
  }

  bool operator==(const SessionRequest&) const = default;

 private:
  LanguagePair pair_;
  TranslationMode mode_;
  std::optional<SonioxContext> context_;
};

// What the backend hands out to open one speech stream.
struct SessionCredential {
  QUrl endpoint{};
  // A per-session secret, sent only in the stream's start message; never logged.
  QString ticket{};
  std::optional<QString> serverSessionId{};

  bool operator==(const SessionCredential&) const = default;
};

// Why no credential could be had.
struct CredentialError {
  // The backend's error code, or "DECODING" when its answer could not be read.
  struct Server {
    QString code;
    bool operator==(const Server&) const = default;
  };
  struct NotSignedIn {
    bool operator==(const NotSignedIn&) const = default;
  };
  struct RateLimited {
    bool operator==(const RateLimited&) const = default;
  };
  struct EmailNotVerified {
    bool operator==(const EmailNotVerified&) const = default;
  };
  struct Network {
    bool operator==(const Network&) const = default;
  };

  static constexpr QStringView kDecoding = u"DECODING";

  std::variant<Server, NotSignedIn, RateLimited, EmailNotVerified, Network> value;

  static CredentialError server(QString code) { return {Server{std::move(code)}}; }
  static CredentialError notSignedIn() { return {NotSignedIn{}}; }
  static CredentialError rateLimited() { return {RateLimited{}}; }
  static CredentialError emailNotVerified() { return {EmailNotVerified{}}; }
  static CredentialError network() { return {Network{}}; }

  QString caseName() const;

  bool operator==(const CredentialError&) const = default;
};

// The case name, with the server's code in parentheses for server errors.
QString toString(const CredentialError& error);

// Why a speech stream ended or could not be opened.
enum class CloseReason {
  finished,
  network,
  invalidCredential,
  sessionReplaced,
  streamMaxDuration,
  serverBusy,
  badRequest,
  serviceUnavailable,
};
QString toString(CloseReason reason);
template <>
std::optional<CloseReason> fromString<CloseReason>(QStringView text);

enum class ControlMessage { keepalive, finalize };
QString toString(ControlMessage message);
template <>
std::optional<ControlMessage> fromString<ControlMessage>(QStringView text);

// What an open stream reports. Nothing follows Closed.
struct ChannelEvent {
  // Pieces of one service message in the service's order; never empty.
  struct Tokens {
    QList<TranscriptToken> tokens;
    bool operator==(const Tokens&) const = default;
  };
  struct Closed {
    CloseReason reason = CloseReason::network;
    bool operator==(const Closed&) const = default;
  };
  // The service has finished: the answer to the end of audio.
  struct Finished {
    bool operator==(const Finished&) const = default;
  };
  // A service frame that carried no tokens. It still shows the stream is alive, so the stall
  // check counts it; without it a quiet stream would look stalled and be reconnected.
  struct Received {
    bool operator==(const Received&) const = default;
  };

  std::variant<Tokens, Closed, Finished, Received> value;

  QString caseName() const;

  bool operator==(const ChannelEvent&) const = default;
};

// The stream could not be opened (the one case, connectFailed), for the given reason.
struct ChannelError {
  CloseReason reason = CloseReason::network;

  static ChannelError connectFailed(CloseReason reason) { return {reason}; }

  bool operator==(const ChannelError&) const = default;
};

// "connectFailed(<reason>)".
QString toString(const ChannelError& error);

// A send on an open stream failed in the transport; the reason is free of secrets.
struct ChannelTransportError {
  QString reason;
  bool operator==(const ChannelTransportError&) const = default;
};

using ChannelSendResult = std::expected<void, ChannelTransportError>;

// Obtains the credential for one speech stream. Asked again for every stream the engine opens
// (first connection, reconnection, rotation), so a ticket is never used twice.
class SessionCredentialProviding {
 public:
  virtual ~SessionCredentialProviding() = default;
  virtual QCoro::Task<std::expected<SessionCredential, CredentialError>> credential(
      SessionRequest request) = 0;
};

class ChannelConnection;

// An opened stream, as the channel hands it over. A plain holder rather than the bare pointer
// (the g++ 12 coroutine rule, core/async/task.h).
struct OpenedConnection {
  std::shared_ptr<ChannelConnection> connection;
};

// Opens speech streams.
class TranslationChannel {
 public:
  virtual ~TranslationChannel() = default;
  // One stream for the request, ready for audio.
  virtual QCoro::Task<std::expected<OpenedConnection, ChannelError>> connect(
      SessionRequest request, SessionCredential credential) = 0;
};

// One open speech stream. The engine sends on it while one receive task reads events(), so
// implementations accept sends while events are being read.
class ChannelConnection {
 public:
  virtual ~ChannelConnection() = default;

  // The connection's single event stream, for one reader. Nothing follows Closed.
  virtual AsyncStream<ChannelEvent>& events() = 0;
  // One chunk of audio bytes, unchanged.
  virtual QCoro::Task<ChannelSendResult> sendAudio(QByteArray pcm) = 0;
  virtual QCoro::Task<ChannelSendResult> sendControl(ControlMessage message) = 0;
  // No more audio follows; the service then finishes and closes.
  virtual QCoro::Task<ChannelSendResult> endAudio() = 0;
  // Closes at once, without waiting for the service.
  virtual void close() = 0;
};

}  // namespace quor
