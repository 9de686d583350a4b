#pragma once

// What the subtitle settings page shows and writes, in the form QML binds to: the preview's
// sample line, style and text size, the size choice, and the box opacity with its percentage.
// The values live in the two stores; every write goes through them and is saved at once, so the
// floating panel, which follows the same stores, changes with the page.
//
//   SubtitleSettingsForm { settings: page.settings; desktop: page.desktop }

#include "QuorFeatures/settings/desktop_settings.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/settings/models/settings_store.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace quor {

namespace SubtitleSettings {
// "30 %": the opacity times 100, rounded half away from zero.
QString percentText(double opacity);
// The size's option id ("medium", "large").
QString sizeID(DesktopSubtitleSize size);
// The opacity a slider value stands for: within 0.3 and 1.0, on whole hundredths, so a step
// never stores 0.31000000000000005. None for a value that is not a number.
std::optional<double> sliderOpacity(double value);
}  // namespace SubtitleSettings

class SubtitleSettingsForm : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quor::SettingsStore* settings READ settings WRITE setSettings NOTIFY changed)
  Q_PROPERTY(quor::DesktopSettingsStore* desktop READ desktop WRITE setDesktop NOTIFY changed)
  Q_PROPERTY(bool showOriginal READ showOriginal NOTIFY changed)
  // "medium" or "large".
  Q_PROPERTY(QString sizeID READ sizeID NOTIFY changed)
  Q_PROPERTY(double pointSize READ pointSize NOTIFY changed)
  // The size of the largest choice: the preview keeps the room its sample takes there.
  Q_PROPERTY(double largestPointSize READ largestPointSize CONSTANT)
  Q_PROPERTY(double opacity READ opacity NOTIFY changed)
  Q_PROPERTY(QString opacityText READ opacityText NOTIFY changed)
  // The subtitle view's style for the preview: its box is the page's, so none of its own.
  Q_PROPERTY(QVariantMap previewStyle READ previewStyle NOTIFY changed)
  Q_PROPERTY(QVariantList previewLines READ previewLines CONSTANT)
  // The size ids in menu order.
  Q_PROPERTY(QStringList sizeIDs READ sizeIDs CONSTANT)
  Q_PROPERTY(double minimumOpacity READ minimumOpacity CONSTANT)
  Q_PROPERTY(double maximumOpacity READ maximumOpacity CONSTANT)

 public:
  explicit SubtitleSettingsForm(QObject* parent = nullptr);

  SettingsStore* settings() const { return settings_; }
  void setSettings(SettingsStore* settings);
  DesktopSettingsStore* desktop() const { return desktop_; }
  void setDesktop(DesktopSettingsStore* desktop);

  bool showOriginal() const;
  QString sizeID() const;
  double pointSize() const;
  static double largestPointSize();
  double opacity() const;
  QString opacityText() const { return SubtitleSettings::percentText(opacity()); }
  QVariantMap previewStyle() const;
  static QVariantList previewLines();
  static QStringList sizeIDs();
  static double minimumOpacity() { return DesktopSettings::minOpacity; }
  static double maximumOpacity() { return DesktopSettings::maxOpacity; }

  Q_INVOKABLE void setShowOriginal(bool on);
  // Saves the desktop settings also when the size is the stored one; an unknown id does nothing.
  Q_INVOKABLE void selectSize(const QString& id);
  // Every step of the slider is saved.
  Q_INVOKABLE void setOpacity(double value);

 signals:
  void changed();

 private:
  QPointer<SettingsStore> settings_;
  QPointer<DesktopSettingsStore> desktop_;
  QMetaObject::Connection settingsConnection_;
  QMetaObject::Connection desktopConnection_;
};

}  // namespace quor
