/*
 * Runs the subtitle and audio settings forms against real stores kept in memory. Calls on a form
 * are checked at both ends: what reached the store or its stored JSON, and how often the form
 * signalled a change. Updates made directly on a store check the way back to the form. The value
 * helpers for opacity and for the permission pills are tested without a form.
 */
#include "QuorFeatures/workspace/settings/audio_settings_form.h"
#include "QuorFeatures/workspace/settings/subtitle_settings_form.h"
#include "core/json/json.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quor {
namespace {

// The two stores over one in-memory suite, counting the desktop settings' writes.
struct Stores {
  // Passes everything but flush on to the in-memory suite and counts writes per key. Both stores
  // share this suite, so the key is what keeps the app settings' writes out of desktopWrites.
  class CountingDefaults final : public UserDefaults {
   public:
    std::optional<QByteArray> data(const QString& key) const override { return inner.data(key); }
    DefaultsWrite setData(const QString& key, const QByteArray& value) override {
      // Counts the call whatever the value, so saving the same bytes again is seen as another
      // write.
      writes[key] += 1;
      return inner.setData(key, value);
    }
    bool contains(const QString& key) const override { return inner.contains(key); }
    DefaultsWrite remove(const QString& key) override { return inner.remove(key); }
    DefaultsWrite flush() override { return {}; }
    InMemoryDefaults inner;
    QHash<QString, int> writes;
  };

  // Declaration order matters: the suite comes before the stores built over it, and settings
  // before desktop, which is given its current values.
  CountingDefaults defaults;
  SettingsStore settings{defaults, SettingsStore::kDefaultsKey, "macos", {"en"}};
  DesktopSettingsStore desktop{defaults, DesktopSettingsStore::kDefaultsKey, settings.settings()};

