/*
 * Runs the application on a real desktop session for the tests: it starts the local stack, answers
 * as the tray's watcher, launches the application with a probe plugin, then drives and reads it
 * through xdotool, the tray menu and AT-SPI. Steps that can fail return an error text, empty on
 * success. startStack comes first, as it picks the ports and reads the demo account and channel
 * key that the configuration and signIn use; startApp then finds the window and menu, and
 * ScreenReader::attach needs the process it started. Event loop waits are cut to what is left
 * before one shared deadline.
 */
#include "tests/app/support/app_road.h"

#include "tests/support/event_loop.h"
#include "tests/support/loopback_ports.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace quor::testing {

namespace {

using namespace std::chrono_literals;

constexpr auto kWatcherService = "org.kde.StatusNotifierWatcher";
constexpr auto kWatcherPath = "/StatusNotifierWatcher";
constexpr auto kMenuInterface = "com.canonical.dbusmenu";

// Reads one item of a dbusmenu layout: a structure of id, properties and an array of children,
// each child boxed in a variant that holds the same structure again, hence the recursion. A
// QDBusArgument is read front to back, so the order of the reads and the pairing of begin and end
// calls must match the wire format.
MenuNode readNode(const QDBusArgument& argument) {
  MenuNode node;
  argument.beginStructure();
  argument >> node.id >> node.properties;
  argument.beginArray();
  while (!argument.atEnd()) {
    QDBusVariant child;
    argument >> child;
    node.children << readNode(qvariant_cast<QDBusArgument>(child.variant()));
  }
  argument.endArray();
  argument.endStructure();
  return node;
}

// Calls that let the event loop run, so that the road's own tray host answers the application
// while it waits.
QDBusMessage call(const QDBusMessage& message) {
  // Slots and timers of this program may run inside this call. After 5 seconds without an answer
  // the reply is an error message, which callers tell by its type.
  return QDBusConnection::sessionBus().call(message, QDBus::BlockWithGui, 5000);
}

// What stopping the programs (AppRoad's destructor) and printing the failure may take.
constexpr std::chrono::seconds kStopReserve{60};

// This program's start, for a test run without the launcher.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

// When the test began: the test launcher's start, from which CTest's timeout counts, or else
// this program's. The same for every case of the binary, as the timeout covers them all.
std::chrono::steady_clock::time_point testStart() {
  // An unset, unreadable, zero or negative value falls back to this program's start. The number is
  // taken as nanoseconds of the steady clock, so the launcher has to read that same clock; a time
  // of day would put the deadline far off.
  bool known = false;
  const qint64 launched = qEnvironmentVariable("QUOR_TEST_STARTED_NS").toLongLong(&known);
  if (!known || launched <= 0) return kProgramStart;
  return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(launched));
}

// The one deadline that within() measures against, empty until startRoadClock sets it. As a local
// static it is made on first use, whatever the order in which globals are set up.
std::optional<std::chrono::steady_clock::time_point>& roadEnd() {
  static std::optional<std::chrono::steady_clock::time_point> end;
  return end;
}

// Replaces an existing file, and counts a short write as a failure.
bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Asks the probe the road loaded into the application `pid` (road_probe.cpp).
QVariant askProbe(qint64 pid, const QString& method, const QVariantList& arguments) {
  // A process that is not running has pid 0 and gets an empty variant, as does a failed call, so
  // callers read "", false or an empty rectangle. The bus name ends in the pid, RoadProbe-4321 for
  // process 4321, so two running applications cannot be mixed up.
  if (pid <= 0) return {};
  QDBusMessage message = QDBusMessage::createMethodCall(
      QStringLiteral("io.quortech.translate.RoadProbe-%1").arg(pid), QStringLiteral("/RoadProbe"),
      QStringLiteral("io.quortech.translate.RoadProbe"), method);
  message.setArguments(arguments);
  const QDBusMessage reply = call(message);
  return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0) : QVariant();
}

}  // namespace

// With "/StatusNotifierItem" from the caller ":1.7", service_ becomes ":1.7". The latest
// registration wins in service_, while items_ keeps each one in order, repeats included.
void TrayWatcher::RegisterStatusNotifierItem(const QString& serviceOrPath) {
  // An item names its bus name, or only its path (then the caller's unique name counts).
  service_ = serviceOrPath.startsWith(u'/') ? message().service() : serviceOrPath;
  items_ << service_;
  emit StatusNotifierItemRegistered(service_);
}

// Asks the application afresh on each call, so two calls may see two different menus. It returns
// the visible direct children of the root; a failed call gives an empty list, just like an empty
// menu.
QList<MenuNode> TrayMenu::entries() const {
  QDBusMessage layout = QDBusMessage::createMethodCall(
      service_, path_, QString::fromLatin1(kMenuInterface), QStringLiteral("GetLayout"));
  // From the root item, 0, down through all levels, -1, with an empty list of names standing for
  // all properties.
  layout << 0 << -1 << QStringList();
  const QDBusMessage reply = call(layout);
  // The first argument of the answer is the layout's revision and the second the tree, so fewer
  // than two cannot be read.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return {};
  QList<MenuNode> visible;
  for (const MenuNode& node :
       readNode(qvariant_cast<QDBusArgument>(reply.arguments().at(1))).children) {
    if (node.visible()) visible << node;
  }
  return visible;
}

std::optional<MenuNode> TrayMenu::entry(const QString& label) const {
  for (const MenuNode& node : entries()) {
    if (node.label() == label) return node;
  }
  return std::nullopt;
}

