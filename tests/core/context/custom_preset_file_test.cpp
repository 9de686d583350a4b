/*
 * Checks the stored form of custom presets and the list operations around it. The decode helper
 * fixes the two outside inputs, the current time and the source of new ids, so that replaced
 * values can be predicted exactly. Reading is tolerant: an entry without a usable name is skipped,
 * and a bad id or time is replaced. Lists are ordered newest first by savedAt, and the output of
 * encode is read back through the same decode.
 */
#include "core/context/custom_preset_file.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace quor;
namespace file = quor::CustomPresetFile;

namespace {

// This is 2025-03-01T00:00:00Z. It stands in for a savedAt that cannot be used and reappears in
// the id that makeID builds.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1740787200000, Qt::UTC);

// Hands out "fresh-1", "fresh-2", ... so replaced ids are visible.
struct CountingIDs {
  int next = 0;
  QString operator()() { return QStringLiteral("fresh-%1").arg(++next); }
};

QList<CustomPreset> decode(const char* text) {
  CountingIDs ids;
  // The counter starts anew on each call, so the first replaced id is fresh-1 in any row. std::ref
  // passes the counter itself instead of a copy.
  return file::decode(QByteArray(text), kNow, std::ref(ids));
}

CustomPreset preset(QString id, std::int64_t savedAt, QString name = u"n"_qs) {
  return CustomPreset{std::move(id), std::move(name), {}, {}, {}, {}, savedAt};
}

QStringList ids(const QList<CustomPreset>& presets) {
  QStringList out;
  for (const auto& p : presets) out.append(p.id);
  return out;
}

}  // namespace

TEST(CustomPresetFile, UnusableInputGivesNothing) {
  // Broken text and valid JSON of the wrong shape end alike in an empty list, for example an
  // envelope whose contexts is an object.
  for (const char* text :
       {"", "not json", R"("a string")", "42", R"({"version":1})", R"({"contexts":{}})", "null"}) {
    EXPECT_TRUE(decode(text).isEmpty()) << text;
  }
}

TEST(CustomPresetFile, ReadsEnvelopeAndBareArray) {
  const auto bare =
      decode(R"([{"id":"a","name":"A","savedAt":2},{"id":"b","name":"B","savedAt":1}])");
  EXPECT_EQ(ids(bare), (QStringList{u"a"_qs, u"b"_qs}));

  // Version 9 is read like any other although encode writes 1, so the number does not gate
  // reading. Only the name is trimmed; the topic keeps its spaces.
  const auto envelope = decode(R"({"version":9,"contexts":[{"id":"a","name":" A ","domain":"d",
      "topic":" t ","terms":"x, y","speakers":"S","savedAt":3}]})");
  ASSERT_EQ(envelope.size(), 1);
  EXPECT_EQ(envelope[0],
            (CustomPreset{u"a"_qs, u"A"_qs, u"d"_qs, u" t "_qs, u"x, y"_qs, u"S"_qs, 3}));
}

