// The application end to end, as a user drives it: the local stack (backend and speech-service
// stand-ins, the identity emulator with its demo account) on free loopback ports, quortranslate
// under Xvfb with openbox, a private PipeWire where another process plays speech into the
// microphone, and a private keyring. The test is the desktop's tray host: it answers as the
// StatusNotifierWatcher, so the application's menu-bar item comes up over D-Bus and its entries
// are clicked through their DBusMenu, found by their titles. Sign-in is typed with the keyboard.
//
// The road: sign in with the demo account, start from the menu, show the subtitles, play speech,
// check that captions are drawn in the subtitle panel, stop, quit, and compare the exported
// transcript with the recording the speech service answers with.
//
// The programs' paths are compiled in (tests/app/CMakeLists.txt); screenshots and logs go to the
// folder QUOR_E2E_OUT names (default: a temporary folder, kept when the test fails).

#include "core/localization/localizer.h"
#include "tests/support/event_loop.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace quor {

namespace {

struct EndToEndPaths {
  QString app = QStringLiteral(QUOR_E2E_APP);
  QString stack = QStringLiteral(QUOR_E2E_STACK);
  QString firebase = QStringLiteral(QUOR_E2E_FIREBASE);
  QString recording = QStringLiteral(QUOR_E2E_RECORDING);
};
const EndToEndPaths& paths() {
  static const EndToEndPaths p;
  return p;
}

using namespace std::chrono_literals;
using testing::pumpUntil;

void settleFor(std::chrono::milliseconds time) {
  pumpUntil([] { return false; }, time);
}

// --- the tray host --------------------------------------------------------------------------

constexpr auto kWatcherService = "org.kde.StatusNotifierWatcher";
constexpr auto kWatcherPath = "/StatusNotifierWatcher";

}  // namespace

// What a StatusNotifierWatcher of a desktop's panel answers: a host is there, and items register.
class TrayWatcher : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

 public:
  bool hostRegistered() const { return true; }
  int protocolVersion() const { return 0; }
  QStringList items() const { return items_; }
  // The bus name of the item that registered last; its object is "/StatusNotifierItem".
  QString itemService() const { return service_; }

 public slots:
  void RegisterStatusNotifierItem(const QString& serviceOrPath) {
    // An item names its bus name or only its path (then the caller's unique name counts).
    service_ = serviceOrPath.startsWith(u'/') ? message().service() : serviceOrPath;
    items_ << service_;
    emit StatusNotifierItemRegistered(service_);
  }
  void RegisterStatusNotifierHost(const QString&) {}

 signals:
  void StatusNotifierItemRegistered(const QString& service);
  void StatusNotifierItemUnregistered(const QString& service);
  void StatusNotifierHostRegistered();

 private:
  QStringList items_;
  QString service_;
};

namespace {

// One entry of a DBusMenu layout.
struct MenuNode {
  int id = 0;
  QVariantMap properties;
  QList<MenuNode> children;

  QString label() const { return properties.value(QStringLiteral("label")).toString(); }
  bool enabled() const { return properties.value(QStringLiteral("enabled"), true).toBool(); }
  bool visible() const { return properties.value(QStringLiteral("visible"), true).toBool(); }
};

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

// The application's menu-bar item, reached over its DBusMenu as a panel reaches it.
class TrayMenu {
 public:
  TrayMenu(QString service, QString path) : service_(std::move(service)), path_(std::move(path)) {}

