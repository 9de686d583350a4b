/*
 * Checks the stored form of assistant conversations: a StoredConversation holds StoredMessage
 * values, which carry image references and an optional StoredQuote, and ConversationSummary is its
 * short form. Values are written, turned into text, parsed and read back, so both directions are
 * covered together. Reading is strict apart from a few forgiving members of a message. A quote is
 * also converted from and back to an AssistantFocus, with its own rules for time, length and UUID
 * text. The tables change one member of a shared fixture at a time, so editing a fixture affects
 * many tests.
 */
#include "core/assistant/stored_conversation.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <QUuid>

#include <limits>
#include <ostream>

namespace quor {

// Both printers sit in quor, outside the unnamed namespace, because GoogleTest finds them by
// argument-dependent lookup on the record types.
void PrintTo(const StoredMessage& m, std::ostream* os) { *os << m.toJson().dump(); }
void PrintTo(const StoredConversation& c, std::ostream* os) { *os << c.toJson().dump(); }

namespace {

using Role = AssistantMessageRecord::Role;

const QUuid kSegment = QUuid::fromString(QStringLiteral("6f1c2b9e-0d4a-4c3b-9e7f-1a2b3c4d5e6f"));
// The stored form is upper case without braces, whereas QUuid::toString() gives lower case with
// braces by default. Tests that compare segment ids rely on this difference.
const QString kSegmentText = QStringLiteral("6F1C2B9E-0D4A-4C3B-9E7F-1A2B3C4D5E6F");

Json parsed(const char* text) { return *json::parse(QByteArray(text)); }
// What a reader of the written file sees.
Json reread(const OrderedJson& written) {
  // Going through text loses the member order of OrderedJson, so comparisons do not depend on it,
  // and gives numbers the types a parser would.
  return *json::parse(QByteArray::fromStdString(written.dump()));
}

QString repeated(char c, qsizetype n) { return QString(n, QLatin1Char(c)); }
const QString kEmoji = QString::fromUtf16(u"\U0001F600");

// The default texts are those of the quote in userMessage(), so a focus read back from that JSON
// can be compared with one built here.
AssistantFocus focusAt(std::optional<QDateTime> time, QString original = QStringLiteral("Hello"),
                       std::optional<QString> translation = QStringLiteral("Xin chào")) {
  return AssistantFocus{kSegment, std::move(time), std::move(original), std::move(translation)};
}

// Fills the optional members that assistantMessage() leaves out and omits the model and request id
// that it has, so the two together cover each optional both present and absent. The images do the
// same for the server id and its expiry.
StoredMessage userMessage() {
  return StoredMessage{
      QStringLiteral("A1B2C3D4-0000-4000-8000-000000000001"),
      Role::user,
      QStringLiteral("What did she mean?"),
      {StoredImageRef{QStringLiteral("p1"), std::nullopt, std::nullopt},
       StoredImageRef{QStringLiteral("p2"), QStringLiteral("img_9"),
                      std::int64_t{1'767'225'600'000}}},
      AssistantTurnContext{
          {kSegmentText}, {QStringLiteral("[00:01] Hello")}, QStringLiteral("Hello"), false},
      StoredQuote(focusAt(QDateTime::fromMSecsSinceEpoch(1500, Qt::UTC))),
      StoredMessageStatus::complete,
      std::nullopt,
      1'767'225'601'234,
      std::nullopt};
}

// An empty text and a creation time before 1970 are both valid values that have to survive a round
// trip.
StoredMessage assistantMessage() {
  return StoredMessage{QStringLiteral("A1B2C3D4-0000-4000-8000-000000000002"),
                       Role::assistant,
                       QString(),
                       {},
                       std::nullopt,
                       std::nullopt,
                       StoredMessageStatus::incomplete,
                       QStringLiteral("model-a"),
                       -5,
                       QStringLiteral("C0FFEE00-0000-4000-8000-000000000003")};
}

StoredConversation conversation() {
  return StoredConversation(QStringLiteral("D0D0D0D0-0000-4000-8000-000000000004"),
                            ConversationKind::meeting, QStringLiteral("Standup"), 100, 200,
                            QStringLiteral("run-1"), QStringLiteral("model-a"),
                            {userMessage(), assistantMessage()});
}

// A message as another build may have written it, to change one member at a time.
Json messageJson() { return reread(userMessage().toJson()); }

TEST(StoredConversation, EveryRecordRoundTripsAndLeavesAbsentMembersOut) {
  const StoredConversation full = conversation();
  // Everything that can be empty, zero or absent is, which shows that zero times and an empty
  // title are written while absent optionals are not.
  const StoredConversation bare(QStringLiteral("X"), ConversationKind::chat, QString(), 0, 0,
                                std::nullopt, std::nullopt, {});
  for (const StoredConversation& c : {full, bare}) {
    EXPECT_EQ(StoredConversation::fromJson(reread(c.toJson())), c);
    EXPECT_EQ(ConversationSummary::fromJson(reread(c.summary().toJson())), c.summary());
  }
  for (const StoredMessage& m : {userMessage(), assistantMessage()})
    EXPECT_EQ(StoredMessage::fromJson(reread(m.toJson())), m);

  const Json bareJson = reread(bare.toJson());
  // The two optional members leave no key behind, not even a null, but an empty message list is
  // still written as [].
  EXPECT_EQ(bareJson, parsed(R"({"schemaVersion":1,"id":"X","kind":"chat","title":"",
                                 "createdAt":0,"updatedAt":0,"messages":[]})"));
  EXPECT_EQ(reread(assistantMessage().toJson()),
            parsed(R"({"id":"A1B2C3D4-0000-4000-8000-000000000002","role":"assistant","text":"",
                       "images":[],"status":"incomplete","model":"model-a","createdAt":-5,
                       "requestId":"C0FFEE00-0000-4000-8000-000000000003"})"));
  const Json user = messageJson();
  EXPECT_EQ(user["images"], parsed(R"([{"localId":"p1"},
      {"localId":"p2","remoteId":"img_9","remoteExpiresAt":1767225600000}])"));
  EXPECT_EQ(user["quote"], parsed(R"({"segmentId":"6F1C2B9E-0D4A-4C3B-9E7F-1A2B3C4D5E6F",
      "time":1500,"original":"Hello","translation":"Xin chào"})"));
  for (const char* key : {"model", "requestId"}) EXPECT_FALSE(user.contains(key)) << key;
}

// The constructor takes no version, so new records get the current one. Only reading can give
// another, as the reading test shows with version 2.
TEST(StoredConversation, ConstructorAlwaysMakesTheCurrentVersion) {
  EXPECT_EQ(conversation().schemaVersion, 1);
  EXPECT_EQ(StoredConversation().schemaVersion, StoredConversation::currentSchemaVersion);
  const ConversationSummary s = conversation().summary();
  // The final 2 is the number of messages in the fixture, not a value passed to the constructor.
  EXPECT_EQ(
      s, (ConversationSummary{QStringLiteral("D0D0D0D0-0000-4000-8000-000000000004"),
                              QStringLiteral("Standup"), ConversationKind::meeting, 100, 200, 2}));
}

// A missing or null image list reads as empty and an unreadable quote is dropped, but neither rule
// reaches further: a single image without a localId fails the whole message. The turn context may
// be null, yet a malformed one is an error.
TEST(StoredMessage, ImagesAndQuoteForgiveTheRestIsStrict) {
  struct Case {
    const char* what;
    const char* key;
    const char* value;  // null: the key is removed
    bool reads;
  };
  // Times must be JSON integers within 64 signed bits, so 1.0 fails although it is whole, and
  // 9223372036854775808 fails because it is one past the maximum. The lowest value,
  // -9223372036854775808, still reads. Unknown members are ignored, so a file with additional
  // members stays readable.
  const Case cases[] = {
      {"images missing", "images", nullptr, true},
      {"images null", "images", "null", true},
      {"images empty", "images", "[]", true},
      {"images not an array", "images", "{}", false},
      {"an image without localId", "images", R"([{"localId":"a"},{"remoteId":"b"}])", false},
      {"an image expiring at a fraction", "images", R"([{"localId":"a","remoteExpiresAt":1.5}])",
       false},
      {"an image's remoteId null", "images", R"([{"localId":"a","remoteId":null}])", true},
      {"quote a string", "quote", R"("Hello")", true},
      {"quote without segmentId", "quote", R"({"original":"Hello"})", true},
      {"quote with a fractional time", "quote", R"({"segmentId":"s","time":1.5,"original":"o"})",
       true},
      {"turnContext null", "turnContext", "null", true},
      {"turnContext malformed", "turnContext", R"({"lineIds":[],"lines":[]})", false},
      {"turnContext a string", "turnContext", R"("x")", false},
      {"role system", "role", R"("system")", false},
      {"role missing", "role", nullptr, false},
      {"status sent", "status", R"("sent")", false},
      {"status stopped", "status", R"("stopped")", true},
      {"status null", "status", "null", false},
      {"id missing", "id", nullptr, false},
      {"id a number", "id", "7", false},
      {"text null", "text", "null", false},
      {"createdAt missing", "createdAt", nullptr, false},
      {"createdAt written as 1.0", "createdAt", "1.0", false},
      {"createdAt a text", "createdAt", R"("1")", false},
      {"createdAt past 64 bits", "createdAt", "9223372036854775808", false},
      {"createdAt at the 64-bit edge", "createdAt", "-9223372036854775808", true},
      {"model null", "model", "null", true},
      {"model a number", "model", "5", false},
      {"requestId a boolean", "requestId", "true", false},
      {"a member no reader knows", "extra", R"({"a":1})", true},
  };
  for (const Case& c : cases) {
    Json m = messageJson();
    // A null pointer removes the key, whereas the text "null" stores a JSON null. The two have to
    // stay apart because they can give different results elsewhere in the format.
    if (c.value)
      m[c.key] = parsed(c.value);
    else
      m.erase(c.key);
    const auto read = StoredMessage::fromJson(m);
    EXPECT_EQ(read.has_value(), c.reads) << c.what;
  }
  EXPECT_FALSE(StoredMessage::fromJson(parsed("[]")).has_value());

  // The forgiving members read as empty, and leave the rest of the message as it was.
  for (const char* images : {"", "null"}) {
    Json m = messageJson();
    if (*images)
      m["images"] = nullptr;
    else
      m.erase("images");
    // A string in place of the quote object makes this message damaged in two members at once, and
    // both must be forgiven together.
    m["quote"] = "Hello";
    auto read = StoredMessage::fromJson(m);
    ASSERT_TRUE(read.has_value());
    StoredMessage expected = userMessage();
    expected.images.clear();
    expected.quote.reset();
    EXPECT_EQ(*read, expected);
    // A missing or null list is not carried over: the next write puts an empty array in its place.
    EXPECT_EQ(reread(read->toJson())["images"], Json::array()) << "written back as []";
  }
}

// A stored quote that is too long is dropped whole, not shortened. The limit of 32000 units
// applies to each text by itself, so 32000 and 32000 together are kept while 10 and 32001 are not.
TEST(StoredMessage, AQuoteOverItsLimitIsDropped) {
  struct Case {
    qsizetype originalLength;
    std::optional<qsizetype> translationLength;
    bool kept;
  };
  const Case cases[] = {{32000, std::nullopt, true}, {32001, std::nullopt, false},
                        {10, 32000, true},           {10, 32001, false},
                        {32000, 32000, true},        {0, 0, true}};
  for (const Case& c : cases) {
    Json quote{{"segmentId", kSegmentText.toStdString()},
               {"original", repeated('o', c.originalLength).toStdString()}};
    if (c.translationLength)
      quote["translation"] = repeated('t', *c.translationLength).toStdString();
    Json m = messageJson();
    m["quote"] = quote;
    const auto read = StoredMessage::fromJson(m);
    ASSERT_TRUE(read.has_value()) << c.originalLength;
    EXPECT_EQ(read->quote.has_value(), c.kept)
        << c.originalLength << " / " << c.translationLength.value_or(-1);
    // Losing the quote must not cost the message its other members.
    EXPECT_EQ(read->text, userMessage().text);
  }
}

// There is no partial result: one message that cannot be read fails the conversation. A higher
// schema version is not a reason to refuse, but the version must be present and a number.
TEST(StoredConversation, ReadingIsStrict) {
  struct Case {
    const char* what;
    const char* key;
    const char* value;  // null: the key is removed
    bool reads;
  };
  const Case cases[] = {
      {"schemaVersion missing", "schemaVersion", nullptr, false},
      {"schemaVersion 2", "schemaVersion", "2", true},
      {"schemaVersion a text", "schemaVersion", R"("1")", false},
      {"messages missing", "messages", nullptr, false},
      {"messages null", "messages", "null", false},
      {"messages empty", "messages", "[]", true},
      {"a message with status sent", "messages",
       R"([{"id":"m","role":"user","text":"t","status":"sent","createdAt":1}])", false},
      {"a message that is not an object", "messages", "[1]", false},
      {"kind other", "kind", R"("other")", false},
      {"kind missing", "kind", nullptr, false},
      {"title missing", "title", nullptr, false},
      {"updatedAt a fraction", "updatedAt", "2.5", false},
      {"meetingRunId null", "meetingRunId", "null", true},
      {"meetingRunId a number", "meetingRunId", "3", false},
      {"model an object", "model", "{}", false},
  };
  const Json base = reread(conversation().toJson());
  for (const Case& c : cases) {
    Json v = base;
    if (c.value)
      v[c.key] = parsed(c.value);
    else
      v.erase(c.key);
    EXPECT_EQ(StoredConversation::fromJson(v).has_value(), c.reads) << c.what;
  }
  Json v2 = base;
  v2["schemaVersion"] = 2;
  // The version that was read is kept and not replaced by the current one.
  EXPECT_EQ(StoredConversation::fromJson(v2)->schemaVersion, 2);
  Json empty = base;
  empty["messages"] = Json::array();
  EXPECT_TRUE(StoredConversation::fromJson(empty)->messages.isEmpty());
  for (const char* notObject : {"[]", "null", "\"x\"", "1"})
    EXPECT_FALSE(StoredConversation::fromJson(parsed(notObject)).has_value()) << notObject;
}

// Every member of a summary is required and null is not accepted, in contrast to the optional
// members of a full conversation.
TEST(ConversationSummary, ReadingIsStrict) {
  const Json base = parsed(
      R"({"id":"c","title":"t","kind":"chat","createdAt":1,"updatedAt":2,"messageCount":3})");
  ASSERT_EQ(ConversationSummary::fromJson(base),
            (ConversationSummary{"c", "t", ConversationKind::chat, 1, 2, 3}));
  for (const char* key : {"id", "title", "kind", "createdAt", "updatedAt", "messageCount"}) {
    Json missing = base;
    missing.erase(key);
    EXPECT_FALSE(ConversationSummary::fromJson(missing).has_value()) << key;
    Json null = base;
    null[key] = nullptr;
    EXPECT_FALSE(ConversationSummary::fromJson(null).has_value()) << key;
  }
  Json fraction = base;
  // Written as 3.0 the count is a floating-point number to the parser, so it is refused even
  // though its value is whole.
  fraction["messageCount"] = 3.0;
  EXPECT_FALSE(ConversationSummary::fromJson(fraction).has_value());
  Json meeting = base;
  meeting["kind"] = "meeting";
  EXPECT_EQ(ConversationSummary::fromJson(meeting)->kind, ConversationKind::meeting);
  // Kind names are compared with their letter case.
  meeting["kind"] = "Meeting";
  EXPECT_FALSE(ConversationSummary::fromJson(meeting).has_value());
}

TEST(StoredQuote, FromAFocus) {
  // Named by zone to show that only the instant is stored: the offset from UTC must not be added
  // to the milliseconds.
  const QDateTime local =
      QDateTime::fromMSecsSinceEpoch(1'767'225'601'234, QTimeZone("Asia/Ho_Chi_Minh"));
  struct Case {
    const char* what;
    std::optional<QDateTime> time;
    std::optional<std::int64_t> expected;
  };
  // An invalid QDateTime has to give no time at all rather than a number that looks real. The
  // value of -8 shows that times before 1970 keep their sign and their milliseconds.
  const Case cases[] = {
      {"no time", std::nullopt, std::nullopt},
      {"an invalid date", QDateTime(), std::nullopt},
      {"the epoch", QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), 0},
      {"8 ms before 1970", QDateTime::fromMSecsSinceEpoch(-8, Qt::UTC), -8},
      {"a date in another zone is the same instant", local, 1'767'225'601'234},
  };
  for (const Case& c : cases) {
    const StoredQuote q(focusAt(c.time));
    EXPECT_EQ(q.time, c.expected) << c.what;
    EXPECT_EQ(q.segmentId, kSegmentText) << "upper-case canonical text";
    EXPECT_EQ(q.original, "Hello");
    EXPECT_EQ(q.translation, QStringLiteral("Xin chào"));
  }
  EXPECT_FALSE(StoredQuote(focusAt(std::nullopt, "o", std::nullopt)).translation.has_value());
}

// A quote made from a focus is shortened to the limit, unlike a stored one, which is dropped when
// it is too long.
TEST(StoredQuote, FromAFocusCutsTextsToTheLimitWithoutSplittingAPair) {
  struct Case {
    QString text;
    qsizetype expectedLength;
  };
  const QString pairAtTheEdge = repeated('a', 31999) + kEmoji + repeated('b', 8000);
  // The second text has 31999 letters, a pair and 8000 more letters; a cut at 32000 would split
  // the pair, so 31999 units remain. In the last row the pair ends exactly at 32000 and is kept.
  const Case cases[] = {{repeated('a', 40000), 32000},
                        {pairAtTheEdge, 31999},
                        {repeated('a', 32000), 32000},
                        {repeated('a', 31998) + kEmoji, 32000}};
  for (const Case& c : cases) {
    const StoredQuote q(focusAt(std::nullopt, c.text, c.text));
    EXPECT_EQ(q.original.size(), c.expectedLength);
    EXPECT_EQ(q.original, c.text.left(c.expectedLength));
    EXPECT_EQ(q.translation, q.original);
    // Ties the cut to the reading rule: a quote built here passes the limit check, so its length
    // will not get it dropped when it is read back.
    EXPECT_TRUE(q.isWithinLimits());
  }
}

// Reading a quote accepts any string as segment id; only focus() asks whether it is a UUID, and
// gives nothing when it is not.
TEST(StoredQuote, BackToAFocus) {
  auto readQuote = [](const char* json) { return *StoredQuote::fromJson(parsed(json)); };
  EXPECT_FALSE(readQuote(R"({"segmentId":"abc","original":"o"})").focus().has_value());
  // QUuid::fromString accepts the form with braces, so the text needs a check of its own before it
  // is parsed.
  EXPECT_FALSE(readQuote(R"({"segmentId":"{6f1c2b9e-0d4a-4c3b-9e7f-1a2b3c4d5e6f}","original":"o"})")
                   .focus()
                   .has_value())
      << "braces are not UUID text";
  // The last character is a "g", which is not a hex digit.
  EXPECT_FALSE(readQuote(R"({"segmentId":"6f1c2b9e-0d4a-4c3b-9e7f-1a2b3c4d5e6g","original":"o"})")
                   .focus()
                   .has_value());

  const auto lower = readQuote(R"({"segmentId":"6f1c2b9e-0d4a-4c3b-9e7f-1a2b3c4d5e6f","time":1500,
                    "original":"Hello","translation":"Xin chào"})")
                         .focus();
  ASSERT_TRUE(lower.has_value());
  EXPECT_EQ(*lower, focusAt(QDateTime::fromMSecsSinceEpoch(1500, Qt::UTC)));
  EXPECT_EQ(lower->time->toMSecsSinceEpoch(), 1500) << "1.5 s after 1970";