// An entry that is not in the menu counts as disabled, so a wait on this also covers an entry
// still to come.
bool TrayMenu::isEnabled(const QString& label) const {
  const auto node = entry(label);
  return node && node->enabled();
}

QString TrayMenu::describe() const {
  QStringList labels;
  for (const MenuNode& node : entries()) {
    labels << node.label() + (node.enabled() ? QString() : QStringLiteral(" (off)"));
  }
  return labels.join(QStringLiteral(" | "));
}

// True means that the application answered the click, not that the click has had its effect;
// clickUntil waits for that.
bool TrayMenu::click(const QString& label, std::chrono::milliseconds within) const {
  if (!pumpUntil([&] { return isEnabled(label); }, testing::within(within))) return false;
  QDBusMessage event = QDBusMessage::createMethodCall(
      service_, path_, QString::fromLatin1(kMenuInterface), QStringLiteral("Event"));
  // Event takes the id, the kind of event, a variant and an unsigned timestamp. The QDBusVariant
  // wrapper makes the empty string travel as a variant, and 0U keeps the timestamp unsigned; other
  // types would not match the method's signature.
  event << entry(label)->id << QStringLiteral("clicked")
        << QVariant::fromValue(QDBusVariant(QString())) << 0U;
  return call(event).type() == QDBusMessage::ReplyMessage;
}

// Clicks again when `done` does not hold within `each`, so it suits entries that go away once they
// have acted, or that bear a second click.
bool TrayMenu::clickUntil(const QString& label, const std::function<bool()>& done,
                          std::chrono::milliseconds each) const {
  // Room for three rounds: with `each` at 20 s the limit is 60 s, or kWindowSystemWait if that is
  // longer, and in any case no more than the road has left.
  const auto limit =
      std::chrono::steady_clock::now() + testing::within(std::max(kWindowSystemWait, 3 * each));
  // The entry may take its time to come the first time; after a click it may be gone for good.
  auto first = kWindowSystemWait;
  do {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        limit - std::chrono::steady_clock::now());
    // A click whose entry went away meanwhile, or that the application did not answer in
    // time, is tried again as long as there is time.
    const bool clicked = click(label, std::min(first, left));
    // An answered click gets up to `each` to take effect, but no more than was left at the start
    // of the round. A click that failed gets no wait, just a look at `done`, which may already
    // hold because of an earlier click.
    if (pumpUntil(done, clicked ? std::clamp(left, 0ms, each) : 0ms)) return true;
    first = each;
  } while (std::chrono::steady_clock::now() < limit);
  return false;
}

// With a timeout of 300 s the road ends 240 s after the test began, which keeps 60 s for stopping
// the programs. A timeout below the reserve puts the end in the past, and within() then gives 0.
void startRoadClock(std::chrono::seconds timeout) {
  roadEnd() = testStart() + timeout - kStopReserve;
}

// The shorter of the wait asked for and the time left, and not below zero: with 12 s left, 30 s
// becomes 12 s; past the end it is 0. Until startRoadClock has run, waits pass through unchanged.
std::chrono::milliseconds within(std::chrono::milliseconds wanted) {
  if (!roadEnd()) return wanted;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      *roadEnd() - std::chrono::steady_clock::now());
  return std::clamp(left, 0ms, wanted);
}

// A plain pause for changes that no condition reports. The event loop keeps running, so the tray
// host goes on answering the application, which a sleep would prevent.
void settleFor(std::chrono::milliseconds time) {
  pumpUntil([] { return false; }, within(time));
}

// Drops the exit status and standard error: a tool that is missing, fails or is killed shows only
// in the text it did not print, so callers check for the effect instead. waitForFinished runs no
// event loop, so the tray host is silent meanwhile.
QString runQuietly(const QString& program, const QStringList& args,
                   std::chrono::milliseconds atMost) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(int(within(atMost).count()))) {
    process.kill();
    // Waits for the killed process to be gone, so that `process` is not destroyed while it still
    // runs.
    process.waitForFinished();
  }
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// xdotool reads the name as a regular expression, so ^ and $ keep out windows whose title merely
// contains it. Of several matches the first is taken; none gives an empty string.
QString findWindow(const QString& name) {
  const QString ids = runQuietly(QStringLiteral("xdotool"),
                                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--name"), QLatin1Char('^') + name + u'$'});
  return ids.section(u'\n', 0, 0);
}

// Asks the program to end so that it can tidy up, and kills it if it has not done so in 10 s. With
// the 5 s after the kill, one call blocks for about 15 s at most.
void stopProcess(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(10000)) {
    process.kill();
    process.waitForFinished(5000);
  }
}

AppRoad::AppRoad(Programs programs, QString out)
    : programs_(std::move(programs)), out_(std::move(out)) {
  QDir().mkpath(out_);
  // Over and over, as long as the road wants speech.
  QObject::connect(&player_, &QProcess::finished, &player_, [this] {
    // playing_ is looked at twice: when the player ends, so that stopSpeech breaks the round, and
    // again when the timer fires, as stopSpeech may have come in between. Having player_ as
    // context drops both callbacks once it is destroyed.
    if (playing_)
      QTimer::singleShot(0, &player_, [this] {
        if (playing_) playSpeech();
      });
  });
}

// The application stops before the stack, so it does not lose its backend while running. Three
// stops of at most 15 s each take 45 s, within the 60 s of kStopReserve.
AppRoad::~AppRoad() {
  stopSpeech();
  stopProcess(app_);
  stopProcess(stack_);
  // A road that did not get the tray host's name gives nothing back; one that did frees it for the
  // next road in this program.
  if (watching_) {
    QDBusConnection::sessionBus().unregisterService(QString::fromLatin1(kWatcherService));
    QDBusConnection::sessionBus().unregisterObject(QString::fromLatin1(kWatcherPath));
  }
}

