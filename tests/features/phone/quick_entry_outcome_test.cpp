/*
 * Checks the log line for a quick entry and its outcome, and the publisher that stores whether
 * subtitles are running and asks for a redraw. publish takes the running flag and a force flag,
 * writes to the store it was given and calls its callback when the value changed or the call was
 * forced.
 */
#include "QuorFeatures/phone/quick_entry_outcome.h"
#include "QuorFeatures/phone/models/subtitles_control_publisher.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

namespace quor {
namespace {

TEST(QuickEntryOutcomeTest, LogLines) {
  struct Case {
    QuickEntry entry;
    QuickEntryOutcome outcome;
    const char* line;
  };
  // The logged words differ from the enumerators in places: opened becomes started, stopSubtitles
  // becomes stopped and nothingToStop becomes nothing.
  const Case cases[] = {
      {QuickEntry::subtitlesOff, QuickEntryOutcome::nothingToStop,
       "quick_entry subtitles_off nothing"},
      {QuickEntry::faceToFace, QuickEntryOutcome::ignoredRunning,
       "quick_entry face_to_face ignored_running"},
      {QuickEntry::subtitlesOn, QuickEntryOutcome::held, "quick_entry subtitles_on held"},
      {QuickEntry::faceToFace, QuickEntryOutcome::opened, "quick_entry face_to_face started"},
      {QuickEntry::subtitlesOff, QuickEntryOutcome::stopSubtitles,
       "quick_entry subtitles_off stopped"},
      {QuickEntry::subtitlesOn, QuickEntryOutcome::dropped, "quick_entry subtitles_on dropped"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuickEntryOutcomes::logLine(c.entry, c.outcome), QString::fromLatin1(c.line));
  }
}

TEST(SubtitlesControlPublisherTest, WritesEveryTimeAndRedrawsOnChangeOrForce) {
  InMemoryDefaults store;
  int reloads = 0;
  SubtitlesControlPublisher publisher(&store, [&] { ++reloads; });
  // Nothing was published before, so the first true counts as a change; the second is equal and
  // redraws nothing.
  publisher.publish(true, false);
  publisher.publish(true, false);
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(SubtitlesControlPublisher::readFlag(store), true);
  publisher.publish(true, true);
  EXPECT_EQ(reloads, 2);
  (void)store.remove(QStringLiteral("subtitles.running"));
  publisher.publish(true, false);  // written again although nothing is redrawn
  EXPECT_EQ(SubtitlesControlPublisher::readFlag(store), true);
  EXPECT_EQ(reloads, 2);
  publisher.publish(false, false);
  EXPECT_EQ(reloads, 3);
  EXPECT_EQ(publisher.lastPublished(), false);
}

TEST(SubtitlesControlPublisherTest, TheAppGroupStoreIsADefaultsSuite) {
  // Qt's test mode moves the standard paths away from the user's real ones, so it must be on
  // before a store is opened.
  QStandardPaths::setTestModeEnabled(true);
  EXPECT_EQ(SubtitlesControlPublisher::appGroupStore(std::nullopt), nullptr);
  EXPECT_EQ(SubtitlesControlPublisher::appGroupStore(QString()), nullptr);
  const auto store = SubtitlesControlPublisher::appGroupStore(QStringLiteral("io.quortech.shared"));
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->filePath().endsWith(u"/io.quortech.translate/group.io.quortech.shared.ini"));
  SubtitlesControlPublisher publisher(store.get(), [] {});
  publisher.publish(true, false);
  // A second store for the same group reads the flag back, which shows that it went beyond the
  // first store object. The key is then removed so that a later run does not find it.
  const auto reread =
      SubtitlesControlPublisher::appGroupStore(QStringLiteral("io.quortech.shared"));
  EXPECT_EQ(SubtitlesControlPublisher::readFlag(*reread), true);
  (void)reread->remove(QStringLiteral("subtitles.running"));
}

// Without a store even a forced publish has no effect: no redraw, and lastPublished stays nullopt.
TEST(SubtitlesControlPublisherTest, WithoutAStoreNothingIsRedrawn) {
  int reloads = 0;
  SubtitlesControlPublisher publisher(nullptr, [&] { ++reloads; });
  publisher.publish(true, false);
  publisher.publish(true, true);
  EXPECT_EQ(reloads, 0);
  EXPECT_EQ(publisher.lastPublished(), std::nullopt);
}

}  // namespace
}  // namespace quor
