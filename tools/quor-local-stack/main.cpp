// quor-local-stack: the outside services of the application on loopback, for running it on one
// machine without the network. It prints the addresses and runs until SIGINT or SIGTERM.
//   quor-local-stack [--backend-port N] [--speech-port N] [--channels-port N] [--recording FILE]
//                    [--identity-emulator CMD] [--identity-host HOST:PORT]
//                    [--kill-switch MESSAGE] [--minimum-version VERSION] [--pending-deletion]
//                    [--update-key SEED [--offer-update VERSION]]
//                    [--assistant-fail refused|channel|stream-error|no-done]
//                    [--share-viewers LANG,LANG]
// The default ports are the ones the local build (scripts/run) names.
// With an emulator it also creates a verified demo account there and prints its e-mail and
// password.

#include "tools/loopback-servers/pusher_test_server.h"
#include "tools/quor-local-stack/backend_stand_in.h"
#include "tools/quor-local-stack/recorded_conversation.h"
#include "tools/quor-local-stack/speech_stand_in.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSocketNotifier>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

namespace {

// Global because a signal handler receives no context. The handler writes to [1] and the notifier
// in main() watches [0].
int signalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write() are allowed. Quitting
// the application from here directly would not be, so it just wakes the event loop.
void onSignal(int) {
  const char byte = 1;
  // The result is kept only to satisfy a must-use warning; a handler could do nothing about a
  // failure.
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// Flushed per line, because stdout is fully buffered when it goes to a file or pipe and the log
// would otherwise lag behind the run.
void say(const QString& line) {
  std::fputs(qPrintable(line + u'\n'), stdout);
  std::fflush(stdout);
}

// Returns the exit code so that main() can write "return fail(...)". The emulator's finished
// handler uses it just for the message and carries on.
int fail(const QString& line) {
  std::fputs(qPrintable(QStringLiteral("quor-local-stack: ") + line + u'\n'), stderr);
  return 1;
}

// An option not given yields its default from the parser, so empty here means bad text. toUInt()
// refuses negative numbers, and the bound is checked before the narrowing cast, which would turn
// 65536 into 0. Zero itself is allowed and means any port.
std::optional<quint16> portOption(const QCommandLineParser& parser, const QString& name) {
  bool ok = false;
  const uint port = parser.value(name).toUInt(&ok);
  if (!ok || port > 65535) return std::nullopt;
  return static_cast<quint16>(port);
}

// The emulator's project and key; the local build's identity options name the same.
constexpr auto kIdentityProject = "demo-quor";
// Passed as the "key" parameter of the account calls.
constexpr auto kIdentityKey = "fake-api-key";
// The .test domain is reserved, so no real mailbox can have this address.
constexpr auto kDemoEmail = "demo@quortranslate.test";
constexpr auto kDemoPassword = "demo-password";
// The local channel application; the local build's reverb key names the same.
// (The application takes letters and digits only.)
constexpr auto kChannelsKey = "quorlocal";
constexpr auto kChannelsSecret = "quor-local-secret";

// One request to the emulator, waited for: status (0 when unreachable) and JSON body.
std::pair<int, QJsonObject> identityCall(QNetworkAccessManager& network, const QString& host,
                                         const QString& path, const QJsonObject& body,
                                         bool owner = false) {
  QNetworkRequest request(QUrl(QStringLiteral("http://%1%2").arg(host, path)));
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  // Without a limit a host that accepts but never replies would keep the loop below running for
  // good. A timeout finishes the reply with an error and so ends the loop.
  request.setTransferTimeout(10'000);
  // The emulator takes this bearer as its administrator.
  if (owner) request.setRawHeader("Authorization", "Bearer owner");
  QNetworkReply* reply = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
  // A nested loop makes the asynchronous request look synchronous. Other events are handled
  // meanwhile, among them the emulator process ending, which createDemoAccount() depends on.
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  // With no HTTP response the attribute is an invalid variant and converts to 0, the "unreachable"
  // value the caller retries on.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // A body that is not JSON gives an empty object, so looking up a field yields an empty string
  // rather than an error.
  const auto answer = QJsonDocument::fromJson(reply->readAll()).object();
  reply->deleteLater();
  return {status, answer};
}

// Waits for the emulator, then signs the demo account up (or finds it from an earlier run) and
// marks its address verified through the emulator's admin update.
bool createDemoAccount(const QString& host, const QProcess& emulator, QString* why) {
  QNetworkAccessManager network;
  const QString key = QString::fromLatin1(kIdentityKey);
  const QJsonObject credentials{
      {"email", kDemoEmail}, {"password", kDemoPassword}, {"returnSecureToken", true}};
  // Room for an emulator that is slow to start. The time is checked only after a failed attempt,
  // so there is at least one try, and the last one may run past the limit by its own timeout.
  QDeadlineTimer deadline(90'000);
  std::pair<int, QJsonObject> signUp;
  while (true) {
    // Checked on each round so that a command that exits at once is reported straight away instead
    // of after the full wait.
    if (emulator.state() != QProcess::Running) {
      *why = QStringLiteral("the identity emulator ended before it answered");
      return false;
    }
    signUp = identityCall(
        network, host,
        QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=%1").arg(key),
        QJsonObject{{"email", kDemoEmail},
                    {"password", kDemoPassword},
                    {"displayName", "Demo"},
                    {"returnSecureToken", true}});
    // Any HTTP status, even an error, proves that the emulator is up; only 0 leads to another try.
    if (signUp.first != 0) break;
    if (deadline.hasExpired()) {
      *why = QStringLiteral("the identity emulator did not answer on %1").arg(host);
      return false;
    }
    QThread::msleep(250);
  }
  QString uid = signUp.second.value("localId").toString();
  // Sign-up is refused when the account exists already, so the same credentials are tried as a
  // sign-in to get its id. The cause of the refusal is not examined: if the sign-in yields no id
  // either, the check below reports the sign-up status.
  if (signUp.first != 200) {
    const auto signIn = identityCall(
        network, host,
        QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=%1")
            .arg(key),
        credentials);
    uid = signIn.second.value("localId").toString();
  }
  if (uid.isEmpty()) {
    *why = QStringLiteral("the demo account could not be created (status %1)").arg(signUp.first);
    return false;
  }
  // Sent with the administrator's bearer, the last argument, since the update names the account by
  // id instead of by its own token.
  const auto verified =
      identityCall(network, host,
                   QStringLiteral("/identitytoolkit.googleapis.com/v1/projects/%1/accounts:update")
                       .arg(QString::fromLatin1(kIdentityProject)),
                   QJsonObject{{"localId", uid}, {"emailVerified", true}}, true);
  if (verified.first != 200) {
    *why = QStringLiteral("the demo account could not be verified (status %1)").arg(verified.first);
    return false;
  }
  return true;
}

}  // namespace

// Options are checked first, then the services are started and wired, then signal handling, and
// the emulator last, as its set-up needs a nested event loop. Locals are destroyed in reverse
// order, so the assistant goes before the channel server whose pointer it holds.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Stand-ins for the backend and the speech service on 127.0.0.1."));
  parser.addHelpOption();
  // Options without a default return an empty string when absent, so where empty is also a legal
  // value the code below has to ask isSet().
  parser.addOptions({
      {QStringLiteral("backend-port"), QStringLiteral("The backend's port (0: any)."),
       QStringLiteral("N"), QStringLiteral("48080")},
      {QStringLiteral("speech-port"), QStringLiteral("The speech service's port (0: any)."),
       QStringLiteral("N"), QStringLiteral("48081")},
      {QStringLiteral("channels-port"),
       QStringLiteral("The assistant's channel server's port (0: any)."), QStringLiteral("N"),
       QStringLiteral("48082")},
      {QStringLiteral("recording"),
       QStringLiteral("Service frames to answer audio with (default: the bundled conversation)."),
       QStringLiteral("FILE"), QStringLiteral(":/quor/replay/preview_session.jsonl")},
      {QStringLiteral("identity-emulator"),
       QStringLiteral("A command that starts the identity-service emulator; stopped at the end."),
       QStringLiteral("CMD")},
      {QStringLiteral("identity-host"), QStringLiteral("Where that emulator listens."),
       QStringLiteral("HOST:PORT"), QStringLiteral("127.0.0.1:9099")},
      {QStringLiteral("kill-switch"),
       QStringLiteral("Block the application with this message (empty: no message)."),
       QStringLiteral("MESSAGE")},
      {QStringLiteral("minimum-version"),
       QStringLiteral("Block application versions below this one with an update prompt."),
       QStringLiteral("VERSION")},
      {QStringLiteral("pending-deletion"),
       QStringLiteral("Answer that the signed-in account's deletion is pending.")},
      {QStringLiteral("assistant-fail"),
       QStringLiteral("Make the assistant fail: refused (the question), channel (its "
                      "authorisation), stream-error (half-way) or no-done (never ends)."),
       QStringLiteral("KIND")},
      {QStringLiteral("update-key"),
       QStringLiteral("Serve an update feed signed with this Ed25519 key (its 32-byte seed, "
                      "base64): a test key whose public half the local build trusts."),
       QStringLiteral("SEED")},
      {QStringLiteral("offer-update"),
       QStringLiteral("Offer this version in the update feed (default: nothing newer)."),
       QStringLiteral("VERSION")},
      {QStringLiteral("share-viewers"),
       QStringLiteral("Simulated viewers of every share, one language code each (vi,vi,ja)."),
       QStringLiteral("LANG,LANG")},
  });
  // Prints and exits by itself for --help and for an unknown option, so nothing below runs in
  // those cases.
  parser.process(app);

  // Starts as none, so an empty optional after the lookup can only mean an unknown name. Past this
  // block it holds a value, which the setFailure() call further down relies on.
  std::optional<quor::stack::AssistantStandIn::Failure> assistantFailure =
      quor::stack::AssistantStandIn::Failure::none;
  if (parser.isSet(QStringLiteral("assistant-fail"))) {
    assistantFailure =
        quor::stack::AssistantStandIn::failureNamed(parser.value(QStringLiteral("assistant-fail")));
    if (!assistantFailure) {
      return fail(
          QStringLiteral("--assistant-fail takes refused, channel, stream-error or no-done"));
    }
  }

  const auto backendPort = portOption(parser, QStringLiteral("backend-port"));
  const auto speechPort = portOption(parser, QStringLiteral("speech-port"));
  const auto channelsPort = portOption(parser, QStringLiteral("channels-port"));
  if (!backendPort || !speechPort || !channelsPort) {
    return fail(QStringLiteral("a port is not a number to 65535"));
  }

  // The default path starts with ":/", so it is read from the resources built into the program and
  // needs no file on disk.
  QFile file(parser.value(QStringLiteral("recording")));
  if (!file.open(QIODevice::ReadOnly)) {
    return fail(QStringLiteral("cannot read %1").arg(file.fileName()));
  }
  const QByteArray text = file.readAll();
  // parse() gets a view into text, which lives until main() returns.
  auto conversation = quor::stack::RecordedConversation::parse(
      std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  if (!conversation) {
    return fail(QStringLiteral("%1: %2").arg(file.fileName(),
                                             QString::fromStdString(conversation.error())));
  }

  // One book shared by both services: the backend issues a ticket at session start, and the speech
  // service is given the same book to look it up in.
  auto tickets = std::make_shared<quor::stack::TicketBook>();
  quor::stack::BackendStandIn backend(tickets, *backendPort);
  // The backend listens from its constructor on and reports a taken port through this state,
  // unlike the speech and channel servers below, whose constructors throw.
  if (!backend.isListening()) {
    return fail(
        QStringLiteral("backend on port %1: %2").arg(*backendPort).arg(backend.errorString()));
  }
  quor::stack::BackendStandIn::Switches switches;
  // Tested with isSet() because an empty message is meaningful: --kill-switch "" blocks the
  // application without a text, while leaving the option out does not block it.
  if (parser.isSet(QStringLiteral("kill-switch"))) {
    switches.killSwitchMessage = parser.value(QStringLiteral("kill-switch"));
  }
  switches.minimumVersion = parser.value(QStringLiteral("minimum-version"));
  switches.pendingDeletion = parser.isSet(QStringLiteral("pending-deletion"));
  backend.setSwitches(std::move(switches));
  // The feed has to be signed, so a version alone cannot be offered; saying so beats silently
  // ignoring the option.
  if (parser.isSet(QStringLiteral("offer-update")) && !parser.isSet(QStringLiteral("update-key"))) {
    return fail(QStringLiteral("--offer-update needs --update-key"));
  }
  if (parser.isSet(QStringLiteral("update-key"))) {
    // With a key but no version a feed is still served, for 0.0.0.
    const QString offered = parser.isSet(QStringLiteral("offer-update"))
                                ? parser.value(QStringLiteral("offer-update"))
                                : QStringLiteral("0.0.0");
    // This form of fromBase64() reports no errors; a seed of the wrong length is caught inside
    // setUpdateFeed(), which also checks the version. Hence the one message for both options.
    if (!backend.setUpdateFeed(
            offered,
            QByteArray::fromBase64(parser.value(QStringLiteral("update-key")).toLatin1()))) {
      return fail(
          QStringLiteral("--update-key takes a 32-byte seed in base64 and "
                         "--offer-update a version"));
    }
    say(QStringLiteral("update   %1/update/feed.json offers %2")
            .arg(backend.baseURL().toString(), offered));
  }
  // An entry that is no language stops the start, so a typo does not quietly turn into a viewer of
  // the default language.
  if (parser.isSet(QStringLiteral("share-viewers"))) {
    auto viewers =
        quor::stack::BackendStandIn::parseViewers(parser.value(QStringLiteral("share-viewers")));
    if (!viewers) return fail(QStringLiteral("--share-viewers takes language codes: vi,vi,ja"));
    backend.setShareViewers(std::move(*viewers));
  }
  QObject::connect(&backend, &quor::stack::BackendStandIn::answered, &app,
                   [](const QString& route, int status) {
                     say(QStringLiteral("backend  %1 -> %2").arg(route).arg(status));
                   });
  // Declared outside the try block so that the service outlives it; the block only turns a failed
  // start into a message. The conversation is moved in and must not be used afterwards.
  std::unique_ptr<quor::stack::SpeechStandIn> speech;
  try {
    // Each stream's start, refusal and end, so a run's log tells whether the client finished.
    speech = std::make_unique<quor::stack::SpeechStandIn>(
        tickets, std::move(*conversation), *speechPort, [](const std::string& line) {
          say(QStringLiteral("speech   ") + QString::fromStdString(line));
        });
  } catch (const std::exception& e) {
    return fail(QStringLiteral("speech service on port %1: %2")
                    .arg(*speechPort)
                    .arg(QString::fromLocal8Bit(e.what())));
  }

  // The assistant's channel server, plain ws as every service here; the backend signs its
  // private channels with the same secret.
  std::unique_ptr<quor::test::PusherTestServer> channels;
  try {
    quor::test::PusherTestServer::Options options;
    options.key = kChannelsKey;
    options.secret = kChannelsSecret;
    options.tls = false;
    options.port = *channelsPort;
    channels = std::make_unique<quor::test::PusherTestServer>(std::move(options));
  } catch (const std::exception& e) {
    return fail(QStringLiteral("channel server on port %1: %2")
                    .arg(*channelsPort)
                    .arg(QString::fromLocal8Bit(e.what())));
  }
  // Also switches channel authorisation on: until a signer is set, route() answers that call with
  // 404. The lambda holds a bare pointer, so channels must not be replaced later.
  backend.setChannelSigner(
      [server = channels.get()](const std::string& socketId, const std::string& channel) {
        return server->sign(socketId, channel);
      });
  // Answers travel from the assistant through the channel server to the client, not through the
  // backend, which only passes the question on.
  quor::stack::AssistantStandIn assistant([server = channels.get()](const std::string& channel,
                                                                    const std::string& event,
                                                                    const std::string& data) {
    return server->publish(channel, event, data);
  });
  assistant.setFailure(*assistantFailure);
  backend.setAssistant(&assistant);
  // The first piece and the end of each answer, not every piece.
  QObject::connect(&assistant, &quor::stack::AssistantStandIn::published, &app,
                   [answering = QString()](const QString& event, const QString& request) mutable {
                     // Remembers the request whose text is being logged. Two deltas of one request
                     // and then another event print two lines: the first delta and that event,
                     // which also clears the memory so the next delta shows again.
                     if (event == u"AssistantTextDelta" && answering == request) return;
                     answering = event == u"AssistantTextDelta" ? request : QString();
                     say(QStringLiteral("assistant %1 %2").arg(event, request));
                   });

  // Created before the handlers are installed, since a signal arriving earlier would write to
  // descriptor -1 and be lost.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
    return fail(QStringLiteral("no signal pipe"));
  }
  QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
  // The byte is left unread, so the notifier stays ready. A signal that arrives while the demo
  // account is being created therefore still ends app.exec() once that starts.
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);

  QProcess emulator;
  // The emulator's output goes straight to this program's own stdout and stderr, so its start-up
  // errors are visible.
  emulator.setProcessChannelMode(QProcess::ForwardedChannels);
  if (parser.isSet(QStringLiteral("identity-emulator"))) {
    // The shell splits the command line into words; "exec" then replaces the shell with the
    // command, so that terminate() and kill() reach the emulator and not just a parent shell.
    emulator.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("exec ") + parser.value(QStringLiteral("identity-emulator"))});
    if (!emulator.waitForStarted())
      return fail(QStringLiteral("the identity emulator did not start"));
    // An emulator that ends during the run is only reported; the other services keep going.
    QObject::connect(&emulator, &QProcess::finished, &app, [](int code) {
      fail(QStringLiteral("the identity emulator ended (status %1)").arg(code));
    });
    QString why;
    if (!createDemoAccount(parser.value(QStringLiteral("identity-host")), emulator, &why)) {
      // Killed and waited for, so that a failed start leaves no emulator behind holding its port.
      emulator.kill();
      emulator.waitForFinished(5'000);
      return fail(why);
    }
  }

