/*
 * Compares the compiled identifier constants with a tab-separated table read at run time, then
 * pins sample constants and the functions that build identifiers from arguments. The table test
 * walks ID::kAll by position, so the array and the table must keep the same order. The other two
 * tests go through the named members, which that loop does not touch. Adding or removing an
 * identifier means changing the expected counts as well.
 */
#include "QuorFeatures/app/accessibility/accessibility_identifiers.h"

#include <QFile>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace quor {
namespace {

namespace ID = AccessibilityID;

TEST(AccessibilityIdentifiers, EveryRowOfTheTableIsPresentOnceAndDistinct) {
  QFile table(QStringLiteral(QUOR_IDENTIFIER_TABLE));
  ASSERT_TRUE(table.open(QIODevice::ReadOnly | QIODevice::Text));
  QList<QStringList> rows;
  while (!table.atEnd()) {
    // Text mode turns any "\r\n" into "\n", so removing one character strips the line ending. The
    // table's last line needs a newline too, or it would lose its final character.
    const QString line = QString::fromUtf8(table.readLine()).chopped(1);
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    rows.append(line.split(QLatin1Char('\t')));
  }
  // These are assertions that stop the test, because the loop below indexes rows by positions
  // taken from kAll.
  ASSERT_EQ(rows.size(), 380);
  ASSERT_EQ(ID::kAll.size(), 380u);
  // Sets drop duplicates, so a final size equal to the row count proves that no two identifiers
  // share a value.
  QSet<QString> values;
  QSet<QString> groups;
  for (std::size_t i = 0; i < ID::kAll.size(); ++i) {
    const auto& row = ID::kAll[i];
    const QStringList& expected = rows[qsizetype(i)];
    // The length is passed explicitly, so the conversion does not depend on a terminating zero.
    EXPECT_EQ(QString::fromUtf8(row.group.data(), qsizetype(row.group.size())), expected[0]);
    EXPECT_EQ(QString::fromUtf8(row.member.data(), qsizetype(row.member.size())), expected[1]);
    EXPECT_EQ(QString::fromUtf8(row.value.data(), qsizetype(row.value.size())), expected[2]);
    values.insert(expected[2]);
    groups.insert(expected[0]);
  }
  EXPECT_EQ(values.size(), 380);
  EXPECT_EQ(groups.size(), 30);
}

// A value cannot be worked out from its C++ name: conversationRow is "desktop.row", and SignUp
// starts with "signup" in lower case while SignIn starts with "signIn".
TEST(AccessibilityIdentifiers, ValuesComeFromTheTableNotTheNames) {
  EXPECT_STREQ(ID::Mac::main, "mac.main");
  EXPECT_STREQ(ID::Mac::subtitlePanel, "mac.subtitlePanel");
  EXPECT_STREQ(ID::Mac::cancelDeletion, "mac.account.cancelDeletion");
  EXPECT_STREQ(ID::Desktop::dockStart, "desktop.dock.start");
  EXPECT_STREQ(ID::Desktop::conversationRow, "desktop.row");
  EXPECT_STREQ(ID::SignUp::email, "signup.email");
  EXPECT_STREQ(ID::SignIn::deletionDue, "signIn.deletionDue");
  EXPECT_STREQ(ID::AutoContext::toast, "session.toast.autoContext");
  EXPECT_STREQ(ID::AssistantList::confirmDelete, "assistant.confirm.delete");
}

TEST(AccessibilityIdentifiers, FunctionsJoinTheirArgumentsAsWritten) {
  // The function and the constant must agree for the same row; the constant ends in an underscore
  // because auto is a C++ keyword.
  EXPECT_EQ(ID::Languages::row(QStringLiteral("auto")), QString::fromLatin1(ID::Languages::auto_));
  const QString message = ID::Assistant::message(7);
  EXPECT_EQ(message, QStringLiteral("assistant.message.7"));
  EXPECT_EQ(ID::Assistant::copy(7), message + QStringLiteral(".copy"));
  EXPECT_EQ(ID::Assistant::retry(7), message + QStringLiteral(".retry"));
  EXPECT_EQ(ID::Assistant::error(7), message + QStringLiteral(".error"));
  EXPECT_EQ(ID::Assistant::report(7), message + QStringLiteral(".report"));
  EXPECT_EQ(ID::Assistant::reported(7), message + QStringLiteral(".reported"));
  EXPECT_TRUE(ID::AssistantMedia::photo(7, 2).startsWith(message));
  EXPECT_TRUE(ID::AssistantMedia::photoUnavailable(7, 2).startsWith(message));
  EXPECT_EQ(ID::AssistantMedia::remove(3), ID::AssistantMedia::tile(3) + QStringLiteral(".remove"));
  EXPECT_EQ(ID::AssistantMedia::retry(3), ID::AssistantMedia::tile(3) + QStringLiteral(".retry"));
  // The argument's place differs between functions: size puts it before the fixed word, layout
  // after it, and font on both sides.
  EXPECT_EQ(ID::MeetingSettings::size(QStringLiteral("top")),
            QStringLiteral("meetingSettings.top.size"));
  EXPECT_EQ(ID::MeetingSettings::layout(QStringLiteral("top")),
            QStringLiteral("meetingSettings.layout.top"));
  EXPECT_EQ(ID::MeetingSettings::font(QStringLiteral("a"), QStringLiteral("b")),
            QStringLiteral("meetingSettings.a.font.b"));
  EXPECT_EQ(ID::Meeting::classicHalf(4, QStringLiteral("left")),
            QStringLiteral("meeting.classic.row.4.left"));
  // Index 0 ends in 0, a negative index keeps its sign, an empty text adds nothing.
  EXPECT_EQ(ID::AssistantList::row(0), QStringLiteral("assistant.list.row.0"));
  EXPECT_EQ(ID::AssistantList::row(-3), QStringLiteral("assistant.list.row.-3"));
  EXPECT_EQ(ID::Meeting::speak(QString()), QStringLiteral("meeting..speak"));
  EXPECT_EQ(ID::Topic::row(QString()), QStringLiteral("topic.row."));
  EXPECT_EQ(ID::Desktop::settingsNav(QStringLiteral("general")),
            QStringLiteral("desktop.settings.nav.general"));
}

}  // namespace
}  // namespace quor
