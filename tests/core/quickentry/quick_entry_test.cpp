/*
 * Checks the exact strings that name a request, and the rules by which the hold delivers a request
 * at once, keeps it or drops it. received takes the request, an active flag and the time;
 * becameActive later hands out or discards what was kept. Times are passed in as plain durations,
 * so the five-second limits are tested to the millisecond without waiting.
 */
#include "core/quickentry/quick_entry.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quor {
namespace {

using namespace std::chrono_literals;
using Hold = QuickEntrySignalHold;

TEST(QuickEntryTest, RawValuesAreExact) {
  EXPECT_EQ(fromString<QuickEntry>(u"face_to_face"), QuickEntry::faceToFace);
  EXPECT_EQ(fromString<QuickEntry>(u"subtitles_on"), QuickEntry::subtitlesOn);
  EXPECT_EQ(fromString<QuickEntry>(u"subtitles_off"), QuickEntry::subtitlesOff);
  // Matching is exact: neither letter case nor a trailing space is forgiven.
  EXPECT_EQ(fromString<QuickEntry>(u"Face_To_Face"), std::nullopt);
  EXPECT_EQ(fromString<QuickEntry>(u"subtitles_off "), std::nullopt);
  for (QuickEntry entry : kAllQuickEntries) {
    EXPECT_EQ(fromString<QuickEntry>(toString(entry)), entry);
  }
}

TEST(QuickEntrySignalHoldTest, SubtitlesOffComesBackAndLeavesTheHeldRequest) {
  Hold hold;
  EXPECT_EQ(hold.received(QuickEntry::faceToFace, false, 1s), std::nullopt);
  EXPECT_EQ(hold.received(QuickEntry::subtitlesOff, false, 2s), QuickEntry::subtitlesOff);
  ASSERT_TRUE(hold.pending);
  EXPECT_EQ(hold.pending->entry, QuickEntry::faceToFace);
  EXPECT_EQ(hold.pending->since, 1s);
}

TEST(QuickEntrySignalHoldTest, HeldRequestIsDeliveredWithinTheInclusiveWindow) {
  struct Case {
    Duration activeAt;
    std::optional<QuickEntry> delivered;
  };
  // Held at 10s, the request is 5s old at 15s and still delivered; one millisecond later it is too
  // old.
  for (const Case& c : {Case{15s, QuickEntry::faceToFace}, Case{15001ms, std::nullopt}}) {
    Hold hold;
    (void)hold.received(QuickEntry::faceToFace, false, 10s);
    EXPECT_EQ(hold.becameActive(c.activeAt), c.delivered);
    // Cleared in both cases, so an expired request cannot turn up at a later activation.
    EXPECT_FALSE(hold.pending);
    EXPECT_EQ(hold.lastBecameActive, c.activeAt);
  }
}

TEST(QuickEntrySignalHoldTest, NewestRequestWhileInactiveWins) {
  Hold hold;
  (void)hold.received(QuickEntry::faceToFace, false, 1s);
  (void)hold.received(QuickEntry::subtitlesOn, false, 3s);
  // The newer request brings its own time, so its window counts from 3s and not from 1s.
  EXPECT_EQ(hold.pending, (Hold::Pending{QuickEntry::subtitlesOn, 3s}));
  (void)hold.received(std::nullopt, false, 4s);
  EXPECT_FALSE(hold.pending);
}

TEST(QuickEntrySignalHoldTest, FaceToFaceWhileActiveNeedsARecentActivation) {
  Hold hold;
  // No activation has been recorded yet. An unset time must not be read as zero, or 1s would fall
  // within the window.
  EXPECT_EQ(hold.received(QuickEntry::faceToFace, true, 1s), std::nullopt);
  (void)hold.becameActive(20s);
  EXPECT_EQ(hold.received(QuickEntry::faceToFace, true, 25s), QuickEntry::faceToFace);
  EXPECT_EQ(hold.received(QuickEntry::faceToFace, true, 25001ms), std::nullopt);
}

TEST(QuickEntrySignalHoldTest, RefusedFaceToFaceKeepsHoldButSubtitlesOnClearsIt) {
  Hold hold;
  (void)hold.received(QuickEntry::faceToFace, false, 1s);
  // The active flag alone does not get it through, and the refusal leaves the earlier request
  // held.
  EXPECT_EQ(hold.received(QuickEntry::faceToFace, true, 100s), std::nullopt);
  EXPECT_TRUE(hold.pending);
  // subtitlesOn needs no recent activation, even at 1000s, and it drops the held faceToFace.
  EXPECT_EQ(hold.received(QuickEntry::subtitlesOn, true, 1000s), QuickEntry::subtitlesOn);
  EXPECT_FALSE(hold.pending);
}

}  // namespace
}  // namespace quor