  // Addresses are taken from the running servers, not from the options, because port 0 lets the
  // system choose.
  say(QStringLiteral("backend  %1").arg(backend.baseURL().toString()));
  say(QStringLiteral("speech   %1").arg(QString::fromStdString(speech->url())));
  say(QStringLiteral("channels ws://127.0.0.1:%1 key=%2")
          .arg(channels->port())
          .arg(QString::fromLatin1(kChannelsKey)));
  if (emulator.state() != QProcess::NotRunning) {
    say(QStringLiteral("identity FIREBASE_AUTH_EMULATOR_HOST=%1")
            .arg(parser.value(QStringLiteral("identity-host"))));
    say(QStringLiteral("identity demo account %1, password %2")
            .arg(QString::fromLatin1(kDemoEmail), QString::fromLatin1(kDemoPassword)));
  }
  // Comes last, once the servers listen and any demo account is in place.
  say(QStringLiteral("ready (Ctrl+C stops)"));

  const int status = app.exec();
  if (emulator.state() != QProcess::NotRunning) {
    // Disconnected before the stop, otherwise the intended end would be reported as a failure.
    QObject::disconnect(&emulator, nullptr, &app, nullptr);
    emulator.terminate();
    // Ten seconds for an orderly exit after the terminate request, then it is forced.
    if (!emulator.waitForFinished(10'000)) emulator.kill();
  }
  say(QStringLiteral("stopped"));
  return status;
}
