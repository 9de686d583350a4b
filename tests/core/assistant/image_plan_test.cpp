/*
 * Checks how photos are chosen for an assistant request and put on its history.
 * AssistantImageSelection::plan spends a budget of two photos, first on the new question and then
 * on earlier ones, and names the photos to upload and the questions that lost some. Once uploads
 * have given server ids, apply writes those ids and the markers into the history items. isUsable
 * decides whether a server id lasts long enough to be reused, and the last tests cover the default
 * question and title of AssistantImageTurn. Times are offsets from a fixed instant, so no result
 * depends on the clock.
 */
#include "core/assistant/image_plan.h"
#include "core/text/text.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quor;
using Selection = AssistantImageSelection;

namespace {

// Milliseconds, like every expiry below.
constexpr std::int64_t kNow = 1'700'000'000'000;
constexpr std::int64_t kMinute = 60'000;

// A photo with a kept copy and no server id.
AssistantImageCandidate kept(const QString& id) { return {id, std::nullopt, std::nullopt, true}; }
// A photo whose server id lapses after `minutes`, with or without a kept copy.
AssistantImageCandidate remote(const QString& id, std::int64_t minutes, bool hasFile = false) {
  // Zero or negative minutes give an id that is present but has lapsed, which is a different case
  // from having no id. The "srv-" prefix keeps server ids apart from local ones, so a plan that
  // returned the wrong kind would not match.
  return {id, u"srv-"_qs + id, kNow + minutes * kMinute, hasFile};
}
// A photo with neither.
AssistantImageCandidate gone(const QString& id) { return {id, std::nullopt, std::nullopt, false}; }

// The context is fixed so that the apply test can show it survives when the content changes.
AssistantHistoryItem userItem(const QString& content) {
  return {AssistantHistoryItem::User{content, u"ctx"_qs, {}}};
}
AssistantHistoryItem answerItem(const QString& content) {
  return {AssistantHistoryItem::Assistant{content}};
}

}  // namespace

