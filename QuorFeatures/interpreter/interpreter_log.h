#pragma once

// The interpreter's diagnostic lines in the "interpreter" log category, one per event, so the
// speech path can be followed and timed from the system's log tools.

#include "core/interpreter/clause_chunker.h"
#include "core/interpreter/interpreter_routes.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <variant>

namespace quor {

// The driver's state as the log names it, without its versions.
enum class VirtualMicStateCase { notInstalled, installed, outdated, needsRestart };
QString toString(VirtualMicStateCase state);

struct InterpreterEvent {
  struct RouteStart {
    InterpreterRoute route;
  };
  struct RouteEnd {
    InterpreterRoute route;
  };
  struct QueueDepth {
    InterpreterRoute route;
    std::int64_t n;
  };
  struct RouteError {
    InterpreterRoute route;
  };
  struct MicToggle {
    bool on;
  };
  struct VirtualMicState {
    VirtualMicStateCase state;
  };
  struct EchoPath {
    OutputKind kind;
  };
  struct ChunkPlayed {
    InterpreterRoute route;
    std::int64_t chars;
    ChunkSource source;
    std::int64_t lagMs;
    std::int64_t lagEstMs;
    std::int64_t waitMs;
    std::int64_t playMs;
    double rate;
    std::int64_t depth;
    bool played;
  };
  struct RevisionMismatch {
    std::int64_t read;
    std::int64_t final;
  };

  std::variant<RouteStart, RouteEnd, QueueDepth, RouteError, MicToggle, VirtualMicState, EchoPath,
               ChunkPlayed, RevisionMismatch>
      value;

  // Info, or warning (the log's error level) for route errors and mismatches.
  QtMsgType level() const;
  QString line() const;
};

// Writes the event's line when its level is enabled.
void interpreterLog(const InterpreterEvent& event);

}  // namespace quor
