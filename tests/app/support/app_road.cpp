#include "tests/app/support/app_road.h"

#include "tests/support/event_loop.h"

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
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace quor::testing {

namespace {

using namespace std::chrono_literals;

constexpr auto kWatcherService = "org.kde.StatusNotifierWatcher";
constexpr auto kWatcherPath = "/StatusNotifierWatcher";
constexpr auto kMenuInterface = "com.canonical.dbusmenu";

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
  return QDBusConnection::sessionBus().call(message, QDBus::BlockWithGui, 5000);
}

QList<quint16> freePorts(int count) {
  std::vector<std::unique_ptr<QTcpServer>> held;
  QList<quint16> ports;
  for (int i = 0; i < count; ++i) {
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(QHostAddress::LocalHost, 0)) return {};
    ports << server->serverPort();
    held.push_back(std::move(server));
  }
  return ports;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

void TrayWatcher::RegisterStatusNotifierItem(const QString& serviceOrPath) {
  // An item names its bus name, or only its path (then the caller's unique name counts).
  service_ = serviceOrPath.startsWith(u'/') ? message().service() : serviceOrPath;
  items_ << service_;
  emit StatusNotifierItemRegistered(service_);
}

QList<MenuNode> TrayMenu::entries() const {
  QDBusMessage layout = QDBusMessage::createMethodCall(
      service_, path_, QString::fromLatin1(kMenuInterface), QStringLiteral("GetLayout"));
  layout << 0 << -1 << QStringList();
  const QDBusMessage reply = call(layout);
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

bool TrayMenu::click(const QString& label, std::chrono::milliseconds within) const {
  if (!pumpUntil([&] { return isEnabled(label); }, within)) return false;
  QDBusMessage event = QDBusMessage::createMethodCall(
      service_, path_, QString::fromLatin1(kMenuInterface), QStringLiteral("Event"));
  event << entry(label)->id << QStringLiteral("clicked")
        << QVariant::fromValue(QDBusVariant(QString())) << 0U;
  return call(event).type() == QDBusMessage::ReplyMessage;
}

bool TrayMenu::clickUntil(const QString& label, const std::function<bool()>& done,
                          std::chrono::milliseconds each) const {
  const auto limit = std::chrono::steady_clock::now() + std::max(kWindowSystemWait, 3 * each);
  // The entry may take its time to come the first time; after a click it may be gone for good.
  auto within = kWindowSystemWait;
  do {
    if (!click(label, within)) return done();
    if (pumpUntil(done, each)) return true;
    within = each;
  } while (std::chrono::steady_clock::now() < limit);
  return false;
}

void settleFor(std::chrono::milliseconds time) {
  pumpUntil([] { return false; }, time);
}

QString runQuietly(const QString& program, const QStringList& args,
                   std::chrono::milliseconds atMost) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(int(atMost.count()))) {
    process.kill();
    process.waitForFinished();
  }
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString findWindow(const QString& name) {
  const QString ids = runQuietly(QStringLiteral("xdotool"),
                                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--name"), QLatin1Char('^') + name + u'$'});
  return ids.section(u'\n', 0, 0);
}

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
    if (playing_)
      QTimer::singleShot(0, &player_, [this] {
        if (playing_) playSpeech();
      });
  });
}

AppRoad::~AppRoad() {
  stopSpeech();
  stopProcess(app_);
  stopProcess(stack_);
  if (watching_) {
    QDBusConnection::sessionBus().unregisterService(QString::fromLatin1(kWatcherService));
    QDBusConnection::sessionBus().unregisterObject(QString::fromLatin1(kWatcherPath));
  }
}

QString AppRoad::file(const QString& name) const { return QDir(out_).filePath(name); }

