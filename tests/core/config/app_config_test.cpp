/*
 * Checks how AppConfig is decoded, written back and queried. One sample document feeds the
 * decoding tests: they compare it with expected values, send it through both JSON forms, or change
 * one member and see whether it is still accepted. The wire form uses snake_case names and the
 * cache form camelCase, and each has its own pair of functions. The remaining tests start from
 * AppConfig::defaults() and set just the fields that the update rules read.
 */
#include "core/config/app_config.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

// Dereferences the result unchecked, so the text must be valid JSON.
Json parse(const char* text) { return *json::parse(QByteArray(text)); }

// The kill switch and realtime values differ from the defaults, so a member that silently fell
// back to its default would be noticed. "extra" is unknown and must be ignored, while "mac_os"
// shows what happens to a dictionary key with an underscore.
constexpr char kWire[] = R"({
  "min_version": {"macos": "1.2.0", "mac_os": "9"},
  "update_url": {"macos": "https://example.test/download"},
  "kill_switch": {"enabled": true, "message": "Down for maintenance"},
  "realtime": {
    "model": "stt-rt-v7",
    "enable_endpoint_detection": false,
    "max_endpoint_delay_ms": 1200,
    "endpoint_sensitivity": 0.5,
    "endpoint_latency_adjustment_level": 2
  },
  "languages": ["en", "pt-BR"],
  "extra": 1
})";

TEST(AppConfig, DecodesTheWireForm) {
  const auto config = AppConfig::fromWireJson(parse(kWire));
  ASSERT_TRUE(config) << config.error().description;
  // Dictionary keys are converted like member names.
  EXPECT_EQ(config->minVersion, (std::map<QString, QString>{{"macos", "1.2.0"}, {"macOs", "9"}}));
  EXPECT_EQ(config->updateURL.at("macos"), QUrl("https://example.test/download"));
  EXPECT_EQ(config->killSwitch, (AppConfig::KillSwitch{true, QString("Down for maintenance")}));
  // Order: model, endpoint detection, delay in ms, sensitivity, latency level.
  EXPECT_EQ(config->realtime, (RealtimeConfig{"stt-rt-v7", false, 1200, 0.5, 2}));
  // Codes are kept as sent, not normalised.
  EXPECT_EQ(config->languages,
            (QList<LanguageCode>{LanguageCode::fromRaw("en"), LanguageCode::fromRaw("pt-BR")}));
}

TEST(AppConfig, RoundTripsBothForms) {
  const auto config = AppConfig::fromWireJson(parse(kWire));
  ASSERT_TRUE(config);
  // Each form is read back by its own decoder, as the member names differ between them.
  EXPECT_EQ(AppConfig::fromJson(config->toJson()), *config);
  EXPECT_EQ(AppConfig::fromWireJson(config->toWireJson()), *config);
  const Json cache = config->toJson();
  // The JSON name is updateUrl although the C++ member is updateURL.
  EXPECT_TRUE(cache.contains("updateUrl"));
  EXPECT_TRUE(cache.contains("killSwitch"));
  EXPECT_TRUE(cache["realtime"].contains("maxEndpointDelayMs"));
  const Json wire = config->toWireJson();
  EXPECT_TRUE(wire.contains("min_version"));
  // The key became macOs on decoding, so writing the wire form has to turn it back.
  EXPECT_TRUE(wire["min_version"].contains("mac_os"));
  EXPECT_TRUE(wire["realtime"].contains("endpoint_latency_adjustment_level"));

  AppConfig noMessage = *config;
  noMessage.killSwitch.message.reset();
  // An unset message is left out and not written as null, though the decoder accepts both.
  EXPECT_FALSE(noMessage.toJson()["killSwitch"].contains("message"));
  EXPECT_EQ(AppConfig::fromJson(AppConfig::defaults().toJson()), AppConfig::defaults());
}

