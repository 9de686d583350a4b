// The transcript by keyboard in the running application (tests/app/support/app_road.h), with the
// keyboard read from its focus trace: during a live session a row that has the keyboard keeps it
// and stays where it is while lines arrive; Tab goes from the row through its actions, the "Jump
// to latest" button and on to the dock, and Shift+Tab back, whether the button shows because the
// row holds the list's place or because the list was scrolled up; once the keyboard left the
// transcript the list follows the newest line again, unless the user scrolled it; a row the
// keyboard reaches lies wholly in the list; the button and End go back to following the newest
// line with the keyboard on the list; the pointer resting on a row holds the list's place. The
// exported transcript keeps a space between sentences. Ended, a row Tab enters and its actions
// lie clear of the jump button.

#include "core/localization/localizer.h"
#include "tests/app/support/app_road.h"
#include "tests/app/support/road_test.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>

// Names in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace quor {
namespace testing {

void PrintTo(const FocusedItem& item, std::ostream* os) {
  *os << item.name.toStdString() << " " << item.item.toStdString() << " at " << item.rect.x() << ","
      << item.rect.y() << " " << item.rect.width() << "x" << item.rect.height();
}

}  // namespace testing

namespace {

using namespace std::chrono_literals;
using testing::AppRoad;
using testing::focusedItem;
using testing::focusTrace;
using testing::kWindowSystemWait;
using testing::pressKey;
using testing::pressUntilFocused;
using testing::pumpUntil;
using testing::settleFor;

const QString kRow = QStringLiteral("desktop.row");
const QString kJump = QStringLiteral("desktop.jumpToLatest");
const QString kList = QStringLiteral("desktop.list");

bool isDock(const QString& name) { return name.startsWith(u"desktop.dock."); }
bool isRowAction(const QString& name) {
  return name == u"desktop.row.ask" || name == u"desktop.row.action";
}

class TranscriptKeyboardRoad : public testing::RoadTest {
 protected:
  void SetUp() override {
    qputenv("QUOR_FOCUS_TRACE", "1");
    RoadTest::SetUp();
  }

  // The trace's lines since the `from`th, for failure messages.
  QString traceSince(qsizetype from) const {
    QStringList lines;
    const auto trace = focusTrace(*road);
    for (qsizetype i = from; i < trace.size(); ++i) {
      const auto& item = trace[i];
      lines << QStringLiteral("%1 %2 y=%3").arg(item.name, item.item).arg(item.rect.y());
    }
    return lines.join(u'\n');
  }

  void pointAt(QPoint at) const {
    testing::runQuietly(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QStringLiteral("--window"),
                         road->mainWindow(), QString::number(at.x()), QString::number(at.y())});
  }

  // Moves the pointer over the transcript (at the given window point) and turns the wheel up.
  void wheelUpAt(QPoint at, int notches = 6) const {
    pointAt(at);
    for (int i = 0; i < notches; ++i) {
      testing::runQuietly(QStringLiteral("xdotool"),
                          {QStringLiteral("click"), QStringLiteral("4")});
    }
    settleFor(1s);
  }

  // The item with the keyboard lies wholly inside the transcript as it shows in the window.
  ::testing::AssertionResult shownWhole(const testing::FocusedItem& item) const {
    // A row and its actions clear of the jump button drawn over the transcript, too.
    const QRect jump = isRowAction(item.name) || item.name == kRow ? road->rect(kJump) : QRect();
    if (list.adjusted(-1, -1, 1, 1).contains(item.rect) && !jump.intersects(item.rect)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << item.name.toStdString() << " at " << item.rect.y() << "-" << item.rect.bottom()
           << " is not wholly in the transcript, which shows " << list.y() << "-" << list.bottom()
           << ", or lies under the jump button at " << jump.y() << "-" << jump.bottom();
  }

  // Where the transcript is in the window.
  QRect list;
};

TEST_F(TranscriptKeyboardRoad, ARowKeepsTheKeyboardAndTabGoesThroughTheJumpButton) {
  const QString exported = road->file(QStringLiteral("transcript.txt"));
  ASSERT_EQ(road->startStack(), QString());
  ASSERT_EQ(road->prepareSpeech(), QString());
  // English and Vietnamese, so that the service translates every line of its recording.
  ASSERT_NO_FATAL_FAILURE(readEnglishAndVietnamese());
  ASSERT_EQ(road->startApp({QStringLiteral("--export-transcript"), exported}), QString());
  const testing::TrayMenu& menu = road->menu();
  Localizer texts;
  const QString start = texts.text(QStringLiteral("menu.start"));
  const QString stop = texts.text(QStringLiteral("menu.stop"));
  const QString pause = texts.text(QStringLiteral("menu.pause"));
  ASSERT_TRUE(
      pumpUntil([&] { return menu.entry(start).has_value(); }, testing::within(kWindowSystemWait)))
      << menu.describe().toStdString();
  ASSERT_EQ(road->signIn(), QString());
  ASSERT_TRUE(pumpUntil([&] { return menu.isEnabled(start); }, testing::within(kWindowSystemWait)))
      << menu.describe().toStdString();

  // A live session with lines coming in, the window in front.
  ASSERT_TRUE(menu.clickUntil(
      start, [&] { return menu.isEnabled(pause); }, 20s))
      << "the session did not go live; the menu: " << menu.describe().toStdString();
  road->playSpeech();
  settleFor(12s);
  testing::runQuietly(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"),
                                                  QStringLiteral("--sync"), road->mainWindow()});
  settleFor(500ms);

