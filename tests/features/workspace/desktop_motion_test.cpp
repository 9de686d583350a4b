// The desktop's reduce-motion setting, from each source: a portal on a private bus
// (dbus-run-session), GSettings on its memory backend, and a kdeglobals file; then the rules the
// views read, which follow it. The welcome float's curve and its pause.

#include "QuorFeatures/workspace/views/desktop_motion.h"
#include "QuorFeatures/workspace/views/welcome_float.h"
#include "QuorFeatures/workspace/views/workspace_view_rules.h"
#include "tests/support/event_loop.h"

#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QDBusConnection>
#include <QDBusVariant>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace quor {

// A stand-in for the desktop portal's settings, answering Read as old portals do (a variant in a
// variant) and announcing changes.
class FakePortalSettings : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  // Filled directly by a test for values present at start; change() is for those that must be
  // announced.
  std::map<std::pair<QString, QString>, QVariant> values;

  // Stores before it emits, so a Read made in answer to the signal already finds the new value.
  void change(const QString& ns, const QString& key, const QVariant& value) {
    values[{ns, key}] = value;
    emit SettingChanged(ns, key, QDBusVariant(value));
  }

 public slots:
  // An unknown key gets a normal reply holding a string, not a D-Bus error, so the reader must
  // cope with a value it can't use.
  QDBusVariant Read(const QString& ns, const QString& key) {
    const auto it = values.find({ns, key});
    if (it == values.end()) return QDBusVariant(QVariant(QString()));
    // The return type is already one variant, and the inner QDBusVariant adds the second layer.
    // The signal in change() wraps its value only once, so both shapes reach the code under test.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(it->second)));
  }

 signals:
  void SettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);
};

