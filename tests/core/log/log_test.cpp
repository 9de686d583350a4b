/*
 * Records what the logging calls hand to Qt and compares it with the exact line, type and category
 * expected. The LogLines fixture swaps in a message handler that appends to one shared list, and
 * puts the former handler back afterwards. The category tests need no handler: they call the
 * accessors directly and compare names and addresses.
 */
#include "core/log/log.h"

#include <gtest/gtest.h>

#include <QList>
#include <QMutex>
#include <QSet>

#include <array>
#include <thread>
#include <vector>

namespace quor {
namespace {

struct Captured {
  QtMsgType type;
  QString category;
  QString message;
};

// Qt runs the handler on whichever thread logs, so appends take this lock.
QMutex capturedMutex;
QList<Captured> captured;

// Makes its own copy of the category text, because the context is only good for the duration of
// the call.
void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  QMutexLocker lock(&capturedMutex);
  captured.append({type, QString::fromUtf8(context.category), message});
}

class LogLines : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared before the handler goes in, so a line left from an earlier test cannot be counted.
    captured.clear();
    previous_ = qInstallMessageHandler(capture);
  }
  // The handler is global to the process; left in place, it would swallow the output of later
  // tests.
  void TearDown() override { qInstallMessageHandler(previous_); }
  QtMessageHandler previous_ = nullptr;
};

// An enum with a toString beside it, to show that a public enum is printed by name.
enum class Reason { userStopped };
const char* toString(Reason) { return "userStopped"; }

TEST_F(LogLines, PublicArgumentsArePrintedAndOthersRedacted) {
  const QString token = QStringLiteral("secret-device-token");
  // Redaction is the default: the token is hidden simply because it is not wrapped in pub.
  log::info(Log::realtime(), "session_end reason=%1 token=%2 n=%3 ok=%4", pub(Reason::userStopped),
            token, pub(42), pub(true));
  log::error(Log::api(), "register failed: %1", std::string("tok-123"));

  ASSERT_EQ(captured.size(), 2);
  EXPECT_EQ(captured[0].type, QtInfoMsg);
  EXPECT_EQ(captured[0].category, "io.quortech.translate.realtime");
  EXPECT_EQ(captured[0].message, "session_end reason=userStopped token=<private> n=42 ok=true");
  // log::error arrives as a Qt warning, not as QtCriticalMsg.
  EXPECT_EQ(captured[1].type, QtWarningMsg);
  EXPECT_EQ(captured[1].message, "register failed: <private>");
  for (const auto& c : captured) {
    EXPECT_FALSE(c.message.contains("secret")) << c.message.toStdString();
    EXPECT_FALSE(c.message.contains("tok-")) << c.message.toStdString();
  }
}

TEST_F(LogLines, PlaceholdersInValuesAreNotSubstitutedAgain) {
  // The value "%2" put in for %1 stays as text; a second pass would turn it into x. The plain
  // literal is redacted like any other unwrapped argument, and %x and the lone percent sign are
  // not placeholders.
  log::info(Log::app(), "a=%1 b=%2 c=%3 %x 100%", pub(QStringLiteral("%2")), pub("x"), "hidden");
  ASSERT_EQ(captured.size(), 1);
  EXPECT_EQ(captured[0].message, "a=%2 b=x c=<private> %x 100%");
}

TEST_F(LogLines, DebugIsOffByDefault) {
  log::debug(Log::audio(), "tick n=%1", pub(1));
  EXPECT_TRUE(captured.isEmpty());
}

using Accessor = const QLoggingCategory& (*)();
// The size is written out, so it must match the rows: with one row too few the last accessor would
// be null, and the loop below would call it.
constexpr std::array<std::pair<Accessor, const char*>, 15> kCategories{{
    {&Log::app, "app"},
    {&Log::audio, "audio"},
    {&Log::realtime, "realtime"},
    {&Log::api, "api"},
    {&Log::auth, "auth"},
    {&Log::account, "account"},
    {&Log::pip, "pip"},
    {&Log::capture, "capture"},
    {&Log::autoContext, "autoContext"},
    {&Log::share, "share"},
    {&Log::contextPresets, "contextPresets"},
    {&Log::assistant, "assistant"},
    {&Log::update, "update"},
    {&Log::quickEntry, "quickEntry"},
    {&Log::interpreter, "interpreter"},
}};

TEST(LogCategories, FifteenDistinctCategoriesUnderTheSubsystem) {
  QSet<QString> names;
  // Addresses are collected as well as names, so two accessors returning one object would shrink
  // this set below 15.
  QSet<const QLoggingCategory*> objects;
  for (const auto& [accessor, name] : kCategories) {
    const QLoggingCategory& c = accessor();
    EXPECT_EQ(QString::fromUtf8(c.categoryName()),
              QString::fromUtf8(kLogSubsystem) + "." + QString::fromUtf8(name));
    names.insert(QString::fromUtf8(c.categoryName()));
    objects.insert(&c);
  }
  EXPECT_EQ(names.size(), 15);
  EXPECT_EQ(objects.size(), 15);
}

TEST(LogCategories, FirstReadsFromManyThreadsGiveOneLogger) {
  // One slot per thread, allocated up front, so the writes need no lock.
  std::vector<const QLoggingCategory*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &Log::interpreter(); });
  }
  for (auto& t : threads) t.join();
  for (const auto* c : seen) EXPECT_EQ(c, &Log::interpreter());
}

}  // namespace
}  // namespace quor
