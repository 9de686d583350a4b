#pragma once

// The language pair of the live session and the recently chosen languages, both kept in the
// application settings.

#include "settings_store.h"

#include "core/session/languages.h"

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace quor {

class LanguagesModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Built by the live session")
  // The source's code, empty while the service detects the language.
  Q_PROPERTY(QString source READ sourceText NOTIFY sourceChanged)
  Q_PROPERTY(bool sourceIsAuto READ sourceIsAuto NOTIFY sourceChanged)
  Q_PROPERTY(QString target READ targetText NOTIFY targetChanged)
  Q_PROPERTY(QStringList recent READ recentTexts NOTIFY recentChanged)
  Q_PROPERTY(bool canSwap READ canSwap NOTIFY sourceChanged)

 public:
  static constexpr qsizetype kRecentLimit = 5;

  LanguagesModel(SettingsStore& settings, QList<LanguageCode> catalog, QObject* parent = nullptr);

  LanguagePair pair() const { return settings_->settings().pair; }
  QList<LanguageCode> recent() const { return settings_->settings().recentLanguages; }

  void setSource(const SourceLanguage& source);
  void setTarget(const LanguageCode& target);
  // Only a specific source can trade places with the target.
  Q_INVOKABLE void swap();
  void noteRecent(const LanguageCode& code);

  // QML forms: an empty code (or "auto") selects detection.
  Q_INVOKABLE void setSourceCode(const QString& code);
  Q_INVOKABLE void setTargetCode(const QString& code);
  Q_INVOKABLE void noteRecentCode(const QString& code);

  QString sourceText() const;
  bool sourceIsAuto() const { return pair().source.isAuto(); }
  QString targetText() const { return pair().target.rawValue; }
  QStringList recentTexts() const;
  bool canSwap() const { return !sourceIsAuto(); }

 signals:
  void sourceChanged();
  void targetChanged();
  void recentChanged();

 private:
  void publish();

  QPointer<SettingsStore> settings_;
  QList<LanguageCode> catalog_;
  LanguagePair shownPair_;
  QList<LanguageCode> shownRecent_;
};

}  // namespace quor