  // Tab reaches a row of the transcript; while lines arrive it keeps the keyboard and stays
  // where it is.
  list = road->rect(kList);
  ASSERT_FALSE(list.isEmpty());
  ASSERT_TRUE(pressUntilFocused(*road, QStringLiteral("Tab"), kRow, 30))
      << traceSince(0).toStdString();
  const qsizetype entered = focusTrace(*road).size() - 1;
  const testing::FocusedItem row = focusedItem(*road);
  EXPECT_TRUE(shownWhole(row));
  settleFor(8s);
  road->shoot(road->mainWindow(), QStringLiteral("01-row-keeps-the-keyboard.png"));
  EXPECT_EQ(focusTrace(*road).size() - 1, entered) << "the keyboard moved while lines arrived:\n"
                                                   << traceSince(entered).toStdString();
  EXPECT_EQ(focusedItem(*road), row);

  // Tab: the row's actions, the jump button (the list holds its place), the dock. Having left
  // the transcript, the keyboard lets the list follow the newest line again: the button goes.
  QStringList actions;
  ASSERT_TRUE(pressUntilFocused(*road, QStringLiteral("Tab"), kJump, 8, &actions))
      << "never reached the jump button:\n"
      << traceSince(entered).toStdString();
  ASSERT_FALSE(actions.isEmpty());
  for (const QString& name : actions) EXPECT_TRUE(isRowAction(name)) << name.toStdString();
  pressKey(QStringLiteral("Tab"));
  const QString dock = focusedItem(*road).name;
  EXPECT_TRUE(isDock(dock)) << traceSince(entered).toStdString();
  EXPECT_TRUE(pumpUntil([&] { return !road->shows(kJump); }, testing::within(20s)))
      << "the list does not follow the newest line again";