  QList<MenuNode> entries() const {
    QDBusMessage call = QDBusMessage::createMethodCall(
        service_, path_, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    call << 0 << -1 << QStringList();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::BlockWithGui, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return {};
    QList<MenuNode> visible;
    for (const MenuNode& node :
         readNode(qvariant_cast<QDBusArgument>(reply.arguments().at(1))).children) {
      if (node.visible()) visible << node;
    }
    return visible;
  }

  std::optional<MenuNode> entry(const QString& label) const {
    for (const MenuNode& node : entries()) {
      if (node.label() == label) return node;
    }
    return std::nullopt;
  }

  // The entry's label, for a failure message.
  QString describe() const {
    QStringList labels;
    for (const MenuNode& node : entries()) {
      labels << node.label() + (node.enabled() ? QString() : QStringLiteral(" (off)"));
    }
    return labels.join(QStringLiteral(" | "));
  }

  bool isEnabled(const QString& label) const {
    const auto node = entry(label);
    return node && node->enabled();
  }

  // Clicks the entry once it is there and enabled.
  bool click(const QString& label, std::chrono::milliseconds within = 10s) const {
    if (!pumpUntil([&] { return isEnabled(label); }, within)) return false;
    QDBusMessage event = QDBusMessage::createMethodCall(
        service_, path_, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
    event << entry(label)->id << QStringLiteral("clicked")
          << QVariant::fromValue(QDBusVariant(QString())) << 0U;
    return QDBusConnection::sessionBus().call(event, QDBus::BlockWithGui, 5000).type() ==
           QDBusMessage::ReplyMessage;
  }

 private:
  QString service_;
  QString path_;
};

// --- the processes --------------------------------------------------------------------------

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

QString runQuietly(const QString& program, const QStringList& args, int timeoutMs = 10000) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
  }
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The first visible window whose name is exactly `name`, as an X id.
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

// --- the recording and the transcript -------------------------------------------------------

// The text the recording commits, in order: the final tokens of the originals, and those of the
// translations, each with its whitespace taken out.
struct CommittedText {
  QString originals;
  QString translations;
};

QString withoutSpaces(QString text) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  return text.remove(space);
}

CommittedText recordingText(const QString& path) {
  QFile file(path);
  CommittedText text;
  if (!file.open(QIODevice::ReadOnly)) return text;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const QJsonObject frame = QJsonDocument::fromJson(line).object();
    for (const QJsonValue& value : frame.value(QStringLiteral("tokens")).toArray()) {
      const QJsonObject token = value.toObject();
      const QString piece = token.value(QStringLiteral("text")).toString();
      if (!token.value(QStringLiteral("is_final")).toBool() || piece.startsWith(u'<')) continue;
      if (token.value(QStringLiteral("translation_status")).toString() == u"translation") {
        text.translations += piece;
      } else {
        text.originals += piece;
      }
    }
  }
  text.originals = withoutSpaces(text.originals);
  text.translations = withoutSpaces(text.translations);
  return text;
}

// The exported transcript's blocks: "[hh:mm:ss] Speaker N", the original, the translation.
CommittedText exportedText(const QString& exported, QStringList* problems) {
  CommittedText text;
  static const QRegularExpression header(
      QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] Speaker \\S+$"));
  for (const QString& block : exported.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
    const QStringList lines = block.split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty() || !header.match(lines.first()).hasMatch() || lines.size() > 3) {
      *problems << QStringLiteral("not a transcript block: ") + block;
      continue;
    }
    if (lines.size() > 1) text.originals += lines.at(1);
    if (lines.size() > 2) text.translations += lines.at(2);
  }
  text.originals = withoutSpaces(text.originals);
  text.translations = withoutSpaces(text.translations);
  return text;
}

// Whether `part` is how `whole` begins, the recording repeated as the service repeats it.
bool isPrefixOfRepeated(const QString& part, const QString& whole) {
  if (whole.isEmpty()) return part.isEmpty();
  QString repeated = whole;
  while (repeated.size() < part.size()) repeated += whole;
  return repeated.startsWith(part);
}

// How many pixels of two same-sized pictures differ.
qsizetype changedPixels(const QImage& before, const QImage& after) {
  if (before.size() != after.size()) return after.width() * after.height();
  qsizetype changed = 0;
  for (int y = 0; y < after.height(); ++y) {
    for (int x = 0; x < after.width(); ++x) {
      if (before.pixel(x, y) != after.pixel(x, y)) ++changed;
    }
  }
  return changed;
}

// Pixels of the light captions on the panel's dark box.
qsizetype inkPixels(const QImage& image) {
  qsizetype ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) > 160) ++ink;
    }
  }
  return ink;
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFile::exists(paths().firebase)) << "firebase-tools missing; run scripts/setup";
    ASSERT_TRUE(temporary.isValid());
    out = qEnvironmentVariable("QUOR_E2E_OUT", temporary.path());
    QDir().mkpath(out);
    std::printf("screenshots and logs: %s\n", qPrintable(out));
    std::fflush(stdout);
  }

  void TearDown() override {
    stopProcess(player);
    stopProcess(app);
    stopProcess(stack);
    if (HasFailure() && qEnvironmentVariableIsEmpty("QUOR_E2E_OUT")) temporary.setAutoRemove(false);
  }

  QString file(const QString& name) const { return QDir(out).filePath(name); }

  void shoot(const QString& window, const QString& name) {
    runQuietly(QStringLiteral("import"), {QStringLiteral("-window"), window, file(name)});
  }

  QString log(const QString& name) const {
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  QTemporaryDir temporary;
  QString out;
  QProcess stack;
  QProcess app;
  QProcess player;
};

