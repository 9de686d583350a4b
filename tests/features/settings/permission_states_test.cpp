/*
 * Checks the rules that turn stored or reported values into a language choice and into audio
 * permissions. The language tests put raw bytes into a temporary suite and read them through
 * InterfaceLanguages, while the permission tests pass plain values and compare the result. Input
 * that is not understood gives a neutral answer: system for a language, no value for a permission
 * text.
 */
#include "QuorFeatures/settings/permission_states.h"
#include "settings_test_support.h"

namespace quor {
namespace {

using testing::TempDefaults;

TEST(InterfaceLanguages, FirstStoredTextDecides) {
  struct Case {
    const char* stored;  // null: nothing stored
    InterfaceLanguage expected;
  };
  // Only the first array entry counts, and it has to match exactly: ["fr","en"] does not move on
  // to "en", and "en-GB" is not shortened. A bare string or a number is treated like no entry.
  const Case cases[] = {
      {nullptr, InterfaceLanguage::system},         {R"(["en","vi"])", InterfaceLanguage::english},
      {R"(["vi"])", InterfaceLanguage::vietnamese}, {R"(["fr","en"])", InterfaceLanguage::system},
      {R"(["en-GB"])", InterfaceLanguage::system},  {R"([])", InterfaceLanguage::system},
      {R"("vi")", InterfaceLanguage::system},       {R"([3])", InterfaceLanguage::system},
  };
  for (const Case& c : cases) {
    TempDefaults t;
    if (c.stored) t.put(InterfaceLanguages::kKey, c.stored);
    EXPECT_EQ(InterfaceLanguages::current(*t.defaults), c.expected)
        << (c.stored ? c.stored : "none");
  }
}

TEST(InterfaceLanguages, ApplyKeepsOtherKeysAndTakesEffectAtTheNextStart) {
  TempDefaults t;
  t.put("other", "kept");
  InterfaceLanguages::apply(InterfaceLanguage::english, *t.defaults);
  EXPECT_EQ(t.stored(InterfaceLanguages::kKey), Json::array({"en"}));
  t.reopen();
  EXPECT_EQ(InterfaceLanguages::startupLanguage(*t.defaults, {"vi-VN"}), "en");
  InterfaceLanguages::apply(InterfaceLanguage::system, *t.defaults);
  EXPECT_FALSE(t.defaults->contains(InterfaceLanguages::kKey));
  EXPECT_EQ(t.defaults->data("other"), QByteArray("kept"));
  // With the key gone the system's tags decide: "vi-VN" is reduced to "vi", and a list without a
  // supported language ends at "en".
  EXPECT_EQ(InterfaceLanguages::startupLanguage(*t.defaults, {"vi-VN", "en"}), "vi");
  EXPECT_EQ(InterfaceLanguages::startupLanguage(*t.defaults, {"fr"}), "en");
}

TEST(SystemAudioPermissions, NextAfterASession) {
  const SessionState denied{SessionState::Failed{SessionFailure::permission}};
  const SessionState network{SessionState::Failed{SessionFailure::network}};
  const SessionState live{SessionState::Live{}};
  using P = SystemAudioPermission;
  using S = AudioSourceKind;
  struct Case {
    P current;
    SessionState state;
    S source;
    bool heard;
    P expected;
  };
  // Microphone sessions leave the value alone, and so does a network failure. A permission failure
  // wins even over heard audio, while a live session has to deliver sound before it counts as
  // granted: silence leaves denied as it was.
  const Case cases[] = {
      {P::granted, denied, S::microphone, false, P::granted},
      {P::unknown, live, S::microphone, true, P::unknown},
      {P::unknown, network, S::systemAudio, false, P::unknown},
      {P::granted, denied, S::systemAudio, true, P::denied},
      {P::unknown, live, S::systemAudio, true, P::granted},
      {P::denied, live, S::systemAudio, false, P::denied},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemAudioPermissions::next(c.current, c.state, c.source, c.heard), c.expected);
  }
  EXPECT_FALSE(systemAudioPermissionFromJson("maybe").has_value());
  EXPECT_EQ(systemAudioPermissionFromJson(toJson(P::denied)), P::denied);
}

TEST(MicrophonePermissions, RestrictedCountsAsDenied) {
  EXPECT_EQ(MicrophonePermissions::from(CaptureAuthorization::restricted),
            MicrophonePermission::denied);
  EXPECT_EQ(MicrophonePermissions::from(CaptureAuthorization::notDetermined),
            MicrophonePermission::notDetermined);
  EXPECT_EQ(MicrophonePermissions::from(CaptureAuthorization::authorized),
            MicrophonePermission::authorized);
}

}  // namespace
}  // namespace quor
