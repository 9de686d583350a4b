#pragma once

// The application settings: one AppSettings value under "settings.v2", read once at start and
// written whole after every change.

#include "../app_settings.h"
#include "../stored_document.h"
#include "core/defaults/user_defaults.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>

namespace quor {

class SettingsStore : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Built by the application")
  // The members the views bind to directly.
  Q_PROPERTY(bool autoOptimizeContext READ autoOptimizeContext WRITE setAutoOptimizeContext NOTIFY
                 autoOptimizeContextChanged)
  Q_PROPERTY(bool subtitleShowOriginal READ subtitleShowOriginal WRITE setSubtitleShowOriginal
                 NOTIFY subtitleChanged)
  Q_PROPERTY(QString subtitleFontSize READ subtitleFontSize NOTIFY subtitleChanged)
  Q_PROPERTY(double subtitleBackgroundOpacity READ subtitleBackgroundOpacity NOTIFY subtitleChanged)
  Q_PROPERTY(QString audioSource READ audioSource NOTIFY audioSourceChanged)

 public:
  static constexpr auto kDefaultsKey = "settings.v2";

  // The user's preferred languages, most preferred first.
  static QStringList systemPreferredLanguages();

  SettingsStore(UserDefaults& defaults, QString key, QString platform,
                QStringList preferredLanguages = systemPreferredLanguages(),
                QObject* parent = nullptr);

  const AppSettings& settings() const { return stored_; }
  // Saves also when the value is unchanged; observers hear only of real changes.
  void setSettings(const AppSettings& value);
  // Read, change the copy, write: one save.
  template <typename Change>
  void update(Change&& change) {
    AppSettings copy = stored_;
    change(copy);
    setSettings(copy);
  }

  const QString& key() const { return key_; }
  const QString& platform() const { return platform_; }

  bool autoOptimizeContext() const { return stored_.autoOptimizeContext(); }
  void setAutoOptimizeContext(bool on) {
    update([&](AppSettings& s) { s.setAutoOptimizeContext(on); });
  }
  bool subtitleShowOriginal() const { return stored_.subtitle.showOriginal; }
  void setSubtitleShowOriginal(bool on) {
    update([&](AppSettings& s) { s.subtitle.showOriginal = on; });
  }
  QString subtitleFontSize() const { return design::toString(stored_.subtitle.fontSize); }
  double subtitleBackgroundOpacity() const { return stored_.subtitle.backgroundOpacity; }
  QString audioSource() const { return toString(stored_.audioSource); }

  // Where a document that could not be read at all is kept before it is first replaced.
  QString unreadableCopyKey() const { return key_ + QStringLiteral(".unreadable"); }

 signals:
  // Any change of the value.
  void settingsChanged();
  void autoOptimizeContextChanged();
  void subtitleChanged();
  void audioSourceChanged();

 private:
  void load(const QStringList& preferredLanguages);
  void save();

  UserDefaults& defaults_;
  QString key_;
  QString platform_;
  AppSettings stored_;
  StoredDocument document_;
  std::optional<QByteArray> unreadable_;
};

}  // namespace quor