namespace {

using testing::pumpUntil;

const QString kGnome = QStringLiteral("org.gnome.desktop.interface");
const QString kAnimations = QStringLiteral("enable-animations");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kReduced = QStringLiteral("reduced-motion");
// The portal's name for the [KDE] group of kdeglobals, so the portal and the file can report the
// same setting.
const QString kKde = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kFactor = QStringLiteral("AnimationDurationFactor");

TEST(DesktopMotion, PortalValues) {
  struct Case {
    QString ns, key;
    QVariant value;
    std::optional<bool> reduces;
  };
  const Case cases[] = {
      {kAppearance, kReduced, QVariant(quint32(1)), true},
      {kAppearance, kReduced, QVariant(quint32(0)), false},
      {kGnome, kAnimations, QVariant(false), true},
      {kGnome, kAnimations, QVariant(true), false},
      {kGnome, kAnimations, QVariant(QStringLiteral("false")), std::nullopt},
      {kKde, kFactor, QVariant(0.0), true},
      {kKde, kFactor, QVariant(QStringLiteral("0")), true},
      {kKde, kFactor, QVariant(QStringLiteral("0.5")), false},
      {kKde, kFactor, QVariant(QStringLiteral("fast")), std::nullopt},
      {kGnome, QStringLiteral("gtk-theme"), QVariant(QStringLiteral("Adwaita")), std::nullopt},
      // Old portals wrap the value once more.
      {kGnome, kAnimations, QVariant::fromValue(QDBusVariant(QVariant(false))), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DesktopMotion::portalReduces(c.ns, c.key, c.value), c.reduces)
        << c.ns.toStdString() << " " << c.key.toStdString() << " "
        << c.value.toString().toStdString();
  }
}

// Only a numeric zero directly in the [KDE] group reduces. "0.0" counts, and so does a key
// carrying KDE's [$i] marker; an empty value, the same key under [General] or the nested group
// [KDE][Sub] do not. Text without the key means no reduction rather than "unknown".
TEST(DesktopMotion, KdeGlobalsText) {
  struct Case {
    const char* text;
    bool reduces;
  };
  const Case cases[] = {
      {"[KDE]\nAnimationDurationFactor=0\n", true},
      {"[General]\nColorScheme=Breeze\n\n[KDE]\nLookAndFeelPackage=x\nAnimationDurationFactor=0."
       "0\n",
       true},
      {"[KDE]\nAnimationDurationFactor[$i]=0\n", true},
      {"[KDE]\nAnimationDurationFactor=0.5\n", false},
      {"[KDE]\nAnimationDurationFactor=\n", false},
      {"[General]\nAnimationDurationFactor=0\n", false},
      {"[KDE][Sub]\nAnimationDurationFactor=0\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DesktopMotion::kdeGlobalsReduce(QString::fromUtf8(c.text)), c.reduces) << c.text;
  }
}

// The fake portal sits on its own named connection while DesktopMotion uses the default session
// connection, so reads and signals travel over the bus as they would between two programs.
class PortalOnPrivateBus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run through dbus-run-session";
    portalBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
    ASSERT_TRUE(portalBus.registerObject(
        QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    // The name is claimed last, so whoever sees the service appear also finds its object
    // registered.
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
  }
  void TearDown() override {
    portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    portalBus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    // connectToBus returns an existing connection when the name is taken, so it is dropped here
    // for the next test to start with a new one.
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
  }
  // Leaves GSettings and kdeglobals out, so the settings of the machine running the tests can't
  // change the result.
  static DesktopMotion::Sources portalOnly() {
    return {.bus = QDBusConnection::sessionBus(), .gsettings = false, .kdeGlobalsPath = {}};
  }

  FakePortalSettings portal;
  // QDBusConnection has no default constructor; this unconnected one holds the place until SetUp.
  QDBusConnection portalBus{QString()};
};

TEST_F(PortalOnPrivateBus, ReadsEachDesktopsKeyAtStart) {
  struct Case {
    QString ns, key;
    QVariant value;
    bool reduces;
  };
  const Case cases[] = {
      {kAppearance, kReduced, QVariant(quint32(1)), true},
      {kGnome, kAnimations, QVariant(false), true},
      {kKde, kFactor, QVariant(QStringLiteral("0")), true},
      {kGnome, kAnimations, QVariant(true), false},
  };
  for (const Case& c : cases) {
    // Replaces the whole map, so a key from the previous case can't decide this one.
    portal.values = {{{c.ns, c.key}, c.value}};
    DesktopMotion motion(portalOnly());
    QSignalSpy changed(&motion, &DesktopMotion::changed);
    // The portal's reply arrives through the event loop. A case that reduces waits up to 5 s for
    // its signal; one that doesn't has no signal to wait for, so 300 ms are given for a wrong one
    // to turn up.
    pumpUntil([&] { return !changed.isEmpty(); },
              std::chrono::milliseconds(c.reduces ? 5000 : 300));
    EXPECT_EQ(motion.reducesMotion(), c.reduces) << c.ns.toStdString();
    // Motion counts as allowed until a source says otherwise, so reading "not reduced" at start is
    // no change and sends nothing.
    EXPECT_EQ(changed.count(), c.reduces ? 1 : 0) << c.ns.toStdString();
  }
}

TEST_F(PortalOnPrivateBus, FollowsChangesWhileRunning) {
  DesktopMotion motion(portalOnly());
  QSignalSpy changed(&motion, &DesktopMotion::changed);
  testing::drainEvents();
  // The map is empty here, and a desktop that gives no usable answer leaves motion on.
  EXPECT_FALSE(motion.reducesMotion());

  portal.change(kGnome, kAnimations, QVariant(false));
  ASSERT_TRUE(pumpUntil([&] { return changed.count() == 1; }));
  EXPECT_TRUE(motion.reducesMotion());

  // Another key of the namespace changes nothing.
  portal.change(kGnome, QStringLiteral("gtk-theme"), QVariant(QStringLiteral("Adwaita")));
  portal.change(kGnome, kAnimations, QVariant(true));
  ASSERT_TRUE(pumpUntil([&] { return changed.count() == 2; }));
  EXPECT_FALSE(motion.reducesMotion());
}

TEST_F(PortalOnPrivateBus, ViewRulesFollowTheDesktop) {
  DesktopMotion motion(portalOnly());
  // The variable is read when the rules are built, so it has to be cleared before that for the
  // desktop's value to count.
  qunsetenv("QUOR_REDUCE_MOTION");
  WorkspaceViewRules rules(&motion);
  QSignalSpy changed(&rules, &WorkspaceViewRules::reduceMotionChanged);
  EXPECT_FALSE(rules.reduceMotion());
  portal.change(kAppearance, kReduced, QVariant(quint32(1)));
  ASSERT_TRUE(pumpUntil([&] { return changed.count() == 1; }));
  EXPECT_TRUE(rules.reduceMotion());
  portal.change(kAppearance, kReduced, QVariant(quint32(0)));
  ASSERT_TRUE(pumpUntil([&] { return changed.count() == 2; }));
  EXPECT_FALSE(rules.reduceMotion());

  // Our own variable holds whatever the desktop says.
  qputenv("QUOR_REDUCE_MOTION", "1");
  WorkspaceViewRules forced(&motion);
  // Cleared right after construction: forced must have kept what it read, and later tests must not
  // inherit the variable.
  qunsetenv("QUOR_REDUCE_MOTION");
  EXPECT_TRUE(forced.reduceMotion());
  portal.change(kAppearance, kReduced, QVariant(quint32(1)));
  portal.change(kAppearance, kReduced, QVariant(quint32(0)));
  // The spy watches rules, not forced. Its count going from 2 to 4 shows that both desktop changes
  // have arrived before forced is checked again.
  ASSERT_TRUE(pumpUntil([&] { return changed.count() == 4; }));
  EXPECT_TRUE(forced.reduceMotion());
}

TEST(DesktopMotion, FollowsGSettings) {
  // GSETTINGS_BACKEND=memory: one store for the process, shared by every GSettings object.
  GSettings* desktop = g_settings_new("org.gnome.desktop.interface");
  // Sets a known start, so the first expectation doesn't rest on the schema's default.
  g_settings_set_boolean(desktop, "enable-animations", TRUE);
  {
    // The unconnected bus and the missing path leave GSettings as the one source. The inner scope
    // ends both models before desktop is released.
    DesktopMotion motion(
        {.bus = QDBusConnection(QString()), .gsettings = true, .kdeGlobalsPath = {}});
    QSignalSpy changed(&motion, &DesktopMotion::changed);
    EXPECT_FALSE(motion.reducesMotion());
    g_settings_set_boolean(desktop, "enable-animations", FALSE);
    ASSERT_TRUE(pumpUntil([&] { return changed.count() == 1; }));
    EXPECT_TRUE(motion.reducesMotion());
    // Built while animations are off and checked with no event loop turn between: GSettings is
    // read in the constructor, unlike the portal, whose answer comes later.
    DesktopMotion second(
        {.bus = QDBusConnection(QString()), .gsettings = true, .kdeGlobalsPath = {}});
    EXPECT_TRUE(second.reducesMotion());
    g_settings_set_boolean(desktop, "enable-animations", TRUE);
    ASSERT_TRUE(pumpUntil([&] { return changed.count() == 2; }));
    EXPECT_FALSE(motion.reducesMotion());
  }
  g_object_unref(desktop);
}

TEST(DesktopMotion, FollowsKdeGlobals) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("kdeglobals"));
  const auto write = [&](const char* text) {
    // KDE writes a new file and renames it over the old one.
    const QString next = path + QStringLiteral(".new");
    QFile file(next);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    // QFile::rename refuses to replace an existing file, so the old one goes first. For a moment
    // the path names nothing, and the model has to keep following it through that gap.
    QFile::remove(path);
    ASSERT_TRUE(QFile::rename(next, path));
  };
  write("[KDE]\nAnimationDurationFactor=0\n");
  DesktopMotion motion(
      {.bus = QDBusConnection(QString()), .gsettings = false, .kdeGlobalsPath = path});
  QSignalSpy changed(&motion, &DesktopMotion::changed);
  EXPECT_TRUE(motion.reducesMotion());
  write("[KDE]\nAnimationDurationFactor=1\n");
  ASSERT_TRUE(pumpUntil([&] { return changed.count() == 1; }));
  EXPECT_FALSE(motion.reducesMotion());
  // A second replacement: the file watched at the start is long gone by now, so this passes only
  // if the model took up the new one.
  write("[KDE]\nAnimationDurationFactor=0\n");
  ASSERT_TRUE(pumpUntil([&] { return changed.count() == 2; }));
  EXPECT_TRUE(motion.reducesMotion());
}

