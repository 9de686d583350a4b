/*
 * Checks how transcript segments become the rows of the conversation. ConversationRowModel makes a
 * single row, the cache keeps the rows built so far and adds new ones at the end, and the list
 * model reports such changes as Qt model signals. The running total from builtRows and the counted
 * signals show whether an append or a full rebuild took place. The list model's test, after the
 * second set of includes, uses the same fixture and helpers.
 */
#include "QuorFeatures/workspace/models/conversation_rows.h"

#include <gtest/gtest.h>

#include <map>

namespace quor {
namespace {

// The same n gives the same id, since n fills the last twelve digits of the UUID. Even numbers get
// speaker "1" and odd ones "2". Passing nullopt leaves out the translation or the language.
TranscriptSegment segment(int n, std::optional<QString> translation = QStringLiteral("xin chào"),
                          std::optional<QString> language = QStringLiteral("en")) {
  TranscriptSegment s;
  s.id = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QChar('0')));
  s.speaker = QString::number(n % 2 + 1);
  s.original = {QStringLiteral("hello %1").arg(n),
                language ? std::optional(LanguageCode{*language}) : std::nullopt};
  if (translation) s.translation = CaptionText{*translation, LanguageCode{QStringLiteral("vi")}};
  return s;
}

// Numbers run from `first`, so segments(6, 50) has ids 50 to 55 and shares none with segments(4).
std::vector<TranscriptSegment> segments(int count, int first = 0) {
  std::vector<TranscriptSegment> out;
  for (int i = first; i < first + count; ++i) out.push_back(segment(i));
  return out;
}

// The localizer and the zone are declared before the cache because members are initialised in that
// order and the cache is built from them. The zone is fixed to UTC, so the expected times hold on
// any machine.
class RowCacheTest : public ::testing::Test {
 protected:
  Localizer localizer;
  QTimeZone zone{QByteArrayLiteral("UTC")};
  ConversationRowCache cache{localizer, QStringLiteral("en"), zone};
  std::map<QUuid, QDateTime> starts;
  int lookups = 0;
  // The map is read at the moment of the call, so a test can add a start midway and have it found
  // from then on.
  ConversationRowModel::StartLookup start = [this](const QUuid& id) -> std::optional<QDateTime> {
    ++lookups;
    auto it = starts.find(id);
    if (it == starts.end()) return std::nullopt;
    return it->second;
  };
};

TEST_F(RowCacheTest, AppendsBuildOnlyTheNewRowsAndRebuildsOnAMismatch) {
  auto list = segments(10);
  // Plain `auto` makes a copy, so the comparison below is with the rows as they were before the
  // append.
  const auto ten = cache.rows(list, false, start);
  EXPECT_EQ(cache.builtRows(), 10u);
  cache.rows(list, false, start);
  EXPECT_EQ(cache.builtRows(), 10u);  // same list: nothing built
  list.push_back(segment(10));
  const auto eleven = cache.rows(list, false, start);
  EXPECT_EQ(cache.builtRows(), 11u);
  EXPECT_EQ(std::vector(eleven.begin(), eleven.begin() + 10), ten);

  struct Case {
    const char* name;
    std::vector<TranscriptSegment> list;
    bool showOriginal;
    std::size_t built;
  };
  // Still eleven segments, but the last id is 99 where the cache has 10, so comparing lengths
  // alone would miss the change.
  auto replacedLast = list;
  replacedLast.back() = segment(99);
  // The order matters, as each case starts from the rows the previous one left. The last shows why
  // ids are compared: six segments after four could pass for an append of two, but the fourth id
  // is now 53 and not 3, so all six are built.
  const Case rebuilds[] = {
      {"showOriginal flipped", list, true, 11},
      {"same flag again", list, true, 0},
      {"same length, different last id", replacedLast, true, 11},
      {"shorter list", segments(4), true, 4},
      {"reset then new segments", segments(6, 50), true, 6},
  };
  for (const auto& c : rebuilds) {
    const auto before = cache.builtRows();
    const auto& rows = cache.rows(c.list, c.showOriginal, start);
    EXPECT_EQ(cache.builtRows() - before, c.built) << c.name;
    ASSERT_EQ(rows.size(), c.list.size()) << c.name;
    EXPECT_EQ(rows.back().id, c.list.back().id) << c.name;
  }
  // An empty list drops the rows, and the cache can be filled again afterwards.
  EXPECT_TRUE(cache.rows({}, true, start).empty());
  EXPECT_EQ(cache.rows(segments(3), true, start).size(), 3u);
}

