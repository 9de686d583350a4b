#pragma once

// The sharing code of a live session as a pure state machine: when to create a share, when to
// move its code to a new server session after a stream rotation, how often to retry, what to log,
// when to close the share sheet and how the dock's share button looks. reduce() changes the state
// and returns the effects its owner carries out, in order; it calls nothing and reads no clock.

#include "core/async/clock.h"
#include "core/session/session_types.h"
#include "core/share/share_values.h"

#include <QList>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>

namespace quor {

enum class ShareErrorKind { network, notReady, rateLimited };

struct SharePhase {
  struct Idle {
    bool operator==(const Idle&) const = default;
  };
  struct Creating {
    bool operator==(const Creating&) const = default;
  };
  struct Ready {
    SharingCode code;
    bool operator==(const Ready&) const = default;
  };
  struct Error {
    ShareErrorKind kind = ShareErrorKind::network;
    bool operator==(const Error&) const = default;
  };
  std::variant<Idle, Creating, Ready, Error> value;

  static SharePhase idle() { return {Idle{}}; }
  static SharePhase creating() { return {Creating{}}; }
  static SharePhase ready(SharingCode code) { return {Ready{std::move(code)}}; }
  static SharePhase error(ShareErrorKind kind) { return {Error{kind}}; }

  template <typename Case>
  bool is() const {
    return std::holds_alternative<Case>(value);
  }
  std::optional<SharingCode> code() const;
  QString logName() const;
  bool operator==(const SharePhase&) const = default;
};

struct ShareCall {
  QString sessionId;
  // None asks for a new share; a code asks to move it to sessionId.
  std::optional<SharingCode> reuseCode;
  bool operator==(const ShareCall&) const = default;
};

struct ShareInFlight {
  struct Create {
    QString sessionId;
    bool retried = false;
    bool operator==(const Create&) const = default;
  };
  struct Repoint {
    QString sessionId;
    SharingCode code;
    int attempt = 0;
    bool operator==(const Repoint&) const = default;
  };
  std::variant<Create, Repoint> value;
  bool operator==(const ShareInFlight&) const = default;
};

struct ShareState {
  SharePhase phase;
  std::optional<QString> serverSession;
  // Grows with every send and never goes back.
  std::int64_t requestID = 0;
  std::optional<ShareInFlight> inFlight;
  bool holdsStopError = false;

  std::optional<SharingCode> code() const { return phase.code(); }
  bool operator==(const ShareState&) const = default;
};

struct ShareEvent {
  struct ServerSessionChanged {
    std::optional<QString> id;
  };
  struct SessionStateChanged {
    SessionState state;
  };
  struct Succeeded {
    std::int64_t requestID = 0;
    QString code;  // unchecked
  };
  struct Failed {
    std::int64_t requestID = 0;
    ShareFailure failure;
  };
  struct Open {};
  struct RetryTapped {};
  std::variant<ServerSessionChanged, SessionStateChanged, Succeeded, Failed, Open, RetryTapped>
      value;
};

struct ShareEffect {
  // Cancel any running share call, wait `delay`, perform the call, report with requestID.
  struct Send {
    ShareCall call;
    std::int64_t requestID = 0;
    Duration delay{};
    bool operator==(const Send&) const = default;
  };
  struct Log {
    QString line;
    bool operator==(const Log&) const = default;
  };
  struct CancelRequest {
    bool operator==(const CancelRequest&) const = default;
  };
  struct CloseSheet {
    bool operator==(const CloseSheet&) const = default;
  };
  std::variant<Send, Log, CancelRequest, CloseSheet> value;
  bool operator==(const ShareEffect&) const = default;
};

struct ShareButtonLook {
  bool isEnabled = false;
  bool isSharing = false;
  static ShareButtonLook off() { return {}; }
  bool operator==(const ShareButtonLook&) const = default;
};

namespace ShareReducer {

inline constexpr std::array<Duration, 3> repointDelays = {
    std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(4)};
inline constexpr Duration notFoundRetryDelay = std::chrono::seconds(1);

QList<ShareEffect> reduce(ShareState& state, const ShareEvent& event);
ShareButtonLook button(const SessionState& session, const ShareState& state);

}  // namespace ShareReducer
}  // namespace quor