TEST(CustomPresetFile, TolerantEntryReading) {
  // One character past the longest id that is accepted.
  const std::string longID(129, 'x');
  struct Row {
    std::string entry;
    std::optional<QString> id;  // none: the entry is skipped
    std::int64_t savedAt = 0;
  };
  const std::int64_t now = kNow.toMSecsSinceEpoch();
  // Only the name decides whether an object is dropped: it must be a string with something besides
  // spaces. A missing or invalid id is replaced and an unusable savedAt becomes now, with the
  // entry kept. Fractions are cut toward zero, so 12.9 gives 12 and -12.9 gives -12. The lowest
  // 64-bit value is still in range.
  const Row rows[] = {
      {R"({"name":"   ","id":"a"})", std::nullopt},
      {R"({"name":7,"id":"a"})", std::nullopt},
      {R"("just text")", std::nullopt},
      {R"({"name":"n","savedAt":1})", u"fresh-1"_qs, 1},
      {R"({"name":"n","id":")" + longID + R"(","savedAt":1})", u"fresh-1"_qs, 1},
      {R"({"name":"n","id":")" + std::string(128, 'x') + R"(","savedAt":1})", QString(128, u'x'),
       1},
      {R"({"name":"n","id":"a\tb","savedAt":1})", u"fresh-1"_qs, 1},
      {"{\"name\":\"n\",\"id\":\"a\u00A0b\",\"savedAt\":1}", u"fresh-1"_qs, 1},
      {R"({"name":"n","id":"","savedAt":1})", u"fresh-1"_qs, 1},
      {R"({"name":"n","id":5,"savedAt":1})", u"fresh-1"_qs, 1},
      {R"({"name":"n","id":"a","savedAt":"123"})", u"a"_qs, now},
      {R"({"name":"n","id":"a","savedAt":true})", u"a"_qs, now},
      {R"({"name":"n","id":"a","savedAt":null})", u"a"_qs, now},
      {R"({"name":"n","id":"a"})", u"a"_qs, now},
      {R"({"name":"n","id":"a","savedAt":12.9})", u"a"_qs, 12},
      {R"({"name":"n","id":"a","savedAt":-12.9})", u"a"_qs, -12},
      // Out of the 64-bit range: read as missing, never converted.
      {R"({"name":"n","id":"a","savedAt":1e300})", u"a"_qs, now},
      {R"({"name":"n","id":"a","savedAt":-1e19})", u"a"_qs, now},
      {R"({"name":"n","id":"a","savedAt":18446744073709551615})", u"a"_qs, now},
      {R"({"name":"n","id":"a","savedAt":-9223372036854775808})", u"a"_qs, INT64_MIN},
  };
  for (const Row& row : rows) {
    const auto out = decode(("[" + row.entry + "]").c_str());
    if (!row.id) {
      EXPECT_TRUE(out.isEmpty()) << row.entry;
      // A skipped entry leaves no element, so the checks on out[0] must not run.
      continue;
    }
    ASSERT_EQ(out.size(), 1) << row.entry;
    EXPECT_EQ(out[0].id, *row.id) << row.entry;
    EXPECT_EQ(out[0].savedAt, row.savedAt) << row.entry;
  }

  // Other members are taken unchanged and not cut; non-strings read as empty.
  const std::string domain(5000, 'd');
  // The entry has neither id nor savedAt and is still kept, as both are filled in.
  const auto kept =
      decode((R"([{"name":"n","domain":")" + domain + R"(","topic":1,"terms":null}])").c_str());
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(kept[0].domain.size(), 5000);
  EXPECT_EQ(kept[0].topic, QString());
  EXPECT_EQ(kept[0].terms, QString());
}

TEST(CustomPresetFile, ListOrderIsNewestFirstAndStable) {
  const auto read = decode(R"([{"id":"a","name":"n","savedAt":5},{"id":"b","name":"n","savedAt":9},
                               {"id":"c","name":"n","savedAt":5}])");
  // b has the highest savedAt; a and c tie at 5 and keep their input order.
  EXPECT_EQ(ids(read), (QStringList{u"b"_qs, u"a"_qs, u"c"_qs}));

  // Duplicate ids both survive reading; an upsert replaces both and goes last among equals.
  auto twins = decode(R"([{"id":"x","name":"1","savedAt":5},{"id":"x","name":"2","savedAt":5},
                          {"id":"y","name":"3","savedAt":5}])");
  ASSERT_EQ(twins.size(), 3);
  // Both x entries go, and the new one, also at 5, lands behind y instead of taking over an old
  // place.
  const auto upserted = file::upsert(preset(u"x"_qs, 5, u"new"_qs), twins);
  EXPECT_EQ(ids(upserted), (QStringList{u"y"_qs, u"x"_qs}));
  EXPECT_EQ(upserted[1].name, u"new"_qs);
  EXPECT_EQ(ids(file::upsert(preset(u"z"_qs, 6), upserted)),
            (QStringList{u"z"_qs, u"y"_qs, u"x"_qs}));

  EXPECT_EQ(ids(file::remove(u"x", twins)), QStringList{u"y"_qs});
  // Removing an id that is not in the list changes nothing.
  EXPECT_EQ(ids(file::remove(u"none", twins)), ids(twins));
}

