/*
 * Builds the meeting model and everything it talks to, and records what comes out: spoken lines,
 * gate changes, copied text, log events and announcements. States of the session are forwarded to
 * the meeting through a signal, while segments and echo paths are passed on by the helpers here,
 * first to the session model and then to the meeting. The meeting's timers move only when a test
 * calls advance. The helpers that feed in data or time drain the event loop, so a test can check
 * results straight after the call.
 */
#pragma once

// A meeting model over the real live session model (the loopback backend and the engine tests'
// channel and sources), with fake readers, a recording microphone gate and its own manual clock
// for the meeting's timers.

#include "QuorFeatures/phone/models/meeting_model.h"
#include "QuorFeatures/phone/panel_projector.h"
#include "tests/features/live/live_test_support.h"
#include "tests/features/phone/meeting_fixture_fakes.h"
#include "tests/features/phone/phone_test_values.h"

#include <QLoggingCategory>

#include <set>

namespace quor::testing {

struct MeetingRig {
  // These delays are handed to the meeting below, so tests can advance by the same names instead
  // of repeating numbers: advance(tail) moves the clock by the 600 ms that the meeting was given.
  static constexpr Duration tail = std::chrono::milliseconds(600);
  static constexpr Duration noticeFor = std::chrono::seconds(3);
  static constexpr Duration warm = std::chrono::seconds(2);

  explicit MeetingRig(bool withExternal = false) {
    rig.settings->update([](AppSettings& s) {
      s.meetingPair = MeetingPair{LanguageCode("de"), LanguageCode("en")};
    });
    synth = std::make_shared<FakeSystemSynthesizer>();
    reader = std::make_unique<SpeechReader>(
        synth, [this](const LanguageCode& l) { return voices.contains(l.rawValue); },
        sleepOn(clock));
    // Without this branch external stays null and the meeting is given no external reader.
    if (withExternal) {
      externalSynth = std::make_shared<FakeSynthesizing>();
      player = std::make_shared<FakePlayback>();
      external = std::make_unique<ExternalSpeechReader>(
          externalSynth, [this]() -> std::shared_ptr<EchoCancelledPlayback> {
            // Asked anew each time, so clearing hasPlayer in the middle of a test makes the player
            // disappear for the next line.
            return hasPlayer ? player : nullptr;
          });
    }
    MeetingModel::Options options;
    options.session = rig.model.get();
    options.speech = reader.get();
    options.tailDelay = tail;
    options.noticeDuration = noticeFor;
    options.sleep = sleepOn(clock);
    options.micGate = [this](bool on) -> QCoro::Task<void> {
      gates.push_back(on);
      co_return;
    };
    options.copyText = [this](const QString& text) { copies << text; };
    options.log = [this](const QString& text) { events << text; };
    options.warmUp = warm;
    options.externalReader = external.get();
    options.announce = [this](const QString& text) { announced << text; };
    meeting = std::make_unique<MeetingModel>(std::move(options));
    // The state is recorded before the meeting hears it, so anything the meeting does in response
    // comes after it in the list.
    listener = QObject::connect(rig.model.get(), &LiveSessionModel::stateChangedTo,
                                [this](const SessionState& s) {
                                  rig.states.push_back(s);
                                  meeting->sessionStateChanged(s);
                                });
  }

  // The listener goes first so that no state change can reach a meeting that is already destroyed.
  // Draining here, in the destructor body, lets queued work run while the clock, readers and
  // session still exist.
  ~MeetingRig() {
    QObject::disconnect(listener);
    meeting.reset();
    drainEvents();
  }

  // The meeting's own start, through the microphone button, up to live.
  void startLive() {
    (void)meeting->micTapped();
    ASSERT_TRUE(rig.waitForState(SessionState{SessionState::Live{}}));
  }
  // Lets a stop asked for go through: the speech service finishes the stream.
  void finishStop() {
    // The stream may be finished only once the session is stopping, so the wait comes first; the
    // session then ends as stopped by the user.
    ASSERT_TRUE(rig.waitForState(SessionState{SessionState::Stopping{}}));
    rig.channel->last().finish();
    ASSERT_TRUE(rig.waitForState(SessionState{SessionState::Ended{EndReason::user}}));
  }
  void commit(const QList<TranscriptSegment>& segments) {
    // The session model takes the segments first, so they are already there when the meeting is
    // told about them.
    rig.model->apply(SessionUpdate{SessionUpdate::Committed{segments}});
    meeting->segmentsCommitted(segments);
    drainEvents();
  }
  void echo(EchoPath path) {
    rig.model->apply(SessionUpdate{SessionUpdate::EchoPath{path}});
    meeting->echoPathChanged(path);
    drainEvents();
  }
  void advance(Duration d) {
    clock.advance(d);
    drainEvents();
  }
  // Lists everything given to the system synthesizer, including lines that were stopped later;
  // lines read by the external reader are not in it.
  QStringList spokenTexts() const {
    QStringList texts;
    for (const auto& s : synth->spoken) texts << s.text;
    return texts;
  }

  ModelRig rig;
  ManualClock clock;
  std::set<QString> voices{QStringLiteral("de"), QStringLiteral("en")};
  std::shared_ptr<FakeSystemSynthesizer> synth;
  std::unique_ptr<SpeechReader> reader;
  std::shared_ptr<FakeSynthesizing> externalSynth;
  std::shared_ptr<FakePlayback> player;
  bool hasPlayer = true;
  std::unique_ptr<ExternalSpeechReader> external;
  std::vector<bool> gates;
  QStringList copies;
  QStringList events;
  QStringList announced;
  std::unique_ptr<MeetingModel> meeting;
  QMetaObject::Connection listener;
};

// A segment said in German with its English translation, and the reverse.
inline TranscriptSegment german(int n, const char* de, const char* en) {
  return segment(n, cap(QString::fromUtf8(de), QStringLiteral("de")),
                 cap(QString::fromUtf8(en), QStringLiteral("en")));
}
// The language spoken comes first here too, so the two texts are in the opposite order to
// german().
inline TranscriptSegment english(int n, const char* en, const char* de) {
  return segment(n, cap(QString::fromUtf8(en), QStringLiteral("en")),
                 cap(QString::fromUtf8(de), QStringLiteral("de")));
}

}  // namespace quor::testing