// Row 1 is built while its start is unknown. Appending row 2 leaves it untouched, so it still has
// no time although the start is now in the map; flipping showOriginal rebuilds it, and the lookup
// then gives 14:05:09.
TEST_F(RowCacheTest, AStartLearnedAfterTheRowWasBuiltWaitsForARebuild) {
  auto list = segments(2);
  EXPECT_EQ(cache.rows(list, false, start)[1].time, std::nullopt);
  starts[list[1].id] = QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9), zone);
  list.push_back(segment(2));
  EXPECT_EQ(cache.rows(list, false, start)[1].time, std::nullopt);
  EXPECT_EQ(cache.rows(list, true, start)[1].time, "14:05:09");
}

// Segment 1 has speaker "2", hence the label "Speaker 2". It has a translation and showOriginal is
// false, so the original is left out.
TEST_F(RowCacheTest, RowsShowTheTextsTheirSpeakerLanguageAndStartTime) {
  auto s = segment(1);
  const auto midnight = QDateTime(QDate(2026, 3, 1), QTime(0, 0), zone);
  const auto row = ConversationRowModel::row(s, midnight, false, zone, localizer, "en");
  EXPECT_EQ(row.time, "00:00:00");
  EXPECT_EQ(row.speakerLabel, "Speaker 2");
  EXPECT_EQ(row.languageName, "English");
  EXPECT_EQ(row.original, std::nullopt);
  EXPECT_EQ(row.translation, s.translation);

  // Missing parts stay absent and get no placeholder, while a language code without a known name
  // is shown as the code itself.
  s.speaker.reset();
  s.original.language = LanguageCode{QStringLiteral("zz")};
  const auto bare = ConversationRowModel::row(s, std::nullopt, false, zone, localizer, "en");
  EXPECT_EQ(bare.speakerLabel, std::nullopt);
  EXPECT_EQ(bare.languageName, "zz");
  EXPECT_EQ(bare.time, std::nullopt);
  s.original.language.reset();
  EXPECT_EQ(ConversationRowModel::row(s, {}, false, zone, localizer, "en").languageName,
            std::nullopt);
  // A speaker that is present but empty still gets a label; only a missing one leaves the label
  // out.
  s.speaker = QString();
  EXPECT_TRUE(ConversationRowModel::row(s, {}, false, zone, localizer, "en").speakerLabel);
}

// The live row's id is fixed and not taken from the line, so it stays the same row while its text
// grows. An empty translation counts as none, which is why the original shows even with
// showOriginal off.
TEST(ConversationRowModel, TheLiveRowKeepsOneIdentityAndHasNoTime) {
  Localizer localizer;
  LiveLine line{QStringLiteral("1"), {QStringLiteral("hel"), LanguageCode(u"en")}, {}};
  const auto row = ConversationRowModel::liveRow(line, false, localizer, "en");
  EXPECT_EQ(row.id, ConversationRowModel::liveRowID());
  EXPECT_FALSE(row.id.isNull());
  EXPECT_EQ(row.speakerLabel, "Speaker 1");
  EXPECT_EQ(row.languageName, "English");
  EXPECT_EQ(row.original, line.original);  // nothing translated yet
  EXPECT_EQ(row.translation, std::nullopt);
  EXPECT_EQ(row.time, std::nullopt);
  line.translation.text = QStringLiteral("xin");
  EXPECT_EQ(ConversationRowModel::liveRow(line, false, localizer, "en").id, row.id);
}