  // Shift+Tab comes back on the newest row's last action, wholly in view, back through the
  // actions to the row, and out of the transcript.
  for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
    pressKey(QStringLiteral("shift+Tab"));
    EXPECT_EQ(focusedItem(*road).name, *it) << traceSince(entered).toStdString();
    EXPECT_TRUE(shownWhole(focusedItem(*road)));
  }
  pressKey(QStringLiteral("shift+Tab"));
  EXPECT_EQ(focusedItem(*road).name, kRow);
  EXPECT_TRUE(shownWhole(focusedItem(*road)));
  pressKey(QStringLiteral("shift+Tab"));
  const QString before = focusedItem(*road).name;
  EXPECT_TRUE(before != kRow && !isRowAction(before) && before != kList && before != kJump)
      << before.toStdString();

  // The jump button goes back to following, with the keyboard on the list: lines arrive, the
  // keyboard stays there, and the button is gone, so Tab goes on to the dock.
  ASSERT_TRUE(pressUntilFocused(*road, QStringLiteral("Tab"), kJump, actions.size() + 2));
  pressKey(QStringLiteral("space"));
  EXPECT_EQ(focusedItem(*road).name, kList);
  const qsizetype jumped = focusTrace(*road).size() - 1;
  settleFor(4s);
  EXPECT_EQ(focusedItem(*road).name, kList) << traceSince(jumped).toStdString();
  pressKey(QStringLiteral("Tab"));
  EXPECT_EQ(focusedItem(*road).name, dock) << "the jump button still shows";

  // Scrolled up by the wheel, the jump button shows inside the list: Shift+Tab from the dock
  // goes back to it, into the transcript on a row's last action and to the row, and Tab the
  // same way to the dock again, where the list, scrolled by the user, stays where it is.
  wheelUpAt(row.rect.center());
  road->shoot(road->mainWindow(), QStringLiteral("02-scrolled-up.png"));
  pressKey(QStringLiteral("shift+Tab"));
  EXPECT_EQ(focusedItem(*road).name, kJump);
  QStringList back;
  ASSERT_TRUE(pressUntilFocused(*road, QStringLiteral("shift+Tab"), kRow, 8, &back))
      << traceSince(jumped).toStdString();
  EXPECT_EQ(back.size(), actions.size()) << back.join(u' ').toStdString();
  EXPECT_TRUE(shownWhole(focusedItem(*road)));
  road->shoot(road->mainWindow(), QStringLiteral("03-focused-row-scrolled-up.png"));
  QStringList forward;
  ASSERT_TRUE(pressUntilFocused(*road, QStringLiteral("Tab"), kJump, 8, &forward))
      << "Tab stuck in the row:\n"
      << traceSince(jumped).toStdString();
  EXPECT_EQ(forward.size(), actions.size());
  pressKey(QStringLiteral("Tab"));
  EXPECT_EQ(focusedItem(*road).name, dock);
  settleFor(1s);
  EXPECT_TRUE(road->shows(kJump)) << "the list followed again though the user scrolled it";

  // A row the wheel moved partly out of view under the keyboard comes back wholly in view when
  // Tab enters the transcript again.
  pressKey(QStringLiteral("shift+Tab"));
  ASSERT_TRUE(pressUntilFocused(*road, QStringLiteral("shift+Tab"), kRow, 8));
  const auto partlyOut = [&] {
    const testing::FocusedItem now = focusedItem(*road);
    return now.name == kRow && now.rect.top() < list.bottom() && now.rect.bottom() > list.bottom();
  };
  for (int notch = 0; notch < 12 && !partlyOut(); ++notch) wheelUpAt(list.center(), 1);
  ASSERT_TRUE(partlyOut()) << traceSince(jumped).toStdString();
  road->shoot(road->mainWindow(), QStringLiteral("04-row-partly-out-of-view.png"));
  pressKey(QStringLiteral("shift+Tab"));
  ASSERT_EQ(focusedItem(*road).name, before);
  pressKey(QStringLiteral("Tab"));
  EXPECT_EQ(focusedItem(*road).name, kRow);
  EXPECT_TRUE(shownWhole(focusedItem(*road)));
  road->shoot(road->mainWindow(), QStringLiteral("05-row-back-in-view.png"));

  // End on a row goes back to following too.
  pressKey(QStringLiteral("End"));
  EXPECT_EQ(focusedItem(*road).name, kList);
  pressKey(QStringLiteral("Tab"));
  EXPECT_EQ(focusedItem(*road).name, dock) << "the jump button still shows";

  // The pointer moved anywhere onto a row holds the list's place while lines arrive: the
  // actions its hover shows stay where they are; off the rows, the list follows again.
  const QString askName = QStringLiteral("desktop.row.ask");
  for (int attempt = 0; attempt < 3 && !road->shows(kJump); ++attempt) {
    pointAt({list.left() + 40 + 20 * attempt, list.center().y()});
    settleFor(200ms);
    pointAt({list.left() + 50 + 20 * attempt, list.center().y()});
    pumpUntil([&] { return road->shows(kJump); }, testing::within(3s));
  }
  ASSERT_TRUE(road->shows(kJump)) << "the pointer on a row does not hold the list";
  road->shoot(road->mainWindow(), QStringLiteral("06-pointer-holds-the-list.png"));
  const QRect ask = road->rect(askName);
  ASSERT_FALSE(ask.isEmpty()) << "the hovered row shows no actions";
  settleFor(4s);
  EXPECT_EQ(road->rect(askName), ask) << "the button moved";
  pointAt(ask.center());
  settleFor(1s);
  EXPECT_TRUE(road->shows(kJump));
  EXPECT_EQ(road->rect(askName), ask) << "the button moved";
  pointAt({list.center().x(), list.top() - 20});
  EXPECT_TRUE(pumpUntil([&] { return !road->shows(kJump); }, testing::within(20s)))
      << "the list does not follow again once the pointer left the rows";

  // Asked about a row, then paused: the paused notice leaves the row the assistant discusses
  // wholly in view, its header too.
  ASSERT_TRUE(pressUntilFocused(*road, QStringLiteral("shift+Tab"), kRow, 12))
      << traceSince(jumped).toStdString();
  pressKey(QStringLiteral("Tab"));
  ASSERT_EQ(focusedItem(*road).name, askName);
  pressKey(QStringLiteral("space"));
  settleFor(1s);
  const QString resume = texts.text(QStringLiteral("menu.resume"));
  ASSERT_TRUE(menu.clickUntil(
      pause, [&] { return menu.isEnabled(resume); }, 20s))
      << menu.describe().toStdString();
  settleFor(2s);
  road->shoot(road->mainWindow(), QStringLiteral("08-paused-discussed-row.png"));
  // The notice sits above the transcript, and the discussed row shows in it.
  const QRect notice = road->rect(QStringLiteral("desktop.pausedNotice"));
  const QRect discussing = road->rect(QStringLiteral("desktop.row.discussing"));
  const QRect shown = road->rect(kList);
  ASSERT_FALSE(notice.isEmpty());
  EXPECT_LE(notice.bottom(), shown.top());
  EXPECT_TRUE(shown.contains(discussing))
      << discussing.y() << " in " << shown.y() << "-" << shown.bottom();
  ASSERT_TRUE(menu.clickUntil(
      resume, [&] { return menu.isEnabled(pause); }, 20s))
      << menu.describe().toStdString();
  road->stopSpeech();

  // Stopped, the transcript is written: no sentence runs into the next one.
  ASSERT_TRUE(menu.clickUntil(
      stop, [&] { return !menu.isEnabled(stop) && menu.isEnabled(start); }, 20s))
      << menu.describe().toStdString();
  QString transcript;
  ASSERT_TRUE(pumpUntil(
      [&] {
        QFile file(exported);
        transcript = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        return !transcript.isEmpty();
      },
      testing::within(kWindowSystemWait)));
  static const QRegularExpression glued(QStringLiteral("\\p{Ll}{2}[.!?]\\p{Lu}"));
  EXPECT_FALSE(glued.match(transcript).hasMatch()) << transcript.toStdString();

  // Ended, the list following its last line: Tab enters on a row, and its hold brings up the
  // jump button; the row and its actions lie clear of it, the last row lifted above it.
  ASSERT_TRUE(pressUntilFocused(*road, QStringLiteral("shift+Tab"), kRow, 30))
      << traceSince(jumped).toStdString();
  pressKey(QStringLiteral("shift+Tab"));
  const QString preceding = focusedItem(*road).name;
  ASSERT_TRUE(preceding != kRow && !isRowAction(preceding) && preceding != kList)
      << traceSince(jumped).toStdString();
  ASSERT_TRUE(pumpUntil([&] { return !road->shows(kJump); }, testing::within(20s)));
  pressKey(QStringLiteral("Tab"));
  ASSERT_EQ(focusedItem(*road).name, kRow) << traceSince(jumped).toStdString();
  EXPECT_TRUE(road->shows(kJump));
  EXPECT_TRUE(shownWhole(focusedItem(*road)));
  // Down to the newest row, the last above the button.
  for (int i = 0; i < 12; ++i) {
    const testing::FocusedItem at = focusedItem(*road);
    pressKey(QStringLiteral("Down"));
    if (focusedItem(*road).name != kRow || focusedItem(*road).item == at.item) break;
  }
  EXPECT_EQ(focusedItem(*road).name, kRow);
  EXPECT_TRUE(shownWhole(focusedItem(*road)));
  road->shoot(road->mainWindow(), QStringLiteral("07-ended-row-clear-of-the-button.png"));
  for (qsizetype i = 0; i < actions.size(); ++i) {
    pressKey(QStringLiteral("Tab"));
    EXPECT_TRUE(isRowAction(focusedItem(*road).name)) << traceSince(jumped).toStdString();
    EXPECT_TRUE(shownWhole(focusedItem(*road)));
  }
}

}  // namespace
}  // namespace quor