TEST_F(EndToEnd, SignInStartShowCaptionsStopAndExportTheRecordedConversation) {
  const QList<quint16> ports = freePorts(6);
  ASSERT_EQ(ports.size(), 6);
  const quint16 backendPort = ports[0];
  const quint16 speechPort = ports[1];
  const QString identityHost = QStringLiteral("127.0.0.1:%1").arg(ports[2]);

  // The tray host, before the application looks for one.
  QDBusConnection bus = QDBusConnection::sessionBus();
  ASSERT_TRUE(bus.isConnected());
  TrayWatcher watcher;
  ASSERT_TRUE(bus.registerObject(QString::fromLatin1(kWatcherPath), &watcher,
                                 QDBusConnection::ExportAllSlots |
                                     QDBusConnection::ExportAllSignals |
                                     QDBusConnection::ExportAllProperties));
  ASSERT_TRUE(bus.registerService(QString::fromLatin1(kWatcherService)));

  // The local stack with the identity emulator in a home of its own.
  QDir(out).mkpath(QStringLiteral("identity"));
  QFile emulatorConfig(file(QStringLiteral("identity/firebase.json")));
  ASSERT_TRUE(emulatorConfig.open(QIODevice::WriteOnly));
  emulatorConfig.write(QStringLiteral(R"({"emulators": {
      "auth": {"host": "127.0.0.1", "port": %1}, "hub": {"host": "127.0.0.1", "port": %2},
      "logging": {"host": "127.0.0.1", "port": %3}, "eventarc": {"host": "127.0.0.1", "port": %4},
      "ui": {"enabled": false}}})")
                           .arg(ports[2])
                           .arg(ports[3])
                           .arg(ports[4])
                           .arg(ports[5])
                           .toUtf8());
  emulatorConfig.close();
  const QString emulator =
      QStringLiteral(
          "env HOME='%1' FIREBASE_CLI_DISABLE_UPDATE_CHECK=true '%2' emulators:start "
          "--only auth --project demo-quor --config '%1/firebase.json' "
          ">'%1/emulator.log' 2>&1")
          .arg(file(QStringLiteral("identity")), paths().firebase);
  stack.setStandardOutputFile(file(QStringLiteral("stack.log")));
  stack.setStandardErrorFile(file(QStringLiteral("stack.log")), QIODevice::Append);
  stack.start(paths().stack, {QStringLiteral("--backend-port"), QString::number(backendPort),
                              QStringLiteral("--speech-port"), QString::number(speechPort),
                              QStringLiteral("--identity-host"), identityHost,
                              QStringLiteral("--identity-emulator"), emulator});
  ASSERT_TRUE(pumpUntil(
      [&] {
        return log(QStringLiteral("stack.log")).contains(QStringLiteral("\nready")) ||
               stack.state() == QProcess::NotRunning;
      },
      90s));
  ASSERT_TRUE(log(QStringLiteral("stack.log")).contains(QStringLiteral("\nready")))
      << log(QStringLiteral("stack.log")).toStdString();
  static const QRegularExpression account(
      QStringLiteral("identity demo account (\\S+), password (\\S+)"));
  const auto demo = account.match(log(QStringLiteral("stack.log")));
  ASSERT_TRUE(demo.hasMatch());

  // The speech another process plays, into a sink whose sound the private microphone hears.
  ASSERT_EQ(QProcess::execute(
                QStringLiteral("espeak-ng"),
                {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"),
                 QStringLiteral("140"), QStringLiteral("-w"), file(QStringLiteral("speech.wav")),
                 QStringLiteral("Good morning, thanks for joining the call. Shall we go over the "
                                "delivery schedule? That works for us. Please send me the "
                                "updated sheet.")}),
            0);
  runQuietly(QStringLiteral("pw-cli"),
             {QStringLiteral("create-node"), QStringLiteral("adapter"),
              QStringLiteral("{ factory.name=support.null-audio-sink node.name=quor-e2e-feed "
                             "media.class=Audio/Sink object.linger=true audio.position=[ FL FR ] "
                             "}")});
  ASSERT_TRUE(pumpUntil(
      [] {
        return runQuietly(QStringLiteral("pw-link"), {QStringLiteral("-o")})
            .contains(QStringLiteral("quor-e2e-feed:monitor_FR"));
      },
      10s));
  for (const char* channel : {"FL", "FR"}) {
    runQuietly(QStringLiteral("pw-link"),
               {QStringLiteral("quor-e2e-feed:monitor_%1").arg(QLatin1String(channel)),
                QStringLiteral("quor-test-mic:input_%1").arg(QLatin1String(channel))});
  }

  // The application, told where the stack listens.
  QDir(out).mkpath(QStringLiteral("configuration"));
  QFile info(file(QStringLiteral("configuration/Info.json")));
  ASSERT_TRUE(info.open(QIODevice::WriteOnly));
  info.write(QJsonDocument(
                 QJsonObject{
                     {"QUOR_API_BASE_URL", QStringLiteral("http://127.0.0.1:%1").arg(backendPort)},
                     {"QUOR_PROXY_WS_URL", QStringLiteral("ws://127.0.0.1:%1/ws").arg(speechPort)},
                     {"QUOR_FIREBASE_PLIST", "identity-e2e"},
                 })
                 .toJson());
  info.close();
  QFile identity(file(QStringLiteral("configuration/identity-e2e.json")));
  ASSERT_TRUE(identity.open(QIODevice::WriteOnly));
  identity.write(QJsonDocument(QJsonObject{{"API_KEY", "fake-api-key"},
                                           {"PROJECT_ID", "demo-quor"},
                                           {"AUTH_EMULATOR_HOST", identityHost}})
                     .toJson());
  identity.close();
  const QString exported = file(QStringLiteral("transcript.txt"));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QUOR_TEST_CONFIGURATION"),
                     file(QStringLiteral("configuration")));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  app.setProcessEnvironment(environment);
  app.setStandardOutputFile(file(QStringLiteral("app.log")));
  app.setStandardErrorFile(file(QStringLiteral("app.log")), QIODevice::Append);
  app.start(paths().app, {QStringLiteral("--export-transcript"), exported});

  QString mainWindow;
  ASSERT_TRUE(pumpUntil(
      [&] {
        mainWindow = findWindow(QStringLiteral("QuorTranslate"));
        return !mainWindow.isEmpty() || app.state() == QProcess::NotRunning;
      },
      30s));
  ASSERT_FALSE(mainWindow.isEmpty()) << log(QStringLiteral("app.log")).toStdString();
  ASSERT_TRUE(pumpUntil([&] { return !watcher.itemService().isEmpty(); }, 15s))
      << "the menu-bar item did not register with the tray host";
  QDBusMessage getMenu = QDBusMessage::createMethodCall(
      watcher.itemService(), QStringLiteral("/StatusNotifierItem"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  getMenu << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
  const QDBusMessage menuReply = bus.call(getMenu, QDBus::BlockWithGui, 5000);
  ASSERT_EQ(menuReply.type(), QDBusMessage::ReplyMessage) << menuReply.errorMessage().toStdString();
  const QString menuPath =
      qvariant_cast<QDBusObjectPath>(
          qvariant_cast<QDBusVariant>(menuReply.arguments().value(0)).variant())
          .path();
  ASSERT_FALSE(menuPath.isEmpty());
  const TrayMenu menu(watcher.itemService(), menuPath);

  Localizer texts;
  const QString start = texts.text(QStringLiteral("menu.start"));
  const QString stop = texts.text(QStringLiteral("menu.stop"));
  const QString pause = texts.text(QStringLiteral("menu.pause"));
  const QString show = texts.text(QStringLiteral("menu.subtitles.show"));
  const QString quit = texts.text(QStringLiteral("menu.quit"));
  ASSERT_TRUE(pumpUntil([&] { return menu.entry(quit).has_value(); }, 10s))
      << menu.describe().toStdString();
  std::printf("signed out, the menu: %s\n", qPrintable(menu.describe()));
  settleFor(1s);
  shoot(mainWindow, QStringLiteral("01-signed-out.png"));

  // Sign in with the keyboard: the first Tab reaches the e-mail field.
  runQuietly(QStringLiteral("xdotool"),
             {QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow});
  settleFor(500ms);
  const auto type = [](const QString& text) {
    runQuietly(QStringLiteral("xdotool"),
               {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
  };
  const auto key = [](const QString& name) {
    runQuietly(QStringLiteral("xdotool"), {QStringLiteral("key"), name});
  };
  key(QStringLiteral("Tab"));
  type(demo.captured(1));
  key(QStringLiteral("Tab"));
  type(demo.captured(2));
  key(QStringLiteral("Return"));
  // Signed in, the account is read from the backend: the ready route.
  ASSERT_TRUE(pumpUntil(
      [&] {
        return log(QStringLiteral("stack.log")).contains(QStringLiteral("GET /api/v2/me -> 200"));
      },
      30s))
      << "not signed in\n"
      << log(QStringLiteral("app.log")).toStdString();
  ASSERT_TRUE(pumpUntil([&] { return menu.isEnabled(start); }, 10s))
      << menu.describe().toStdString();
  settleFor(1s);
  shoot(mainWindow, QStringLiteral("02-signed-in.png"));

  // A session from the menu, and its subtitles.
  ASSERT_TRUE(menu.click(start));
  ASSERT_TRUE(pumpUntil([&] { return menu.isEnabled(pause); }, 20s))
      << "the session did not go live; the menu: " << menu.describe().toStdString();
  ASSERT_TRUE(menu.click(show));
  QString panel;
  ASSERT_TRUE(pumpUntil(
      [&] {
        panel = findWindow(QStringLiteral("QuorTranslate subtitles"));
        return !panel.isEmpty();
      },
      10s));
  settleFor(500ms);
  shoot(panel, QStringLiteral("03-panel-at-start.png"));

  player.setStandardOutputFile(file(QStringLiteral("playback.log")));
  player.setStandardErrorFile(file(QStringLiteral("playback.log")), QIODevice::Append);
  player.start(QStringLiteral("/bin/sh"),
               {QStringLiteral("-c"),
                QStringLiteral("while :; do pw-play --target quor-e2e-feed '%1' || exit 1; done")
                    .arg(file(QStringLiteral("speech.wav")))});
  settleFor(6s);
  shoot(panel, QStringLiteral("04-panel-6s.png"));
  settleFor(6s);
  shoot(panel, QStringLiteral("05-panel-12s.png"));
  stopProcess(player);

  // Captions were drawn, and they changed while the text grew.
  const QImage later(file(QStringLiteral("04-panel-6s.png")));
  const QImage latest(file(QStringLiteral("05-panel-12s.png")));
  ASSERT_FALSE(later.isNull());
  ASSERT_FALSE(latest.isNull());
  EXPECT_GT(inkPixels(later), 1000);
  EXPECT_GT(inkPixels(latest), 1000);
  EXPECT_GT(changedPixels(later, latest), 500);

  // Stop: the session ends and its transcript is written.
  ASSERT_TRUE(menu.click(stop));
  ASSERT_TRUE(pumpUntil([&] { return !menu.isEnabled(stop) && menu.isEnabled(start); }, 20s))
      << menu.describe().toStdString();
  // The service's last words follow the end; the file settles once they are written.
  const auto readExported = [&] {
    QFile f(exported);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  QString transcript;
  int unchanged = 0;
  ASSERT_TRUE(pumpUntil(
      [&] {
        const QString now = readExported();
        unchanged = !now.isEmpty() && now == transcript ? unchanged + 1 : 0;
        transcript = now;
        settleFor(100ms);
        return unchanged >= 10;
      },
      10s));

  // Quit from the menu: the program ends by itself and leaves the same transcript.
  ASSERT_TRUE(menu.click(quit));
  ASSERT_TRUE(pumpUntil([&] { return app.state() == QProcess::NotRunning; }, 20s))
      << "the application did not end after quit";
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0);
  EXPECT_EQ(readExported().toStdString(), transcript.toStdString());

  // The committed text is how the recording's committed text begins: in order, nothing of its
  // own, nothing left out before the end. The speech service paces the recording by the audio it
  // hears, so how far it got depends on the run; the stop makes the last pending words final,
  // so the end may cut a word or leave a translation behind.
  QStringList problems;
  const CommittedText got = exportedText(transcript, &problems);
  const CommittedText recorded = recordingText(paths().recording);
  EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
  ASSERT_FALSE(recorded.originals.isEmpty());
  EXPECT_TRUE(isPrefixOfRepeated(got.originals, recorded.originals)) << "exported:\n"
                                                                     << transcript.toStdString();
  EXPECT_TRUE(isPrefixOfRepeated(got.translations, recorded.translations))
      << "exported:\n"
      << transcript.toStdString();
  // Over ten seconds of audio commit at least the first sentence and its translation.
  EXPECT_TRUE(got.originals.startsWith(
      withoutSpaces(QStringLiteral("Good morning, thanks for joining the call."))))
      << transcript.toStdString();
  EXPECT_FALSE(got.translations.isEmpty()) << transcript.toStdString();
}

}  // namespace
}  // namespace quor

#include "end_to_end_test.moc"
