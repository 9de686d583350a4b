/*
 * Checks how the capture plan follows from its inputs, how reasons are read back from text, and
 * which log line each event becomes. Plans and reasons are compared as plain values. The log test
 * swaps in a Qt message handler that appends to a file-level list, records a table of events, puts
 * the old handler back and then compares list and table by index.
 */
#include "QuorAudio/capture/mac_capture_types.h"

#include <gtest/gtest.h>

#include <QList>

namespace quor {
namespace {

TEST(MacCapturePlan, DerivesEveryFlagFromModeMicrophoneOutputAndVirtualMic) {
  struct Row {
    bool interpreter, microphone;
    OutputKind kind;
    bool present;
    MacCapturePlan plan;
  };
  using R = EchoReference;
  // In each plan the fourth entry is the echo reference, toMeMix exactly in the interpreter rows.
  // The seventh is true only with the microphone on and a remote output: the third row sets it,
  // while the fourth, remote without a microphone, does not. The second row shows that a present
  // virtual microphone leaves the last entry false without the interpreter.
  const Row rows[] = {
      {false,
       false,
       OutputKind::local,
       false,
       {false, false, false, R::tap, false, false, false, false}},
      {false,
       true,
       OutputKind::local,
       true,
       {false, true, true, R::tap, false, false, false, false}},
      {false,
       true,
       OutputKind::remote,
       false,
       {false, true, true, R::tap, false, false, true, false}},
      {true,
       false,
       OutputKind::remote,
       false,
       {true, false, false, R::toMeMix, true, false, false, false}},
      {true,
       true,
       OutputKind::local,
       true,
       {true, true, true, R::toMeMix, true, true, false, true}},
      {true,
       true,
       OutputKind::remote,
       true,
       {true, true, true, R::toMeMix, true, true, true, true}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(MacCapturePlan::derive(row.interpreter, row.microphone, row.kind, row.present),
              row.plan)
        << row.interpreter << row.microphone << static_cast<int>(row.kind) << row.present;
  }
  // Only the reference differs here, so the inequality proves that the comparison looks at it and
  // not just at the flags.
  auto other = rows[0].plan;
  other.echoReference = R::toMeMix;
  EXPECT_NE(other, rows[0].plan);
  EXPECT_EQ((MacCaptureMode{true, InterpreterOriginalLevel::muted, true}),
            (MacCaptureMode{true, InterpreterOriginalLevel::muted, true}));
}

TEST(MacCaptureLog, RawValuesReadBackOnlyExactly) {
  using Reason = MacCaptureLog::RebuildReason;
  EXPECT_EQ(fromString<Reason>(u"restart"), Reason::restart);
  EXPECT_EQ(fromString<Reason>(u"output"), Reason::output);
  EXPECT_EQ(fromString<Reason>(u"mode"), Reason::mode);
  // Matching is case-sensitive, and unknown text gives nullopt instead of a default reason.
  EXPECT_EQ(fromString<Reason>(u"Restart"), std::nullopt);
  EXPECT_EQ(fromString<PassthroughStopReason>(u"handover_timeout"),
            PassthroughStopReason::handoverTimeout);
  EXPECT_EQ(fromString<PassthroughStopReason>(u"handoverTimeout"), std::nullopt);
  // A new enumerator is covered by this round trip only once it is added to the list by hand.
  for (auto r : {PassthroughStopReason::user, PassthroughStopReason::handover,
                 PassthroughStopReason::handoverTimeout, PassthroughStopReason::deviceGone,
                 PassthroughStopReason::signedOut}) {
    EXPECT_EQ(fromString<PassthroughStopReason>(toString(r)), r);
  }
}

struct Line {
  QtMsgType type;
  QString category;
  QString message;
};
// A Qt message handler is a plain function pointer and cannot capture state, so the lines go to a
// global.
QList<Line> lines;
void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  lines.append({type, QString::fromUtf8(context.category), message});
}

TEST(MacCaptureLog, WritesOneLineInTheCaptureCategoryPerEvent) {
  using L = MacCaptureLog;
  struct Case {
    L::Event event;
    QtMsgType type;
    QString text;
  };
  // Failures are expected as warnings and ordinary changes as info, including a passthrough that
  // stopped because its device went away.
  const Case cases[] = {
      {L::CaptureGraphRebuilt{L::RebuildReason::output}, QtInfoMsg,
       "capture_graph_rebuilt reason=output"},
      {L::MicToggle{false}, QtInfoMsg, "mic_toggle off"},
      {L::MicFirstBuffer{42}, QtInfoMsg, "mic_first_buffer ms=42"},
      {L::EchoPath{OutputKind::remote}, QtInfoMsg, "echo_path remote"},
      {L::RouteError{InterpreterRoute::toThem, "timeout"}, QtWarningMsg,
       "route_error route=toThem reason=timeout"},
      {L::TestPlaybackStartFailed{false}, QtWarningMsg,
       "virtual_mic_test_start_failed reason=engine"},
      {L::PassthroughStop{PassthroughStopReason::deviceGone}, QtInfoMsg,
       "passthrough_stop reason=device_gone"},
      {L::PassthroughError{PassthroughErrorReason::feedbackLoop}, QtWarningMsg,
       "passthrough_error reason=feedback_loop"},
      {L::InterpreterToThemConnected{}, QtInfoMsg, "interpreter_to_them_connected"},
      {L::PermissionDenied{}, QtWarningMsg, "system_audio_permission_denied"},
      {L::MicRestartFailed{}, QtWarningMsg, "mic_restart_failed"},
      {L::PassthroughStart{}, QtInfoMsg, "passthrough_start"},
  };
  lines.clear();
  const auto previous = qInstallMessageHandler(capture);
  for (const auto& c : cases) L::record(c.event);
  // Restored before the first assertion, because a failing ASSERT returns at once and would leave
  // the handler installed for later tests.
  qInstallMessageHandler(previous);
  // Equal sizes show one line per event, and keep the indexing below in range.
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& line = lines[static_cast<qsizetype>(i)];
    EXPECT_EQ(line.message, cases[i].text);
    EXPECT_EQ(line.type, cases[i].type) << cases[i].text.toStdString();
    EXPECT_EQ(line.category, "io.quortech.translate.capture");
  }
}

}  // namespace
}  // namespace quor
