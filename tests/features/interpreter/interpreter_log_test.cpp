/*
 * Feeds one event of each listed kind to interpreterLog and compares the text, level and category
 * that reach Qt's message handler. The handler is swapped for one that stores lines in a global
 * list, and put back before anything is checked.
 */
#include "QuorFeatures/interpreter/interpreter_log.h"

#include <gtest/gtest.h>

#include <QList>

namespace quor {
namespace {

struct Captured {
  QtMsgType type;
  QString category;
  QString message;
};
// Global because a Qt message handler is a plain function pointer and cannot carry state of its
// own.
QList<Captured> lines;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  lines.append({type, QString::fromUtf8(context.category), message});
}

using E = InterpreterEvent;

// Errors and mismatches are warnings, the rest is info. In the first chunk line the single 640 is
// printed twice, as first_audio_ms and as wait_ms; the rate has two decimals, so 1.2 becomes 1.20.
TEST(InterpreterLog, WritesEachEventsLineAtItsLevel) {
  const struct {
    InterpreterEvent event;
    QtMsgType type;
    QString text;
  } cases[] = {
      {{E::RouteStart{InterpreterRoute::toMe}}, QtInfoMsg, "route_start route=toMe"},
      {{E::RouteEnd{InterpreterRoute::toThem}}, QtInfoMsg, "route_end route=toThem"},
      {{E::QueueDepth{InterpreterRoute::toThem, 3}}, QtInfoMsg, "queue_depth route=toThem n=3"},
      {{E::RouteError{InterpreterRoute::toMe}}, QtWarningMsg, "route_error route=toMe"},
      {{E::MicToggle{true}}, QtInfoMsg, "mic_toggle on"},
      {{E::MicToggle{false}}, QtInfoMsg, "mic_toggle off"},
      {{E::VirtualMicState{VirtualMicStateCase::needsRestart}},
       QtInfoMsg,
       "virtual_mic_state needsRestart"},
      {{E::EchoPath{OutputKind::remote}}, QtInfoMsg, "echo_path remote"},
      {{E::ChunkPlayed{InterpreterRoute::toThem, 42, ChunkSource::final, 1830, 2210, 640, 2950,
                       1.35, 1, true}},
       QtInfoMsg,
       "chunk_played route=toThem chars=42 final lag_ms=1830 lag_est_ms=2210 first_audio_ms=640 "
       "wait_ms=640 play_ms=2950 rate=1.35 depth=1 played=1"},
      {{E::ChunkPlayed{InterpreterRoute::toMe, 5, ChunkSource::provisional, -12, 0, 0, 0, 1.2, 0,
                       false}},
       QtInfoMsg,
       "chunk_played route=toMe chars=5 provisional lag_ms=-12 lag_est_ms=0 first_audio_ms=0 "
       "wait_ms=0 play_ms=0 rate=1.20 depth=0 played=0"},
      {{E::RevisionMismatch{7, 4}}, QtWarningMsg, "revision_mismatch read=7 final=4"},
  };
  // The list outlives the test, so a repeated run would otherwise start with old lines.
  lines.clear();
  const auto previous = qInstallMessageHandler(capture);
  for (const auto& c : cases) interpreterLog(c.event);
  // Restored before the checks, so an early return from an ASSERT cannot leave the capturing
  // handler in place.
  qInstallMessageHandler(previous);
  // Must hold before the loop, which indexes lines by case.
  ASSERT_EQ(lines.size(), qsizetype(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(lines[qsizetype(i)].message, cases[i].text);
    EXPECT_EQ(lines[qsizetype(i)].type, cases[i].type) << cases[i].text.toStdString();
    EXPECT_EQ(lines[qsizetype(i)].category, "io.quortech.translate.interpreter");
  }
}

}  // namespace
}  // namespace quor
