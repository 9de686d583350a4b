/*
 * Pins down what the JSON helpers promise: one-key case objects, key renaming, range-checked
 * numbers, typed member readers and a parser with a depth limit. Trees come from json::parse where
 * its limits or byte handling are under test, and from Json::parse or a Json constructor where a
 * test only needs a value. Failure is a result that tests false, and some tests also look at the
 * error's kind to tell a missing key from a wrong type. The tests share no state and can run in
 * any order.
 */
#include "core/json/json.h"

#include <gtest/gtest.h>

using namespace quor;

TEST(JsonCase, EncodesTheOneKeyForm) {
  EXPECT_EQ(json::dump(json::encodeCase("auto")), R"({"auto":{}})");
  EXPECT_EQ(json::dump(json::encodeCase("specific", "en")), R"({"specific":{"_0":"en"}})");
}

TEST(JsonCase, DecodesExactlyOneKnownKey) {
  // Braces after auto deduce a std::initializer_list, whose backing array lives as long as this
  // variable, so the calls below can share it.
  const auto known = {std::string_view("auto"), std::string_view("specific")};
  // Unknown keys are ignored rather than refused: of the two keys here only "auto" is known, so
  // the count is one.
  auto ok = json::decodeCase(Json::parse(R"({"auto":{},"other":1})"), known);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->name, "auto");

  // These hold zero, two and zero known keys. The last has exactly one key, but an unknown one, so
  // it fails with the same error as the empty object.
  for (const char* text : {"{}", R"({"auto":{},"specific":{"_0":"de"}})", R"({"other":{}})"}) {
    auto bad = json::decodeCase(Json::parse(text), known);
    ASSERT_FALSE(bad) << text;
    EXPECT_EQ(bad.error().description, kInvalidCaseKeyCount) << text;
    EXPECT_EQ(bad.error().kind, DecodeError::Kind::typeMismatch);
  }
  // One known key is not enough: its payload must be an object too, and the number 1 is refused.
  EXPECT_FALSE(json::decodeCase(Json::parse(R"({"auto":1})"), known));
  EXPECT_FALSE(json::decodeCase(Json::parse("[]"), known));
}

TEST(JsonKeys, ConvertBetweenCamelAndSnakeCase) {
  // A run of capitals is one word whose last capital opens the next, so myURLValue splits as my,
  // URL, Value. A digit ends a word before a capital, and a leading underscore is neither dropped
  // nor doubled.
  const std::pair<const char*, const char*> rows[] = {
      {"wsTicket", "ws_ticket"},     {"sessionId", "session_id"}, {"myURLValue", "my_url_value"},
      {"item2Value", "item2_value"}, {"plain", "plain"},          {"_privateKey", "_private_key"},
  };
  for (auto [camel, snake] : rows) EXPECT_EQ(json::toSnakeCase(camel), snake) << camel;
  EXPECT_EQ(json::toCamelCase("ws_ticket"), "wsTicket");
  // The way back loses acronyms: myURLValue becomes my_url_value, which returns as myUrlValue.
  EXPECT_EQ(json::toCamelCase("my_url_value"), "myUrlValue");
  // Only inner underscores join words; those at either end are kept, so a key made of nothing else
  // comes back unchanged.
  EXPECT_EQ(json::toCamelCase("__leading_and_trailing__"), "__leadingAndTrailing__");
  EXPECT_EQ(json::toCamelCase("alreadyCamel"), "alreadyCamel");
  EXPECT_EQ(json::toCamelCase("___"), "___");

  // Renaming reaches objects inside arrays and inside other objects. The round trip below gives
  // the same tree only because no key here has a run of capitals.
  const Json tree = Json::parse(R"({"outerKey":[{"innerKey":1}],"mapOfThings":{"someKey":true}})");
  EXPECT_EQ(json::withSnakeCaseKeys(tree),
            Json::parse(R"({"outer_key":[{"inner_key":1}],"map_of_things":{"some_key":true}})"));
  EXPECT_EQ(json::withCamelCaseKeys(json::withSnakeCaseKeys(tree)), tree);
}

