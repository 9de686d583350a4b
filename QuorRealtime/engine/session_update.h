#pragma once

// What the live-session engine reports, in the order it happens: the only way the rest of the
// app learns about a session.

#include "core/interpreter/live_translation.h"
#include "core/session/audio_source.h"
#include "core/session/session_types.h"
#include "core/session/transcript_types.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace quor {

struct SessionUpdate {
  // The first case carries no member initialisers: it must be default-constructible before
  // SessionUpdate is complete.
  struct State {
    SessionState state;
    bool operator==(const State&) const = default;
  };
  // A start was accepted; sent before the first state of that session.
  struct SessionStarted {
    int number = 0;
    bool operator==(const SessionStarted&) const = default;
  };
  // Segments that became final; never empty.
  struct Committed {
    QList<TranscriptSegment> segments{};
    bool operator==(const Committed&) const = default;
  };
  struct LiveTranslation {
    ::quor::LiveTranslation translation{};
    bool operator==(const LiveTranslation&) const = default;
  };
  // The line being spoken; none between lines.
  struct Live {
    std::optional<LiveLine> line{};
    bool operator==(const Live&) const = default;
  };
  // Root mean square of an audio chunk, at most ten a second.
  struct Level {
    float rms = 0;
    bool operator==(const Level&) const = default;
  };
  struct NoAudioHint {
    bool shown = false;
    bool operator==(const NoAudioHint&) const = default;
  };
  // A failure's cause key, for diagnostics.
  struct NonFatal {
    QString code{};
    bool operator==(const NonFatal&) const = default;
  };
  // A stream opened; the server session of its credential.
  struct ServerSession {
    std::optional<QString> id{};
    bool operator==(const ServerSession&) const = default;
  };
  // True when a context change starts a rotation, false when that rotation is over.
  struct ContextRotation {
    bool active = false;
    bool operator==(const ContextRotation&) const = default;
  };
  struct EchoPath {
    ::quor::EchoPath path = ::quor::EchoPath::open;
    bool operator==(const EchoPath&) const = default;
  };
  // A fresh transcript assembler was started (request change).
  struct TranscriptReset {
    bool operator==(const TranscriptReset&) const = default;
  };

  std::variant<State, SessionStarted, Committed, LiveTranslation, Live, Level, NoAudioHint,
               NonFatal, ServerSession, ContextRotation, EchoPath, TranscriptReset>
      value;

  static SessionUpdate state(SessionState s) { return {State{std::move(s)}}; }
  static SessionUpdate sessionStarted(int number) { return {SessionStarted{number}}; }
  static SessionUpdate committed(QList<TranscriptSegment> segments) {
    return {Committed{std::move(segments)}};
  }
  static SessionUpdate liveTranslation(::quor::LiveTranslation translation) {
    return {LiveTranslation{std::move(translation)}};
  }
  static SessionUpdate live(std::optional<LiveLine> line) { return {Live{std::move(line)}}; }
  static SessionUpdate level(float rms) { return {Level{rms}}; }
  static SessionUpdate noAudioHint(bool shown) { return {NoAudioHint{shown}}; }
  static SessionUpdate nonFatal(QString code) { return {NonFatal{std::move(code)}}; }
  static SessionUpdate serverSession(std::optional<QString> id) {
    return {ServerSession{std::move(id)}};
  }
  static SessionUpdate contextRotation(bool active) { return {ContextRotation{active}}; }
  static SessionUpdate echoPath(::quor::EchoPath path) { return {EchoPath{path}}; }
  static SessionUpdate transcriptReset() { return {TranscriptReset{}}; }

  template <typename Case>
  bool is() const {
    return std::holds_alternative<Case>(value);
  }

  bool operator==(const SessionUpdate&) const = default;
};

}  // namespace quor