TEST(CustomPresetFile, EncodeWritesTheEnvelopeAndReadsBack) {
  // Listed oldest first on purpose, so that the checks below show encode sorting b ahead of a.
  const QList<CustomPreset> presets{
      CustomPreset{u"a"_qs, u"Old"_qs, u"d"_qs, u""_qs, u"x, y"_qs, u""_qs, 1},
      CustomPreset{u"b"_qs, u"New \u00E9"_qs, u""_qs, u"t"_qs, u""_qs, u"S"_qs, 2},
  };
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(1740821415250, Qt::UTC);
  // The time is passed one hour ahead of UTC, as 10:30:15.250, and must still be written as
  // 09:30:15.250Z.
  const QByteArray bytes = file::encode(presets, at.toOffsetFromUtc(3600));
  const Json doc = *json::parse(bytes);
  // Pins the envelope to three members, so adding one means changing this count.
  EXPECT_EQ(doc.size(), 3);
  EXPECT_EQ(doc.at("version"), 1);
  EXPECT_EQ(doc.at("exportedAt"), "2025-03-01T09:30:15.250Z");
  ASSERT_EQ(doc.at("contexts").size(), 2);
  EXPECT_EQ(doc.at("contexts")[0].at("id"), "b");
  EXPECT_EQ(doc.at("contexts")[0].at("savedAt"), 2);

  // The ids in the file are valid, so the id source should not be called; if it were, "unused"
  // would show up in the result.
  EXPECT_EQ(file::decode(bytes, kNow, [] { return u"unused"_qs; }),
            (QList{presets[1], presets[0]}));
}

TEST(CustomPresetFile, MakeID) {
  const QString id = file::makeID(kNow);
  EXPECT_TRUE(QRegularExpression(u"^ctx-1740787200000-[a-z0-9]{6}$"_qs).match(id).hasMatch())
      << id.toStdString();
  EXPECT_TRUE(file::isValidID(id));
  // The same instant must give two different ids, so the suffix cannot be derived from the time
  // alone.
  EXPECT_NE(file::makeID(kNow), file::makeID(kNow));
  // A time before 1970 brings its own minus sign, hence the two hyphens in a row.
  EXPECT_TRUE(file::makeID(QDateTime::fromMSecsSinceEpoch(-5, Qt::UTC)).startsWith(u"ctx--5-"));
}

TEST(CustomPresetFile, DuplicateNames) {
  const QList<CustomPreset> list{preset(u"a"_qs, 1, u"Sales Call"_qs),
                                 preset(u"b"_qs, 1, u"\u00C9t\u00E9"_qs)};
  EXPECT_TRUE(file::isDuplicateName(u"  sales CALL\t", list));
  // The last argument names an entry to leave out, so a preset does not clash with its own name.
  // Leaving out b, as below, still finds the clash with a.
  EXPECT_FALSE(file::isDuplicateName(u"  sales CALL\t", list, u"a"_qs));
  EXPECT_TRUE(file::isDuplicateName(u"  sales CALL\t", list, u"b"_qs));
  // The stored name uses single accented letters and this one uses e plus a combining accent; they
  // must compare equal, also across case.
  EXPECT_TRUE(file::isDuplicateName(u"e\u0301te\u0301", list));
  EXPECT_FALSE(file::isDuplicateName(u"Sales", list));
}

TEST(CustomPresetFile, NormalizedTermsAndClamp) {
  QStringList many;
  for (int i = 0; i < 45; ++i) many.append(QStringLiteral("t%1").arg(i));
  // Of 45 terms the first 40 stay, rejoined with a comma and a space; a single term is cut to 80
  // characters.
  EXPECT_EQ(file::normalizedTerms(many.join(u',')), many.mid(0, 40).join(u", "_qs));
  EXPECT_EQ(file::normalizedTerms(QString(100, u'a')), QString(80, u'a'));
  EXPECT_EQ(file::normalizedTerms(u" , ,, "), QString());
  EXPECT_EQ(file::normalizedTerms(u"a, b,,  ,c"), u"a, b, c"_qs);
  // Repeats are left to the context builder.
  EXPECT_EQ(file::normalizedTerms(u"x,X"), u"x, X"_qs);

  const QString family =
      u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"_qs;  // 7 scalars
  // The limit counts scalars but a cut falls only between whole characters. One family takes 7, so
  // 12 has room for one and 14 for two.
  EXPECT_EQ(file::clamp(family.repeated(10), 12), family);
  EXPECT_EQ(file::clamp(family.repeated(10), 14), family.repeated(2));
  EXPECT_EQ(file::clamp(family, 6), QString());
  // The accented e takes two scalars and does not fit in one. The result is empty, neither a bare
  // e nor the a that follows.
  EXPECT_EQ(file::clamp(u"e\u0301a", 1), QString());
  EXPECT_EQ(file::clamp(u"abc", 3), u"abc"_qs);
}