QString AppRoad::file(const QString& name) const { return QDir(out_).filePath(name); }

// Reads the whole file anew each time. A file that does not exist yet reads as empty, so a wait
// for a line may begin before the program has written anything.
QString AppRoad::log(const QString& name) const {
  QFile f(file(name));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The result of the tool is not looked at, so a screenshot that fails does not fail the test.
void AppRoad::shoot(const QString& window, const QString& name) const {
  runQuietly(QStringLiteral("import"), {QStringLiteral("-window"), window, file(name)});
}

QString AppRoad::startStack(const QStringList& switches) {
  if (!QFile::exists(programs_.firebase))
    return QStringLiteral("no identity emulator; run scripts/setup");
  // The places have fixed meanings shared with launchStack and writeConfiguration: 0 is the
  // backend, 1 speech, 2 sign-in, and 3 to 5 the emulator's hub, logging and eventarc.
  ports_ = reserveLoopbackPorts(6);
  if (ports_.size() != 6) return QStringLiteral("no free loopback ports");

  // The tray host, before the application looks for one.
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return QStringLiteral("no session bus");
  // The object is exported before the name is claimed, so an application that sees the name can
  // call it at once. If another tray host holds the name, registration fails here and watching_
  // stays false.
  if (!bus.registerObject(QString::fromLatin1(kWatcherPath), &watcher_,
                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                              QDBusConnection::ExportAllProperties) ||
      !bus.registerService(QString::fromLatin1(kWatcherService))) {
    return QStringLiteral("the tray host's name is taken on this bus");
  }
  watching_ = true;

  // The emulator in a home of its own, so it neither reads nor writes the user's tool settings.
  QDir(out_).mkpath(QStringLiteral("identity"));
  // The chained arg calls fill %1 to %4 in turn, so ports_[2] becomes the sign-in port. Giving
  // each part a reserved port keeps the emulator off its usual ones, which another program may
  // hold.
  const QByteArray emulatorConfig = QStringLiteral(R"({"emulators": {
        "auth": {"host": "127.0.0.1", "port": %1}, "hub": {"host": "127.0.0.1", "port": %2},
        "logging": {"host": "127.0.0.1", "port": %3}, "eventarc": {"host": "127.0.0.1", "port": %4},
        "ui": {"enabled": false}}})")
                                        .arg(ports_[2])
                                        .arg(ports_[3])
                                        .arg(ports_[4])
                                        .arg(ports_[5])
                                        .toUtf8();
  if (!writeFile(file(QStringLiteral("identity/firebase.json")), emulatorConfig)) {
    return QStringLiteral("cannot write the emulator's configuration");
  }
  return launchStack(switches);
}

// Keeps the ports and the emulator's configuration, so the backend, speech and sign-in addresses
// stay valid for a running application. The switches replace those of the earlier start. The
// channel port and key are read anew, and reach the application through the configuration that
// startApp writes.
QString AppRoad::restartStack(const QStringList& switches) {
  stopProcess(stack_);
  return launchStack(switches);
}

QString AppRoad::launchStack(const QStringList& switches) {
  // A shell command line handed to the stack program. %1 occurs three times, and the two-argument
  // arg fills all markers in one pass, so a percent sign in a path is not taken for a marker.
  const QString emulator =
      QStringLiteral(
          "env HOME='%1' FIREBASE_CLI_DISABLE_UPDATE_CHECK=true '%2' emulators:start "
          "--only auth --project demo-quor --config '%1/firebase.json' "
          ">'%1/emulator.log' 2>&1")
          .arg(file(QStringLiteral("identity")), programs_.firebase);
  // Opening the output file empties it, so after a restart the "ready" and the account found below
  // come from this start and not from the one before.
  stack_.setStandardOutputFile(file(QStringLiteral("stack.log")));
  stack_.setStandardErrorFile(file(QStringLiteral("stack.log")), QIODevice::Append);
  stack_.start(
      programs_.stack,
      QStringList{QStringLiteral("--backend-port"), QString::number(ports_[0]),
                  QStringLiteral("--speech-port"), QString::number(ports_[1]),
                  QStringLiteral("--channels-port"), QStringLiteral("0"),
                  QStringLiteral("--identity-host"), QStringLiteral("127.0.0.1:%1").arg(ports_[2]),
                  QStringLiteral("--identity-emulator"), emulator} +
          switches);
  const auto ready = [&] { return log(QStringLiteral("stack.log")).contains(u"\nready"); };
  // Also ends when the stack exits, so a failed start is reported at once and not after 90 s. As
  // either may have ended the wait, ready() is asked again.
  pumpUntil([&] { return ready() || stack_.state() == QProcess::NotRunning; }, within(90s));
  if (!ready())
    return QStringLiteral("the local stack did not start:\n") + log(QStringLiteral("stack.log"));
  static const QRegularExpression account(
      QStringLiteral("identity demo account (\\S+), password (\\S+)"));
  const auto demo = account.match(log(QStringLiteral("stack.log")));
  if (!demo.hasMatch()) return QStringLiteral("the local stack printed no demo account");
  email_ = demo.captured(1);
  password_ = demo.captured(2);
  // The stack was given channel port 0, which leaves the choice to the system, so the port and key
  // can be learnt only from its log.
  static const QRegularExpression channels(
      QStringLiteral("channels ws://127\\.0\\.0\\.1:(\\d+) key=(\\S+)"));
  const auto server = channels.match(log(QStringLiteral("stack.log")));
  if (!server.hasMatch()) return QStringLiteral("the local stack printed no channel server");
  channelsPort_ = server.captured(1);
  channelsKey_ = server.captured(2);
  return {};
}