// The lift climbs from 0 to 5 points in the first 7000 ms, is back at 0 by 14000 and then repeats,
// so 14000 + 1566 gives the same lift as 1566. Neighbours such as 1565 and 1566 fix the exact
// millisecond of a step. A negative time counts as rest.
TEST(WelcomeFloatCurve, RisesAndSinksInWholePointsTenTimesACycle) {
  using C = WelcomeFloatCurve;
  struct Case {
    std::int64_t ms;
    int lift;
  };
  const Case cases[] = {{-3500, 0},       {0, 0},     {1565, 0},  {1566, 1},
                        {3499, 2},        {3500, 3},  {6999, 5},  {7000, 5},
                        {10000, 3},       {13999, 0}, {14000, 0}, {14000 + 1566, 1},
                        {14000 + 7000, 5}};
  for (const Case& c : cases) EXPECT_EQ(C::liftAt(c.ms), c.lift) << c.ms;

  // Every change is one point, up for the first half of a cycle and down for the second, and
  // nothing changes between the instants nextChangeAfter gives.
  std::vector<std::int64_t> changes;
  for (std::int64_t t = 0; t < 2 * C::cycleMs; t = C::nextChangeAfter(t)) {
    const std::int64_t next = C::nextChangeAfter(t);
    // The loop moves on by this value, so it would never end if next were not later than t; the
    // assertion stops the test instead.
    ASSERT_GT(next, t);
    // One millisecond before the announced change the lift is still the old one, so a change
    // announced too late fails here.
    EXPECT_EQ(C::liftAt(next - 1), C::liftAt(t)) << t;
    const int step = C::liftAt(next) - C::liftAt(t);
    // A remainder from 1 to halfCycleMs belongs to the rise and expects +1, anything else expects
    // -1. For example 15566 leaves 1566, a step up.
    EXPECT_EQ(step, next % C::cycleMs <= C::halfCycleMs && next % C::cycleMs != 0 ? 1 : -1) << next;
    // The last jump lands in a third cycle; its step is checked above but it is not counted.
    if (next < 2 * C::cycleMs) changes.push_back(next);
  }
  // Five steps up and five down in each of the two cycles.
  EXPECT_EQ(changes.size(), 20U);
}

