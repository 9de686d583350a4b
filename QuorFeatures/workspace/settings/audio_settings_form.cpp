/*
 * Turns the two capture permissions into pills for QML. The microphone's state is pushed in by
 * name or value, while the system audio's is read from the desktop store on each call, with a
 * remembered copy used only to decide when to notify. Both paths meet in the same pill builder and
 * map conversion.
 */
#include "audio_settings_form.h"

#include "core/session/enum_text.h"

namespace quor {

namespace {

// These are text keys; the pill carries the key itself and nothing here looks up the wording.
constexpr auto kAllowed = "desktop.audio.permission.allowed";
constexpr auto kDenied = "desktop.audio.permission.denied";
constexpr auto kNotAsked = "desktop.audio.permission.notAsked";
constexpr auto kNotChecked = "desktop.audio.permission.notChecked";

// One table serves both directions, so a name written by microphoneName is read back by
// microphoneFrom as the same permission.
constexpr EnumCase<MicrophonePermission> kMicrophoneNames[] = {
    {MicrophonePermission::authorized, u"authorized"},
    {MicrophonePermission::denied, u"denied"},
    {MicrophonePermission::notDetermined, u"notDetermined"},
};

constexpr EnumCase<AudioStatusPill::Tone> kToneNames[] = {
    {AudioStatusPill::Tone::allowed, u"allowed"},
    {AudioStatusPill::Tone::denied, u"denied"},
    {AudioStatusPill::Tone::unknown, u"unknown"},
    {AudioStatusPill::Tone::warning, u"warning"},
};

AudioStatusPill pill(const char* key, AudioStatusPill::Tone tone) {
  // The settings button follows from the tone alone, so a new pill with the denied tone offers it
  // without further code.
  return {QString::fromLatin1(key), tone, tone == AudioStatusPill::Tone::denied};
}

}  // namespace

namespace AudioStatusPills {

AudioStatusPill microphone(MicrophonePermission permission) {
  switch (permission) {
    case MicrophonePermission::authorized:
      return pill(kAllowed, AudioStatusPill::Tone::allowed);
    case MicrophonePermission::denied:
      return pill(kDenied, AudioStatusPill::Tone::denied);
    case MicrophonePermission::notDetermined:
      break;
  }
  // An unasked microphone has its own text, apart from the "not checked" of system audio, though
  // both share the unknown tone.
  return pill(kNotAsked, AudioStatusPill::Tone::unknown);
}

AudioStatusPill systemAudio(SystemAudioPermission permission) {
  switch (permission) {
    case SystemAudioPermission::granted:
      return pill(kAllowed, AudioStatusPill::Tone::allowed);
    case SystemAudioPermission::denied:
      return pill(kDenied, AudioStatusPill::Tone::denied);
    case SystemAudioPermission::unknown:
      break;
  }
  return pill(kNotChecked, AudioStatusPill::Tone::unknown);
}

QString toneName(AudioStatusPill::Tone tone) { return enumName(kToneNames, tone); }

QVariantMap toVariant(const AudioStatusPill& pill) {
  return {{QStringLiteral("text"), pill.text},
          {QStringLiteral("tone"), toneName(pill.tone)},
          {QStringLiteral("offersSettings"), pill.offersSettings}};
}

QString microphoneName(MicrophonePermission permission) {
  return enumName(kMicrophoneNames, permission);
}

std::optional<MicrophonePermission> microphoneFrom(QStringView name) {
  return enumCase(kMicrophoneNames, name);
}

}  // namespace AudioStatusPills

AudioSettingsForm::AudioSettingsForm(QObject* parent) : QObject(parent) {}

void AudioSettingsForm::setDesktop(DesktopSettingsStore* desktop) {
  if (desktop_ == desktop) return;
  // The old store must be disconnected first, or its changes would keep reaching this form after
  // the switch.
  disconnect(connection_);
  desktop_ = desktop;
  // Takes the new store's value as the baseline, so its first settingsChanged emits only if the
  // permission really differs from what is shown.
  shownSystemAudio_ = systemAudio();
  if (desktop_) {
    // The record changes for many reasons; the row hears only of its own member.
    connection_ = connect(desktop_, &DesktopSettingsStore::settingsChanged, this, [this] {
      const SystemAudioPermission now = systemAudio();
      if (now == shownSystemAudio_) return;
      shownSystemAudio_ = now;
      emit systemAudioChanged();
    });
  }
  // Emitted even when the permission is equal in both stores, because the desktop property uses
  // this signal as well.
  emit systemAudioChanged();
}

void AudioSettingsForm::setMicrophoneStatus(const QString& name) {
  // An unknown name is dropped and the previous permission stays, so a bad string does not reset
  // the pill to "not asked".
  if (const auto permission = AudioStatusPills::microphoneFrom(name)) {
    setMicrophonePermission(*permission);
  }
}

void AudioSettingsForm::setMicrophonePermission(MicrophonePermission permission) {
  if (permission == microphone_) return;
  microphone_ = permission;
  emit microphoneChanged();
}

SystemAudioPermission AudioSettingsForm::systemAudio() const {
  // The store is held by a QPointer, so a destroyed one reads like none at all: unknown.
  return desktop_ ? desktop_->settings().lastSystemAudioPermission : SystemAudioPermission::unknown;
}

QVariantMap AudioSettingsForm::microphonePill() const {
  return AudioStatusPills::toVariant(AudioStatusPills::microphone(microphone_));
}

QVariantMap AudioSettingsForm::systemAudioPill() const {
  return AudioStatusPills::toVariant(AudioStatusPills::systemAudio(systemAudio()));
}

}  // namespace quor