  const auto nil = readQuote(R"({"segmentId":"00000000-0000-0000-0000-000000000000",
                                 "time":-8,"original":""})")
                       .focus();
  // QUuid::fromString returns the nil UUID for bad text as well, so a null result cannot serve as
  // the sign of failure.
  ASSERT_TRUE(nil.has_value()) << "the nil UUID is a UUID";
  EXPECT_TRUE(nil->segmentID.isNull());
  EXPECT_EQ(nil->time->toMSecsSinceEpoch(), -8);
  EXPECT_FALSE(nil->translation.has_value());

  // The far ends of the stored range give a focus without crashing; its time, when kept, is the
  // same instant.
  for (std::int64_t ms :
       {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    Json q = parsed(R"({"segmentId":"6f1c2b9e-0d4a-4c3b-9e7f-1a2b3c4d5e6f","original":""})");
    q["time"] = ms;
    const auto far = StoredQuote::fromJson(q)->focus();
    ASSERT_TRUE(far.has_value());
    // Either outcome is accepted at these extremes: no time, or exactly the stored instant. A
    // clamped or wrapped time would fail.
    if (far->time) {
      EXPECT_EQ(far->time->toMSecsSinceEpoch(), ms);
    }
  }

  // A focus survives the trip through a stored message.
  const AssistantFocus focus = focusAt(QDateTime::fromMSecsSinceEpoch(1'767'225'601'234, Qt::UTC));
  StoredMessage m = userMessage();
  m.quote = StoredQuote(focus);
  // Equality holds because the focus has a UTC time in whole milliseconds and texts under the
  // limit, so nothing is cut or rounded on the way.
  EXPECT_EQ(StoredMessage::fromJson(reread(m.toJson()))->quote->focus(), focus);
}

}  // namespace
}  // namespace quor