QString AppRoad::log(const QString& name) const {
  QFile f(file(name));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void AppRoad::shoot(const QString& window, const QString& name) const {
  runQuietly(QStringLiteral("import"), {QStringLiteral("-window"), window, file(name)});
}

QString AppRoad::startStack() {
  if (!QFile::exists(programs_.firebase))
    return QStringLiteral("no identity emulator; run scripts/setup");
  ports_ = freePorts(6);
  if (ports_.size() != 6) return QStringLiteral("no free loopback ports");

  // The tray host, before the application looks for one.
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return QStringLiteral("no session bus");
  if (!bus.registerObject(QString::fromLatin1(kWatcherPath), &watcher_,
                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                              QDBusConnection::ExportAllProperties) ||
      !bus.registerService(QString::fromLatin1(kWatcherService))) {
    return QStringLiteral("the tray host's name is taken on this bus");
  }
  watching_ = true;

  // The emulator in a home of its own, so it neither reads nor writes the user's tool settings.
  QDir(out_).mkpath(QStringLiteral("identity"));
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
  const QString emulator =
      QStringLiteral(
          "env HOME='%1' FIREBASE_CLI_DISABLE_UPDATE_CHECK=true '%2' emulators:start "
          "--only auth --project demo-quor --config '%1/firebase.json' "
          ">'%1/emulator.log' 2>&1")
          .arg(file(QStringLiteral("identity")), programs_.firebase);
  stack_.setStandardOutputFile(file(QStringLiteral("stack.log")));
  stack_.setStandardErrorFile(file(QStringLiteral("stack.log")), QIODevice::Append);
  stack_.start(programs_.stack,
               {QStringLiteral("--backend-port"), QString::number(ports_[0]),
                QStringLiteral("--speech-port"), QString::number(ports_[1]),
                QStringLiteral("--channels-port"), QStringLiteral("0"),
                QStringLiteral("--identity-host"), QStringLiteral("127.0.0.1:%1").arg(ports_[2]),
                QStringLiteral("--identity-emulator"), emulator});
  const auto ready = [&] { return log(QStringLiteral("stack.log")).contains(u"\nready"); };
  pumpUntil([&] { return ready() || stack_.state() == QProcess::NotRunning; }, 90s);
  if (!ready())
    return QStringLiteral("the local stack did not start:\n") + log(QStringLiteral("stack.log"));
  static const QRegularExpression account(
      QStringLiteral("identity demo account (\\S+), password (\\S+)"));
  const auto demo = account.match(log(QStringLiteral("stack.log")));
  if (!demo.hasMatch()) return QStringLiteral("the local stack printed no demo account");
  email_ = demo.captured(1);
  password_ = demo.captured(2);
  static const QRegularExpression channels(
      QStringLiteral("channels ws://127\\.0\\.0\\.1:(\\d+) key=(\\S+)"));
  const auto server = channels.match(log(QStringLiteral("stack.log")));
  if (!server.hasMatch()) return QStringLiteral("the local stack printed no channel server");
  channelsPort_ = server.captured(1);
  channelsKey_ = server.captured(2);
  return {};
}

QString AppRoad::prepareSpeech() {
  if (QProcess::execute(
          QStringLiteral("espeak-ng"),
          {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"),
           QStringLiteral("140"), QStringLiteral("-w"), file(QStringLiteral("speech.wav")),
           QStringLiteral("Good morning, thanks for joining the call. Shall we go over the "
                          "delivery schedule? That works for us. Please send me the "
                          "updated sheet.")}) != 0) {
    return QStringLiteral("espeak-ng made no speech");
  }
  runQuietly(QStringLiteral("pw-cli"),
             {QStringLiteral("create-node"), QStringLiteral("adapter"),
              QStringLiteral("{ factory.name=support.null-audio-sink node.name=quor-road-feed "
                             "media.class=Audio/Sink object.linger=true audio.position=[ FL FR ] "
                             "}")});
  if (!pumpUntil(
          [] {
            return runQuietly(QStringLiteral("pw-link"), {QStringLiteral("-o")})
                .contains(QStringLiteral("quor-road-feed:monitor_FR"));
          },
          kWindowSystemWait)) {
    return QStringLiteral("the speech sink did not appear; is this a private PipeWire?");
  }
  for (const char* channel : {"FL", "FR"}) {
    runQuietly(QStringLiteral("pw-link"),
               {QStringLiteral("quor-road-feed:monitor_%1").arg(QLatin1String(channel)),
                QStringLiteral("quor-test-mic:input_%1").arg(QLatin1String(channel))});
  }
  return {};
}

QString AppRoad::startApp(const QStringList& arguments) {
  // The application, told where the stack listens.
  const bool written = !writeConfiguration().isEmpty();
  if (!written) return QStringLiteral("cannot write the application's configuration");
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QUOR_TEST_CONFIGURATION"),
                     file(QStringLiteral("configuration")));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  app_.setProcessEnvironment(environment);
  app_.setStandardOutputFile(file(QStringLiteral("app.log")));
  app_.setStandardErrorFile(file(QStringLiteral("app.log")), QIODevice::Append);
  app_.start(programs_.app, arguments);

  pumpUntil(
      [&] {
        mainWindow_ = findWindow(QStringLiteral("QuorTranslate"));
        return !mainWindow_.isEmpty() || app_.state() == QProcess::NotRunning;
      },
      kWindowSystemWait);
  if (mainWindow_.isEmpty()) {
    const bool ended = app_.state() == QProcess::NotRunning;
    return QStringLiteral("no main window (the application %1):\n")
               .arg(ended ? QStringLiteral("ended with status %1").arg(app_.exitCode())
                          : QStringLiteral("runs")) +
           log(QStringLiteral("app.log"));
  }
  if (!pumpUntil([&] { return !watcher_.itemService().isEmpty(); }, kWindowSystemWait)) {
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
        const QString path = qvariant_cast<QDBusObjectPath>(
                                 qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant())
                                 .path();
        why = reply.errorMessage();
        if (path.isEmpty()) return false;
        menu_ = TrayMenu(watcher_.itemService(), path);
        return !menu_.entries().isEmpty();
      },
      kWindowSystemWait);
  if (!answered) return QStringLiteral("the menu-bar item's menu did not answer: ") + why;
  return {};
}

