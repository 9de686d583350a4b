#pragma once

// The road a user takes with the application, driven from outside as a desktop would drive it:
// the local stack (backend and speech-service stand-ins, the identity emulator with its demo
// account) on free loopback ports, the application built for tests (quortranslate_test_build)
// told where they listen, and speech another process plays into the private PipeWire's
// microphone. The road is the desktop's tray host: it answers as the StatusNotifierWatcher on the
// session bus, so the application's menu-bar item comes up over D-Bus and its entries are clicked
// through their DBusMenu, found by their titles. Sign-in is typed with the keyboard (xdotool).
//
// Run it inside tests/core/secure/with_keyring.sh, tests/audio/pipewire/with_pipewire.sh (on the
// same bus) and tests/app/with_window_manager.sh. Each step returns what went wrong, or nothing.

#include "tests/support/window_system.h"

#include <QDBusContext>
#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

namespace quor::testing {

// What the StatusNotifierWatcher of a desktop's panel answers: a host is there, items register.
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
  void RegisterStatusNotifierItem(const QString& serviceOrPath);
  void RegisterStatusNotifierHost(const QString&) {}

 signals:
  void StatusNotifierItemRegistered(const QString& service);
  void StatusNotifierItemUnregistered(const QString& service);
  void StatusNotifierHostRegistered();

 private:
  QStringList items_;
  QString service_;
};

// One entry of a DBusMenu layout.
struct MenuNode {
  int id = 0;
  QVariantMap properties;
  QList<MenuNode> children;

  QString label() const { return properties.value(QStringLiteral("label")).toString(); }
  bool enabled() const { return properties.value(QStringLiteral("enabled"), true).toBool(); }
  bool visible() const { return properties.value(QStringLiteral("visible"), true).toBool(); }
};

// The application's menu-bar item, reached over its DBusMenu as a panel reaches it.
class TrayMenu {
 public:
  TrayMenu() = default;
  TrayMenu(QString service, QString path) : service_(std::move(service)), path_(std::move(path)) {}

  QList<MenuNode> entries() const;
  std::optional<MenuNode> entry(const QString& label) const;
  bool isEnabled(const QString& label) const;
  // The labels, "(off)" after disabled ones, for failure messages.
  QString describe() const;
  // Clicks the entry once it is there and enabled; false when it never was.
  bool click(const QString& label, std::chrono::milliseconds within = kWindowSystemWait) const;
  // Clicks again each time `done` did not hold within `each`, until it holds or the window
  // system's wait passed: a click that lands while the menu is being rebuilt names an entry that
  // is gone, and the menu drops it.
  bool clickUntil(const QString& label, const std::function<bool()>& done,
                  std::chrono::milliseconds each = std::chrono::seconds(10)) const;

 private:
  QString service_;
  QString path_;
};

// --- the test's time ------------------------------------------------------------------------
// CTest ends a test that outlives its timeout without a word, so the road's waits are cut to what
// is left of the test's time, less a reserve in which the failure is printed and the programs
// stop. RoadTest starts the clock with the test's CTest timeout, which covers every case of the
// binary: it counts from the test's start (the launcher's, else this program's), whichever case
// starts it; without it nothing is cut.
void startRoadClock(std::chrono::seconds timeout);
// `wanted`, or what is left of the test's time when that is less (never below zero).
std::chrono::milliseconds within(std::chrono::milliseconds wanted);

// Runs the calling thread's event loop for `time` (what is left of it).
void settleFor(std::chrono::milliseconds time);
// A program's standard output, trimmed, once it ended (killed after `atMost`).
QString runQuietly(const QString& program, const QStringList& args,
                   std::chrono::milliseconds atMost = kWindowSystemWait);
// The first visible X window whose name is exactly `name`, as an X id; empty when none.
QString findWindow(const QString& name);
void stopProcess(QProcess& process);

class AppRoad {
 public:
  struct Programs {
    QString app;       // quortranslate_test_build
    QString stack;     // quor-local-stack
    QString firebase;  // the identity emulator's command (firebase-tools)
  };

  // Logs, screenshots and the configuration go to the folder `out`.
  AppRoad(Programs programs, QString out);
  ~AppRoad();
  AppRoad(const AppRoad&) = delete;
  AppRoad& operator=(const AppRoad&) = delete;

  QString file(const QString& name) const;
  QString log(const QString& name) const;
  void shoot(const QString& window, const QString& name) const;

  // The tray host, then the local stack with the emulator; waits for its demo account and
  // reads where its channel server listens. `switches` go to the stack (--kill-switch MESSAGE,
  // --minimum-version VERSION, --pending-deletion).
  QString startStack(const QStringList& switches = {});
  // The stack stopped and started again on the same ports, with these switches.
  QString restartStack(const QStringList& switches = {});
  // The speech (espeak-ng) and a sink whose sound the private microphone hears.
  QString prepareSpeech();
  // The application with `arguments`, until its main window and its menu-bar item are there.
  QString startApp(const QStringList& arguments);
  // Types the demo account into the sign-in screen and waits for the ready workspace; fails,
  // typing nothing, when the application does not show the sign-in screen once it launched.
  QString signIn();
  // What the main window shows, as the probe the road loads into the application reads it from
  // the views' object names: the root view's screen ("launching", "signedOut", "ready", ...),
  // whether a view of that name is visible, the name of the view with the keyboard focus.
  // Empty (false) when the application does not answer.
  QString screen() const;
  bool shows(const QString& name) const;
  // Where the first visible view of that name is in the main window; empty when none is.
  QRect rect(const QString& name) const;
  QString focusedView() const;
  // Plays the speech over and over until stopSpeech().
  void playSpeech();
  void stopSpeech();