TEST(AppConfig, StrictDecoding) {
  struct Case {
    const char* name;
    // Edits a valid document in place, so a refusal can be put down to this one change.
    std::function<void(Json&)> change;
    bool accepted;
  };
  // Optional covers just the message: null and missing both pass. Numbers are judged by value, so
  // a delay of 800.0 counts as the integer 800 while 1.5 and 1e30 are refused. An integer passes
  // for the sensitivity, but a bool is not taken as a number.
  const Case cases[] = {
      {"unknown members ignored", [](Json& j) { j["kill_switch"]["x"] = 1; }, true},
      {"message null", [](Json& j) { j["kill_switch"]["message"] = nullptr; }, true},
      {"message missing", [](Json& j) { j["kill_switch"].erase("message"); }, true},
      {"languages missing", [](Json& j) { j.erase("languages"); }, false},
      {"languages not strings", [](Json& j) { j["languages"] = Json::array({1}); }, false},
      {"enabled missing", [](Json& j) { j["kill_switch"].erase("enabled"); }, false},
      {"enabled not bool", [](Json& j) { j["kill_switch"]["enabled"] = 1; }, false},
      {"message not string", [](Json& j) { j["kill_switch"]["message"] = 3; }, false},
      {"min version not string", [](Json& j) { j["min_version"]["macos"] = 1; }, false},
      {"min versions null", [](Json& j) { j["min_version"] = nullptr; }, false},
      {"update link not a URL", [](Json& j) { j["update_url"]["macos"] = "http://exa mple"; },
       false},
      {"update link empty", [](Json& j) { j["update_url"]["macos"] = ""; }, false},
      // Parses, so the document stands; only secureUpdateURL refuses to offer it.
      {"update link relative", [](Json& j) { j["update_url"]["macos"] = "/download"; }, true},
      {"realtime member missing", [](Json& j) { j["realtime"].erase("model"); }, false},
      {"delay fractional", [](Json& j) { j["realtime"]["max_endpoint_delay_ms"] = 1.5; }, false},
      {"delay integral float", [](Json& j) { j["realtime"]["max_endpoint_delay_ms"] = 800.0; },
       true},
      {"sensitivity integer", [](Json& j) { j["realtime"]["endpoint_sensitivity"] = 1; }, true},
      {"sensitivity bool", [](Json& j) { j["realtime"]["endpoint_sensitivity"] = true; }, false},
      {"delay beyond 64 bits", [](Json& j) { j["realtime"]["max_endpoint_delay_ms"] = 1e30; },
       false},
  };
  for (const auto& c : cases) {
    // Parsed afresh for each case, so changes don't add up.
    Json j = parse(kWire);
    c.change(j);
    EXPECT_EQ(AppConfig::fromWireJson(j).has_value(), c.accepted) << c.name;
  }
  // The root must be an object, and an empty object fails for want of its required members.
  EXPECT_FALSE(AppConfig::fromWireJson(Json::array()));
  EXPECT_FALSE(AppConfig::fromWireJson(parse("{}")));
}

TEST(AppConfig, Defaults) {
  const AppConfig& d = AppConfig::defaults();
  // Compares addresses: defaults() returns a reference to one lasting object, so callers may keep
  // it.
  EXPECT_EQ(&d, &AppConfig::defaults());
  EXPECT_FALSE(d.killSwitch.enabled);
  EXPECT_EQ(d.killSwitch.message, std::nullopt);
  EXPECT_TRUE(d.minVersion.empty());
  EXPECT_TRUE(d.updateURL.empty());
  EXPECT_EQ(d.languages, LanguageCatalog::soniox());
  EXPECT_EQ(d.realtime, (RealtimeConfig{"stt-rt-v6", true, 800, 0.0, 0}));
  // Without a minimum for the platform, even a very old version is let through.
  EXPECT_FALSE(d.requiresUpdate("macos", "0.0.1"));
}

TEST(AppConfig, RequiresUpdate) {
  struct Case {
    const char* minimum;
    const char* current;
    bool expected;
  };
  // Parts are compared as numbers, so 1.9 is below 1.10 since 9 < 10, and missing parts count as
  // 0, so 2.1.0 equals 2.1. "2.beta" reads as 2.0 and is below 2.1. The 20-digit version reads as
  // 0 and is below 1. A minimum with no number in it, such as "" or ".", asks for nothing.
  const Case cases[] = {
      {"2.1", "2.0.9", true},
      {"2.1", "2.1.0", false},
      {"2.1", "2.1.1", false},
      {"1.10", "1.9", true},
      {"3..0", "3", false},
      {"3..0", "2.9", true},
      {"", "0.1", false},
      {".", "0.1", false},
      {"2.1", "2.1-beta", false},  // a pre-release of 2.1 is not below 2.1
      {"2.1", "2.2-beta", false},
      {"2.2", "2.1-beta", true},
      {"2.1", "2.beta", true},  // no number: counts as 0
      {"1.0", "+1.0", false},
      {"0", "-1", true},
      {"1", "99999999999999999999", true},  // beyond 64 bits counts as 0
      {"1.2.3", "1.2.3", false},
      {"10", "9.99", true},
  };
  for (const auto& c : cases) {
    AppConfig config = AppConfig::defaults();
    config.minVersion["macos"] = c.minimum;
    EXPECT_EQ(config.requiresUpdate("macos", c.current), c.expected)
        << "min " << c.minimum << " current " << c.current;
    // The minimum was set for macos alone and must not affect another platform.
    EXPECT_FALSE(config.requiresUpdate("windows", c.current));
  }
}

// updateURL may hold any link that parsed. secureUpdateURL() is the gate before one is offered: it
// passes https and answers nullopt for http, file, a relative link and an unknown platform.
TEST(AppConfig, OnlySecureUpdateLinksAreOffered) {
  AppConfig config = AppConfig::defaults();
  config.updateURL["macos"] = QUrl("https://example.test/get");
  config.updateURL["other"] = QUrl("http://example.test/get");
  config.updateURL["file"] = QUrl("file:///tmp/x");
  config.updateURL["relative"] = QUrl("/download");
  EXPECT_EQ(config.secureUpdateURL("macos"), QUrl("https://example.test/get"));
  EXPECT_EQ(config.secureUpdateURL("other"), std::nullopt);
  EXPECT_EQ(config.secureUpdateURL("file"), std::nullopt);
  EXPECT_EQ(config.secureUpdateURL("relative"), std::nullopt);
  EXPECT_EQ(config.secureUpdateURL("missing"), std::nullopt);
}

}  // namespace
}  // namespace quor