// The limit is exclusive: 600'000 ms left is too little, 600'001 is enough. A kept copy does not
// make a photo usable in this sense; it only allows a new upload.
TEST(ImageUsable, NeedsMoreThanTenMinutesLeft) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  struct Row {
    const char* name;
    AssistantImageCandidate candidate;
    std::int64_t now;
    bool usable;
  };
  // In the widest span the difference between expiry and now does not fit in 64 signed bits, so a
  // plain subtraction would overflow, which is undefined. The last row has exactly ten minutes
  // left at the lowest possible time, where the answer is still no.
  const Row rows[] = {
      {"eleven minutes", remote(u"a"_qs, 11), kNow, true},
      {"ten minutes and a millisecond", {u"a"_qs, u"s"_qs, kNow + 600'001, false}, kNow, true},
      {"exactly ten minutes", remote(u"a"_qs, 10), kNow, false},
      {"expires now", remote(u"a"_qs, 0), kNow, false},
      {"expired", remote(u"a"_qs, -1), kNow, false},
      {"no server id", {u"a"_qs, std::nullopt, kNow + 60 * kMinute, true}, kNow, false},
      {"no expiry", {u"a"_qs, u"s"_qs, std::nullopt, true}, kNow, false},
      {"widest span", {u"a"_qs, u"s"_qs, max, false}, min, true},
      {"far past now", {u"a"_qs, u"s"_qs, min + 600'000, false}, min, false},
  };
  for (const Row& r : rows) EXPECT_EQ(Selection::isUsable(r.candidate, r.now), r.usable) << r.name;
}

// A photo costs one unit when its server id is usable or it has a kept copy; one with neither
// costs nothing. Questions are served from the last to the first, yet the plan lists them oldest
// first. A question is marked as not resent as soon as one of its photos is left out.
TEST(ImagePlan, ChoosesAtMostTwoPhotosNewestQuestionsFirst) {
  using History = QList<AssistantImageHistoryEntry>;
  struct Row {
    const char* name;
    QList<AssistantImageCandidate> current;
    History history;
    AssistantImagePlan expected;
  };
  // In the row with one unit left, n1 takes the first unit, h0 is passed over for free, h1 takes
  // the second through its server id and h2 finds no room. So m1 appears both in the history and
  // in notResent, and only n1 needs an upload.
  const Row rows[] = {
      {"three new photos with kept copies",
       {kept(u"n1"_qs), kept(u"n2"_qs), kept(u"n3"_qs)},
       {},
       {{u"n1"_qs, u"n2"_qs}, {}, {}, {u"n1"_qs, u"n2"_qs}}},
      {"a server id with eleven minutes left is reused",
       {remote(u"n1"_qs, 11, true)},
       {},
       {{u"n1"_qs}, {}, {}, {}}},
      {"ten minutes left: uploaded again from the kept copy",
       {remote(u"n1"_qs, 10, true)},
       {},
       {{u"n1"_qs}, {}, {}, {u"n1"_qs}}},
      {"expired without a copy: passed over without using budget",
       {remote(u"n1"_qs, -1)},
       {{u"m1"_qs, {kept(u"h1"_qs)}}, {u"m2"_qs, {remote(u"h2"_qs, 30)}}},
       {{}, {{u"m1"_qs, {u"h1"_qs}}, {u"m2"_qs, {u"h2"_qs}}}, {}, {u"h1"_qs}}},
      {"one new photo leaves room for the last question's",
       {kept(u"n1"_qs)},
       {{u"m1"_qs, {kept(u"h1"_qs)}}, {u"m2"_qs, {kept(u"h2"_qs)}}},
       {{u"n1"_qs}, {{u"m2"_qs, {u"h2"_qs}}}, {u"m1"_qs}, {u"n1"_qs, u"h2"_qs}}},
      {"one unit left for a question with two photos",
       {kept(u"n1"_qs)},
       {{u"m1"_qs, {gone(u"h0"_qs), remote(u"h1"_qs, 30), kept(u"h2"_qs)}}},
       {{u"n1"_qs}, {{u"m1"_qs, {u"h1"_qs}}}, {u"m1"_qs}, {u"n1"_qs}}},
      {"a lost photo marks its question even with budget left",
       {},
       {{u"m1"_qs, {gone(u"h1"_qs), kept(u"h2"_qs)}}},
       {{}, {{u"m1"_qs, {u"h2"_qs}}}, {u"m1"_qs}, {u"h2"_qs}}},
      {"questions without photos are never marked",
       {kept(u"n1"_qs), kept(u"n2"_qs)},
       {{u"m1"_qs, {kept(u"h1"_qs)}}, {u"m2"_qs, {}}},
       {{u"n1"_qs, u"n2"_qs}, {}, {u"m1"_qs}, {u"n1"_qs, u"n2"_qs}}},
      {"no photos anywhere", {}, {{u"m1"_qs, {}}}, {}},
  };
  for (const Row& r : rows) {
    const auto plan = Selection::plan(r.current, r.history, kNow);
    // The four lists are compared one by one, so a failure names the part that differs.
    EXPECT_EQ(plan.current, r.expected.current) << r.name;
    EXPECT_EQ(plan.history, r.expected.history) << r.name;
    EXPECT_EQ(plan.notResent, r.expected.notResent) << r.name;
    EXPECT_EQ(plan.needsUpload, r.expected.needsUpload) << r.name;
  }
}

// The ids are matched with user items only, in order: answers are skipped, so "m3" belongs to
// index 4 and not to index 2.
TEST(ImageApply, PutsServerIdsAndMarkersOnTheirQuestions) {
  const QList<AssistantHistoryItem> items = {
      userItem(u"first"_qs), answerItem(u"a1"_qs),  userItem(u"second"_qs),
      answerItem(u"a2"_qs),  userItem(u"third"_qs), userItem(u"beyond the ids"_qs),
  };
  // There are three ids for four user items; the last question has no partner and must come back
  // unchanged.
  const QStringList ids = {u"m1"_qs, u"m2"_qs, u"m3"_qs};
  AssistantImagePlan plan;
  // The new question's photo has a server id in the map below, but it must not turn up on any
  // history item.
  plan.current = {u"n1"_qs};
  plan.history = {{u"m2"_qs, {u"l1"_qs, u"l2"_qs, u"l3"_qs}}, {u"m3"_qs, {u"l4"_qs}}};
  plan.notResent = {u"m1"_qs, u"m3"_qs};
  // l2 has a server id no more (its upload failed); l4 neither.
  const QHash<QString, QString> remoteIds = {
      {u"l1"_qs, u"r1"_qs}, {u"l3"_qs, u"r3"_qs}, {u"n1"_qs, u"rn"_qs}};

  const auto out = Selection::apply(plan, remoteIds, items, ids);
  ASSERT_EQ(out.size(), items.size());
  EXPECT_EQ(out[0], userItem(u"first\n\n[image not resent]"_qs));
  EXPECT_EQ(out[1], items[1]);
  // l2 has no server id, so it is left out while l1 and l3 keep their order. No marker is added
  // for it, since m2 is not in notResent.
  EXPECT_EQ(out[2], (AssistantHistoryItem{AssistantHistoryItem::User{
                        u"second"_qs, u"ctx"_qs, {u"r1"_qs, u"r3"_qs}}}));
  EXPECT_EQ(out[3], items[3]);
  // Comparing the written JSON also shows that a question left without server ids has no image
  // member at all.
  EXPECT_EQ(
      out[4].toJson().dump(),
      R"({"role":"user","content":"third\n\n[image not resent]","transcript_context":"ctx"})");
  EXPECT_EQ(out[5], items[5]);

  // A plan made from nothing must leave the history exactly as it was.
  EXPECT_EQ(Selection::apply(Selection::plan({}, {}, kNow), {}, items, ids), items);
}

// The trimmed text is sent when anything is left of it, and the default question stands in only
// when there are photos. The language is matched case-sensitively: "vi" and "vi-VN" choose
// Vietnamese, while "VI" gets English.
TEST(PhotoQuestion, FallsBackToTheDefaultOnlyWithPhotos) {
  const QString vi = AssistantImageTurn::defaultQuestionVietnamese;
  const QString en = AssistantImageTurn::defaultQuestionEnglish;
  struct Row {
    QString text;
    bool hasImages;
    QString language;
    QString sent;
  };
  const Row rows[] = {
      {u""_qs, true, u"vi"_qs, vi},
      {u""_qs, true, u"vi-VN"_qs, vi},
      {u""_qs, true, u"en"_qs, en},
      {u""_qs, true, u"VI"_qs, en},
      {u""_qs, false, u"vi"_qs, u""_qs},
      {u"  \n"_qs, true, u"en"_qs, en},
      // This trim takes U+0085 and the separators but keeps U+FEFF.
      {u"\u0085\u2028"_qs, true, u"en"_qs, en},
      {u"\uFEFF"_qs, true, u"en"_qs, u"\uFEFF"_qs},
      {u" what is this? \u3000"_qs, true, u"vi"_qs, u"what is this?"_qs},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(AssistantImageTurn::sentQuestion(r.text, r.hasImages, r.language), r.sent)
        << r.text.toStdString() << " " << r.language.toStdString();
  }
}

TEST(PhotoQuestion, TextsAreExact) {
  const QString vi = AssistantImageTurn::defaultQuestionVietnamese;
  EXPECT_EQ(vi.toUtf8().size(), 67);
  EXPECT_EQ(text::canonical(vi), vi);
  // The bytes are spelled out so that the check does not depend on how an editor saves accented
  // letters. The literal is split before "c" because a hex escape takes every hex digit that
  // follows: "\x8Dc" would be read as one escape.
  EXPECT_EQ(vi.toUtf8(), QByteArray("\xE1\xBA\xA2nh n\xC3\xA0y c\xC3\xB3 g\xC3\xAC? H\xC3\xA3y "
                                    "\xC4\x91\xE1\xBB\x8D"
                                    "c v\xC3\xA0 d\xE1\xBB\x8B"
                                    "ch m\xE1\xBB\x8Di ch\xE1\xBB\xAF trong \xE1\xBA\xA3nh."));
  EXPECT_EQ(AssistantImageTurn::title(u"vi"_qs), u"\u1EA2nh");
  EXPECT_EQ(AssistantImageTurn::title(u"en"_qs), u"Photo");
  // The title follows the same case-sensitive match, so "Vi" falls back to English.
  EXPECT_EQ(AssistantImageTurn::title(u"Vi"_qs), u"Photo");
}