// Builds the road that speech takes to the application: pw-play plays speech.wav into the sink
// quor-road-feed, and the sink's monitor ports are linked to the inputs of quor-test-mic, which
// must already exist in this PipeWire session.
QString AppRoad::prepareSpeech() {
  // Any result but 0 counts as failure, including the negative ones that execute gives when the
  // program cannot be started or crashes.
  if (QProcess::execute(
          QStringLiteral("espeak-ng"),
          {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"),
           QStringLiteral("140"), QStringLiteral("-w"), file(QStringLiteral("speech.wav")),
           QStringLiteral("Good morning, thanks for joining the call. Shall we go over the "
                          "delivery schedule? That works for us. Please send me the "
                          "updated sheet.")}) != 0) {
    return QStringLiteral("espeak-ng made no speech");
  }
  // object.linger keeps the sink alive after pw-cli, the client that made it, has exited.
  runQuietly(QStringLiteral("pw-cli"),
             {QStringLiteral("create-node"), QStringLiteral("adapter"),
              QStringLiteral("{ factory.name=support.null-audio-sink node.name=quor-road-feed "
                             "media.class=Audio/Sink object.linger=true audio.position=[ FL FR ] "
                             "}")});
  // The ports may appear after pw-cli has returned. A link to a port that is not there yet would
  // fail unnoticed, as runQuietly drops errors.
  if (!pumpUntil(
          [] {
            return runQuietly(QStringLiteral("pw-link"), {QStringLiteral("-o")})
                .contains(QStringLiteral("quor-road-feed:monitor_FR"));
          },
          within(kWindowSystemWait))) {
    return QStringLiteral("the speech sink did not appear; is this a private PipeWire?");
  }
  for (const char* channel : {"FL", "FR"}) {
    runQuietly(QStringLiteral("pw-link"),
               {QStringLiteral("quor-road-feed:monitor_%1").arg(QLatin1String(channel)),
                QStringLiteral("quor-test-mic:input_%1").arg(QLatin1String(channel))});
  }
  return {};
}