// The original is shown when asked for or when there is no translation to show in its place, and
// an empty text is never shown on either side.
TEST(ConversationRowModel, TextRule) {
  const CaptionText hello{QStringLiteral("hello"), {}};
  const CaptionText empty{};
  const CaptionText chao{QStringLiteral("chào"), {}};
  const CaptionText space{QStringLiteral(" "), {}};
  using Texts = std::pair<std::optional<CaptionText>, std::optional<CaptionText>>;
  struct Case {
    CaptionText original;
    std::optional<CaptionText> translation;
    bool showOriginal;
    Texts expected;
  };
  // Only a text of no length counts as empty: a translation of one space is kept and still hides
  // the original, whereas an empty one brings "hello" back.
  const Case cases[] = {
      {hello, chao, false, {std::nullopt, chao}},
      {hello, chao, true, {hello, chao}},
      {hello, std::nullopt, false, {hello, std::nullopt}},
      {hello, empty, false, {hello, std::nullopt}},
      {hello, space, false, {std::nullopt, space}},
      {empty, empty, true, {std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConversationRowModel::texts(c.original, c.translation, c.showOriginal), c.expected);
  }
}

// Several states share a key: preparing, reconnecting and rotating all read as connecting, and a
// failed session reads as ended. Idle alone has no tail.
TEST(ConversationTail, KeysByState) {
  const std::vector<std::pair<SessionState, std::optional<QString>>> cases{
      {{SessionState::Idle{}}, std::nullopt},
      {{SessionState::Preparing{}}, "desktop.tail.connecting"},
      {{SessionState::Reconnecting{9}}, "desktop.tail.connecting"},
      {{SessionState::Rotating{}}, "desktop.tail.connecting"},
      {{SessionState::Live{}}, "desktop.tail.live"},
      {{SessionState::Paused{PauseReason::sourceLost}}, "desktop.tail.paused"},
      {{SessionState::Stopping{}}, "desktop.tail.stopping"},
      {{SessionState::Ended{}}, "desktop.tail.ended"},
      {{SessionState::Failed{}}, "desktop.tail.ended"}};
  for (const auto& [state, key] : cases) {
    EXPECT_EQ(ConversationTail::key(state), key) << state.logName().toStdString();
  }
}

}  // namespace
}  // namespace quor

#include "QuorFeatures/workspace/models/conversation_row_list_model.h"

#include <QSignalSpy>

namespace quor {
namespace {

TEST_F(RowCacheTest, TheListModelInsertsAppendsAndResetsOnARebuild) {
  // The model keeps a cache of its own, so the fixture's cache plays no part in the counts below.
  ConversationRowListModel model(localizer, QStringLiteral("en"), zone);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  const auto show = [&](const std::vector<TranscriptSegment>& list, bool showOriginal) {
    model.refresh(list, showOriginal, start);
  };
  auto list = segments(3);
  list[2].translation.reset();  // the same row whatever showOriginal says
  show(list, false);
  list.push_back(segment(3));
  list.push_back(segment(4));
  show(list, false);
  show(list, false);
  // Three calls give two signals: rows 0 to 2 at first, then 3 and 4 together in a single
  // insertion, and nothing for the unchanged list. Arguments 1 and 2 of rowsInserted are the first
  // and last new row.
  ASSERT_EQ(inserted.count(), 2);
  EXPECT_EQ(inserted[1][1].toInt(), 3);
  EXPECT_EQ(inserted[1][2].toInt(), 4);
  EXPECT_EQ(reset.count(), 0);
  // Three rows and then two more; a rebuild on the append would have made it eight.
  EXPECT_EQ(model.cache().builtRows(), 5u);

  show(list, true);  // every row rebuilt, though the last ones look the same
  EXPECT_EQ(reset.count(), 1);
  EXPECT_EQ(model.index(0).data(ConversationRowListModel::OriginalTextRole).toString(), "hello 0");
  // Emptying the list is reported as a reset, not as a removal of rows.
  show({}, true);
  EXPECT_EQ(reset.count(), 2);
  EXPECT_EQ(model.rowCount(), 0);
  // The model fills again after being emptied; row 1 is segment 41, an odd number, hence speaker
  // 2.
  show(segments(2, 40), true);
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.index(1).data(ConversationRowListModel::SpeakerLabelRole).toString(),
            "Speaker 2");
  // An absent member is an empty string, which the row's typed properties take as it is.
  const QVariant time = model.index(0).data(ConversationRowListModel::TimeRole);
  EXPECT_EQ(time.typeId(), QMetaType::QString);
  EXPECT_TRUE(time.toString().isEmpty());
}

}  // namespace
}  // namespace quor
