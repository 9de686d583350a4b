// quor-replay: runs a live session from a recording of service frames and prints every update
// the engine reports as one JSON line. No network, no account: the audio is silence and the
// credential a fixed one that the replay ignores.

#include "QuorRealtime/engine/live_session_engine.h"
#include "QuorRealtime/replay/replay_channel.h"
#include "api/services/silent_audio_source.h"
#include "core/async/clock.h"
#include "core/async/task.h"
#include "core/json/json.h"
#include "core/session/session_types.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace quor {
namespace {

constexpr int kExitEnded = 0;
constexpr int kExitNotEnded = 1;
constexpr int kExitUsage = 2;

// Answers each request at once with the same values. The .invalid domain is reserved and never
// resolves, so the endpoint cannot lead to a real host.
class FixedCredentials final : public SessionCredentialProviding {
 public:
  QCoro::Task<std::expected<SessionCredential, CredentialError>> credential(
      SessionRequest) override {
    SessionCredential credential;
    credential.endpoint = QUrl(QStringLiteral("wss://replay.invalid/"));
    credential.ticket = QStringLiteral("replay");
    credential.serverSessionId = QStringLiteral("replay");
    co_return credential;
  }
};

// QUuid prints lower case in braces by default; the output uses bare upper case.
std::string uuidText(const QUuid& id) {
  return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

// The provisional text is written even when empty, while an unknown language leaves its key out
// instead of giving null.
Json liveTranslationJson(const LiveTranslation& t) {
  Json j = Json::object();
  j["id"] = uuidText(t.id);
  j["text"] = t.text.toStdString();
  j["provisional"] = t.provisional.toStdString();
  if (t.language) j["language"] = t.language->toJson();
  return j;
}

Json liveLineJson(const LiveLine& line) {
  Json j = Json::object();
  if (line.speaker) j["speaker"] = line.speaker->toStdString();
  j["original"] = line.original.toJson();
  j["translation"] = line.translation.toJson();
  return j;
}

// Gives a reason as text for paused, ended and failed states, and the attempt number for
// reconnecting. For the other states it returns nothing, and updateLine() then omits the "detail"
// key altogether.
std::optional<Json> stateDetail(const SessionState& state) {
  using S = SessionState;
  if (auto* p = std::get_if<S::Paused>(&state.value))
    return Json(toString(p->reason).toStdString());
  if (auto* r = std::get_if<S::Reconnecting>(&state.value)) return Json(r->attempt);
  if (auto* e = std::get_if<S::Ended>(&state.value)) return Json(toString(e->reason).toStdString());
  if (auto* f = std::get_if<S::Failed>(&state.value)) {
    return Json(toString(f->failure).toStdString());
  }
  return std::nullopt;
}

// One line, keys in the order type, value, detail. None for updates left out (levels).
std::optional<std::string> updateLine(const SessionUpdate& update) {
  using U = SessionUpdate;
  // An update kind without a branch below would still be printed, with an empty type, so a new
  // alternative needs its own branch.
  std::string type;
  Json value;
  std::optional<Json> detail;
  const auto& v = update.value;
  if (auto* s = std::get_if<U::State>(&v)) {
    type = "state";
    value = s->state.logName().toStdString();
    detail = stateDetail(s->state);
  } else if (auto* started = std::get_if<U::SessionStarted>(&v)) {
    type = "sessionStarted";
    value = started->number;
  } else if (auto* committed = std::get_if<U::Committed>(&v)) {
    type = "committed";
    // Made an array up front so that a commit without segments prints [] and not the default
    // value.
    value = Json::array();
    for (const auto& segment : committed->segments) value.push_back(segment.toJson());
  } else if (auto* translation = std::get_if<U::LiveTranslation>(&v)) {
    type = "liveTranslation";
    value = liveTranslationJson(translation->translation);
  } else if (auto* live = std::get_if<U::Live>(&v)) {
    type = "live";
    // Null is printed when there is no live line, so a reader can tell that the line was cleared.
    value = live->line ? liveLineJson(*live->line) : Json(nullptr);
  } else if (std::holds_alternative<U::Level>(v)) {
    return std::nullopt;
  } else if (auto* hint = std::get_if<U::NoAudioHint>(&v)) {
    type = "noAudioHint";
    value = hint->shown;
  } else if (auto* report = std::get_if<U::NonFatal>(&v)) {
    type = "nonFatal";
    value = report->code.toStdString();
  } else if (auto* server = std::get_if<U::ServerSession>(&v)) {
    type = "serverSession";
    value = server->id ? Json(server->id->toStdString()) : Json(nullptr);
  } else if (auto* rotation = std::get_if<U::ContextRotation>(&v)) {
    type = "contextRotation";
    value = rotation->active;
  } else if (auto* echo = std::get_if<U::EchoPath>(&v)) {
    type = "echoPath";
    value = toString(echo->path).toStdString();
  } else if (std::holds_alternative<U::TranscriptReset>(v)) {
    type = "transcriptReset";
    value = nullptr;
  }
  // Joined by hand to fix the key order, whatever order a Json object would use. Each part goes
  // through dump(), which does the quoting and escaping. Session number 1 gives
  // {"type":"sessionStarted","value":1}.
  std::string line = "{\"type\":" + Json(type).dump() + ",\"value\":" + value.dump();
  if (detail) line += ",\"detail\":" + detail->dump();
  line += "}";
  return line;
}

// A committed segment as a person reads it: "[0:03] 1 (en) text", then its translation.
std::string transcriptLines(const TranscriptSegment& segment) {
  // Whole seconds, rounded down: 65900 ms gives 65, then 65 / 60 = 1 and 65 % 60 = 5, shown as
  // [1:05]. Minutes are not carried into hours, so 3725000 ms shows as [62:05].
  const auto seconds = segment.startMs / 1000;
  const QString time =
      QStringLiteral("[%1:%2]").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
  const auto language = [](const CaptionText& caption) {
    return caption.language ? QStringLiteral(" (%1)").arg(caption.language->rawValue) : QString();
  };
  const QString speaker = segment.speaker ? QStringLiteral(" %1").arg(*segment.speaker) : QString();
  QString out = time + speaker + language(segment.original) + u' ' + segment.original.text + u'\n';
  if (segment.translation) {
    // Blanks as wide as the time and speaker put the translation under the original. For "[0:03]
    // 1" that is 6 + 2 = 8 spaces, after which the language and text follow as on the first line.
    out += QString(time.size() + speaker.size(), u' ') + language(*segment.translation) + u' ' +
           segment.translation->text + u'\n';
  }
  return out.toStdString();
}

// Prints the updates; stops the session once the recording is over and quits once it ended.
class Runner {
 public:
  Runner(LiveSessionEngine& engine, bool transcriptOnly)
      : engine_(engine), transcriptOnly_(transcriptOnly) {}

  int exitCode() const { return exitCode_; }

  // Static, with the runner passed as a shared pointer, so the coroutine keeps it alive while
  // suspended; a member coroutine would hold only a bare this. The loop ends when next() yields
  // nothing.
  static QCoro::Task<void> run(std::shared_ptr<Runner> self, CancellationToken token) {
    AsyncStream<SessionUpdate>& updates = self->engine_.updates();
    while (auto update = co_await updates.next(token)) {
      // Printed before it is acted on, so the state that triggers the stop appears ahead of
      // whatever the stop brings about.
      self->print(*update);
      self->follow(*update);
    }
  }

 private:
  // In transcript mode only committed segments reach stdout; otherwise each update that
  // updateLine() turns into text does.
  void print(const SessionUpdate& update) {
    if (transcriptOnly_) {
      if (const auto* committed = std::get_if<SessionUpdate::Committed>(&update.value)) {
        for (const auto& segment : committed->segments)
          std::fputs(transcriptLines(segment).c_str(), stdout);
        std::fflush(stdout);
      }
      return;
    }
    if (auto line = updateLine(update)) {
      std::fputs(line->c_str(), stdout);
      std::fputc('\n', stdout);
      // stdout is block-buffered when it goes to a pipe; flushing per update lets a reader follow
      // the session as it runs.
      std::fflush(stdout);
    }
  }

  // Watches state changes only. For Live, Reconnecting, Ended it notes the first, asks the engine
  // to stop on the second, and on the third sets exit code 0 and schedules the quit. A session
  // that fails before it was ever live gets no stop() and exits with 1.
  void follow(const SessionUpdate& update) {
    const auto* s = std::get_if<SessionUpdate::State>(&update.value);
    // After the first final state nothing more is acted on, so the exit code stays fixed and the
    // quit is scheduled once.
    if (!s || finishing_) return;
    const SessionState& state = s->state;
    if (state.is<SessionState::Live>()) {
      // States seen before the first Live, such as those while connecting, must not count as the
      // end of the recording; this flag separates the two cases.
      sawLive_ = true;
    } else if (sawLive_ && !stopAsked_) {
      // The replay has run out (it ends its stream, and the engine would reconnect).
      stopAsked_ = true;
      engine_.stop();
    }
    // Not an else branch: a session may go straight from Live to a final state, and that one
    // update has to pass through both checks.
    if (state.is<SessionState::Ended>() || state.is<SessionState::Failed>()) {
      finishing_ = true;
      exitCode_ = state.is<SessionState::Ended>() ? kExitEnded : kExitNotEnded;
      // Let the updates that follow the end (the last committed segment) be printed first.
      QTimer::singleShot(100, QCoreApplication::instance(), [] { QCoreApplication::exit(); });
    }
  }

  // Held by reference, so the engine must outlive the runner and the coroutine that shares it.
  LiveSessionEngine& engine_;
  const bool transcriptOnly_;
  bool sawLive_ = false;
  bool stopAsked_ = false;
  bool finishing_ = false;
  // Stays at this value if the event loop quits before a final state was seen, so an unfinished
  // run is not reported as a success.
  int exitCode_ = kExitNotEnded;
};

// Writes to stderr, which keeps stdout free for updates, and returns the exit code so that callers
// can report and leave in one statement.
int usage(const QString& message) {
  std::fprintf(stderr, "quor-replay: %s\n", message.toLocal8Bit().constData());
  return kExitUsage;
}

// Arguments are checked before the engine is built, so a rejected one leaves with nothing started.
// After that, the event loop drives the session until the runner asks it to quit.
int run(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("quor-replay"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Runs a live session from a recording of speech-service frames (one frame per line) and "
      "prints every session update as one JSON line. The session is stopped once the recording "
      "is over; the exit code is 0 when it ended, 1 when it failed, 2 for bad arguments."));
  parser.addHelpOption();
  parser.addPositionalArgument(
      QStringLiteral("RECORDING"),
      QStringLiteral("The recording to play; \"-\" or nothing plays the bundled preview "
                     "conversation."),
      QStringLiteral("[RECORDING]"));
  QCommandLineOption sourceOption(QStringList{QStringLiteral("source")},
                                  QStringLiteral("Spoken language, or \"auto\" (default)."),
                                  QStringLiteral("LANG|auto"), QStringLiteral("auto"));
  QCommandLineOption targetOption(QStringList{QStringLiteral("target")},
                                  QStringLiteral("Translation language (default \"vi\")."),
                                  QStringLiteral("LANG"), QStringLiteral("vi"));
  QCommandLineOption modeOption(QStringList{QStringLiteral("mode")},
                                QStringLiteral("\"conversation\" or \"subtitles\" (default)."),
                                QStringLiteral("conversation|subtitles"),
                                QStringLiteral("subtitles"));
  QCommandLineOption intervalOption(
      QStringList{QStringLiteral("interval-ms")},
      QStringLiteral("Pause after each frame with tokens, in milliseconds (default 0)."),
      QStringLiteral("N"), QStringLiteral("0"));
  parser.addOption(sourceOption);
  parser.addOption(targetOption);
  parser.addOption(modeOption);
  QCommandLineOption transcriptOption(
      QStringList{QStringLiteral("transcript")},
      QStringLiteral("Print only the committed transcript, as text, instead of every update."));
  parser.addOption(intervalOption);
  parser.addOption(transcriptOption);
  parser.process(app);

  const QStringList positional = parser.positionalArguments();
  if (positional.size() > 1) return usage(QStringLiteral("at most one recording"));
  // Stays in effect for no argument or "-"; only then is the bundled resource checked for below.
  QUrl recording = ReplayChannel::previewRecordingUrl();
  if (!positional.isEmpty() && positional[0] != QStringLiteral("-")) {
    const QFileInfo file(positional[0]);
    // A missing file would replay as a silent stream that never ends the session.
    if (!file.isFile() || !file.isReadable()) {
      return usage(QStringLiteral("cannot read %1").arg(positional[0]));
    }
    recording = QUrl::fromLocalFile(file.absoluteFilePath());
  } else if (!QFile::exists(QStringLiteral(":/quor/replay/preview_session.jsonl"))) {
    return usage(QStringLiteral("the bundled recording is missing"));
  }

  const QString sourceText = parser.value(sourceOption).trimmed();
  const QString targetText = parser.value(targetOption).trimmed();
  if (sourceText.isEmpty() || targetText.isEmpty()) {
    return usage(QStringLiteral("empty language"));
  }
  // The comparison is exact and case-sensitive, after trimming; other text, "Auto" included, is
  // taken as a language code.
  const SourceLanguage source = sourceText == QStringLiteral("auto")
                                    ? SourceLanguage::automatic()
                                    : SourceLanguage::specific(LanguageCode(sourceText));
  const auto mode = fromString<TranslationMode>(parser.value(modeOption));
  if (!mode) return usage(QStringLiteral("unknown mode %1").arg(parser.value(modeOption)));
  // toInt() returns 0 on failure, and 0 is also a valid pause, so the flag is what tells "abc"
  // from "0". A fraction such as "1.5" is refused too.
  bool numeric = false;
  const int intervalMs = parser.value(intervalOption).toInt(&numeric);
  if (!numeric || intervalMs < 0) {
    return usage(QStringLiteral("--interval-ms takes a whole number of milliseconds"));
  }

  // One clock serves the engine's ticks, its sleeps and the silent audio source, so they all share
  // one time base.
  Clock& clock = ContinuousClock::shared();
  auto channel = std::make_shared<ReplayChannel>(recording, std::chrono::milliseconds(intervalMs));
  LiveSessionEngine engine(
      channel, SessionPolicy::desktop(), [&clock] { return secondTicks(clock); },
      LiveSessionEngine::sleepOn(clock), clock);
  auto runner = std::make_shared<Runner>(engine, parser.isSet(transcriptOption));
  // Set up ahead of engine.start(), so that the reader is in place before the session begins to
  // report. The lambda's shared pointer keeps the runner alive for the task.
  TaskHandle reading = TaskHandle::start(
      [runner](CancellationToken token) { return Runner::run(runner, std::move(token)); });

  SessionRequest request(LanguagePair{source, LanguageCode(targetText)}, *mode);
  engine.start(
      std::move(request),
      std::make_shared<SilentAudioSource>(AudioSourceKind::microphone, std::nullopt, 0.0f, clock),
      std::make_shared<FixedCredentials>());
  // Blocks until follow() has its delayed quit fire. The return value is dropped because that quit
  // passes no code; the real result is kept in the runner.
  QCoreApplication::exec();
  // Cancelled while the engine still exists, since the reading coroutine reaches it through the
  // runner's reference.
  reading.cancel();
  return runner->exitCode();
}

}  // namespace
}  // namespace quor

int main(int argc, char** argv) { return quor::run(argc, argv); }
