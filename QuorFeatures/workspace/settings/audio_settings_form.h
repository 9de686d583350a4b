#pragma once

// What the audio settings page shows of the two capture permissions: a pill per permission (its
// text key and tone) and whether the row offers the button to the system's settings. The
// microphone's state is whatever the page last read from the desktop actions; the system audio's
// is the last one sessions stored in the desktop settings.
//
//   AudioSettingsForm { desktop: page.desktop; microphoneStatus: "denied" }

#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/settings/permission_states.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quor {

struct AudioStatusPill {
  enum class Tone { allowed, denied, unknown, warning };

  QString text;  // a text key
  Tone tone = Tone::unknown;
  // Only a denied permission leads to the system's settings.
  bool offersSettings = false;

  bool operator==(const AudioStatusPill&) const = default;
};

namespace AudioStatusPills {
AudioStatusPill microphone(MicrophonePermission permission);
AudioStatusPill systemAudio(SystemAudioPermission permission);
QString toneName(AudioStatusPill::Tone tone);
// {text, tone, offersSettings}
QVariantMap toVariant(const AudioStatusPill& pill);

QString microphoneName(MicrophonePermission permission);
std::optional<MicrophonePermission> microphoneFrom(QStringView name);
}  // namespace AudioStatusPills

class AudioSettingsForm : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(
      quor::DesktopSettingsStore* desktop READ desktop WRITE setDesktop NOTIFY systemAudioChanged)
  // "authorized", "denied" or "notDetermined"; anything else is kept out.
  Q_PROPERTY(QString microphoneStatus READ microphoneStatus WRITE setMicrophoneStatus NOTIFY
                 microphoneChanged)
  Q_PROPERTY(QVariantMap microphonePill READ microphonePill NOTIFY microphoneChanged)
  Q_PROPERTY(QVariantMap systemAudioPill READ systemAudioPill NOTIFY systemAudioChanged)

 public:
  explicit AudioSettingsForm(QObject* parent = nullptr);

  DesktopSettingsStore* desktop() const { return desktop_; }
  void setDesktop(DesktopSettingsStore* desktop);
  QString microphoneStatus() const { return AudioStatusPills::microphoneName(microphone_); }
  void setMicrophoneStatus(const QString& name);
  void setMicrophonePermission(MicrophonePermission permission);

  QVariantMap microphonePill() const;
  QVariantMap systemAudioPill() const;
  SystemAudioPermission systemAudio() const;

 signals:
  void microphoneChanged();
  void systemAudioChanged();

 private:
  QPointer<DesktopSettingsStore> desktop_;
  QMetaObject::Connection connection_;
  MicrophonePermission microphone_ = MicrophonePermission::notDetermined;
  SystemAudioPermission shownSystemAudio_ = SystemAudioPermission::unknown;
};

}  // namespace quor