QString AppRoad::signIn() {
  runQuietly(QStringLiteral("xdotool"),
             {QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow_});
  settleFor(500ms);
  const auto type = [](const QString& text) {
    runQuietly(QStringLiteral("xdotool"),
               {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
  };
  const auto key = [](const QString& name) {
    runQuietly(QStringLiteral("xdotool"), {QStringLiteral("key"), name});
  };
  // The first Tab reaches the e-mail field.
  key(QStringLiteral("Tab"));
  type(email_);
  key(QStringLiteral("Tab"));
  type(password_);
  key(QStringLiteral("Return"));
  // Signed in, the account is read from the backend: the ready route.
  if (!pumpUntil(
          [&] { return log(QStringLiteral("stack.log")).contains(u"GET /api/v2/me -> 200"); },
          kWindowSystemWait)) {
    return QStringLiteral("not signed in:\n") + log(QStringLiteral("app.log"));
  }
  // Ready, a first launch asks to install the virtual microphone; Escape answers "Later".
  settleFor(1s);
  key(QStringLiteral("Escape"));
  settleFor(300ms);
  return {};
}

void AppRoad::playSpeech() {
  playing_ = true;
  if (player_.state() != QProcess::NotRunning) return;
  player_.setStandardOutputFile(file(QStringLiteral("playback.log")), QIODevice::Append);
  player_.setStandardErrorFile(file(QStringLiteral("playback.log")), QIODevice::Append);
  player_.start(QStringLiteral("pw-play"),
                {QStringLiteral("--target"), QStringLiteral("quor-road-feed"),
                 file(QStringLiteral("speech.wav"))});
}

void AppRoad::stopSpeech() {
  playing_ = false;
  stopProcess(player_);
}

qsizetype AppRoad::finishedStreams() const {
  return log(QStringLiteral("stack.log")).count(QStringLiteral("speech   stream finished"));
}

QString AppRoad::writeConfiguration() {
  QDir(out_).mkpath(QStringLiteral("configuration"));
  const bool written =
      writeFile(
          file(QStringLiteral("configuration/Info.json")),
          QJsonDocument(
              QJsonObject{
                  {"QUOR_API_BASE_URL", QStringLiteral("http://127.0.0.1:%1").arg(ports_[0])},
                  {"QUOR_PROXY_WS_URL", QStringLiteral("ws://127.0.0.1:%1/ws").arg(ports_[1])},
                  {"QUOR_FIREBASE_PLIST", "identity-road"},
                  {"QUOR_REVERB_HOST", "127.0.0.1"},
                  {"QUOR_REVERB_PORT", channelsPort_},
                  {"QUOR_REVERB_KEY", channelsKey_},
              })
              .toJson()) &&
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

}  // namespace quor::testing
