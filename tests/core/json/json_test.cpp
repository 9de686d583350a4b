#include "core/json/json.h"

#include <gtest/gtest.h>

using namespace quor;

TEST(JsonCase, EncodesTheOneKeyForm) {
  EXPECT_EQ(json::dump(json::encodeCase("auto")), R"({"auto":{}})");
  EXPECT_EQ(json::dump(json::encodeCase("specific", "en")), R"({"specific":{"_0":"en"}})");
}

TEST(JsonCase, DecodesExactlyOneKnownKey) {
  const auto known = {std::string_view("auto"), std::string_view("specific")};
  auto ok = json::decodeCase(Json::parse(R"({"auto":{},"other":1})"), known);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->name, "auto");

  for (const char* text : {"{}", R"({"auto":{},"specific":{"_0":"de"}})", R"({"other":{}})"}) {
    auto bad = json::decodeCase(Json::parse(text), known);
    ASSERT_FALSE(bad) << text;
    EXPECT_EQ(bad.error().description, kInvalidCaseKeyCount) << text;
    EXPECT_EQ(bad.error().kind, DecodeError::Kind::typeMismatch);
  }
  EXPECT_FALSE(json::decodeCase(Json::parse(R"({"auto":1})"), known));
  EXPECT_FALSE(json::decodeCase(Json::parse("[]"), known));
}

TEST(JsonKeys, ConvertBetweenCamelAndSnakeCase) {
  const std::pair<const char*, const char*> rows[] = {
      {"wsTicket", "ws_ticket"},     {"sessionId", "session_id"},
      {"myURLValue", "my_url_value"}, {"item2Value", "item2_value"},
      {"plain", "plain"},           {"_privateKey", "_private_key"},
  };
  for (auto [camel, snake] : rows) EXPECT_EQ(json::toSnakeCase(camel), snake) << camel;
  EXPECT_EQ(json::toCamelCase("ws_ticket"), "wsTicket");
  EXPECT_EQ(json::toCamelCase("my_url_value"), "myUrlValue");
  EXPECT_EQ(json::toCamelCase("__leading_and_trailing__"), "__leadingAndTrailing__");
  EXPECT_EQ(json::toCamelCase("alreadyCamel"), "alreadyCamel");
  EXPECT_EQ(json::toCamelCase("___"), "___");

  const Json tree = Json::parse(R"({"outerKey":[{"innerKey":1}],"mapOfThings":{"someKey":true}})");
  EXPECT_EQ(json::withSnakeCaseKeys(tree),
            Json::parse(R"({"outer_key":[{"inner_key":1}],"map_of_things":{"some_key":true}})"));
  EXPECT_EQ(json::withCamelCaseKeys(json::withSnakeCaseKeys(tree)), tree);
}

TEST(JsonNumbers, AreRangeCheckedNotNarrowed) {
  EXPECT_EQ(json::numberAs<int>(Json(42)), 42);
  EXPECT_EQ(json::numberAs<int>(Json(3.0)), 3);
  EXPECT_FALSE(json::numberAs<int>(Json(3.5)));
  EXPECT_FALSE(json::numberAs<int>(Json(1e300)));
  EXPECT_FALSE(json::numberAs<int>(Json(2147483648LL)));
  EXPECT_FALSE(json::numberAs<std::uint16_t>(Json(-1)));
  EXPECT_FALSE(json::numberAs<std::int64_t>(Json(9.3e18)));
  EXPECT_EQ(json::numberAs<std::int64_t>(Json(-9.2e18)), static_cast<std::int64_t>(-9.2e18));
  EXPECT_FALSE(json::numberAs<std::uint64_t>(Json(1.8446744073709552e19)));
  EXPECT_FALSE(json::numberAs<int>(Json(true)));
  EXPECT_FALSE(json::numberAs<float>(Json(1e300)));
  EXPECT_EQ(json::numberAs<double>(Json(1e300)), 1e300);
  EXPECT_FALSE(json::numberAs<double>(Json("1")));
}

TEST(JsonReaders, TellMissingFromWrongType) {
  const Json obj = Json::parse(R"({"s":"x","n":null,"i":7,"b":true,"w":1})");
  EXPECT_EQ(*json::requireString(obj, "s"), "x");
  EXPECT_EQ(json::requireString(obj, "zz").error().kind, DecodeError::Kind::keyNotFound);
  EXPECT_EQ(json::requireString(obj, "i").error().kind, DecodeError::Kind::typeMismatch);
  EXPECT_EQ(*json::optionalString(obj, "n"), std::nullopt);
  EXPECT_FALSE(json::optionalString(obj, "i"));
  EXPECT_EQ(*json::requireNumber<int>(obj, "i"), 7);
  EXPECT_FALSE(json::requireBool(obj, "w"));
  EXPECT_EQ(json::stringOrNone(obj, "i"), std::nullopt);
  EXPECT_EQ(json::numberOrNone<int>(obj, "b"), std::nullopt);
}

TEST(JsonParse, RefusesMalformedTextWithoutThrowing) {
  EXPECT_FALSE(json::parse("{\"a\":"));
  EXPECT_FALSE(json::parse(""));
  EXPECT_TRUE(json::parse(" {\"a\":1}\r\n"));
  auto huge = json::parse(R"({"savedAt":1e400})");
  if (huge) {
    EXPECT_FALSE(json::numberAs<double>((*huge)["savedAt"]));
  }
}