TEST(JsonNumbers, AreRangeCheckedNotNarrowed) {
  EXPECT_EQ(json::numberAs<int>(Json(42)), 42);
  // A double with no fraction counts as an integer; 3.5 is refused instead of being cut to 3.
  EXPECT_EQ(json::numberAs<int>(Json(3.0)), 3);
  EXPECT_FALSE(json::numberAs<int>(Json(3.5)));
  EXPECT_FALSE(json::numberAs<int>(Json(1e300)));
  // One above the largest 32-bit int, 2147483647.
  EXPECT_FALSE(json::numberAs<int>(Json(2147483648LL)));
  EXPECT_FALSE(json::numberAs<std::uint16_t>(Json(-1)));
  // The largest int64 is about 9.223e18, so 9.3e18 is out of range while -9.2e18 on the next line
  // still fits.
  EXPECT_FALSE(json::numberAs<std::int64_t>(Json(9.3e18)));
  EXPECT_EQ(json::numberAs<std::int64_t>(Json(-9.2e18)), static_cast<std::int64_t>(-9.2e18));
  // This double is exactly 2^64, one above the largest uint64. That maximum itself rounds up to
  // 2^64 as a double, so a "not greater than the maximum" comparison made in doubles would let it
  // through.
  EXPECT_FALSE(json::numberAs<std::uint64_t>(Json(1.8446744073709552e19)));
  EXPECT_FALSE(json::numberAs<int>(Json(true)));
  EXPECT_FALSE(json::numberAs<float>(Json(1e300)));
  EXPECT_EQ(json::numberAs<double>(Json(1e300)), 1e300);
  EXPECT_FALSE(json::numberAs<double>(Json("1")));
}

TEST(JsonNumbers, ADoubleAtTheLowest64BitValueMayBeARoundedNumberBelowIt) {
  // -2^63 - 1 parses as the double -2^63; for 64-bit integers that bound is open.
  const auto below = json::parse(R"({"start_ms":-9223372036854775809})");
  ASSERT_TRUE(below);
  EXPECT_FALSE(json::numberAs<std::int64_t>((*below)["start_ms"]));
  // The member reader applies the same bound, so the rounded value surfaces as an error and not as
  // a plausible start time.
  EXPECT_FALSE(json::requireNumber<std::int64_t>(*below, "start_ms"));
  // Written as an integer it is exact.
  EXPECT_EQ(json::numberAs<std::int64_t>(*json::parse("-9223372036854775808")),
            std::numeric_limits<std::int64_t>::min());
  // Narrower integers are exact in a double, so their lowest value stays in range.
  EXPECT_EQ(json::numberAs<int>(Json(-2147483648.0)), std::numeric_limits<int>::min());
  // A double holds -2147483649 exactly, so it is known to be one below the range and is refused.
  EXPECT_FALSE(json::numberAs<int>(Json(-2147483649.0)));
}

TEST(JsonReaders, TellMissingFromWrongType) {
  // "w" is 1 and "b" is true, to show that numbers and booleans are not converted into each other.
  const Json obj = Json::parse(R"({"s":"x","n":null,"i":7,"b":true,"w":1})");
  EXPECT_EQ(*json::requireString(obj, "s"), "x");
  EXPECT_EQ(json::requireString(obj, "zz").error().kind, DecodeError::Kind::keyNotFound);
  EXPECT_EQ(json::requireString(obj, "i").error().kind, DecodeError::Kind::typeMismatch);
  // Two layers: the star opens the result, and the optional inside is empty because a null member
  // counts as absent. A wrong type, as on the next line, fails the outer layer.
  EXPECT_EQ(*json::optionalString(obj, "n"), std::nullopt);
  EXPECT_FALSE(json::optionalString(obj, "i"));
  EXPECT_EQ(*json::requireNumber<int>(obj, "i"), 7);
  EXPECT_FALSE(json::requireBool(obj, "w"));
  // The OrNone readers have no error layer, so a wrong type reads the same as an absent member.
  EXPECT_EQ(json::stringOrNone(obj, "i"), std::nullopt);
  EXPECT_EQ(json::numberOrNone<int>(obj, "b"), std::nullopt);
}