// Starts the application and returns once its main window is visible and its tray menu answers. It
// needs startStack first, for the ports, the channel key and the tray host the application
// registers with.
QString AppRoad::startApp(const QStringList& arguments) {
  // The application, told where the stack listens.
  const bool written = !writeConfiguration().isEmpty();
  if (!written) return QStringLiteral("cannot write the application's configuration");
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QUOR_TEST_CONFIGURATION"),
                     file(QStringLiteral("configuration")));
  // xdotool and import work on X11 windows, so the application must not pick another platform.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
  // LC_ALL outranks the other locale variables, so the language of the machine does not reach the
  // application.
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  // The probe that tells the road what the window shows (road_probe.cpp).
  const QString pluginPath = environment.value(QStringLiteral("QT_PLUGIN_PATH"));
  // The probe's folder goes in front and an inherited path stays behind it: with "/a" set, the
  // value ends in ":/a". Without one no colon is added, as that would leave an empty entry.
  environment.insert(
      QStringLiteral("QT_PLUGIN_PATH"),
      QStringLiteral(QUOR_ROAD_PLUGINS) + (pluginPath.isEmpty() ? QString() : u':' + pluginPath));
  const QString generic = environment.value(QStringLiteral("QT_QPA_GENERIC_PLUGINS"));
  // Qt loads the generic plugins named here when the application starts. The list is separated by
  // commas, so an inherited one is kept after the probe's name.
  environment.insert(
      QStringLiteral("QT_QPA_GENERIC_PLUGINS"),
      QStringLiteral("quorroadprobe") + (generic.isEmpty() ? QString() : u',' + generic));
  app_.setProcessEnvironment(environment);
  app_.setStandardOutputFile(file(QStringLiteral("app.log")));
  app_.setStandardErrorFile(file(QStringLiteral("app.log")), QIODevice::Append);
  app_.start(programs_.app, arguments);

  // An application that ends early also ends the wait, and the message below can then give its
  // exit status instead of a bare timeout.
  pumpUntil(
      [&] {
        mainWindow_ = findWindow(QStringLiteral("QuorTranslate"));
        return !mainWindow_.isEmpty() || app_.state() == QProcess::NotRunning;
      },
      within(kWindowSystemWait));
  if (mainWindow_.isEmpty()) {
    const bool ended = app_.state() == QProcess::NotRunning;
    return QStringLiteral("no main window (the application %1):\n")
               .arg(ended ? QStringLiteral("ended with status %1").arg(app_.exitCode())
                          : QStringLiteral("runs")) +
           log(QStringLiteral("app.log"));
  }
  // The registration arrives as a D-Bus call to watcher_, which is served while this wait runs the
  // event loop.
  if (!pumpUntil([&] { return !watcher_.itemService().isEmpty(); }, within(kWindowSystemWait))) {
    return QStringLiteral("the menu-bar item did not register with the tray host");
  }
  // The item may register before its menu is exported: ask until the menu answers.
  QDBusMessage getMenu = QDBusMessage::createMethodCall(
      watcher_.itemService(), QStringLiteral("/StatusNotifierItem"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  getMenu << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
  QString why;
  const bool answered = pumpUntil(
      [&] {
        const QDBusMessage reply = call(getMenu);
        // value(0) gives an empty variant when the answer has no arguments, and casts of a wrong
        // type give empty values, so a failed call ends in an empty path and another try. `why`
        // keeps the latest error for the message.
        const QString path = qvariant_cast<QDBusObjectPath>(
                                 qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant())
                                 .path();
        why = reply.errorMessage();
        if (path.isEmpty()) return false;
        menu_ = TrayMenu(watcher_.itemService(), path);
        // A path alone is not enough: the menu counts as ready when it lists at least one visible
        // entry.
        return !menu_.entries().isEmpty();
      },
      within(kWindowSystemWait));
  if (!answered) return QStringLiteral("the menu-bar item's menu did not answer: ") + why;
  return {};
}

// Signs in with the demo account by keyboard alone. Each step waits until the probe reports the
// expected field, since keys sent by xdotool go to whatever holds the focus.
QString AppRoad::signIn() {
  // --sync makes xdotool wait until the window is active, so the keys that follow do not go to
  // another one.
  runQuietly(QStringLiteral("xdotool"),
             {QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow_});
  // A session the keyring kept launches into the workspace, where the keys below would open
  // settings pages: type only into the sign-in screen.
  QString shown;
  pumpUntil(
      [&] {
        // An empty answer means the probe is not answering yet, so that and "launching" go on
        // waiting, and "signedOut" does so until the e-mail field shows. Any other screen, such as
        // "ready", ends the wait at once and is reported below.
        shown = screen();
        return !shown.isEmpty() && shown != u"launching" &&
               (shown != u"signedOut" || shows(QStringLiteral("login.email")));
      },
      within(kWindowSystemWait));
  if (shown != u"signedOut" || !shows(QStringLiteral("login.email"))) {
    return QStringLiteral("not on the sign-in screen: the main window shows \"%1\"%2")
        .arg(shown, shown == u"ready" ? QStringLiteral(" (a session was left in the keyring)")
                                      : QString());
  }
  settleFor(500ms);
  const auto key = [](const QString& name) {
    runQuietly(QStringLiteral("xdotool"), {QStringLiteral("key"), name});
  };
  const auto tabTo = [&](const QString& field) {
    // One Tab is pressed and the wait is for its effect; pressing again while the focus is slow to
    // move could run past the field.
    key(QStringLiteral("Tab"));
    return pumpUntil([&] { return focusedView() == field; }, within(kWindowSystemWait));
  };
  // The screen opens with the keyboard on the e-mail field.
  if (!pumpUntil([&] { return focusedView() == u"login.email"; }, within(kWindowSystemWait))) {
    return QStringLiteral(
               "the sign-in screen did not give the keyboard to the e-mail field; the focus is "
               "on \"%1\"")
        .arg(focusedView());
  }
  typeText(email_);
  if (!tabTo(QStringLiteral("login.password"))) {
    return QStringLiteral(
               "Tab from the e-mail field did not move the focus to the password field; the "
               "focus is on \"%1\"")
        .arg(focusedView());
  }
  typeText(password_);
  key(QStringLiteral("Return"));
  // Signed in, the account is read from the backend: the ready route.
  if (!pumpUntil(
          [&] {
            // Both are needed: the log shows that the backend accepted the account, and the screen
            // that the window has acted on it.
            return log(QStringLiteral("stack.log")).contains(u"GET /api/v2/me -> 200") &&
                   screen() == u"ready";
          },
          within(kWindowSystemWait))) {
    return QStringLiteral("not signed in (the main window shows \"%1\"):\n").arg(screen()) +
           log(QStringLiteral("app.log"));
  }
  // Ready, a first launch asks to install the virtual microphone; Escape answers "Later".
  settleFor(1s);
  key(QStringLiteral("Escape"));
  settleFor(300ms);
  return {};
}

QString AppRoad::screen() const {
  return askProbe(app_.processId(), QStringLiteral("Screen"), {}).toString();
}

bool AppRoad::shows(const QString& name) const {
  return askProbe(app_.processId(), QStringLiteral("Shows"), {name}).toBool();
}

// The probe answers in text, x, y, width and height: "10 20 300 40" becomes a rectangle 300 wide
// and 40 high at (10, 20). An empty answer splits into one part, not four, and gives an empty
// rectangle.
QRect AppRoad::rect(const QString& name) const {
  const QStringList at =
      askProbe(app_.processId(), QStringLiteral("Rect"), {name}).toString().split(u' ');
  if (at.size() != 4) return {};
  return {at[0].toInt(), at[1].toInt(), at[2].toInt(), at[3].toInt()};
}

QString AppRoad::focusedView() const {
  return askProbe(app_.processId(), QStringLiteral("Focus"), {}).toString();
}

// May be called again while speech plays: it sets the flag and leaves the running player alone.
// The handler set up in the constructor calls it for each further round.
void AppRoad::playSpeech() {
  playing_ = true;
  if (player_.state() != QProcess::NotRunning) return;
  player_.setStandardOutputFile(file(QStringLiteral("playback.log")), QIODevice::Append);
  player_.setStandardErrorFile(file(QStringLiteral("playback.log")), QIODevice::Append);
  player_.start(QStringLiteral("pw-play"),
                {QStringLiteral("--target"), QStringLiteral("quor-road-feed"),
                 file(QStringLiteral("speech.wav"))});
}

// The flag goes first: otherwise the end of the player, which stopProcess brings about, would
// start it again.
void AppRoad::stopSpeech() {
  playing_ = false;
  stopProcess(player_);
}

// Counts since the last start of the stack, as restartStack begins the log afresh; compare it only
// with counts taken after that.
qsizetype AppRoad::finishedStreams() const {
  return log(QStringLiteral("stack.log")).count(QStringLiteral("speech   stream finished"));
}

namespace {

// The name under which Qt keeps the reader's connection. attach opens it, readerCall looks it up,
// and sign_in_keyboard_road_test.cpp uses the same text, so they change together.
constexpr auto kReaderBus = "quor-road-a11y";
constexpr auto kAccessible = "org.a11y.atspi.Accessible";
constexpr auto kRootPath = "/org/a11y/atspi/accessible/root";
// A node whose children are not read: the tree of a busy window stays small enough to walk.
constexpr int kMostNodes = 4000;

// Unlike call() above, this runs no event loop while it waits. Before attach there is no
// connection of this name, and the answer is an error message.
QDBusMessage readerCall(const QDBusMessage& message) {
  return QDBusConnection(QString::fromLatin1(kReaderBus)).call(message, QDBus::Block, 5000);
}

QDBusMessage accessibleCall(const QString& service, const QString& path, const QString& method) {
  return readerCall(
      QDBusMessage::createMethodCall(service, path, QString::fromLatin1(kAccessible), method));
}

// Each child is a pair of bus name and object path; both are kept, as a child may live on another
// connection than its parent, such as an application under the registry's root. A failed call
// reads as no children.
QList<std::pair<QString, QString>> childrenOf(const QString& service, const QString& path) {
  const QDBusMessage reply = accessibleCall(service, path, QStringLiteral("GetChildren"));
  QList<std::pair<QString, QString>> children;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return children;
  const QDBusArgument argument = qvariant_cast<QDBusArgument>(reply.arguments().at(0));
  argument.beginArray();
  while (!argument.atEnd()) {
    QString childService;
    QDBusObjectPath childPath;
    argument.beginStructure();
    argument >> childService >> childPath;
    argument.endStructure();
    children.append({childService, childPath.path()});
  }
  argument.endArray();
  return children;
}

// Folds the state words into one number in which state n is bit n: the words {0x100, 0x1} give
// 0x100000100, with bit 8 from the first word and bit 32 from the second. A failed call gives 0,
// which showing() takes as not showing and reread() as gone.
quint64 statesOf(const QString& service, const QString& path) {
  const QDBusMessage reply = accessibleCall(service, path, QStringLiteral("GetState"));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return 0;
  QList<uint> words;
  const QVariant value = reply.arguments().at(0);
  // Qt hands the array over either still packed, as a QDBusArgument, or already converted to a
  // list, so both forms are read.
  if (value.canConvert<QDBusArgument>()) {
    const QDBusArgument argument = qvariant_cast<QDBusArgument>(value);
    argument.beginArray();
    while (!argument.atEnd()) {
      uint word = 0;
      argument >> word;
      words << word;
    }
    argument.endArray();
  } else {
    words = value.value<QList<uint>>();
  }
  quint64 states = 0;
  // Two words fill the 64 bits; a third would mean a shift by 64, which is undefined for this
  // type.
  for (qsizetype i = 0; i < std::min<qsizetype>(words.size(), 2); ++i) {
    states |= quint64(words.at(i)) << (32 * i);
  }
  return states;
}

// The name is a property and not a method, so it is fetched through the standard Properties
// interface and comes boxed in a variant.
QString nameOf(const QString& service, const QString& path) {
  QDBusMessage get = QDBusMessage::createMethodCall(
      service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << QString::fromLatin1(kAccessible) << QStringLiteral("Name");
  const QDBusMessage reply = readerCall(get);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant().toString();
}

}  // namespace

QString ScreenReader::Node::describe() const {
  // The four values go in by one call, so a name that itself contains "%3" is printed as it is.
  return QStringLiteral("%1 \"%2\"%3%4")
      .arg(role, name, has(kFocused) ? QStringLiteral(" (focused)") : QString(),
           has(kSelected) ? QStringLiteral(" (selected)") : QString());
}

// Asks the session bus where the accessibility bus is, connects to it, and finds the application
// among the children of the registry's root. `pid` must be that of the running application.
QString ScreenReader::attach(qint64 pid) {
  const QDBusMessage reply = call(QDBusMessage::createMethodCall(
      QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return QStringLiteral("no accessibility bus: ") + reply.errorMessage();
  }
  bus_ = reply.arguments().at(0).toString();
  if (!QDBusConnection::connectToBus(bus_, QString::fromLatin1(kReaderBus)).isConnected()) {
    return QStringLiteral("cannot connect to the accessibility bus at ") + bus_;
  }
  // Applications are told apart by the process behind their bus connection, which the bus itself
  // reports, not by their names, which may repeat. The look is repeated because the application
  // joins in its own time.
  const auto joined = [&] {
    for (const auto& [service, path] :
         childrenOf(QStringLiteral("org.a11y.atspi.Registry"), QString::fromLatin1(kRootPath))) {
      QDBusMessage ask = QDBusMessage::createMethodCall(
          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
      ask << service;
      const QDBusMessage answer = readerCall(ask);
      if (!answer.arguments().isEmpty() && answer.arguments().at(0).toLongLong() == pid) {
        application_ = service;
        return true;
      }
    }
    return false;
  };
  if (!pumpUntil(joined, within(kWindowSystemWait))) {
    return QStringLiteral("the application did not join the accessibility bus");
  }
  return {};
}

// Walks the tree breadth first, so nodes come level by level, parents before their children;
// focused() relies on this order. It is read over many calls, so a window that changes meanwhile
// may be caught half old and half new.
QList<ScreenReader::Node> ScreenReader::showing() const {
  QList<Node> found;
  if (application_.isEmpty()) return found;
  QList<std::pair<QString, QString>> queue =
      childrenOf(application_, QString::fromLatin1(kRootPath));
  int read = 0;
  // Hidden nodes count towards the limit as well, since each costs a call.
  while (!queue.isEmpty() && read++ < kMostNodes) {
    const auto [service, path] = queue.takeFirst();
    Node node{service, path, {}, {}, statesOf(service, path)};
    // Leaves out the whole branch: the children of a hidden node are not queued. It is checked
    // first because the name, role and children of a showing node take three more calls.
    if (!node.has(kShowing)) continue;
    node.name = nameOf(service, path);
    const QDBusMessage role = accessibleCall(service, path, QStringLiteral("GetRoleName"));
    if (!role.arguments().isEmpty()) node.role = role.arguments().at(0).toString();
    found << node;
    queue << childrenOf(service, path);
  }
  return found;
}

std::optional<ScreenReader::Node> ScreenReader::focused() const {
  // The focus scopes around the item with the keys report the focus too; they all lie on its
  // line of ancestors, so the deepest, the last one read, is the item itself.
  std::optional<Node> deepest;
  for (const Node& node : showing()) {
    if (node.has(kFocused)) deepest = node;
  }
  return deepest;
}

std::optional<ScreenReader::Node> ScreenReader::find(const QString& name,
                                                     const QString& role) const {
  // Unless a role is asked for, a control comes before a plain text that says the same words
  // (a label beside its switch).
  std::optional<Node> text;
  for (const Node& node : showing()) {
    if (node.name != name || (!role.isEmpty() && node.role != role)) continue;
    // With a label "Blue" listed before a button "Blue", the label is set aside and the button
    // returned; with no such control, the first label is returned at the end. When the role
    // "label" is asked for, this step is passed over.
    if (role.isEmpty() && node.role == u"label") {
      if (!text) text = node;
      continue;
    }
    return node;
  }
  return text;
}

// Looks before the first press and after the last: with `presses` at 3 it sends up to three Tabs
// and looks up to four times, and an item already focused takes none.
bool ScreenReader::tabTo(const QString& name, int presses, bool backwards) const {
  for (int i = 0; i <= presses; ++i) {
    const auto now = focused();
    if (now && now->name == name) return true;
    // No Tab is sent after the last look, and none once the road's time is up, as each further
    // look would walk the whole tree again.
    if (i == presses || within(1s) == 0ms) break;
    runQuietly(
        QStringLiteral("xdotool"),
        {QStringLiteral("key"), backwards ? QStringLiteral("shift+Tab") : QStringLiteral("Tab")});
    settleFor(150ms);
  }
  return false;
}

// Reads the focus history out of app.log, oldest first. "focus name type 10 20 300 40" gives the
// two words and a rectangle, while "focus -" leaves the first group empty and is kept as an entry
// named "-". The multiline option lets ^ and $ match at each line and not just at the ends of the
// log.
QList<FocusedItem> focusTrace(const AppRoad& road) {
  static const QRegularExpression line(
      QStringLiteral("^focus (\\S+) (\\S+) (-?\\d+) (-?\\d+) (\\d+) (\\d+)$|^focus -$"),
      QRegularExpression::MultilineOption);
  QList<FocusedItem> trace;
  auto it = line.globalMatch(road.log(QStringLiteral("app.log")));
  while (it.hasNext()) {
    const auto match = it.next();
    if (match.captured(1).isEmpty()) {
      trace << FocusedItem{QStringLiteral("-"), {}, {}};
      continue;
    }
    trace << FocusedItem{match.captured(1), match.captured(2),
                         QRect(match.captured(3).toInt(), match.captured(4).toInt(),
                               match.captured(5).toInt(), match.captured(6).toInt())};
  }
  return trace;
}

// An empty item means that no focus line has been logged yet, which differs from "-", the line for
// no focus.
FocusedItem focusedItem(const AppRoad& road) {
  const auto trace = focusTrace(road);
  return trace.isEmpty() ? FocusedItem{} : trace.last();
}

// Types into whatever holds the keyboard, so check the focus first. The delay puts 20 ms between
// keys, and the pause after them lets the application take in the last ones.
void typeText(const QString& text) {
  runQuietly(QStringLiteral("xdotool"),
             {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
  settleFor(300ms);
}

// Takes xdotool's key names, such as "Tab" or "Return". The pause spans several looks of the
// trace, so focusedItem can be read right after.
void pressKey(const QString& key) {
  runQuietly(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
  // The trace looks every tenth of a second.
  settleFor(400ms);
}

// Unlike ScreenReader::tabTo, presses before it looks, so an item focused at the start is found
// only when the focus comes back to it. `passed` may be null; otherwise it collects the stops on
// the way, without the one searched for.
bool pressUntilFocused(const AppRoad& road, const QString& key, const QString& name, int times,
                       QStringList* passed) {
  for (int i = 0; i < times; ++i) {
    pressKey(key);
    const QString now = focusedItem(road).name;
    if (now == name) return true;
    if (passed) *passed << now;
  }
  return false;
}

// AT-SPI runs actions by number, so the list is read first and "Press" looked up in it: with the
// actions "SetFocus" and "Press", DoAction gets 1. Returns an empty string on success.
QString ScreenReader::press(const Node& node) const {
  constexpr auto kAction = "org.a11y.atspi.Action";
  const QDBusMessage actions = readerCall(QDBusMessage::createMethodCall(
      node.service, node.path, QString::fromLatin1(kAction), QStringLiteral("GetActions")));
  if (actions.type() != QDBusMessage::ReplyMessage || actions.arguments().isEmpty()) {
    return QStringLiteral("no actions on ") + node.describe() + u' ' + actions.errorMessage();
  }
  const QDBusArgument argument = qvariant_cast<QDBusArgument>(actions.arguments().at(0));
  QStringList names;
  argument.beginArray();
  while (!argument.atEnd()) {
    QString name, description, keys;
    argument.beginStructure();
    // The three strings are the whole structure, and all are read although only the name is used,
    // so that the reader stands at its end.
    argument >> name >> description >> keys;
    argument.endStructure();
    names << name;
  }
  argument.endArray();
  const qsizetype index = names.indexOf(QStringLiteral("Press"), 0);
  if (index < 0) return node.describe() + QStringLiteral(" offers no Press: ") + names.join(u',');
  QDBusMessage doAction = QDBusMessage::createMethodCall(
      node.service, node.path, QString::fromLatin1(kAction), QStringLiteral("DoAction"));
  doAction << int(index);
  const QDBusMessage reply = readerCall(doAction);
  // An answer of false is a failure too: the call arrived, but the node did not carry out the
  // action.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
      !reply.arguments().at(0).toBool()) {
    return QStringLiteral("Press failed on ") + node.describe() + u' ' + reply.errorMessage();
  }
  return {};
}

// The offsets 0 and -1 ask for the text from start to end. A failed call also gives an empty
// string, so an empty result does not prove an empty field.
QString ScreenReader::text(const Node& node) const {
  QDBusMessage get = QDBusMessage::createMethodCall(
      node.service, node.path, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"));
  get << 0 << -1;
  const QDBusMessage reply = readerCall(get);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return reply.arguments().at(0).toString();
}

// Reads the states alone again; name and role stay as they were in `node`. No states at all is
// what statesOf gives for a node that no longer answers, hence nullopt.
std::optional<ScreenReader::Node> ScreenReader::reread(const Node& node) const {
  Node now = node;
  now.states = statesOf(node.service, node.path);
  if (now.states == 0) return std::nullopt;
  return now;
}

QString ScreenReader::describeShowing() const {
  QStringList lines;
  for (const Node& node : showing()) lines << node.describe();
  return lines.join(u'\n');
}

// Writes the two files from which the application learns the stack's addresses, and returns their
// folder, or an empty string if either could not be written. It runs after launchStack, which
// fills in the channel port and key.
QString AppRoad::writeConfiguration() {
  QDir(out_).mkpath(QStringLiteral("configuration"));
  // "identity-road" names the second file, identity-road.json, without its ending, so the two must
  // change together.
  QJsonObject info{
      {"QUOR_API_BASE_URL", QStringLiteral("http://127.0.0.1:%1").arg(ports_[0])},
      {"QUOR_PROXY_WS_URL", QStringLiteral("ws://127.0.0.1:%1/ws").arg(ports_[1])},
      {"QUOR_FIREBASE_PLIST", "identity-road"},
      {"QUOR_REVERB_HOST", "127.0.0.1"},
      {"QUOR_REVERB_PORT", channelsPort_},
      {"QUOR_REVERB_KEY", channelsKey_},
  };
  // Inserted last, so an entry of info_ replaces the one above with the same key.
  for (auto it = info_.begin(); it != info_.end(); ++it) info.insert(it.key(), it.value());
  const bool written =
      writeFile(file(QStringLiteral("configuration/Info.json")), QJsonDocument(info).toJson()) &&
      writeFile(
          file(QStringLiteral("configuration/identity-road.json")),
          QJsonDocument(QJsonObject{
                            {"API_KEY", "fake-api-key"},
                            {"PROJECT_ID", "demo-quor"},
                            {"AUTH_EMULATOR_HOST", QStringLiteral("127.0.0.1:%1").arg(ports_[2])},
                        })
              .toJson());
  return written ? file(QStringLiteral("configuration")) : QString();
}

// Signs in a second time in the running window, which must still be active, as it is not activated
// here. It returns once the backend has read the account; a caller that needs the workspace waits
// for the "ready" screen itself.
QString AppRoad::signInAgain() {
  // Counted, not just searched for, because the first sign-in left the same line in the log: with
  // 2 lines there before, the wait at the end is for a third.
  const auto accountsRead = [&] {
    return log(QStringLiteral("stack.log")).count(QStringLiteral("GET /api/v2/me -> 200"));
  };
  // Taken before anything is typed, so that a quick answer cannot slip into the old count.
  const qsizetype before = accountsRead();
  // Signed out, the keyboard is on the e-mail field; type only there.
  if (!pumpUntil([&] { return screen() == u"signedOut" && focusedView() == u"login.email"; },
                 within(kWindowSystemWait))) {
    return QStringLiteral(
               "not on the sign-in screen's e-mail field: the window shows \"%1\", "
               "the focus is on \"%2\"")
        .arg(screen(), focusedView());
  }
  typeText(email_);
  runQuietly(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Tab")});
  if (!pumpUntil([&] { return focusedView() == u"login.password"; }, within(kWindowSystemWait))) {
    return QStringLiteral(
               "Tab from the e-mail field did not move the focus to the password field; the "
               "focus is on \"%1\"")
        .arg(focusedView());
  }
  typeText(password_);
  runQuietly(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
  if (!pumpUntil([&] { return accountsRead() > before; }, within(kWindowSystemWait))) {
    return QStringLiteral("not signed in again:\n") + log(QStringLiteral("app.log"));
  }
  return {};
}

}  // namespace quor::testing