  int desktopWrites() const { return defaults.writes.value(DesktopSettingsStore::kDefaultsKey); }
  // Call this after a desktop write, because the optional is read without a check. Text that does
  // not parse gives a default Json.
  Json storedDesktop() const {
    return json::parse(*defaults.data(DesktopSettingsStore::kDefaultsKey)).value_or(Json());
  }
};

TEST(SubtitleSettings, PercentTextAndSliderSteps) {
  // Percentages round to the nearest whole number: 0.305 is 30.5 and shows 31, 0.994 is 99.4 and
  // shows 99.
  const std::pair<double, const char*> percents[] = {
      {0.3, "30 %"}, {0.65, "65 %"}, {1.0, "100 %"}, {0.305, "31 %"}, {0.994, "99 %"}};
  for (const auto& [opacity, text] : percents) {
    EXPECT_EQ(SubtitleSettings::percentText(opacity), text) << opacity;
  }
  // Slider values are rounded to hundredths and kept within 0.3 and 1.0: 0.2 becomes 0.3, 1.2
  // becomes 1.0 and 0.554 becomes 0.55. The comparison is exact, so the floating-point tail of the
  // first value has to be gone.
  const std::pair<double, double> steps[] = {
      {0.31000000000000005, 0.31}, {0.2, 0.3}, {1.2, 1.0}, {0.554, 0.55}, {0.999, 1.0}};
  for (const auto& [value, stored] : steps) {
    EXPECT_EQ(SubtitleSettings::sliderOpacity(value), stored) << value;
  }
  // Not-a-number has no nearest step, so there is no value to store; the form skips the save in
  // that case, as the opacity test below shows.
  EXPECT_EQ(SubtitleSettings::sliderOpacity(std::nan("")), std::nullopt);
}

TEST(SubtitleSettingsForm, SizeSavesEvenWhenUnchangedAndUnknownIdsDoNothing) {
  Stores s;
  SubtitleSettingsForm form;
  form.setSettings(&s.settings);
  form.setDesktop(&s.desktop);
  EXPECT_EQ(form.sizeIDs(), QStringList({"medium", "large"}));
  EXPECT_EQ(form.sizeID(), "medium");
  EXPECT_EQ(form.pointSize(), 24);
  QSignalSpy changed(&form, &SubtitleSettingsForm::changed);

  // Writes are compared with this starting count, so any made while the stores and the form were
  // set up do not matter.
  const int before = s.desktopWrites();
  // Medium is already selected: the choice is written once more, but no change is signalled
  // because nothing shown differs.
  form.selectSize("medium");
  EXPECT_EQ(s.desktopWrites(), before + 1);
  EXPECT_EQ(changed.count(), 0);

  // Ids that are not in sizeIDs are dropped before the store, so the write count stands still.
  form.selectSize("huge");
  form.selectSize("");
  EXPECT_EQ(s.desktopWrites(), before + 1);

  form.selectSize("large");
  EXPECT_EQ(s.desktopWrites(), before + 2);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(form.sizeID(), "large");
  EXPECT_EQ(form.pointSize(), 32);
  EXPECT_EQ(s.storedDesktop()["subtitleSize"], "large");
}

TEST(SubtitleSettingsForm, EveryOpacityStepIsSavedAndShown) {
  Stores s;
  SubtitleSettingsForm form;
  form.setDesktop(&s.desktop);
  QSignalSpy changed(&form, &SubtitleSettingsForm::changed);
  const int before = s.desktopWrites();
  // Steps are not gathered into one save: three values give three writes and three signals.
  for (double v : {0.31, 0.32, 0.33}) form.setOpacity(v);
  EXPECT_EQ(s.desktopWrites(), before + 3);
  EXPECT_EQ(changed.count(), 3);
  EXPECT_EQ(form.opacity(), 0.33);
  EXPECT_EQ(form.opacityText(), "33 %");
  EXPECT_EQ(s.storedDesktop()["subtitleOpacity"], 0.33);
  form.setOpacity(std::nan(""));
  EXPECT_EQ(s.desktopWrites(), before + 3);
}

TEST(SubtitleSettingsForm, PreviewFollowsShowOriginalWithoutABoxOfItsOwn) {
  Stores s;
  SubtitleSettingsForm form;
  // No desktop store is set here; the preview and the show-original switch work from the app
  // settings alone.
  form.setSettings(&s.settings);
  const QVariantList lines = form.previewLines();
  ASSERT_EQ(lines.size(), 1);
  const QVariantMap line = lines.front().toMap();
  EXPECT_EQ(line["id"], "preview");
  EXPECT_EQ(line["isLive"], false);
  EXPECT_EQ(line["original"].toMap()["language"], "en");
  EXPECT_EQ(line["translation"].toMap()["language"], "vi");

  QSignalSpy changed(&form, &SubtitleSettingsForm::changed);
  const bool was = form.showOriginal();
  form.setShowOriginal(!was);
  // The form's own change is signalled once, not once by the setter and again by the store.
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(s.settings.settings().subtitle.showOriginal, !was);
  EXPECT_EQ(form.previewStyle()["showOriginal"], !was);
  // The preview style has a fully transparent background, which is the missing box of the test's
  // name.
  EXPECT_EQ(form.previewStyle()["backgroundOpacity"], 0.0);
  // A change made elsewhere reaches the page as well.
  s.settings.setSubtitleShowOriginal(was);
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(form.showOriginal(), was);
}

TEST(AudioStatusPills, EachStateHasItsPillAndOnlyDeniedOffersTheSettings) {
  struct Case {
    AudioStatusPill pill;
    const char* text;
    const char* tone;
    bool offersSettings;
  };
  // notDetermined and unknown share the tone unknown but differ in text, since one has not been
  // asked and the other not been checked.
  const Case cases[] = {
      {AudioStatusPills::microphone(MicrophonePermission::authorized),
       "desktop.audio.permission.allowed", "allowed", false},
      {AudioStatusPills::microphone(MicrophonePermission::denied),
       "desktop.audio.permission.denied", "denied", true},
      {AudioStatusPills::microphone(MicrophonePermission::notDetermined),
       "desktop.audio.permission.notAsked", "unknown", false},
      {AudioStatusPills::systemAudio(SystemAudioPermission::unknown),
       "desktop.audio.permission.notChecked", "unknown", false},
      {AudioStatusPills::systemAudio(SystemAudioPermission::granted),
       "desktop.audio.permission.allowed", "allowed", false},
      {AudioStatusPills::systemAudio(SystemAudioPermission::denied),
       "desktop.audio.permission.denied", "denied", true},
  };
  for (const auto& c : cases) {
    const QVariantMap shown = AudioStatusPills::toVariant(c.pill);
    EXPECT_EQ(shown["text"], c.text);
    EXPECT_EQ(shown["tone"], c.tone) << c.text;
    EXPECT_EQ(shown["offersSettings"], c.offersSettings) << c.text;
  }
}

TEST(AudioSettingsForm, SystemAudioRowFollowsTheStoreAndHearsOnlyItsOwnMember) {
  Stores s;
  AudioSettingsForm form;
  form.setDesktop(&s.desktop);
  EXPECT_EQ(form.systemAudioPill()["text"], "desktop.audio.permission.notChecked");
  QSignalSpy changed(&form, &AudioSettingsForm::systemAudioChanged);
  // The flag is flipped, so the store really does change; the silence that follows shows that the
  // form compares its own member.
  s.desktop.update([](DesktopSettings& d) { d.assistantCollapsed = !d.assistantCollapsed; });
  EXPECT_EQ(changed.count(), 0);
  s.desktop.update(
      [](DesktopSettings& d) { d.lastSystemAudioPermission = SystemAudioPermission::denied; });
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(form.systemAudioPill()["offersSettings"], true);
  // After a visit to the privacy settings the denial is forgotten.
  s.desktop.update(
      [](DesktopSettings& d) { d.lastSystemAudioPermission = SystemAudioPermission::unknown; });
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(form.systemAudioPill()["offersSettings"], false);
}

TEST(AudioSettingsForm, MicrophoneStatusTakesOnlyKnownNames) {
  AudioSettingsForm form;
  QSignalSpy changed(&form, &AudioSettingsForm::microphoneChanged);
  form.setMicrophoneStatus("denied");
  EXPECT_EQ(form.microphonePill()["tone"], "denied");
  // The unknown name is ignored and the repeated one changes nothing, so three calls give one
  // signal and the status stays denied.
  form.setMicrophoneStatus("restricted");
  form.setMicrophoneStatus("denied");
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(form.microphoneStatus(), "denied");
  form.setMicrophonePermission(MicrophonePermission::authorized);
  EXPECT_EQ(form.microphonePill()["text"], "desktop.audio.permission.allowed");
  EXPECT_EQ(changed.count(), 2);
}

}  // namespace
}  // namespace quor