TEST(WelcomeFloat, PausingKeepsTheBubbleWhereItIs) {
  WelcomeFloat float_;
  QSignalSpy lifts(&float_, &WelcomeFloat::liftChanged);
  float_.setRunning(true);
  ASSERT_TRUE(pumpUntil([&] { return float_.lift() == 1; }, std::chrono::seconds(5)));
  float_.setRunning(false);
  // The condition is never true, so this simply runs the event loop for 1.3 s, time in which a
  // float that had not stopped could move on.
  pumpUntil([] { return false; }, std::chrono::milliseconds(1300));
  EXPECT_EQ(float_.lift(), 1);
  EXPECT_EQ(lifts.count(), 1);
  float_.setRunning(true);
  // Resuming goes on from the held place. With just two signals in all, the lift went from 1 to 2
  // without first falling back to 0.
  ASSERT_TRUE(pumpUntil([&] { return float_.lift() == 2; }, std::chrono::seconds(5)));
  EXPECT_EQ(lifts.count(), 2);

  // A delayed float rests for its delay.
  WelcomeFloat late;
  late.setDelay(3500);
  late.setRunning(true);
  // Without a delay the first point comes at 1566 ms, so a lift of 0 after 1700 ms shows that the
  // delay is being kept.
  pumpUntil([] { return false; }, std::chrono::milliseconds(1700));
  EXPECT_EQ(late.lift(), 0);
}

}  // namespace
}  // namespace quor

#include "desktop_motion_test.moc"