  QProcess& app() { return app_; }
  const TrayMenu& menu() const { return menu_; }
  QString mainWindow() const { return mainWindow_; }
  // How many speech streams the service saw end with the client's end of audio.
  qsizetype finishedStreams() const;

 private:
  Programs programs_;
  QString out_;
  QList<quint16> ports_;
  TrayWatcher watcher_;
  bool watching_ = false;
  QProcess stack_;
  QString launchStack(const QStringList& switches);
  QProcess app_;
  QProcess player_;
  bool playing_ = false;
  QString email_;
  QString password_;
  // The assistant's channel server, as the stack printed it.
  QString channelsPort_;
  QString channelsKey_;
  QString mainWindow_;
  TrayMenu menu_;

 public:
  // A key of the application's info dictionary that startApp() also writes, or replaces.
  void setInfo(const QString& key, const QString& value) { info_.insert(key, value); }
  // For a test that builds the application in its own process: the folder with the
  // configuration startApp hands the application (QUOR_TEST_CONFIGURATION), written for the
  // started stack; empty when it could not be written.
  QString writeConfiguration();
  // The stack's demo account.
  QString demoEmail() const { return email_; }
  QString demoPassword() const { return password_; }

 private:
  QJsonObject info_;

 public:
  // Types the demo account into the sign-in screen whose e-mail field has the keyboard, and waits
  // for the account to be read once more; answers no prompt.
  QString signInAgain();
};

// The application's accessibility tree as a screen reader reads it, over AT-SPI: the accessibility
// bus that the session bus starts (at-spi2-core), the application found by its process id. Start
// the application with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 so that it joins without a reader
// having asked. Only what shows is read.
class ScreenReader {
 public:
  struct Node {
    QString service;
    QString path;
    QString name;
    QString role;
    quint64 states = 0;

    // AT-SPI's state numbers: 4 checked, 8 enabled, 12 focused, 23 selected, 25 showing.
    bool has(int state) const { return (states >> state) & 1U; }
    bool operator==(const Node& other) const {
      return service == other.service && path == other.path;
    }
    QString describe() const;
  };
  static constexpr int kChecked = 4;
  static constexpr int kEnabled = 8;
  static constexpr int kFocused = 12;
  static constexpr int kSelected = 23;
  static constexpr int kShowing = 25;

  // Connects to the accessibility bus and waits for the application of `pid` to join it; what
  // went wrong, or nothing.
  QString attach(qint64 pid);
  // The showing node that has the keyboard; none while the keyboard is on nothing a reader can
  // reach.
  std::optional<Node> focused() const;
  // The first showing node named `name` (with `role` when given; else a control before a label).
  std::optional<Node> find(const QString& name, const QString& role = {}) const;
  // Presses Tab (Shift+Tab backwards) until the keyboard is on a node named `name`, at most
  // `presses` times; false when it never got there.
  bool tabTo(const QString& name, int presses = 40, bool backwards = false) const;
  // Does the node's Press action as a screen reader's "activate" does; what went wrong, or nothing.
  QString press(const Node& node) const;
  // What the node's text says over AT-SPI's text interface (an edit's text, a picker's value);
  // empty when it has none.
  QString text(const Node& node) const;
  // The node as it is now (its states read again); none once it is gone.
  std::optional<Node> reread(const Node& node) const;
  // Every showing node, in the tree's order.
  QList<Node> showing() const;
  // Every showing node, for failure messages.
  QString describeShowing() const;

 private:
  QString bus_;
  QString application_;
};

// --- the keyboard, as the application's focus trace tells it (tests/app/support/focus_trace.cpp;
// set QUOR_FOCUS_TRACE before startApp) --------------------------------------------------------

// The item that has the keyboard: its identifier (object name), which item it is, and where it
// is in its window.
struct FocusedItem {
  QString name;
  QString item;
  QRect rect;
  bool operator==(const FocusedItem&) const = default;
};

// Every line the trace printed so far, oldest first.
QList<FocusedItem> focusTrace(const AppRoad& road);
// The last of them; empty (no name) before the first.
FocusedItem focusedItem(const AppRoad& road);
// Types the text into the focused window and lets the application answer.
void typeText(const QString& text);
// Presses a key (xdotool's name for it) in the focused window and lets the application answer.
void pressKey(const QString& key);
// Presses `key` until an item named `name` has the keyboard, at most `times` times; the names
// passed on the way go to `passed`. False when it never had.
bool pressUntilFocused(const AppRoad& road, const QString& key, const QString& name, int times,
                       QStringList* passed = nullptr);

}  // namespace quor::testing