TEST(JsonParse, RefusesNestingDeeperThanTheLimit) {
  // The object is one level and the arrays are the other depth - 1, so nested(3) is {"a":[[]]}.
  const auto nested = [](int depth) {
    return "{\"a\":" + QByteArray(depth - 1, '[') + QByteArray(depth - 1, ']') + "}";
  };
  EXPECT_TRUE(json::parse(nested(json::kMaxDepth)));
  EXPECT_FALSE(json::parse(nested(json::kMaxDepth + 1)));
  // A body far inside the size caps of the backend's answers; walking it would overflow the
  // stack.
  EXPECT_FALSE(json::parse(nested(32'765)));
  // Brackets inside strings, escaped quotes included, are text.
  const QByteArray inString = "[\"\\\"" + QByteArray(1000, '[') + "\"]";
  ASSERT_TRUE(json::parse(inString));
  // The escaped quote counts as one character, plus 1000 brackets.
  EXPECT_EQ(json::parse(inString)->at(0).get<std::string>().size(), 1001u);
}

TEST(JsonStrings, KeepALeadingByteOrderMark) {
  // The same character twice, once as raw UTF-8 bytes and once as a JSON escape. A hex escape in
  // C++ runs on over every hex digit, so "Name" can follow \xbf only because N is not one.
  const auto doc = json::parse("{\"name\":\"\xef\xbb\xbfName\",\"escaped\":\"\\ufeffx\"}");
  ASSERT_TRUE(doc);
  const QString bom(QChar(0xFEFF));
  EXPECT_EQ(json::toQString((*doc)["name"]), bom + "Name");
  EXPECT_EQ(json::requireString(*doc, "escaped"), bom + "x");
  // Saved and read again, a name stays the same.
  const Json saved{{"name", json::string(bom + "Name")}};
  EXPECT_EQ(json::toQString((*json::parse(json::dump(saved)))["name"]), bom + "Name");
}

TEST(JsonReaders, RefuseEveryWrongTypeWithoutThrowing) {
  // Only the object has a member "k", and that is an array, so it tests a wrong member type. The
  // other values test member lookup on something that is not an object, or, for the array, has no
  // keys.
  const Json values[] = {Json(),
                         Json(1),
                         Json(-1.5),
                         Json(true),
                         Json("x"),
                         Json::array({1}),
                         Json::object({{"k", Json::array()}}),
                         Json(18446744073709551615u)};
  for (const Json& v : values) {
    SCOPED_TRACE(v.dump());
    EXPECT_NO_THROW({
      (void)json::toQString(v);
      (void)json::member(v, "k");
      (void)json::requireString(v, "k");
      (void)json::optionalString(v, "k");
      (void)json::requireBool(v, "k");
      (void)json::optionalBool(v, "k");
      (void)json::requireNumber<int>(v, "k");
      (void)json::optionalNumber<double>(v, "k");
      (void)json::stringOrNone(v, "k");
      (void)json::boolOrNone(v, "k");
      (void)json::numberOrNone<std::int64_t>(v, "k");
      (void)json::numberAs<std::uint8_t>(v);
      (void)json::numberAs<float>(v);
      (void)json::decodeCase(v, {"k"});
    });
    // Without an error to return, toQString answers a non-string with an empty string.
    if (!v.is_string()) {
      EXPECT_TRUE(json::toQString(v).isEmpty());
    }
  }
}

TEST(JsonParse, RefusesMalformedTextWithoutThrowing) {
  EXPECT_FALSE(json::parse("{\"a\":"));
  // Empty text is an error, not a null document.
  EXPECT_FALSE(json::parse(""));
  EXPECT_TRUE(json::parse(" {\"a\":1}\r\n"));
  auto huge = json::parse(R"({"savedAt":1e400})");
  // 1e400 is beyond the largest double, about 1.8e308. Either refusal will do, by the parser or by
  // numberAs; what must not come out is an infinite number.
  if (huge) {
    EXPECT_FALSE(json::numberAs<double>((*huge)["savedAt"]));
  }
}
