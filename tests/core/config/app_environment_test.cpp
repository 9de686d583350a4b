/*
 * Checks how AppEnvironment is built from a dictionary of build values, and which values are
 * refused. Most tests take validInfo(), change or remove one key and read the result, so the
 * outcome depends on that key alone. Bad required keys and service addresses reject the whole
 * environment, while bad optional values just leave their own field empty or at a default. The
 * last tests go through JSON and through the resource built into this binary, where value types
 * matter because only strings are accepted.
 */
#include "core/config/app_environment.h"

#include <gtest/gtest.h>

#include <QVariantList>

namespace quor {
namespace {

// Holds the required keys, a complete reverb group and the two version keys. The privacy, share
// and assistant keys are left out, so tests that need them add them.
QVariantMap validInfo() {
  return {
      {"QUOR_ENV", QString("production")},
      {"QUOR_API_BASE_URL", QString("https://api.example.test")},
      {"QUOR_PROXY_WS_URL", QString("wss://proxy.example.test/ws")},
      {"QUOR_FIREBASE_PLIST", QString("GoogleService-Info")},
      {"QUOR_REVERB_HOST", QString("reverb.example.test")},
      {"QUOR_REVERB_PORT", QString("443")},
      {"QUOR_REVERB_KEY", QString("key123")},
      {"CFBundleShortVersionString", QString("1.2.3")},
      {"CFBundleVersion", QString("77")},
  };
}

// Fixes the platform and passes no changelog, for tests where neither matters.
std::optional<AppEnvironment> read(const QVariantMap& info) {
  return AppEnvironment::fromInfoDictionary(info, "macos", std::nullopt);
}

TEST(AppEnvironment, ReadsAValidDictionary) {
  const QByteArray changelog = "[]";
  const auto env = AppEnvironment::fromInfoDictionary(validInfo(), "macos", changelog);
  ASSERT_TRUE(env);
  EXPECT_EQ(env->name, "production");
  EXPECT_EQ(env->apiBaseURL, QUrl("https://api.example.test"));
  EXPECT_EQ(env->proxyWebSocketURL, QUrl("wss://proxy.example.test/ws"));
  EXPECT_EQ(env->firebasePlistName, "GoogleService-Info");
  EXPECT_EQ(env->platform, "macos");
  EXPECT_EQ(env->appVersion, "1.2.3");
  EXPECT_EQ(env->buildNumber, "77");
  EXPECT_EQ(env->privacyPolicyURL, std::nullopt);
  // The port arrives as text and is stored as a number.
  EXPECT_EQ(env->reverb, (ReverbSettings{"reverb.example.test", 443, "key123"}));
  // The changelog bytes are handed through as given, not parsed into another form.
  EXPECT_EQ(env->changelogData, changelog);
}

TEST(AppEnvironment, DefaultsForOptionalKeys) {
  QVariantMap info = validInfo();
  info.remove("CFBundleShortVersionString");
  info["CFBundleVersion"] = 77;  // not a string: absent
  // An empty name is accepted because the key is there and holds a string. Without the key the
  // environment would be refused.
  info["QUOR_ENV"] = QString();
  const auto env = read(info);
  ASSERT_TRUE(env);
  EXPECT_EQ(env->name, "");
  EXPECT_EQ(env->appVersion, "0.0.0");
  // The integer 77 is treated like a missing key, so the build number falls back to "0" and not to
  // "77".
  EXPECT_EQ(env->buildNumber, "0");
  EXPECT_EQ(env->changelogData, std::nullopt);
}

TEST(AppEnvironment, RequiredKeysAndServiceAddresses) {
  struct Case {
    const char* key;
    // The two uses differ: an invalid QVariant tests a missing key, a valid one of the wrong type
    // tests a key that can't be used.
    QVariant value;  // invalid QVariant: key removed
    bool accepted;
  };
  const Case cases[] = {
      {"QUOR_ENV", QVariant(), false},
      {"QUOR_ENV", QVariant(1), false},
      {"QUOR_FIREBASE_PLIST", QVariant(), false},
      {"QUOR_FIREBASE_PLIST", QVariant(true), false},
      {"QUOR_API_BASE_URL", QVariant(), false},
      {"QUOR_API_BASE_URL", QString(" https://api.example.test "), false},  // never trimmed
      {"QUOR_API_BASE_URL", QString(""), false},
      {"QUOR_API_BASE_URL", QString("not a url"), false},
      // Tokens travel over these: plain schemes only on loopback.
      {"QUOR_API_BASE_URL", QString("http://api.example.test"), false},
      {"QUOR_API_BASE_URL", QString("wss://api.example.test"), false},
      {"QUOR_API_BASE_URL", QString("http://127.0.0.1:8080"), true},
      {"QUOR_API_BASE_URL", QString("http://localhost:8080/api"), true},
      {"QUOR_API_BASE_URL", QString("http://[::1]:8080"), true},
      {"QUOR_API_BASE_URL", QString("http://localhost.example.test"), false},
      {"QUOR_PROXY_WS_URL", QString("ws://proxy.example.test"), false},
      {"QUOR_PROXY_WS_URL", QString("https://proxy.example.test"), false},
      {"QUOR_PROXY_WS_URL", QString("ws://127.0.0.1:9000/ws"), true},
      {"QUOR_PROXY_WS_URL", QString("WSS://proxy.example.test"), true},
  };
  for (const auto& c : cases) {
    QVariantMap info = validInfo();
    if (c.value.isValid()) {
      info[c.key] = c.value;
    } else {
      info.remove(c.key);
    }
    EXPECT_EQ(read(info).has_value(), c.accepted)
        << c.key << " = " << c.value.toString().toStdString();
  }
  // An empty dictionary lacks every required key.
  EXPECT_FALSE(read({}));
}

TEST(AppEnvironment, StartUpRuleGivesTheRefusalMessage) {
  // Applies the same rules as fromInfoDictionary() but returns an error text in place of nullopt,
  // so the caller has something to show.
  const auto refused = AppEnvironment::forStartUp({}, "macos", std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Info.plist is missing the QUOR_* keys this build needs");
  EXPECT_TRUE(AppEnvironment::forStartUp(validInfo(), "macos", std::nullopt));
}

TEST(AppEnvironment, SecureLinkRule) {
  struct Case {
    std::optional<QString> text;
    std::optional<QUrl> expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {QString(" \thttps://x.example/p\n"), QUrl("https://x.example/p")},
      {QString("https://x.example/p\u2028"), QUrl("https://x.example/p")},
      {QString("http://x.example/p"), std::nullopt},
      {QString("HTTPS://x.example"), std::nullopt},
      {QString("https:///path"), std::nullopt},
      {QString("https:"), std::nullopt},
      {QString(""), std::nullopt},
      {QString("x.example/p"), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppEnvironment::privacyPolicyURLFrom(c.text), c.expected)
        << c.text.value_or("<none>").toStdString();
    // Both links follow one rule, so the same table serves for both.
    EXPECT_EQ(AppEnvironment::shareJoinBaseURLFrom(c.text), c.expected);
  }
  QVariantMap info = validInfo();
  info["QUOR_PRIVACY_POLICY_URL"] = QUrl("https://x.example");  // not a string
  info["QUOR_SHARE_JOIN_BASE_URL"] = QString(" https://join.example/s ");
  const auto env = read(info);
  ASSERT_TRUE(env);
  // A QUrl value is not converted to text, so even a valid https link counts as absent, and the
  // environment still loads.
  EXPECT_EQ(env->privacyPolicyURL, std::nullopt);
  EXPECT_EQ(env->shareJoinBaseURL, QUrl("https://join.example/s"));
}

TEST(AppEnvironment, ReverbSettingsAllOrNothing) {
  struct Case {
    const char* key;
    QVariant value;
    std::optional<ReverbSettings> expected;
  };
  const ReverbSettings base{"reverb.example.test", 443, "key123"};
  // Copies base and applies one change, so the expected value shows just the field under test.
  const auto with = [&](auto change) {
    ReverbSettings r = base;
    change(r);
    return std::optional<ReverbSettings>(r);
  };
  const Case cases[] = {
      {"QUOR_REVERB_PORT", QString(" 443 "), base},
      {"QUOR_REVERB_PORT", QString("+443"), base},
      {"QUOR_REVERB_PORT", QString("65535"), with([](auto& r) { r.port = 65535; })},
      {"QUOR_REVERB_PORT", QString("1"), with([](auto& r) { r.port = 1; })},
      {"QUOR_REVERB_PORT", QString("0"), std::nullopt},
      {"QUOR_REVERB_PORT", QString("-1"), std::nullopt},
      {"QUOR_REVERB_PORT", QString("65536"), std::nullopt},
      {"QUOR_REVERB_PORT", QString("443a"), std::nullopt},
      {"QUOR_REVERB_PORT", QString("+"), std::nullopt},
      {"QUOR_REVERB_PORT", QString("99999999999999999999"), std::nullopt},
      {"QUOR_REVERB_PORT", QString("\u0664\u0664\u0663"), std::nullopt},  // Arabic-Indic digits
      {"QUOR_REVERB_PORT", QVariant(443), std::nullopt},
      {"QUOR_REVERB_HOST", QString("  ws-1.example.test\n"),
       with([](auto& r) { r.host = "ws-1.example.test"; })},
      {"QUOR_REVERB_HOST", QString("\u00fcber.example"),
       with([](auto& r) { r.host = "\u00fcber.example"; })},
      {"QUOR_REVERB_HOST", QString("a_b"), std::nullopt},
      {"QUOR_REVERB_HOST", QString("a b"), std::nullopt},
      {"QUOR_REVERB_HOST", QString("host:443"), std::nullopt},
      {"QUOR_REVERB_HOST", QString("host/x"), std::nullopt},
      {"QUOR_REVERB_HOST", QString("  "), std::nullopt},
      {"QUOR_REVERB_KEY", QString(" abcXYZ09 "), with([](auto& r) { r.key = "abcXYZ09"; })},
      {"QUOR_REVERB_KEY", QString("ab-c"), std::nullopt},
      {"QUOR_REVERB_KEY", QString("ab_c"), std::nullopt},
      {"QUOR_REVERB_KEY", QString("\u00e9t\u00e9"), std::nullopt},
      {"QUOR_REVERB_KEY", QVariant(), std::nullopt},
      {"QUOR_REVERB_HOST", QVariant(), std::nullopt},
  };
  for (const auto& c : cases) {
    QVariantMap info = validInfo();
    if (c.value.isValid()) {
      info[c.key] = c.value;
    } else {
      info.remove(c.key);
    }
    // Checked on its own first, then through the environment below, which must carry the same
    // result.
    EXPECT_EQ(AppEnvironment::reverbSettingsFrom(info), c.expected)
        << c.key << " = " << c.value.toString().toStdString();
    // A bad reverb never fails the environment.
    const auto env = read(info);
    ASSERT_TRUE(env);
    EXPECT_EQ(env->reverb, c.expected);
  }
}

TEST(AppEnvironment, InfoDictionaryKeepsValueTypes) {
  // The JSON number 443 stays a number in the map. The required strings are fine, so the
  // environment loads, but without reverb.
  const QVariantMap info = infoDictionaryFromJson(
      R"({"QUOR_ENV":"dev","QUOR_REVERB_PORT":443,"QUOR_API_BASE_URL":"https://a.test",)"
      R"("QUOR_PROXY_WS_URL":"wss://p.test","QUOR_FIREBASE_PLIST":"F","QUOR_REVERB_HOST":"h",)"
      R"("QUOR_REVERB_KEY":"k"})");
  const auto env = read(info);
  ASSERT_TRUE(env);
  EXPECT_EQ(env->reverb, std::nullopt);  // a number, not a string
  // A root that is no object, broken JSON and a missing resource all end as an empty map. The
  // caller then needs one check, and reading such a map fails on the required keys.
  EXPECT_TRUE(infoDictionaryFromJson("[1]").isEmpty());
  EXPECT_TRUE(infoDictionaryFromJson("{").isEmpty());
  EXPECT_TRUE(loadInfoDictionary(":/no/such/resource.json").isEmpty());
}

// This binary carries a dictionary generated by quor_add_app_environment (see CMakeLists.txt).
TEST(AppEnvironment, GeneratedResourceFromBuildValues) {
  const QVariantMap info = loadInfoDictionary();
  ASSERT_FALSE(info.isEmpty());
  // The newline must survive the way from the build value through the generated JSON and back, as
  // must the quotes and the backslash in the name below.
  EXPECT_EQ(info.value("QUOR_TEST_EXTRA").toString(), "line1\nline2");
  // Has to be generated as a string: as a number it would switch reverb off, as in the test above.
  EXPECT_EQ(info.value("QUOR_REVERB_PORT").metaType().id(), QMetaType::QString);
  // A key without a build value is expected to be absent, not present and empty.
  EXPECT_FALSE(info.contains("QUOR_APP_GROUP"));
  const auto env = AppEnvironment::forStartUp(info, "macos", std::nullopt);
  ASSERT_TRUE(env);
  EXPECT_EQ(env->name, "staging \"eu\"\\1");
  EXPECT_EQ(env->apiBaseURL, QUrl("https://api.example.test/v1"));
  EXPECT_EQ(env->proxyWebSocketURL, QUrl("wss://proxy.example.test/ws"));
  EXPECT_EQ(env->firebasePlistName, "GoogleService-Info-Staging");
  EXPECT_EQ(env->privacyPolicyURL, QUrl("https://example.test/privacy"));
  EXPECT_EQ(env->shareJoinBaseURL, std::nullopt);
  EXPECT_EQ(env->reverb, (ReverbSettings{"reverb.example.test", 443, "abc123"}));
  EXPECT_EQ(env->appVersion, "1.4.2");
  EXPECT_EQ(env->buildNumber, "42");
  EXPECT_EQ(env->assistantModels, (QStringList{"vendor/model-a", "model-b"}));
}

TEST(AppEnvironment, AssistantModelsInTheirOrderWithoutBlanksOrRepeats) {
  EXPECT_EQ(AppEnvironment::assistantModelsFrom(std::nullopt), QStringList());
  EXPECT_EQ(AppEnvironment::assistantModelsFrom(QString()), QStringList());
  EXPECT_EQ(AppEnvironment::assistantModelsFrom(QString(" , ,")), QStringList());
  // Split at commas and trimmed, this gives b/x, a, a blank, b/x and c. The blank and the second
  // b/x are dropped, and the first b/x keeps its place at the front.
  EXPECT_EQ(AppEnvironment::assistantModelsFrom(QString("b/x, a ,,b/x,c")),
            (QStringList{"b/x", "a", "c"}));
}

TEST(AppLinks, WebsiteIsSecure) {
  EXPECT_EQ(AppLinks::website().scheme(), "https");
  EXPECT_FALSE(AppLinks::website().host().isEmpty());
  // Returns a reference to one lasting object, so both calls give the same address.
  EXPECT_EQ(&AppLinks::website(), &AppLinks::website());
}

}  // namespace
}  // namespace quor
